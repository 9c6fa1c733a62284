// Deleting entries with what belongs to them, deleting deep subtrees, and
// moving a message with its shortcuts to another place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "DocFixture.h"
#include "platform/File.h"
#include "platform/FrameMessages.h"
#include "support/TempDir.h"

namespace {

// A first-run store with one extra mail folder below place 1. In these tests place 2 holds the
// received mail, with the welcome mail at index 1, and place 3 the outgoing mail. Index 0 of a
// list is its head, so real entries start at 1.
class EntryFixture {
 public:
  EntryFixture() {
    f.doc.DeleteContents();
    f.doc.SetFirstRunDefaults("secret12");
    f.doc.m_bOpenProperties.fill(FALSE);
    mailFolder = f.doc.InsertMailFolder(1);
    // Queued messages are handled before the hints are cleared, so that hints they cause do not
    // end up in a test's results. The router's record is not cleared and still holds the messages
    // of the setup.
    f.channel.ProcessPending();
    f.view.hints.clear();
  }
  int Reply(int source, int entry) {
    CNifDoc::ReplyMailRequest req;
    req.sourceTreeIndex = source;
    req.sourceIndex = entry;
    return f.doc.ReserveReplyMail(req);
  }
  // The count includes the head. It is -1 when the list cannot be opened, which keeps that case
  // apart from an empty list. Each successful open is paired with a release.
  int Count(int tree) {
    CItemArray* list = f.doc.OpenPlaceListAt(tree);
    const int n = list ? list->GetCount() : -1;
    if (list) f.doc.ReleasePlaceList(list);
    return n;
  }
  // Returns the indexes in the order the hints arrived, skipping hints that carry another kind of
  // object.
  std::vector<int> Hints(uint32_t hint) const {
    std::vector<int> out;
    for (const auto& h : f.view.hints)
      if (const auto* e = std::get_if<CEntryHint>(&h.object); e && h.hint == hint) out.push_back(e->index);
    return out;
  }
  qvtest::DocFixture f;
  int mailFolder = -1;
};

}  // namespace

TEST(EntryOperations, DeletingAReservedReplyRemovesTheShortcutBesideTheAnsweredMail) {
  EntryFixture e;
  const int reply = e.Reply(2, 1);
  ASSERT_GT(reply, 0);
  ASSERT_EQ(e.Count(2), 3);  // head, welcome mail, shortcut
  e.f.doc.DeleteEntryAt(3, reply);
  EXPECT_EQ(e.Count(2), 2);
  EXPECT_EQ(e.Count(3), 1);
  // One hint for the reply in place 3 and one for its shortcut in place 2.
  EXPECT_EQ(e.Hints(HINT_ENTRY_DELETED).size(), 2u);
}

// Deleting an entry moves those behind it down by one, so a parent's index from before the
// deletion can be wrong afterwards. The list is built so that one deleted child comes after its
// parent and the other before it.
TEST(EntryOperations, TheChildrenHintNamesTheParentsIndexAfterTheDeletion) {
  EntryFixture e;
  CItemArray* list = e.f.doc.OpenOrCreatePlaceListAt(e.mailFolder);
  const int a = list->AddItemDefaults(0, 1, 0, "", "a", KIND_RECEIVED_MAIL, 0);  // 1
  const int b = list->AddItemDefaults(0, 2, 0, "", "b", KIND_RECEIVED_MAIL, 0);  // 2
  const int c = list->AddItemDefaults(b, 3, 0, "", "c", KIND_RECEIVED_MAIL, 0);  // 3, child of 2
  ASSERT_TRUE(list->MoveItem(b, a));  // 1 becomes a child of 2: a parent after its child
  e.f.view.hints.clear();
  e.f.doc.DeleteEntry(list, c, TRUE);  // parent 2 before it
  EXPECT_EQ(e.Hints(HINT_ENTRY_CHILDREN), std::vector<int>{2});
  e.f.view.hints.clear();
  e.f.doc.DeleteEntry(list, a, TRUE);  // parent 2 after it: now 1
  EXPECT_EQ(e.Hints(HINT_ENTRY_CHILDREN), std::vector<int>{1});
  e.f.view.hints.clear();
  // Index 1 is now the entry first added as b, the only one left besides the head.
  e.f.doc.DeleteEntry(list, 1, TRUE);  // top level: no children hint
  EXPECT_EQ(e.Hints(HINT_ENTRY_DELETED), std::vector<int>{1});
  EXPECT_TRUE(e.Hints(HINT_ENTRY_CHILDREN).empty());
  EXPECT_FALSE(e.f.doc.DeleteEntry(list, 0, TRUE));  // the head stays
  e.f.doc.ReleasePlaceList(list);
}

