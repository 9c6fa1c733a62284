// The four creations of outgoing items on the first-run store: kind, flags,
// reservation, title, the template chosen by slot, by place and by default
// title, the sender name and the properties command; and the Reply-To rule.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DocFixture.h"
#include "platform/FrameMessages.h"
#include "platform/StringTable.h"
#include "store/ReserveTexts.h"

using qvtest::Sjis;

namespace {

// The places added to the first-run tree for the cases.
struct Places {
  int conference = -1, patio = -1, homeParty = -1, library = -1, notices = -1, mailFolder = -1;
};

// Template 3 carries a default title; the others none.
const char* kTemplateTitle = "定例報告";

class ReserveFixture {
 public:
  explicit ReserveFixture(bool reserveNew) {
    f.doc.DeleteContents();
    f.doc.SetFirstRunDefaults("secret12");
    f.doc.m_bReserveNewItems = reserveNew ? TRUE : FALSE;
    f.doc.m_bOpenProperties[0] = FALSE;  // so that binary mail shows its own rule
    f.doc.SetPlaceHandleName(3, "Taro");
    CItemArray& tree = f.doc.GetPlaceTree();
    p.conference = tree.AddItemDefaults(5, 3, 0, "FABC", "CONF", KIND_CONFERENCE, 0);
    p.patio = tree.AddItemDefaults(6, 1, 0, "PABC", "PATIO", KIND_PATIO_CONFERENCE, 0);
    p.homeParty = tree.AddItemDefaults(7, 0, 0, "HABC", "HP", KIND_HOME_PARTY, 0);
    p.library = tree.AddItemDefaults(5, 2, 0, "FABC", "LIB", KIND_LIBRARY, 0);
    p.notices = tree.AddItemDefaults(5, 0, 0, "FABC", "NOTE", KIND_FORUM_NOTICES, 0);
    p.mailFolder = f.doc.InsertMailFolder(1);
    CItemArray* templates = f.doc.OpenTemplateList();
    templates->SetUserID(templates->FindByNumber(3), Sjis(kTemplateTitle));
    f.doc.ReleaseTemplateList(templates);
    // A message to comment on in each forum place.
    for (int place : {p.conference, p.patio, p.homeParty}) {
      CItemArray* list = f.doc.OpenOrCreatePlaceListAt(place);
      list->AddItemDefaults(0, 17, 0, "", "題名", KIND_MESSAGE, 3);
      f.doc.ReleasePlaceList(list);
    }
    f.channel.ProcessPending();
    f.view.hints.clear();
  }

  // Runs a creation; the list's copy of the new item, or an empty item.
  CItem Item(int treeIndex, int index) {
    CItemArray* list = f.doc.OpenPlaceListAt(treeIndex);
    CItem copy;
    if (list && index > 0) copy = *list->GetAt(index);
    if (list) f.doc.ReleasePlaceList(list);
    return copy;
  }
  int PropertiesPosted() {
    int n = 0;
    for (const auto& s : f.router.seen())
      if (s.code == WM_COMMAND && s.value == ID_ITEM_PROPERTIES) ++n;
    return n;
  }
  int PostInto(int treeIndex, int entry, int* templ) {
    CItemArray* list = f.doc.OpenOrCreatePlaceListAt(treeIndex);
    const int index = f.doc.ReservePost(list, entry, treeIndex, templ);
    f.doc.ReleasePlaceList(list);
    return index;
  }
  std::string ReplyTitle(int treeIndex, int entry, bool forward) {
    CItemArray* list = f.doc.OpenPlaceListAt(treeIndex);
    std::string title;
    if (forward) list->MakeForwardTitle(&title, entry);
    else list->MakeReplyTitle(&title, entry, FALSE);
    f.doc.ReleasePlaceList(list);
    return title;
  }

