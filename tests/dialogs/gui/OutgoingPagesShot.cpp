// Pictures of the properties window on a first-run store: a reply mail (its
// main page, and its attachment page holding two files) and the attachments
// of a received mail that a browser window shows.
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <string>

#include "StandInPanes.h"
#include "dialogs/gui/AttachmentPages.h"
#include "dialogs/gui/ModelessPropSheet.h"
#include "dialogs/gui/OutgoingPages.h"
#include "platform/File.h"
#include "shell/gui/FloatingFrames.h"
#include "shell/gui/MyChildFrame.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/NifDoc.h"
#include "store/StoreDocument.h"

namespace {

// Places are opened by their index in the place tree: 2 is the received mail and 3 the outgoing
// mail.
constexpr int kReceived = 2;
constexpr int kOutgoing = 3;

// One text part and two named files. The boundary B is also what the mail's file path is set to
// further down, and the two must agree.
const char kMimeBody[] =
    "Subject: photos\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
    "--B\r\nContent-Type: text/plain\r\n\r\nsee the files\r\n"
    "--B\r\nContent-Type: application/octet-stream; name=\"report.txt\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "aGVsbG8gd29ybGQK\r\n"
    "--B\r\nContent-Type: image/gif; name=\"photo.gif\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "R0lGODlhAQABAAAAACw=\r\n"
    "--B--\r\n";

// The received mail's main page is another family's: a labelled stand-in.
class MainStandIn final : public CPropertyItemPage {
 public:
  MainStandIn() : CPropertyItemPage(20579) {
    SetCaption(QStringLiteral("情報"));
    (new QVBoxLayout(this))->addWidget(new QLabel(QStringLiteral("受信ﾒｰﾙ"), this));
  }
  // The page has no help entries of its own, so the table holds one zero pair. It is static
  // because the caller gets a pointer to it.
  const gui::HelpIdPair* GetHelpIds() const override {
    static const gui::HelpIdPair table[] = {{0, 0}};
    return table;
  }
};

// Builds the request a window would send when it shows an entry. The caller is null when no
// browser window is involved.
void Show(CModelessPropSheet* sheet, CItemArray* list, int index, QWidget* caller) {
  CItemRecord request;
  request.m_pList = list;
  request.m_pItem = list->GetAt(index);
  request.m_nIndex = index;
  request.m_nMode = 1;
  sheet->ShowItemProperties(&request, caller);
}

// Events run first so that a page just switched to is laid out. The result is false when the
// picture cannot be written.
bool Save(QWidget* window, const QString& file) {
  QApplication::processEvents();
  return window->grab().save(file);
}

}  // namespace

