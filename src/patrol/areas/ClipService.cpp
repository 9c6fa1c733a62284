/*
 * Patrols a clipping service in three steps: the menu's categories go into the place tree, a
 * category's titles into its list, and the texts of reserved articles into that list's body. The
 * category step supplies the numbers the title step sends as menu choices. The title step leaves
 * m_pCurrent on the category, and the article step refuses to run unless it is still there.
 * Reservations carry the work from titles to texts and, where a text did not arrive, on to the
 * next patrol.
 */
#include "patrol/areas/ClipService.h"

#include <cstdio>
#include <string>
#include <vector>

#include "patrol/PatrolContext.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolSession.h"
#include "patrol/areas/HeldPlaceList.h"
#include "patrol/areas/Navigator.h"
#include "patrol/areas/NavigatorPrompts.h"
#include "patrol/areas/ServiceRows.h"
#include "platform/FrameMessages.h"
#include "platform/Message.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "store/Syntax.h"

namespace {

// "ニュースを読む\r\n " and "ニュースを読む\r\n*": the menu's head and its first row's mark
constexpr char kNewsBlank[] = "\x83j\x83\x85\x81[\x83X\x82\xf0\x93\xc7\x82\xde\r\n ";
constexpr char kNewsStar[] = "\x83j\x83\x85\x81[\x83X\x82\xf0\x93\xc7\x82\xde\r\n*";
// "\n◆"
constexpr char kDiamondLine[] = "\n\x81\x9f";
// "\r\n " and "\r\n*": the next row, after its mark
constexpr char kRowBlank[] = "\r\n ";
constexpr char kRowStar[] = "\r\n*";
// "題名\r\n"
constexpr char kTitleHeader[] = "\x91\xe8\x96\xbc\r\n";
constexpr char kMore[] = "more>";
constexpr char kNext[] = "next>";
constexpr char kLf[] = "\n";
// "◆番号又はコマンドを入力してください◆"
constexpr char kRefusal[] =
    "\x81\x9f\x94\xd4\x8d\x86\x96\x94\x82\xcd\x83R\x83}\x83\x93\x83h\x82\xf0\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad"
    "\x82\xbe\x82\xb3\x82\xa2\x81\x9f";
// "記事削除 (1:全記事削除  2:今読んだ記事"
constexpr char kDeleteQuestion[] =
    "\x8bL\x8e\x96\x8d\xed\x8f\x9c (1:\x91S\x8bL\x8e\x96\x8d\xed\x8f\x9c  "
    "2:\x8d\xa1\x93\xc7\x82\xf1\x82\xbe\x8bL\x8e\x96";
// "\n："
constexpr char kColonLine[] =
    "\n\x81"
    "F";
// "削除 (1:削除する"
constexpr char kDeleteConfirm[] = "\x8d\xed\x8f\x9c (1:\x8d\xed\x8f\x9c\x82\xb7\x82\xe9";
// Bounds the numbers sent in one request; reserved articles beyond it wait for a later patrol.
constexpr int kMaxCollected = 512;

}  // namespace

// Returns 1 only when the menu was read up to its closing prompt, 0 for every earlier end.
// Categories handled before a failure keep their changes.
int CClipService::ReadClipCategories(CItemRecord* service) {
  CItemArray* tree = s_.m_pPlaceTree;
  if (!tree || !service->m_pItem) return 0;
  if (CNavigator(s_, doc_).GoToPlace(service) != 0) return 0;
  s_.SendCommand("3\r", TRUE);
  // The first two prompts include the mark of the first row, so the first capture below starts
  // right behind it.
  const int head = s_.WaitFor(kNewsBlank, kNewsStar, kDiamondLine);
  if (head < 0) return 0;
  // The host answered with a message instead of the menu; waiting for the top prompt takes in the
  // rest of it.
  if (head == 2) {
    s_.WaitFor(navprompt::kTop);
    return 0;
  }
  // Reached only once the menu has opened, so a failed entry leaves the old numbers alone.
  const int parent = service->m_nIndex;
  // A category the menu does not list this time keeps number 0.
  for (int c = tree->GetFirstChild(parent); c >= 0; c = tree->GetNextSibling(c))
    if (tree->GetKind(c) == KIND_CLIP_FOLDER) tree->SetNumber(c, 0);
  const int serial = s_.GetContext()->documentSerial;
  for (;;) {
    std::string row;
    const int r = s_.WaitAndCapture(&row, navprompt::kTopCrLf, kRowBlank, kRowStar);
    if (r < 0) return 0;
    CServiceRows::Category category;
    if (CServiceRows::ParseCategoryRow(row, &category)) {
      // The name is compared in the form SetTitle gives it, not as the raw row text. Among folders
      // of equal title the first sibling wins.
      CItem probe;
      probe.SetTitle(category.name.c_str());
      int known = -1;
      for (int c = tree->GetFirstChild(parent); c >= 0 && known < 0; c = tree->GetNextSibling(c))
        if (tree->GetKind(c) == KIND_CLIP_FOLDER && tree->GetTitle(c) == probe.m_szTitle) known = c;
      if (known >= 0) {
        tree->SetNumber(known, category.number);
        tree->SetLineCount(known, category.count);
        s_.Post(qv::PostedMessage(WM_PLACE_CHANGED, serial, qv::PlaceRef{tree->GetUniqueId(known)}));
      } else if (const int n = doc_.NewClipFolderNumber(); n > 0) {
        // Folder number 7 gives "~C000007". Without a positive number from the document the
        // category is not added.
        char id[16];
        std::snprintf(id, sizeof id, "~C%06d", n);
        const int index = tree->AddItem(parent, category.number, 0, id, category.name.c_str(), KIND_CLIP_FOLDER,
                                        category.count, FILETIME{}, "", "", 0, 0);
        if (index >= 0) {
          // A new folder starts with deletion after reading switched on; a known folder's flag is
          // not touched here.
          tree->SetFlagBits(index, PLACE_DELETE_AFTER_READ, PLACE_DELETE_AFTER_READ);
          s_.Post(qv::PostedMessage(WM_PLACE_ADDED, serial, qv::PlaceRef{tree->GetUniqueId(index)}));
        }
      }
    }
    // Tested after the row is handled, because the last row is ended by the closing prompt rather
    // than by another mark. Testing earlier would lose that row.
    if (r == 0) return 1;
  }
}