  qvtest::DocFixture f;
  Places p;
};

struct Case {
  const char* what;
  std::function<void(ReserveFixture&)> setup;
  // Makes the item: its index, the list it went to, the template handed back (-2 none).
  std::function<int(ReserveFixture&, int* treeIndex, int* templ)> make;
  int kind;
  DWORD flags;
  int reserveOn, reserveOff;
  std::function<std::string(ReserveFixture&)> title;  // CP932
  int templateNumber;
  bool named;
  bool properties;
  std::string destinations;  // checked when not empty
};

std::string Text(const char* utf8) { return Sjis(utf8); }

int NewMail(ReserveFixture& r, int* tree, int from, bool binary) {
  *tree = 3;
  CNifDoc::NewMailRequest req;
  req.binary = binary ? TRUE : FALSE;
  req.destinations = "ABC00001";
  req.treeIndex = from;
  return r.f.doc.ReserveNewMail(req);
}

int Reply(ReserveFixture& r, int* tree, int* templ, int source, int entry, bool toPoster) {
  *tree = 3;
  CNifDoc::ReplyMailRequest req;
  req.sourceTreeIndex = source;
  req.sourceIndex = entry;
  req.toPoster = toPoster ? TRUE : FALSE;
  req.templateOut = templ;
  return r.f.doc.ReserveReplyMail(req);
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"new mail takes slot 0 and the outgoing place's name", nullptr,
       [](ReserveFixture& r, int* t, int*) { return NewMail(r, t, 3, false); }, KIND_MAIL_TO_SEND, 0x02, 5, 1,
       [](ReserveFixture&) { return Text("新しいﾒｰﾙ"); }, 1, true, false, "ABC00001"},
      {"binary mail has no template or name and always opens its properties", nullptr,
       [](ReserveFixture& r, int* t, int*) { return NewMail(r, t, 3, true); }, KIND_BINARY_MAIL_TO_SEND, 0x22, 5, 1,
       [](ReserveFixture&) { return Text("新しいﾒｰﾙ"); }, 0, false, true, ""},
      {"a mail folder's own template gives its default title",
       [](ReserveFixture& r) { r.f.doc.GetPlaceTree().GetAt(r.p.mailFolder)->m_nPlaceTemplate = 3; },
       [](ReserveFixture& r, int* t, int*) { return NewMail(r, t, r.p.mailFolder, false); }, KIND_MAIL_TO_SEND, 0x02, 5,
       1, [](ReserveFixture&) { return Text(kTemplateTitle); }, 3, true, false, ""},
      {"a conference's own template does not apply to new mail",
       [](ReserveFixture& r) { r.f.doc.GetPlaceTree().GetAt(r.p.conference)->m_nPlaceTemplate = 3; },
       [](ReserveFixture& r, int* t, int*) { return NewMail(r, t, r.p.conference, false); }, KIND_MAIL_TO_SEND, 0x02, 5,
       1, [](ReserveFixture&) { return Text("新しいﾒｰﾙ"); }, 1, true, false, ""},
      {"a slot holding -1 gives no template", [](ReserveFixture& r) { r.f.doc.m_nDefaultTemplates[0] = -1; },
       [](ReserveFixture& r, int* t, int*) { return NewMail(r, t, 3, false); }, KIND_MAIL_TO_SEND, 0x02, 5, 1,
       [](ReserveFixture&) { return Text("新しいﾒｰﾙ"); }, 0, true, false, ""},
      {"a template number that names no template gives none",
       [](ReserveFixture& r) { r.f.doc.m_nDefaultTemplates[0] = 999; },
       [](ReserveFixture& r, int* t, int*) { return NewMail(r, t, 3, false); }, KIND_MAIL_TO_SEND, 0x02, 5, 1,
       [](ReserveFixture&) { return Text("新しいﾒｰﾙ"); }, 0, true, false, ""},
      {"a reply goes to the sender with slot 1 and its reservation set after the append", nullptr,
       [](ReserveFixture& r, int* t, int* templ) { return Reply(r, t, templ, 2, 1, false); }, KIND_MAIL_TO_SEND, 0x02,
       5, -1, [](ReserveFixture& r) { return r.ReplyTitle(2, 1, false); }, 2, true, false, "DVK00001"},
      {"a reply follows the Reply-To of the header",
       [](ReserveFixture& r) {
         r.f.doc.InsertBuiltInMail("ABC00002 山田\r\nReply-To: Taro <taro@example.jp>\r\n\r\nbody\r\n", "件名");
       },
       [](ReserveFixture& r, int* t, int* templ) { return Reply(r, t, templ, 2, 2, false); }, KIND_MAIL_TO_SEND, 0x02,
       5, -1, [](ReserveFixture& r) { return r.ReplyTitle(2, 2, false); }, 2, true, false, "taro@example.jp"},
      {"a reply takes its template's default title over the RE: title",
       [](ReserveFixture& r) { r.f.doc.m_nDefaultTemplates[1] = 3; },
       [](ReserveFixture& r, int* t, int* templ) { return Reply(r, t, templ, 2, 1, false); }, KIND_MAIL_TO_SEND, 0x02,
       5, -1, [](ReserveFixture&) { return Text(kTemplateTitle); }, 3, true, false, ""},
      {"mail to a poster takes the place's mail template",
       [](ReserveFixture& r) { r.f.doc.GetPlaceTree().GetAt(r.p.conference)->m_nTemplate = 5; },
       [](ReserveFixture& r, int* t, int* templ) { return Reply(r, t, templ, r.p.conference, 1, true); },
       KIND_MAIL_TO_SEND, 0x02, 5, -1, [](ReserveFixture& r) { return r.ReplyTitle(r.p.conference, 1, false); }, 5,
       true, true, ""},
      {"a forward keeps its automatic title without a template title",
       [](ReserveFixture& r) { r.f.doc.m_nDefaultTemplates[2] = 5; },
       [](ReserveFixture& r, int* t, int*) {
         *t = 3;
         return r.f.doc.ReserveForwardMail(2, 1);
       },
       KIND_MAIL_TO_FORWARD, 0x12, 5, -1, [](ReserveFixture& r) { return r.ReplyTitle(2, 1, true); }, 5, true, true,
       ""},
      {"a forward with a template title loses the automatic-title flag",
       [](ReserveFixture& r) { r.f.doc.GetPlaceTree().GetAt(2)->m_nTemplate = 3; },
       [](ReserveFixture& r, int* t, int*) {
         *t = 3;
         return r.f.doc.ReserveForwardMail(2, 1);
       },
       KIND_MAIL_TO_FORWARD, 0x02, 5, -1, [](ReserveFixture&) { return Text(kTemplateTitle); }, 3, true, true, ""},
      {"a conference post takes slot 3", nullptr,
       [](ReserveFixture& r, int* t, int* templ) {
         *t = r.p.conference;
         return r.PostInto(r.p.conference, 0, templ);
       },
       KIND_POST_TO_SEND, 0x02, 6, 1, [](ReserveFixture&) { return Text("新しいﾒｯｾｰｼﾞ"); }, 4, false, true, ""},
      {"a patio comment takes slot 6", nullptr,
       [](ReserveFixture& r, int* t, int* templ) {
         *t = r.p.patio;
         return r.PostInto(r.p.patio, 1, templ);
       },
       KIND_POST_TO_SEND, 0x12, 6, 1, [](ReserveFixture& r) { return r.ReplyTitle(r.p.patio, 1, false); }, 5, false,
       false, ""},
      {"a patio comment takes the place's own comment template",
       [](ReserveFixture& r) { r.f.doc.GetPlaceTree().GetAt(r.p.patio)->m_nSpare = 7; },
       [](ReserveFixture& r, int* t, int* templ) {
         *t = r.p.patio;
         return r.PostInto(r.p.patio, 1, templ);
       },
       KIND_POST_TO_SEND, 0x12, 6, 1, [](ReserveFixture& r) { return r.ReplyTitle(r.p.patio, 1, false); }, 7, false,
       false, ""},
      {"a comment with a template title loses the automatic-title flag",
       [](ReserveFixture& r) { r.f.doc.GetPlaceTree().GetAt(r.p.homeParty)->m_nSpare = 3; },
       [](ReserveFixture& r, int* t, int* templ) {
         *t = r.p.homeParty;
         return r.PostInto(r.p.homeParty, 1, templ);
       },
       KIND_POST_TO_SEND, 0x02, 6, 1, [](ReserveFixture&) { return Text(kTemplateTitle); }, 3, false, false, ""},
      {"a place template of -1 gives no template",
       [](ReserveFixture& r) { r.f.doc.GetPlaceTree().GetAt(r.p.conference)->m_nPlaceTemplate = -1; },
       [](ReserveFixture& r, int* t, int* templ) {
         *t = r.p.conference;
         return r.PostInto(r.p.conference, 0, templ);
       },
       KIND_POST_TO_SEND, 0x02, 6, 1, [](ReserveFixture&) { return Text("新しいﾒｯｾｰｼﾞ"); }, 0, false, true, ""},
      {"a post in forum notices has no template", nullptr,
       [](ReserveFixture& r, int* t, int* templ) {
         *t = r.p.notices;
         return r.PostInto(r.p.notices, 0, templ);
       },
       KIND_POST_TO_SEND, 0x02, 6, 1, [](ReserveFixture&) { return Text("新しいﾒｯｾｰｼﾞ"); }, 0, false, false, ""},
      {"a library gets an upload with slot 9", nullptr,
       [](ReserveFixture& r, int* t, int* templ) {
         *t = r.p.library;
         return r.PostInto(r.p.library, 0, templ);
       },
       KIND_UPLOAD, 0x22, 6, 1, [](ReserveFixture&) { return Text("新しいﾌｧｲﾙ"); }, 6, false, true, ""},
  };
  return cases;
}

}  // namespace

