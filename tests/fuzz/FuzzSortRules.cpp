// Random rules and mail headers over a small store: after the sort every
// mail is in exactly one place, no entry was made or lost, and every mail
// still carries its own body.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "FuzzScratch.h"
#include "TextFuzzSupport.h"
#include "store/Assist.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/NifDoc.h"

using fuzzsupport::Check;

namespace {

// Index of the received-mail place: ROOT is added to the tree first as 0, EMAIL second as 1, MAIL
// third as 2. Changing the order of those calls breaks this.
constexpr int kReceived = 2;

// Short texts from a few bytes that make matches, pairs and traps likely.
std::string Text(const uint8_t*& p, const uint8_t* end) {
  // The trail byte 0x41 is also a plain "A", and a lone \x83 followed by "A" gives the same two
  // bytes as the fourth entry, so a match made by bytes alone can start inside a pair.
  static const char* const kParts[] = {"", "a", "A", "\x83\x41", "\x82\x83", "\x95\x5C", "\\", "x", "\x83"};
  std::string s;
  // One byte gives the count, 0 to 3, and one more picks each part. Input that runs out cuts the
  // text short or leaves it empty.
  const int n = p < end ? *p++ % 4 : 0;
  for (int i = 0; i < n && p < end; ++i) s += kParts[*p++ % std::size(kParts)];
  return s;
}

// Used-up input reads as 0, so the later choices fall to their zero case, such as no rules at all.
uint8_t Byte(const uint8_t*& p, const uint8_t* end) { return p < end ? *p++ : 0; }

// The number in the text ties a body to its mail, so a mix-up shows after the sort.
std::string BodyOf(int number) { return "body " + std::to_string(number) + "\r\n"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = fuzzsupport::ScratchFolder("fuzz-sort") + "/user/";
  std::error_code ignored;
  // The store is wiped for each input, or mails from the last run would be counted in this one.
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder, ignored);
  const uint8_t* p = data;
  const uint8_t* end = data + std::min<size_t>(size, 400);

  CNifDoc doc;
  doc.SetUserFolder(folder);
  CItemArray& tree = doc.GetPlaceTree();
  tree.AddItemDefaults(-1, 0, 0, "", "ROOT", KIND_ROOT, 0);
  tree.AddItemDefaults(0, 0, 0, "", "EMAIL", KIND_FOLDER, 0);
  tree.AddItemDefaults(1, 1, 0, "MAIL", "MAIL", KIND_RECEIVED_MAIL_PLACE, 0);
  int folders[3];
  for (int& f : folders) f = doc.InsertMailFolder(1);
  if (Byte(p, end) & 1) tree.SetLink(folders[2], tree.GetLink(folders[0]));  // two folders, one number

  const int rules = Byte(p, end) % 6;
  for (int r = 0; r < rules; ++r) {
    auto rule = std::make_unique<CAssist>();
    const uint8_t b = Byte(p, end);
    rule->m_bEnabled = (b & 1) ? TRUE : FALSE;
    const int choice = (b >> 1) % 5;
    // Choices 0 to 2 name one of the folders; 3 and 4 give the fixed numbers 0 and 999. For b = 7
    // the rule is enabled and 7 >> 1 = 3 picks 0.
    rule->m_nFolder = choice < 3 ? tree.GetLink(folders[choice]) : choice == 3 ? 0 : 999;
    const uint8_t k = Byte(p, end);
    rule->m_dwKinds = (k & 1 ? CAssist::kKindText : 0) | (k & 2 ? CAssist::kKindBinary : 0) |
                      (k & 4 ? CAssist::kKindJpeg : 0) | (k & 8 ? CAssist::kKindNaplps : 0);
    rule->m_strTitle = Text(p, end);
    rule->m_strName = Text(p, end);
    rule->m_strID = Text(p, end);
    doc.m_assistRules.push_back(std::move(rule));
  }

  CItemArray* list = doc.OpenOrCreatePlaceListAt(kReceived);
  Check(list != nullptr);
  Check(list->OpenDataFile() == 0);
  std::map<int, int> mails;  // number -> kind
  int number = 0;
  while (p < end && number < 16) {
    // One byte settles several things at once. 0x70 is 112, a multiple of 7, so it makes an
    // absence notice; it also sets both flags, keeps the current patrol number and, if the list
    // already holds a mail, hangs this one under entry 1.
    const uint8_t b = Byte(p, end);
    ++number;
    const int kind = b % 7 == 0 ? KIND_ABSENCE_NOTICE : KIND_RECEIVED_MAIL;
    // Taken before the body is written, as the entry must point at the body's start.
    const int offset = list->GetDataPosition();
    const int written = list->WriteDataString(BodyOf(number));
    const int parent = (b & 0x40) && list->GetCount() > 1 ? 1 : 0;
    const std::string title = Text(p, end), name = Text(p, end), id = Text(p, end);
    CItem item(parent, -1, number, offset, "", title.c_str(), kind, 1, FILETIME{}, "", name.c_str(), 0, 0, 0);
    item.m_nSize = written;
    item.m_strUserID = id;
    item.m_nPatrol = doc.GetPatrolCounter() - ((b >> 3) & 1);
    item.SetFlagBits((b & 0x10 ? 0x20u : 0u) | (b & 0x20 ? 0x1000u : 0u), 0x1020);
    CItemRecord rec;
    rec.m_nIndex = parent;
    rec.m_pItem = &item;
    rec.m_dwMask = ITEM_FIELD_NUMBER | ITEM_FIELD_OFFSET | ITEM_FIELD_SIZE | ITEM_FIELD_LINES | ITEM_FIELD_KIND |
                   ITEM_FIELD_TITLE | ITEM_FIELD_NAME | ITEM_FIELD_USER_ID | ITEM_FIELD_FLAGS | ITEM_FIELD_PATROL;
    Check(list->AppendItem(&rec) > 0);
    mails[number] = kind;
  }
  list->CloseDataFile();
  doc.ReleasePlaceList(list);

  doc.OpenAllMailFolders();
  doc.SortReceivedMail((size & 1) ? TRUE : FALSE);
  doc.ReleaseAllMailFolders();

  std::map<int, int> seen;
  for (int place : {kReceived, folders[0], folders[1], folders[2]}) {
    CItemArray* l = doc.OpenPlaceListAt(place);
    if (!l) continue;
    for (int i = 1; i < l->GetCount(); ++i) {
      const int n = l->GetNumber(i);
      Check(mails.count(n) == 1);
      // A second sighting, in the same place or another, makes the count 2 and fails.
      Check(++seen[n] == 1);
      std::string body;
      l->GetBodyText(&body, i);
      Check(body == BodyOf(n));
      // Only received mail leaves the received-mail place.
      if (place != kReceived) Check(mails[n] == KIND_RECEIVED_MAIL);
    }
    doc.ReleasePlaceList(l);
  }
  // Each number seen is known to be in mails, so equal sizes mean that none was lost.
  Check(seen.size() == mails.size());
  // Holds only if every list opened above, by the sort too, was released again.
  Check(doc.GetCachedListCount() == 0);
  return 0;
}
