// The frames of the terminal window and the event-log window: a child frame
// around the view, titled with the template's name and, when several of the
// kind are open, ":" and its number.
#pragma once

#include "shell/gui/MyChildFrame.h"

class CKindTitledFrame : public CMyChildFrame {
 public:
  // templateId: the template's resource string (6 terminal, 9 event log).
  CKindTitledFrame(int kind, UINT templateId, CNifDoc* doc, QWidget* view, QWidget* parent = nullptr);
  void OnUpdateFrameTitle() override;

 private:
  UINT templateId_;
};

class CTermFrame final : public CKindTitledFrame {
 public:
  // view: the terminal view; null holds an empty widget until it exists.
  explicit CTermFrame(CNifDoc* doc, QWidget* view = nullptr, QWidget* parent = nullptr);
};

// The document name of a template's resource string ("\nname\nframe").
QString TemplateDocumentName(UINT templateId);