// The return value is 0 on every path; what came of the step shows in m_pCurrent, the list and the
// session's result.
int CClipService::ReadClipTitles(CItemRecord* category, BOOL readAll, CItemRecord* service) {
  CItem* place = category->m_pItem;
  // A number 0 is no category of this menu: "0" would go to the menu itself.
  if (!place || place->m_nNumber <= 0 || s_.GetResult() != 0) return 0;
  if (CNavigator(s_, doc_).GoToPlace(service) != 0) return 0;
  char command[16];
  std::snprintf(command, sizeof command, "%d\r", place->m_nNumber);
  s_.SendCommand(command, TRUE);
  const int header = s_.WaitFor(kTitleHeader, navprompt::kTop);
  if (header == 1) {
    // No list: where the host stands is not known, the next move starts afresh.
    s_.m_pCurrent = nullptr;
    return 0;
  }
  if (header != 0) return 0;
  // The host stands in the category from here on.
  s_.m_pCurrent = place;
  // The position was recorded before this, so it stays right even when the list cannot be held.
  HeldPlaceList list(doc_, place);
  if (!list) return 0;
  const int patrol = doc_.GetPatrolCounter();
  std::string line;
  for (;;) {
    // 0 is a whole line, 1 the prompt that closes the list, 2 a page stop that needs an empty
    // answer before more lines come.
    const int r = s_.ReadLine(&line, navprompt::kGt, kMore);
    if (r == 2) {
      s_.SendCommand("\r", FALSE);
      if (s_.WaitFor(kLf) < 0) return 0;
      continue;
    }
    if (r != 0) return 0;
    CServiceRows::Article article;
    if (!CServiceRows::ParseArticleLine(line, &article)) continue;
    // Title and time identify an article; its number is only its place in the host's present list.
    // An entry that has its text is finished, while one without it takes the new number, since the
    // article step sends that number.
    const int known = list->FindByTitleAndTime(article.title.c_str(), article.time);
    if (known >= 0) {
      if (list->GetSize(known) > 0) continue;
      list->SetNumber(known, article.number);
      // Without readAll a reservation already set on the entry stays as it is.
      if (readAll) list->SetReservation(known, ENTRY_RSV_READ);
      s_.NotifyEntryChanged(list.get(), known);
      continue;
    }
    CItem item;
    item.m_nKind = KIND_MESSAGE;
    item.m_nNumber = article.number;
    item.m_nReserve = readAll ? ENTRY_RSV_READ : -1;
    item.m_nExtra = -1;
    item.m_time = article.time;
    item.m_nPatrol = patrol;
    item.SetTitle(article.title.c_str());
    CItemRecord rec;
    rec.m_pItem = &item;
    rec.m_nIndex = 0;  // under the list's head
    rec.m_dwMask = ITEM_FIELD_KIND | ITEM_FIELD_NUMBER | ITEM_FIELD_RESERVE | ITEM_FIELD_EXTRA | ITEM_FIELD_TIME |
                   ITEM_FIELD_PATROL | ITEM_FIELD_TITLE;
    const int index = list->AppendItem(&rec);
    if (index >= 0) s_.NotifyEntryAdded(list.get(), index);
  }
}