TEST(Reserve, TheFourCreationsOnTheFirstRunStore) {
  for (bool reserveNew : {true, false}) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(c.what) + (reserveNew ? " (reserve on)" : " (reserve off)"));
      ReserveFixture r(reserveNew);
      if (c.setup) c.setup(r);
      r.f.channel.ProcessPending();
      r.f.view.hints.clear();
      const int before = r.PropertiesPosted();
      int tree = -1, templ = -2;
      const int index = c.make(r, &tree, &templ);
      ASSERT_GT(index, 0);
      r.f.channel.ProcessPending();
      const CItem item = r.Item(tree, index);
      EXPECT_EQ(item.m_nKind, c.kind);
      EXPECT_EQ(item.m_dwFlags & 0xFF, c.flags);
      EXPECT_EQ(item.m_nReserve, reserveNew ? c.reserveOn : c.reserveOff);
      EXPECT_EQ(std::string(item.m_szTitle), c.title(r));
      EXPECT_EQ(item.m_nTemplate, c.templateNumber);
      if (templ != -2) {
        EXPECT_EQ(templ, c.templateNumber);
      }
      EXPECT_GT(item.m_nNumber, 0);
      EXPECT_EQ(std::string(item.m_szName), c.named ? "Taro" : "");
      EXPECT_EQ(r.PropertiesPosted() - before, c.properties ? 1 : 0);
      if (!c.destinations.empty()) {
        EXPECT_EQ(item.m_strUserID, c.destinations);
      }
      bool announced = false;
      for (const auto& h : r.f.view.hints) {
        const auto* e = std::get_if<CEntryHint>(&h.object);
        if (h.hint == HINT_ENTRY_ADDED && e && e->index == index && e->place == r.f.Place(tree)) announced = true;
      }
      EXPECT_TRUE(announced);
    }
  }
}