// Returns 2 without a target folder, 1 when a step or picture failed and 0 once the pictures are
// saved.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  const QString shots = QString::fromLocal8Bit(argv[1]);
  CMyModelessSheet::SetImageFolder(QStringLiteral(QUORVEL_BUILD_DIR "/images"));
  // mkdtemp writes the final name into this array, so it cannot be a string literal.
  char pattern[] = "/tmp/quorvel-shot-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string scratch = pattern;
  const std::string folder = scratch + "/ABC12345/";
  qv::File::CreateFolder(folder);
  int status = 1;
  {
    // The inner block destroys the document and the widgets before the scratch folder is removed.
    // The owner window is declared after the document and so goes before it.
    CNifDoc doc;
    doc.SetUserFolder(folder);
    doc.DeleteContents();
    doc.SetFirstRunDefaults("secret12");
    doc.m_bOpenProperties.fill(FALSE);
    SetOpenDocument(&doc);
    for (const char* name : {"map.png", "notes.txt"}) std::ofstream(scratch + "/" + name) << std::string(3000, 'x');

    // The page makers are registered before the frame and its sheet are created.
    RegisterOutgoingPages();
    RegisterAttachmentPages();
    CModelessPropSheet::RegisterPage(PropPage::MailReceived, [] { return new MainStandIn; });
    RegisterPropertiesWindow([&doc] { return &doc; });
    QWidget owner;
    owner.resize(400, 300);
    CPropertyFrame* frame = CPropertyFrame::Create(&owner, 1);
    auto* sheet = frame ? frame->findChild<CModelessPropSheet*>() : nullptr;
    CNifDoc::ReplyMailRequest reply;
    reply.sourceTreeIndex = kReceived;
    reply.sourceIndex = 1;
    const int index = doc.ReserveReplyMail(reply);
    CItemArray* outgoing = doc.OpenPlaceListAt(kOutgoing);
    CItemArray* received = doc.OpenPlaceListAt(kReceived);
    if (sheet && outgoing && received && index > 0) {
      // A mail keeps its attachments as one string of paths, with a line feed after each.
      outgoing->SetFilePath(index, scratch + "/map.png\n" + scratch + "/notes.txt\n");
      frame->show();
      Show(sheet, outgoing, index, nullptr);
      bool ok = Save(frame, shots + QStringLiteral("/properties-reply-mail.png"));
      sheet->SetActivePage(sheet->PageOf(PropPage::WriteEnclosure));
      // Once a picture has failed, ok stays false and the later ones are not attempted.
      ok = ok && Save(frame, shots + QStringLiteral("/properties-reply-attachments.png"));

      // A received mail with two attachments, shown by a browser window.
      received->OpenDataFile();
      // The position has to be read before the body is written, because it is where the body will
      // begin. The entry made next refers to its body by this offset.
      const int offset = received->GetDataPosition();
      const int size = received->WriteDataString(kMimeBody);
      const int mail = received->AddItemDefaults(0, 2, offset, "ABC00001", "photos", -17, 8);
      // The flag marks the mail as MIME, and the path field then holds the boundary instead of a
      // file name.
      received->SetFlagBits(mail, ITEM_HAS_MIME, ITEM_HAS_MIME);
      received->SetFilePath(mail, "B");
      received->SetBodySize(mail, size);
      standin::Place place{"MAIL", 9, received, QStringLiteral("受信")};
      standin::Factory factory;
      factory.places = [&place](int tree) { return tree == kReceived ? &place : nullptr; };
      QMdiArea area;
      CMyChildFrame::ResetChildState();
      // The sub-window area takes the browser over in addSubWindow and destroys it at the end of
      // this block.
      auto* browser = new CSplitterFrame(&doc, factory, 600);
      if (browser->OnCreateClient()) {
        area.addSubWindow(browser);
        // The place is selected before the entry, as the entry number counts within that place's
        // list.
        dynamic_cast<PlacePaneApi*>(browser->GetPlaceView())->SelectPlace(kReceived);
        dynamic_cast<SubjectPaneApi*>(browser->GetSubjectView())->SelectEntry(mail);
        Show(sheet, received, mail, browser);
        sheet->SetActivePage(sheet->PageOf(PropPage::ReadEnclosure));
        auto* page = dynamic_cast<CPropReadEnclosure*>(sheet->PageOf(PropPage::ReadEnclosure));
        // Row 1 is photo.gif: the unnamed text part gets no row, so report.txt is row 0.
        if (page) page->SelectRow(1);
        ok = ok && Save(frame, shots + QStringLiteral("/properties-received-attachments.png"));
      } else {
        ok = false;
      }
      // The browser is destroyed when this block ends but the sheet lives on, so the sheet is
      // first turned to an entry without a caller.
      Show(sheet, outgoing, index, nullptr);  // the browser goes first
      status = ok ? 0 : 1;
    }
    // Released outside the condition, since one list may have been opened although another step
    // failed.
    if (outgoing) doc.ReleasePlaceList(outgoing);
    if (received) doc.ReleasePlaceList(received);
    // The open-document pointer is cleared while doc still exists, so it does not outlast it.
    SetOpenDocument(nullptr);
  }
  std::filesystem::remove_all(scratch);
  return status;
}
