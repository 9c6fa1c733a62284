/*
 * Makes two tool windows around sheets supplied by registered maker functions. A maker has to be
 * set before Create is called; Create builds the frame, has the maker build the sheet, adopts it
 * and takes its size. Both close handlers ignore the event, so frame and sheet stay in being for
 * the next showing.
 */
#include "shell/gui/FloatingFrames.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>

#include "shell/gui/base/GuiText.h"
#include "store/NifDoc.h"

namespace {

constexpr UINT kIdsPropertiesTitle = 61031;  // "ﾌﾟﾛﾊﾟﾃｨ"
constexpr UINT kIdsAddressBookTitle = 1067;  // "ｱﾄﾞﾚｽ帳"

// A function-local static is built at first use, so a maker can be set even during another file's
// static initialisation.
CPropertyFrame::SheetMaker& PropertyMaker() {
  static CPropertyFrame::SheetMaker maker;
  return maker;
}

CIDListFrame::SheetMaker& AddressMaker() {
  static CIDListFrame::SheetMaker maker;
  return maker;
}

// The frame's client area fits the sheet, which stands at (0, 0).
void FitTo(QWidget& frame, QWidget& sheet) {
  // The sheet is sized first because the frame copies that size; being fixed, the frame does not
  // follow a later change of the sheet.
  sheet.adjustSize();
  sheet.move(0, 0);
  frame.setFixedSize(sheet.size());
  frame.setFocusProxy(&sheet);
}

// Activation goes on to the sheet as the same event.
void PassActivation(QWidget* sheet, QEvent* event) {
  // Events can reach the frame before Create has set sheet_.
  if (!sheet) return;
  if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
    // With a separate event, the sheet's accept or ignore does not alter the frame's own.
    QEvent copy(event->type());
    QCoreApplication::sendEvent(sheet, &copy);
  }
}

constexpr Qt::WindowFlags kToolFlags =
    Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

}  // namespace

void CPropertyFrame::SetSheetMaker(SheetMaker maker) { PropertyMaker() = std::move(maker); }

CPropertyFrame::CPropertyFrame(QWidget* owner, int pinned) : QWidget(owner, kToolFlags), pinned_(pinned) {
  setWindowTitle(gui::LoadText(kIdsPropertiesTitle));
}

CPropertyFrame* CPropertyFrame::Create(QWidget* owner, int pinned) {
  if (!PropertyMaker()) return nullptr;
  auto* frame = new CPropertyFrame(owner, pinned);
  PropertySheetWidget* sheet = PropertyMaker()(frame, pinned);
  if (!sheet) {
    delete frame;
    return nullptr;
  }
  frame->sheet_ = sheet;
  // Covers a maker that did not use the given parent. Reparenting hides a widget, so show() has to
  // come after it.
  sheet->setParent(frame);
  sheet->SetPinned(pinned);
  sheet->show();
  FitTo(*frame, *sheet);
  return frame;
}

void CPropertyFrame::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (sheet_) {
    sheet_->OnFrameClose();
  } else {
    hide();
  }
}

void CPropertyFrame::focusInEvent(QFocusEvent*) {
  if (sheet_) sheet_->setFocus();
}

bool CPropertyFrame::event(QEvent* event) {
  const bool done = QWidget::event(event);
  PassActivation(sheet_, event);
  return done;
}

void CIDListFrame::SetSheetMaker(SheetMaker maker) { AddressMaker() = std::move(maker); }

CIDListFrame::CIDListFrame(QWidget* owner, CNifDoc* doc) : QWidget(owner, kToolFlags), doc_(doc) {
  setWindowTitle(gui::LoadText(kIdsAddressBookTitle));
}

CIDListFrame* CIDListFrame::Create(QWidget* owner, CNifDoc* doc) {
  if (!AddressMaker()) return nullptr;
  auto* frame = new CIDListFrame(owner, doc);
  AddressSheetWidget* sheet = AddressMaker()(frame);
  if (!sheet) {
    delete frame;
    return nullptr;
  }
  frame->sheet_ = sheet;
  sheet->setParent(frame);
  sheet->setWindowTitle(gui::LoadText(kIdsAddressBookTitle));
  sheet->show();
  FitTo(*frame, *sheet);
  return frame;
}

void CIDListFrame::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
  // The flag belongs to the document in doc_, so SetDocument must follow each change of document,
  // with null when none is open.
  if (doc_) doc_->m_bAddressBookShown = FALSE;
}

void CIDListFrame::focusInEvent(QFocusEvent*) {
  if (sheet_) sheet_->setFocus();
}

bool CIDListFrame::event(QEvent* event) {
  const bool done = QWidget::event(event);
  PassActivation(sheet_, event);
  return done;
}