TEST(EntryOperations, ADeepCommentChainIsDeletedWithoutRecursion) {
  EntryFixture e;
  CItemArray* list = e.f.doc.OpenOrCreatePlaceListAt(e.mailFolder);
  int parent = 0;
  // Each new entry becomes the parent of the next, giving a chain 5000 levels deep at indexes 1 to
  // 5000. A deletion that called itself for each level would need as many stack frames.
  for (int i = 0; i < 5000; ++i) parent = list->AddItemDefaults(parent, i + 1, 0, "", "x", KIND_MESSAGE, 0);
  const int other = list->AddItemDefaults(0, 9999, 0, "", "other", KIND_MESSAGE, 0);
  // The index of this entry drops from 5001 to 1 when the chain goes, so it has to be found again
  // by its unique id.
  const int otherUid = list->GetUniqueId(other);
  e.f.doc.DeleteItemTree(list, 1, FALSE);
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->FindByUniqueId(otherUid), 1);
  e.f.doc.DeleteItemTree(list, 0, FALSE);
  EXPECT_EQ(list->GetCount(), 1);  // index 0 itself stays
  e.f.doc.ReleasePlaceList(list);
}

TEST(EntryOperations, MovingAMailWithAReplyShortcutRelinksTheReply) {
  EntryFixture e;
  const int reply = e.Reply(2, 1);
  ASSERT_GT(reply, 0);
  CItemArray* received = e.f.doc.OpenPlaceListAt(2);
  std::string body;
  received->GetBodyText(&body, 1);
  e.f.doc.ReleasePlaceList(received);
  ASSERT_FALSE(body.empty());

  const int moved = e.f.doc.MoveMessage(2, 1, e.mailFolder);
  ASSERT_GT(moved, 0);
  // Only the head is left: the shortcut went along with the mail.
  EXPECT_EQ(e.Count(2), 1);
  CItemArray* folder = e.f.doc.OpenPlaceListAt(e.mailFolder);
  std::string movedBody;
  folder->GetBodyText(&movedBody, moved);
  EXPECT_EQ(movedBody, body);
  const int shortcut = folder->GetFirstChild(moved);
  ASSERT_GT(shortcut, 0);
  EXPECT_EQ(folder->GetKind(shortcut), KIND_MESSAGE_SHORTCUT);
  const int shortcutUid = folder->GetUniqueId(shortcut);
  e.f.doc.ReleasePlaceList(folder);

  CItemArray* outgoing = e.f.doc.OpenPlaceListAt(3);
  // A copy, because the entry is still needed after its list has been released.
  const CItem item = *outgoing->GetAt(reply);
  e.f.doc.ReleasePlaceList(outgoing);
  int place = -1, entry = -1;
  ASSERT_TRUE(e.f.doc.FindShortcutOf(&place, &entry, &item));
  EXPECT_EQ(place, e.mailFolder);
  EXPECT_EQ(entry, shortcut);
  // The reply finds its shortcut through the unique id in m_nExtra, so the move has to leave the
  // id of the shortcut in the new place there.
  EXPECT_EQ(item.m_nExtra, shortcutUid);
  e.f.channel.ProcessPending();
  EXPECT_EQ(e.f.router.count(WM_ENTRY_ADDED), 2);
}

