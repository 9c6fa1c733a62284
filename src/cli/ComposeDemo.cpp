/*
 * Drives the composition code from end to end in a throwaway user folder and prints what it
 * produced. The document is set up and made the open document first; then its received and
 * outgoing lists are taken and a reply item is reserved across both. The composition opened by
 * that item's number gets the template, the typed line, undo, redo and the save, with one caret
 * carried through these steps, so their order matters. The status stays 1 unless the save
 * succeeds.
 */
#include "cli/ComposeDemo.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Cp932.h"
#include "platform/File.h"
#include "platform/FileTime.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"
#include "textview/core/ComDoc.h"
#include "textview/core/MessageTemplate.h"
#include "textview/core/TextChars.h"

namespace {

// Both place constants are indexes in the place tree, the form OpenOrCreatePlaceListAt and
// GetPlaceUniqueId take here. They rely on the tree that SetFirstRunDefaults sets up.
constexpr int kReceivedPlace = 2;
constexpr int kOutgoingPlace = 3;
// Index into the document's m_nDefaultTemplates.
constexpr int kReplyPurpose = 1;

// Returns the inner folder's path, or an empty string when either folder cannot be made. An unset
// or empty TMPDIR falls back to /tmp.
std::string MakeUserFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/quorvel-compose-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  // mkdtemp replaces the six X characters in place, so it needs a writable, null-terminated copy
  // of the string.
  if (!mkdtemp(buf.data())) return {};
  std::string user = std::string(buf.data()) + "/ABC12345";
  return qv::File::CreateFolder(user) ? user : std::string();
}

// The reply reservation the reply command makes: the item in the outgoing
// mail, a shortcut below the answered mail, and the item's link and extra
// pointing at that shortcut.
int ReserveReply(CNifDoc& doc, CItemArray& received, int mail, CItemArray& outgoing) {
  std::string title;
  received.MakeReplyTitle(&title, mail, FALSE);
  // A fixed time, 1997-03-04 05:06, gives the reserved item the same date on each run.
  FILETIME now{};
  SYSTEMTIME st{};
  st.wYear = 1997;
  st.wMonth = 3;
  st.wDay = 4;
  st.wHour = 5;
  st.wMinute = 6;
  qv::SystemTimeToFileTime(st, &now);
  CItem item(0, -1, doc.NewComposedNumber(), 0, "", title.c_str(), KIND_MAIL_TO_SEND, 0, now, "",
             outgoing.GetName(0).c_str(), 0, 0, 0);
  // A default of -1 means that no reply template is set; the item then takes template 0.
  item.m_nTemplate = doc.m_nDefaultTemplates[kReplyPurpose] == -1 ? 0 : doc.m_nDefaultTemplates[kReplyPurpose];
  item.m_dwFlags = 0x02;
  item.m_nReserve = 5;
  item.m_strUserID = received.GetUserID(mail);
  CItemRecord rec;
  rec.m_nIndex = 0;
  rec.m_pItem = &item;
  // Names the fields this record carries. Link and extra are left out because they are set further
  // down, once the shortcut exists.
  rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_KIND | ITEM_FIELD_RESERVE | ITEM_FIELD_TEMPLATE | ITEM_FIELD_FLAGS |
                 ITEM_FIELD_TIME | ITEM_FIELD_TITLE | ITEM_FIELD_USER_ID | ITEM_FIELD_NAME;
  // The append comes before the shortcut because the shortcut needs the unique id that the reply
  // gets here.
  const int reply = outgoing.AppendItem(&rec);
  if (reply < 0) return -1;
  const int shortcut =
      received.AddItemDefaults(mail, doc.GetPlaceUniqueId(kOutgoingPlace), outgoing.GetUniqueId(reply), "",
                               qv::Utf8ToCp932("返信ﾒｰﾙへのｼｮｰﾄｶｯﾄ").c_str(), KIND_MESSAGE_SHORTCUT, 0);
  // The cross reference uses unique ids on both sides: the shortcut holds the outgoing place's and
  // the reply's, the reply holds the shortcut's in its extra and the received place's in its link.
  outgoing.SetExtra(reply, received.GetUniqueId(shortcut));
  outgoing.SetLink(reply, doc.GetPlaceUniqueId(kReceivedPlace));
  return reply;
}

void PrintRows(std::ostream& out, const CComDoc& doc) {
  for (int row = 0; row < doc.GetRowCount(); ++row)
    out << (doc.IsTemplateRow(row) ? "  T| " : "   | ") << qv::Cp932ToUtf8(doc.GetRowTextFromStart(row)) << "\n";
}

