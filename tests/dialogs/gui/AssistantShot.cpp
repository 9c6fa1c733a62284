// Pictures of the received-mail assistant with three rules, of the rule
// sheet, and of the address book beside the properties window.
#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include "dialogs/gui/AddressBook.h"
#include "dialogs/gui/MailAssistant.h"
#include "dialogs/gui/ModelessPropSheet.h"
#include "dialogs/gui/kit/StateListView.h"
#include "shell/gui/FloatingFrames.h"
#include "shell/gui/base/ImageStrip.h"
#include "store/DocFixture.h"

// Writes three pictures into the folder given as the first argument. Returns 2 without that
// argument, 1 when a frame cannot be made or a picture cannot be saved, and 0 when all are
// written.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  const QString shots = QString::fromLocal8Bit(argv[1]);
  CMyModelessSheet::SetImageFolder(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
  ImageLists images;
  images.Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));

  qvtest::DocFixture f;
  f.doc.DeleteContents();
  f.doc.SetFirstRunDefaults("secret12");
  const int work = f.doc.InsertMailFolder(1);
  f.doc.SetPlaceTitle(work, "\x8e\x64\x8e\x96");  // 仕事
  const int lists = f.doc.InsertMailFolder(work);
  f.doc.SetPlaceTitle(lists, "\x83\x81\x81\x5b\x83\x8b\x83\x8a\x83\x58\x83\x67");  // メーリングリスト
  f.channel.ProcessPending();
  // The titles are CP932 bytes. The third rule has an ID but no title, goes to no folder and is
  // switched off, so the list shows both kinds of rule and both states.
  const struct {
    const char* title;
    const char* id;
    int folder;
    bool enabled;
  } rules[] = {{"\x89\xef\x8b\x63", "", work, true}, {"[ml]", "", lists, true}, {"", "ABC01234", 0, false}};
  for (const auto& r : rules) {
    auto rule = std::make_unique<CAssist>();
    rule->m_strTitle = r.title;
    rule->m_strID = r.id;
    // A rule keeps the folder's link number, not its tree index; 0 means no folder and is passed
    // on as it is.
    rule->m_nFolder = r.folder ? f.doc.GetPlaceLinkNumber(r.folder) : 0;
    rule->m_bEnabled = r.enabled ? TRUE : FALSE;
    f.doc.m_assistRules.push_back(std::move(rule));
  }
  f.doc.m_addressBook.push_back(std::make_unique<CIDInfo>("\x8e\x52\x93\x63", "ABC01234", "\x93\xaf\x8a\xfa"));
  f.doc.m_addressBook.push_back(std::make_unique<CIDInfo>("ml", "list@example.jp", ""));

  {
    CMyPropertySheet sheet(1089);
    CPropMailAssist page(f.doc, &images);
    sheet.AddPage(&page);
    sheet.show();
    page.List()->setCurrentIndex(page.List()->model()->index(1, 0));
    // Lets the pending show and layout events run before the sheet is grabbed.
    QApplication::processEvents();
    if (!sheet.grab().save(shots + QStringLiteral("/mail-assistant.png"))) return 1;
    // The page is declared after the sheet and so destroyed before it; the sheet must let go of it
    // first.
    sheet.RemoveAllPages();
  }
  {
    CMyPropertySheet sheet(1090);
    CAssistCondition page(*f.doc.m_assistRules[1], f.doc, &images);
    sheet.AddPage(&page);
    sheet.show();
    QApplication::processEvents();
    if (!sheet.grab().save(shots + QStringLiteral("/mail-rule.png"))) return 1;
    sheet.RemoveAllPages();
  }

  // Declared after the document fixture and so destroyed before it, while the document that the
  // callbacks below point to still exists.
  QWidget owner;
  RegisterPropertiesWindow([&f] { return &f.doc; });
  RegisterAddressBookWindow([&f] { return &f.doc; });
  CPropertyFrame* properties = CPropertyFrame::Create(&owner, 1);
  CIDListFrame* book = CIDListFrame::Create(&owner, &f.doc);
  if (!properties || !book) return 1;
  book->Sheet()->SetList(&f.doc.m_addressBook);
  properties->show();
  book->show();
  QApplication::processEvents();
  const QPixmap left = properties->grab();
  const QPixmap right = book->grab();
  // Wide enough for both windows and a gap of 8 pixels, and as high as the taller one: 300 and 400
  // wide give 708. The grey fill shows in the gap and below the shorter window.
  QPixmap both(left.width() + 8 + right.width(), std::max(left.height(), right.height()));
  both.fill(QColor(0x80, 0x80, 0x80));
  QPainter painter(&both);
  painter.drawPixmap(0, 0, left);
  painter.drawPixmap(left.width() + 8, 0, right);
  // Painting has to be finished before the pixmap is saved.
  painter.end();
  return both.save(shots + QStringLiteral("/address-book.png")) ? 0 : 1;
}
