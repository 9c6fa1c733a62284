// The picture of a composition in the message pane (scripts/screenshots): a
// reply reservation of a first-run store with its template applied (the
// header and footer dimmed), quoted lines and a tab typed into the body, the
// line-end and end-of-text marks, and an input-method pre-edit at the caret.
// Usage: compose_shot OUT.png
#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

#include <cstdio>

#include "store/NifDoc.h"
#include "textview/ComposeStore.h"
#include "textview/core/MessageTemplate.h"
#include "textview/gui/CompositionPaneFrame.h"
#include "textview/gui/MsgView.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: compose_shot OUT.png\n");
    return 2;
  }
  QApplication app(argc, argv);
  CTextView::InitStatics();
  CMsgView::InitStatics();
  LOGFONT lf = CNifDoc::DefaultTextFont();
  lf.lfHeight = -16;
  CTextView::SetTextFont(lf);

  qvtest::ComposeStore store;
  CComDoc* composition = store.Composition(store.outgoing, store.reply);
  ApplyMessageTemplate(store.f.doc, store.ReplyRequest(), *composition);
  const int body = composition->GetTemplateHeaderCount();
  qvtest::CompositionPaneFrame frame;
  frame.composition = composition;
  CMsgView pane(frame, &store.f.doc);
  pane.resize(720, 300);
  pane.show();
  pane.activateWindow();
  pane.setFocus();
  if (!QTest::qWaitForWindowActive(&pane)) std::fprintf(stderr, "the pane did not become active\n");
  pane.ResetContent(composition->TextToDisplay({0, body}).row);
  // The quotation and a reply typed after it, with a tab.
  pane.InsertText(qvtest::Sjis("> 山田です。\r\n> hello の件、よろしくお願いします。\r\n\r\n了解です。\t日程は"),
                  false);
  QInputMethodEvent preedit(QString::fromUtf8("にほんご"), {{QInputMethodEvent::Cursor, 4, 1}});
  QApplication::sendEvent(&pane, &preedit);
  QApplication::processEvents();
  if (!pane.grab().save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  pane.DetachComposition();
  return 0;
}