void PrintCounts(std::ostream& out, const char* when, const CComDoc& doc) {
  out << when << ": undo " << doc.GetUndoList().size() << ", redo " << doc.GetRedoList().size()
      << (doc.IsModified() ? ", modified\n" : ", unmodified\n");
}

}  // namespace

int RunComposeDemo(std::ostream& out) {
  const std::string folder = MakeUserFolder();
  if (folder.empty()) {
    out << "compose-demo: cannot create a user folder\n";
    return 1;
  }
  CNifDoc doc;
  UseCompositionDocuments(doc);
  doc.SetUserFolder(folder);
  SetOpenDocument(&doc);
  doc.DeleteContents();
  doc.SetFirstRunDefaults("demo");
  doc.m_strUserID = "ABC12345";
  doc.SetPlaceHandleName(0, qv::Utf8ToCp932("見本太郎").c_str());

  CItemArray* received = doc.OpenOrCreatePlaceListAt(kReceivedPlace);
  CItemArray* outgoing = doc.OpenOrCreatePlaceListAt(kOutgoingPlace);
  int status = 1;
  // Record 0 is the list's head, so a count above 1 is needed before index 1 can be a mail.
  if (received && outgoing && received->GetCount() > 1) {
    const int mail = 1;  // the built-in welcome mail
    const int reply = ReserveReply(doc, *received, mail, *outgoing);
    CItemRecord request;
    // The same record serves two calls. Its index first names the place for the handle-name lookup
    // and is then overwritten with the item's index, so the lookup has to come first.
    request.m_nIndex = kOutgoingPlace;
    doc.GetHandleNameForPlace(&request);
    request.m_nIndex = reply;
    request.m_pItem = outgoing->GetAt(reply);
    request.m_pList = outgoing;
    // The lookup goes by item number, not by index. The static_cast checks nothing at run time, so
    // it holds just as long as this kind opens as a CComDoc.
    auto* composition = static_cast<CComDoc*>(doc.OpenComposedDoc(outgoing->GetNumber(reply), KIND_MAIL_TO_SEND));
    if (reply > 0 && composition) {
      out << "reply to \"" << qv::Cp932ToUtf8(received->GetTitle(mail)) << "\" from " << received->GetUserID(mail)
          << ", template " << outgoing->GetAt(reply)->m_nTemplate << "\n";
      const int bodyRow = ApplyMessageTemplate(doc, request, *composition);
      out << "body starts at row " << bodyRow << "\n";

      // A line typed at the start of the body, then undone and redone.
      TextPosition caret = composition->PositionMap(0, bodyRow);
      DisplayPosition at = composition->TextToDisplay(caret);
      const std::string line = qv::Utf8ToCp932("Quorvel をありがとう。");
      // Counts characters, not bytes, because the loops below undo and redo one character at a
      // time. The line has 22 bytes in CP932 but 15 characters: 8 single-byte and 7 double-byte.
      int typed = 0;
      for (size_t i = 0; i < line.size(); ++typed) {
        const size_t width = qv::IsDBCSLeadByte(line[i]) ? 2 : 1;
        // The display position returned for one character is the input for the next.
        at = composition->InsertChar(caret, qvtext::CharValue(line.substr(i, width)), at.column, at.row);
        i += width;
      }
      PrintCounts(out, "typed", *composition);
      for (int i = 0; i < typed; ++i) composition->ExecuteUndo(caret, false);
      PrintCounts(out, "undone", *composition);
      for (int i = 0; i < typed; ++i) composition->ExecuteUndo(caret, true);
      PrintCounts(out, "redone", *composition);
      const BOOL saved = composition->DoFileSave();
      PrintCounts(out, saved ? "saved" : "SAVE FAILED", *composition);

      out << "\nrows (T: template):\n";
      PrintRows(out, *composition);
      const std::string& path = composition->GetPathName();
      out << "\nfile " << path.substr(path.rfind('/') + 1) << ":\n";
      qv::File file;
      std::string bytes;
      if (file.Open(composition->GetPathName(), qv::File::modeRead | qv::File::shareDenyNone)) {
        bytes.resize(static_cast<size_t>(file.GetLength()));
        // The second resize trims the buffer to what was really read, so a short read leaves no
        // zero bytes at the end.
        bytes.resize(file.Read(bytes.data(), bytes.size()));
      }
      out << qv::Cp932ToUtf8(bytes) << "\n[end of file, " << bytes.size() << " bytes]\n";
      status = saved ? 0 : 1;
    }
  }
  if (outgoing) doc.ReleasePlaceList(outgoing);
  if (received) doc.ReleasePlaceList(received);
  // The document is a local object, so the open-document pointer is cleared before it goes out of
  // scope.
  SetOpenDocument(nullptr);
  return status;
}