// Collects the reserved entries, asks for them all in one command, stores the texts as they
// arrive, answers the deletion question and notes where the next scan should begin. Like the title
// step it returns 0 throughout; errors go to the session's result.
int CClipService::ReadClipArticles(CItemRecord* category, BOOL deleteAfterRead, CItemRecord* service) {
  CItem* place = category->m_pItem;
  // Range text goes only to the list the title step has just shown.
  if (!place || s_.m_pCurrent != place || s_.GetResult() != 0) return 0;
  if (!s_.HasPendingReservations(category->m_nIndex)) return 0;
  HeldPlaceList list(doc_, place);
  if (!list) return 0;

  // The lowest index that still needs a later patrol, -1 for none.
  int noted = -1;
  auto note = [&noted](int i) {
    if (noted < 0 || i < noted) noted = i;
  };
  // A dirty list is scanned from the start instead of from its stored note. The clamp turns a note
  // of -1 or 0 into 1, the first entry after the head.
  int start = list->m_bDirty.load() ? 1 : list->m_nFirstPending.load();
  if (start < 1) start = 1;
  std::vector<int> entries, numbers;
  for (int i = start; i < list->GetCount() && s_.GetResult() == 0; ++i) {
    // The flag holds for one patrol: it is cleared now, and the entry is noted so that the next
    // scan does not start behind it.
    if (list->GetFlags(i) & PATROL_SKIP_ONCE) {
      list->SetFlagBits(i, 0, PATROL_SKIP_ONCE);
      note(i);
      continue;
    }
    if (list->GetReservation(i) != ENTRY_RSV_READ) continue;
    if (static_cast<int>(entries.size()) >= kMaxCollected) {
      note(i);
      break;  // the rest keep their reservations, behind the note
    }
    // Both vectors must stay in step: the host's texts are matched to entries by order alone, the
    // third text going to entries[2].
    entries.push_back(i);
    numbers.push_back(list->GetNumber(i));
  }
  if (entries.empty()) {
    if (s_.GetResult() == 0) list->SetFirstPending(noted);
    return 0;
  }
  // Opened before the command goes out, so the host is not asked for texts that could not be
  // stored.
  if (const int r = list.OpenBody()) {
    s_.GetContext()->SetResult(r);
    return 0;
  }
  s_.SendCommand(FormatNumberRanges(numbers.data(), static_cast<int>(numbers.size())) + "\r", TRUE);

  const int patrol = doc_.GetPatrolCounter();
  bool refused = false, last = false, over = false;
  std::string line;
  for (size_t done = 0; done < entries.size() && !over && !last && s_.GetResult() == 0; ++done) {
    if (s_.WaitFor(kLf) < 0) break;
    std::string text;
    int lines = 0;
    bool complete = false;
    while (!complete && !over) {
      // 0 is a line of text, 1 the prompt after the last article, 2 a page stop inside an article,
      // 3 the stop between two articles.
      const int r = s_.ReadLine(&line, navprompt::kGt, kMore, kNext);
      if (r < 0) {
        over = true;
      } else if (r == 0) {
        // The refusal arrives as an ordinary line, so it must be caught before it is added to the
        // text. It is reported further down, after the reservations are noted.
        if (line == kRefusal) {
          refused = true;
          s_.WaitFor(navprompt::kGt);
          over = true;
        } else {
          text += line;
          text += "\r\n";
          ++lines;
        }
      } else if (r == 2) {
        s_.SendCommand("\r", FALSE);
        if (s_.WaitFor(kLf) < 0) over = true;
      } else {
        complete = true;
        last = r == 1;
        // Only the stop between articles is answered here; after the last one the answer belongs
        // to the deletion dialogue below.
        if (r == 3) s_.SendCommand("\r", TRUE);
      }
    }
    // A text cut short is dropped whole, and its entry stays reserved.
    if (!complete) break;
    if (const int r = list.StoreReservedText(s_, entries[done], text, lines, patrol)) {
      s_.GetContext()->SetResult(r);
      break;
    }
  }
  // After the last article the host asks what to delete.
  if (last && s_.GetResult() == 0) {
    s_.SendCommand("\r", FALSE);
    if (s_.WaitFor(kDeleteQuestion) >= 0 && s_.WaitFor(kColonLine) >= 0) {
      if (deleteAfterRead) {
        // 2 picks the articles just read, where 1 would delete all of them; the 1 that follows
        // confirms.
        s_.SendCommand("2\r", TRUE);
        if (s_.WaitFor(kDeleteConfirm) >= 0) s_.SendCommand("1\r", TRUE);
      } else {
        s_.SendCommand("\r", FALSE);
      }
      // Only the top prompt shows that the host has left the category, so the position moves to
      // the service after it is seen.
      if (s_.WaitFor(navprompt::kTop) >= 0 && s_.GetResult() == 0) s_.m_pCurrent = service->m_pItem;
    }
  }
  // Articles without their text keep the reservation for the next patrol.
  for (const int entry : entries)
    if (list->GetReservation(entry) == ENTRY_RSV_READ) note(entry);
  if (refused) s_.ReportEventText(IDS_CLIP_NUMBERS_REFUSED, place->m_szTitle);
  // With entries 4, 7 and 9 reserved and only 4 stored, this notes 7. After an error the old note
  // stays, because the scan may have stopped before reaching every pending entry.
  if (s_.GetResult() == 0) list->SetFirstPending(noted);
  return 0;
}