TEST(Reserve, ARepliesShortcutStandsBesideTheSourceAndLeadsBack) {
  ReserveFixture r(true);
  int tree = -1, templ = 0;
  const int index = Reply(r, &tree, &templ, 2, 1, false);
  ASSERT_GT(index, 0);
  CItemArray* received = r.f.doc.OpenPlaceListAt(2);
  const int shortcut = received->GetFirstChild(1);
  ASSERT_GT(shortcut, 0);
  EXPECT_EQ(received->GetKind(shortcut), KIND_MESSAGE_SHORTCUT);
  EXPECT_EQ(received->GetTitle(shortcut), Sjis("返信ﾒｰﾙへのｼｮｰﾄｶｯﾄ"));
  EXPECT_EQ(received->GetNumber(shortcut), r.f.doc.GetPlaceUniqueId(3));
  const CItem item = r.Item(3, index);
  EXPECT_EQ(received->GetBodyOffset(shortcut), item.m_nUniqueId);
  EXPECT_EQ(item.m_nExtra, received->GetUniqueId(shortcut));
  EXPECT_EQ(item.m_nLink, r.f.doc.GetPlaceUniqueId(2));
  int place = -1, entry = -1;
  EXPECT_TRUE(r.f.doc.FindShortcutOf(&place, &entry, &item));
  EXPECT_EQ(place, 2);
  EXPECT_EQ(entry, shortcut);
  CItem shortcutItem = *received->GetAt(shortcut);
  EXPECT_TRUE(r.f.doc.FindShortcutTarget(&place, &entry, &shortcutItem));
  EXPECT_EQ(place, 3);
  EXPECT_EQ(entry, index);
  r.f.doc.ReleasePlaceList(received);
}