TEST(EntryOperations, RefusedMovesChangeNoFile) {
  EntryFixture e;
  // A target with files of its own.
  CItemArray* folder = e.f.doc.OpenOrCreatePlaceListAt(e.mailFolder);
  qvtest::AppendWithBody(*folder, 5, "kept\r\n", KIND_RECEIVED_MAIL);
  // The body file is closed and the index saved before the snapshot, so the bytes on disk already
  // hold this entry.
  folder->CloseDataFile();
  e.f.doc.SavePlaceList(folder);
  const std::string folderIndex = folder->GetIndexPath(), folderBody = folder->GetDataFilePath();
  e.f.doc.ReleasePlaceList(folder);
  CItemArray* received = e.f.doc.OpenPlaceListAt(2);
  const std::string receivedIndex = received->GetIndexPath(), receivedBody = received->GetDataFilePath();
  // A child of mail 1 with a body of its own, unlike a shortcut; this is what makes the first move
  // below refuse.
  const int textChild = qvtest::AppendWithBody(*received, 6, "a child with text\r\n", KIND_RECEIVED_MAIL, 1);
  received->CloseDataFile();
  e.f.doc.SavePlaceList(received);
  e.f.doc.ReleasePlaceList(received);
  const auto snapshot = [&] {
    return std::vector<std::string>{qvtest::ReadFileBytes(folderIndex), qvtest::ReadFileBytes(folderBody),
                                    qvtest::ReadFileBytes(receivedIndex), qvtest::ReadFileBytes(receivedBody)};
  };
  const auto before = snapshot();
  // Guards the comparison: a missing file might read as empty both times and make the snapshots
  // match for nothing.
  ASSERT_FALSE(before[0].empty());
  ASSERT_FALSE(before[3].empty());

  EXPECT_EQ(e.f.doc.MoveMessage(2, 1, e.mailFolder), -1);  // a child with text
  EXPECT_EQ(e.f.doc.MoveMessage(2, 1, 2), -1);             // the same place
  EXPECT_EQ(e.f.doc.MoveMessage(2, 0, e.mailFolder), -1);  // the head
  EXPECT_EQ(snapshot(), before);

  // A body that cannot be read whole.
  received = e.f.doc.OpenPlaceListAt(2);
  received->DeleteItem(textChild);
  // 1 << 20 is 1,048,576, far beyond the end of this small body file, so the body cannot be read
  // from there.
  received->SetBodyOffset(1, 1 << 20);
  EXPECT_EQ(e.f.doc.MoveMessage(2, 1, e.mailFolder), -1);
  EXPECT_EQ(received->GetCount(), 2);
  e.f.doc.ReleasePlaceList(received);
  // The head and the "kept" mail: the failed move added nothing to the target.
  EXPECT_EQ(e.Count(e.mailFolder), 2);
}

TEST(EntryOperations, AMoveKilledBetweenTheTargetSaveAndTheSourceDeletionKeepsTheMail) {
  EntryFixture e;
  CItemArray* received = e.f.doc.OpenPlaceListAt(2);
  std::string body;
  received->GetBodyText(&body, 1);
  const std::string title = received->GetTitle(1);
  // Saved before the fork, so the files hold the mail whatever the child gets done.
  e.f.doc.SavePlaceList(received);
  const std::string receivedIndex = received->GetIndexPath();
  e.f.doc.ReleasePlaceList(received);
  CItemArray* folder = e.f.doc.OpenOrCreatePlaceListAt(e.mailFolder);
  const std::string folderIndex = folder->GetIndexPath();
  e.f.doc.ReleasePlaceList(folder);
  ASSERT_FALSE(body.empty());

  // The move runs in a child process because SIGKILL ends it on the spot, with no destructor or
  // buffer flush to tidy up. The hook is set in the child's memory only and does not reach the
  // parent.
  const pid_t pid = fork();
  if (pid == 0) {
    qv::FileFaults::AtPoints([](const char* point) {
      if (std::string(point) == "move.target-saved") raise(SIGKILL);
    });
    e.f.doc.MoveMessage(2, 1, e.mailFolder);
    // Reached only if the kill point never came. The normal exit status then fails the signal
    // check below, and _exit skips the cleanup that belongs to the parent.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // Whatever each place's files hold now, the mail is in at least one of them whole.
  int copies = 0;
  for (const std::string& path : {receivedIndex, folderIndex}) {
    CItem place;
    // Loaded fresh from disk, since the parent's document knows nothing of what the child did. A
    // file that does not load counts as holding no copy.
    CItemArray list;
    if (list.Load(path, &place) != 1) continue;
    for (int i = 1; i < list.GetCount(); ++i) {
      std::string text;
      list.GetBodyText(&text, i);
      if (list.GetTitle(i) == title && text == body) ++copies;
    }
  }
  // Two copies are allowed: killed after the target was saved, the mail may still be in the source
  // as well. Losing it from both is what must not happen.
  EXPECT_GE(copies, 1);
}
