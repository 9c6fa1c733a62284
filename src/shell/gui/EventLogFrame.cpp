/*
 * Binds the shared titled frame to the event-log frame kind.
 */
#include "shell/gui/EventLogFrame.h"

#include "store/DocumentShell.h"

CEventLogFrame::CEventLogFrame(CNifDoc* doc, QWidget* view, QWidget* parent)
    : CKindTitledFrame(DocumentShell::kEventLogFrame, 9, doc, view, parent) {}