TEST(Reserve, NewTemplatesAndTheMissingNumbers) {
  ReserveFixture r(true);
  const int index = r.f.doc.NewTemplate();
  ASSERT_GT(index, 0);
  CItemArray* templates = r.f.doc.OpenTemplateList();
  EXPECT_EQ(templates->GetKind(index), KIND_TEMPLATE);
  EXPECT_EQ(templates->GetTitle(index), Sjis("新しいﾃﾝﾌﾟﾚｰﾄ"));
  EXPECT_TRUE(templates->IsRead(index));
  EXPECT_EQ(templates->GetNumber(index), 8);  // after the seven of the first run
  r.f.doc.ReleaseTemplateList(templates);
  // A reply to an entry that is not there makes nothing.
  int tree = -1, templ = 0;
  EXPECT_EQ(Reply(r, &tree, &templ, 2, 99, false), -1);
  EXPECT_EQ(r.f.doc.ReserveForwardMail(99, 1), -1);
}

TEST(Reserve, ReplyToIsTakenFromTheHeaderLinesOnly) {
  struct Row {
    const char* what;
    const char* body;
    const char* expected;
  };
  const Row rows[] = {
      {"a plain address", "HDR\r\nFrom: a@b\r\nReply-To: x@example.jp\r\n\r\ntext", "x@example.jp"},
      {"the field name in any case", "HDR\r\nreply-to:   x@example.jp  \r\n\r\n", "x@example.jp"},
      {"name <address> gives the address", "HDR\r\nReply-To: \"Taro\" <t@example.jp>\r\n", "t@example.jp"},
      {"several addresses stay a comma list", "HDR\r\nReply-To: A <a@x.jp>, b@y.jp\r\n\r\n", "a@x.jp,b@y.jp"},
      {"no CR before the end of the body", "HDR\r\nReply-To: end@x.jp", "end@x.jp"},
      {"blank lines before the header", "HDR\r\n\r\nReply-To: x@example.jp\r\n\r\n", "x@example.jp"},
      {"a quoted header in the text does not redirect the reply",
       "HDR\r\nFrom: a@b\r\n\r\n> Reply-To: evil@x.jp\r\nReply-To: evil@x.jp\r\n", ""},
      {"control bytes refuse the value", "HDR\r\nReply-To: a@x.jp\x1b[2J\r\n", ""},
      {"no field at all", "HDR\r\nFrom: a@b\r\n", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(CNifDoc::FindReplyTo(row.body), row.expected);
  }
}
