// Hosts that never stop: every continuation loop of the openings is bounded,
// on an in-memory host line without threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/MemoryHost.h"
#include "patrol/areas/Navigator.h"
#include "patrol/areas/NavigatorDocument.h"
#include "patrol/areas/NavigatorStrings.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"
#include "support/TempDir.h"

namespace {

using qvtest::Sjis;

class NoDocument final : public NavigatorDocument {
 public:
  void StoreOpeningText(std::string_view, CItem*, int, int) override { ++stored; }
  bool OnServicePasswordChanged(const std::string&) override { return true; }
  int stored = 0;
};

// Replies joined for MemoryHost: the first one waits at the start, each
// further one answers a send.
std::string Replies(const std::string& first, const std::string& each, int times) {
  std::string out = first;
  for (int i = 0; i < times; ++i) out += "\xff\xff" + each;
  return out;
}

struct Bounds : ::testing::Test {
  Bounds() {
    tree.AddItemDefaults(-1, 0, 0, "", "root", KIND_ROOT, 0);
    forum = tree.AddForum(0, "FPCUG", "forum");
    context.placeTree = &tree;
    CPatrolContext::CopyField(context.userId, sizeof context.userId, "ABC12345");
  }
  CPatrolContext context;
  CItemArray tree;
  int forum = 0;
  NoDocument doc;
};

TEST_F(Bounds, AnOpeningThatPagesForeverIsGivenUp) {
  for (const char* page : {"x\r\nmore>", "x\r\n続き (改行で表示　E:終了)＞"}) {
    CPatrolContext ctx;
    MemoryHost host(ctx, Replies(Sjis(page), Sjis(page), CNavigator::kMaxPages + 10));
    CPatrolSession session(&ctx);
    host.Start(session);
    std::string text;
    EXPECT_EQ(CNavigator(session, doc).ReadForumOpening(&text), PATROL_PLACE_SKIPPED) << page;
    EXPECT_EQ(session.GetResult(), 0) << "the walk goes on";
    EXPECT_LE(text.size(), CNavigator::kMaxOpening);
  }
}

TEST_F(Bounds, AJoinMenuAfterRegistrationIsGivenUp) {
  const std::string menu = Sjis("\r\n＜フォーラム＞    FPCUG\r\n1\r\n2\r\n3:入会手続き\r\n＞");
  // Every answer holds the echoes and questions of the join procedure, and
  // the menu comes back after the registration.
  const std::string reply = Sjis("GO FPCUG\r3\r氏名\r\n：確認\r\n：登録\r\n：－登録完了－") + menu;
  MemoryHost host(context, Replies(reply, reply, 40));
  CPatrolSession session(&context);
  host.Start(session);
  CItemRecord record;
  record.m_nIndex = forum + 3;
  record.m_pItem = tree.GetAt(forum + 3);
  std::string name;
  EXPECT_EQ(CNavigator(session, doc).EnterForum(&record, FALSE, &name), PATROL_PLACE_SKIPPED);
  EXPECT_EQ(doc.stored, 0);
  EXPECT_EQ(host.sent, (std::vector<std::string>{"GO FPCUG", "\r", "3\r", "", "\r", "1\r", "1\r"}))
      << "one join, then the place is given up";
}

}  // namespace
