// Pictures of the properties window on a user store made by the store's own
// operations: a forum, a home party on its handle-split page, a conference
// room saved as closed (21), a received mail and the terminal.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "dialogs/gui/ModelessPropSheet.h"
#include "dialogs/gui/pages/ItemPages.h"
#include "line/NifLine.h"
#include "platform/File.h"
#include "platform/FileTime.h"
#include "platform/HeadlessUiChannel.h"
#include "shell/core/LineFrame.h"
#include "shell/core/NifDocLineDocument.h"
#include "shell/gui/FloatingFrames.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"
#include "shell/gui/base/QtUiServices.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"

namespace {

// A line frame whose clock and timer calls do nothing, so the line built on it in main gets no
// timer from its frame while the pictures are taken.
class StillFrame final : public LineFrame {
 public:
  void StartConnectTime() override {}
  void StopConnectTime() override {}
  void SetTimer(UINT, UINT) override {}
  void KillTimer(UINT) override {}
};

FILETIME At(int hour, int minute) {
  SYSTEMTIME st;
  st.wYear = 1997;
  st.wMonth = 5;
  st.wDay = 6;
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  FILETIME ft{};
  qv::SystemTimeToFileTime(st, &ft);
  return ft;
}

// The store's CP932 form of a text.
std::string Sjis(const char* utf8) { return gui::ToCp932(QString::fromUtf8(utf8)).value_or(std::string()); }

// Mode 1 shows one entry and needs the list, the entry and its index. In the other modes the
// record keeps its defaults and list and index are ignored, so the calls with 2 and 0 pass the
// mail list only to fill the parameter.
void Show(CModelessPropSheet& sheet, CItemArray& list, int index, int mode = 1) {
  CItemRecord request;
  request.m_nMode = mode;
  if (mode == 1) {
    request.m_pList = &list;
    request.m_pItem = list.GetAt(index);
    request.m_nIndex = index;
  }
  sheet.ShowItemProperties(&request, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The program exits with 2 without a target folder, 1 when the setup or a picture fails, and 0
  // when every picture was saved.
  if (argc < 2) return 2;
  const QString shots = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir scratch;
  if (!scratch.isValid()) return 1;
  gui::QtUiServices ui;
  qv::InstallUiServices(&ui);
  CMyModelessSheet::SetImageFolder(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
  ImageLists images;
  images.Load(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
  SetReservePageImages(&images);

  const std::string folder = scratch.path().toStdString() + "/ABC01234/";
  qv::File::CreateFolder(folder);
  auto doc = std::make_unique<CNifDoc>();
  doc->SetUserFolder(folder);
  doc->DeleteContents();
  doc->SetFirstRunDefaults("secret12");
  doc->m_strUserID = "ABC01234";
  SetOpenDocument(doc.get());
  CItemArray& tree = doc->GetPlaceTree();
  const int forum = doc->InsertPlace(0, "FXYZ", Sjis("ｻﾝﾌﾟﾙ ﾌｫｰﾗﾑ").c_str(), KIND_FORUM, "");
  // The inserted forum already brings its conference folder, and rooms go under that folder, not
  // directly under the forum.
  const int rooms = tree.FindByIdAndKind(forum, "FXYZ", KIND_CONFERENCE_FOLDER);
  tree.AddItemDefaults(rooms, 3, 0, "FXYZ", Sjis("雑談の部屋").c_str(), KIND_CONFERENCE, 0);
  // The number marks the state of the room: 21 is a closed one, while the 3 above is an open one.
  const int closed = tree.AddItemDefaults(rooms, 21, 0, "FXYZ", Sjis("閉鎖された部屋").c_str(), KIND_CONFERENCE, 0);
  const int party = doc->InsertPlace(0, "HP001234", Sjis("ﾎｰﾑ ﾊﾟｰﾃｨｰ").c_str(), KIND_HOME_PARTY, "hp-pass");
  CItemArray* mail = doc->OpenOrCreatePlaceListAt(2);
  if (!mail) return 1;
  const int received = mail->AddItemDefaults(0, 0, 0, "", Sjis("お知らせ").c_str(), KIND_RECEIVED_MAIL, 0);
  mail->SetKey(received, "K0001");
  mail->SetName(received, Sjis("山田 太郎").c_str());
  mail->SetUserID(received, "XYZ01234");
  // The received mail page shows a midnight time as a date alone.
  mail->SetTime(received, At(0, 0));

  qv::HeadlessUiChannel channel;
  StillFrame lineFrame;
  NifDocLineDocument lineDoc(*doc, lineFrame);
  CNifLine line(lineDoc, channel);
  // The getter captures a local of main by reference, so it is reset below once the window is
  // gone.
  SetTerminalPageLine([&line] { return &line; });
  RegisterItemPages();
  CNifDoc* shown = doc.get();
  RegisterPropertiesWindow([shown] { return shown; });

  int status = 0;
  {
    QWidget owner;
    owner.resize(400, 300);
    CPropertyFrame* frame = CPropertyFrame::Create(&owner, 1);
    if (!frame) return 1;
    auto* sheet = frame->findChild<CModelessPropSheet*>();
    frame->show();
    // Pending events run first so that the page just chosen is laid out before it is drawn. A
    // failed save is remembered in status but does not stop the later pictures.
    const auto grab = [&](const char* name) {
      QApplication::processEvents();
      if (!frame->grab().save(shots + QLatin1Char('/') + QLatin1String(name))) status = 1;
    };
    Show(*sheet, tree, forum);
    grab("properties-forum.png");
    Show(*sheet, tree, party);
    // Showing a place does not by itself bring this page to the front, so it is activated before
    // the picture.
    sheet->SetActivePage(sheet->PageOf(PropPage::HpSep));
    grab("properties-home-party.png");
    Show(*sheet, tree, closed);
    grab("properties-room-21.png");
    Show(*sheet, *mail, received);
    grab("properties-received-mail.png");
    Show(*sheet, *mail, 0, 2);
    grab("properties-terminal.png");
    // The last request carries no list and no entry, and is sent while the mail list is still
    // held.
    Show(*sheet, *mail, 0, 0);
  }
  SetTerminalPageLine(nullptr);
  doc->ReleasePlaceList(mail);
  SetOpenDocument(nullptr);
  qv::InstallUiServices(nullptr);
  return status;
}
