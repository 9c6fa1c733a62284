// The frame of the event-log window (the title rule is the terminal's).
#pragma once

#include "shell/gui/TermFrame.h"

class CEventLogFrame final : public CKindTitledFrame {
 public:
  // view: the event-log view; null holds an empty widget until it exists.
  explicit CEventLogFrame(CNifDoc* doc, QWidget* view = nullptr, QWidget* parent = nullptr);
};
