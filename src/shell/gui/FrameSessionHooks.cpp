#include "shell/gui/FrameSessionHooks.h"

#include "shell/core/AppIdle.h"
#include "shell/core/NifDocPatrolDocument.h"
#include "shell/gui/MainFrame.h"

void FrameSessionHooks::ShowPatrolStatusBar() { frame_.ShowPatrolStatus(); }

bool FrameSessionHooks::HidePatrolStatusBar() {
  // While minimised the hide waits for the restore; the bar was shown for the session.
  const int before = frame_.HidePatrolStatus(false);
  return before != 0;
}

bool FrameSessionHooks::IsExitAfterPatrol() const {
  const NifDocPatrolDocument* patrol = frame_.Patrol();
  return patrol && patrol->IsExitAfterPatrol();
}

void FrameSessionHooks::ClearExitAfterPatrol() {
  if (NifDocPatrolDocument* patrol = frame_.Patrol()) patrol->SetExitAfterPatrol(false);
}

void FrameSessionHooks::RequestClose() { idle_.exitWhenIdle = true; }
