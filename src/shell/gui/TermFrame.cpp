/*
 * Turns a template's string resource into a child window's title. The constructor stores the
 * resource id, installs the view and sets the first title; later title updates rebuild the text
 * from that id.
 */
#include "shell/gui/TermFrame.h"

#include <QStringList>

#include "shell/gui/base/GuiText.h"
#include "store/DocumentShell.h"

QString TemplateDocumentName(UINT templateId) {
  // "\nname\nframe" splits into "", "name" and "frame", so index 1 is the name; a string without a
  // line break yields an empty name.
  const QStringList parts = gui::LoadText(templateId).split(QLatin1Char('\n'));
  return parts.size() > 1 ? parts[1] : QString();
}

CKindTitledFrame::CKindTitledFrame(int kind, UINT templateId, CNifDoc* doc, QWidget* view, QWidget* parent)
    : CMyChildFrame(kind, doc, parent), templateId_(templateId) {
  setWidget(view ? view : new QWidget);
  // Must follow the initialisation of templateId_, which the title is read from.
  OnUpdateFrameTitle();
}

void CKindTitledFrame::OnUpdateFrameTitle() {
  QString title = TemplateDocumentName(templateId_);
  if (TitleNumber() > 0) title += QStringLiteral(":%1").arg(TitleNumber());
  setWindowTitle(title);
}

CTermFrame::CTermFrame(CNifDoc* doc, QWidget* view, QWidget* parent)
    : CKindTitledFrame(DocumentShell::kTerminalFrame, 6, doc, view, parent) {}
