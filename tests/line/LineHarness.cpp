/*
 * Wires the line block, a recording document and a headless UI channel together on the test's
 * thread. The channel hands its messages to the timer route, which stands in front of the router,
 * and the router works on a document that joins the line with the recording one. Nothing is served
 * by itself: a test starts work on the port or a session thread and then pumps the channel with
 * ServeUntil, Serve or JoinSession. Checks are made afterwards on what the document recorded.
 */
#include "LineHarness.h"

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "patrol/PatrolSession.h"
#include "platform/Message.h"
#include "store/ItemRecord.h"
#include "support/TempDir.h"

namespace linetest {

TestDocument::TestDocument()
    : serial(qv::NewDocumentSerial()), ring(CTerminalRing::kDefaultLines), resolver(tree, *this) {
  // No communication log unless a test asks for one (and gives its folder).
  settings.logMode = 0;
  // A root place, as every user's tree has one.
  tree.AddItemDefaults(-1, 0, 0, "", "root", -15, 0);
}

void TestDocument::UpdateAllViews(uint32_t hint, const HintObject& object) {
  hints.push_back(hint);
  hintObjects.push_back(object);
}

int TestDocument::MessageBox(UINT id, std::string_view, UINT type) {
  boxes.emplace_back(id, type);
  const auto it = answers.find(id);
  // A box without a scripted answer counts as confirmed with OK.
  return it != answers.end() ? it->second : IDOK;
}

void TestDocument::SetTimer(UINT id, UINT milliseconds) {
  // Recorded even when no channel is set, in which case no timer runs.
  timersSet.emplace_back(id, milliseconds);
  if (channel) channel->SetTimer(id, std::chrono::milliseconds(milliseconds));
}

void TestDocument::KillTimer(UINT id) {
  if (channel) channel->KillTimer(id);
}

intptr_t TestDocument::OpenMailTextFile(int kind) { return onOpenSentLog ? onOpenSentLog(kind) : 0; }

// A copy is kept, so a test can inspect the request without relying on the caller's pointer.
void TestDocument::OnDeleteItemRequest(CItemRecord* request) { deleteRequests.push_back(*request); }

intptr_t TestDocument::BeginSendItem(CItemRecord* request) {
  bodyRequests.push_back(*request);
  return beginBodyAnswer;
}

intptr_t TestDocument::NextSendLine() { return onNextBodyLine ? onNextBodyLine() : 0; }

CItemArray& TestDocument::AddList(int treeIndex) {
  CItem* place = tree.GetAt(treeIndex);
  auto& list = lists[place];
  // Calling this again for the same place destroys its earlier list, and references to that list
  // become invalid.
  list = std::make_unique<CItemArray>();
  list->m_pPlace = place;
  return *list;
}

CItemArray* TestDocument::AcquireOpenList(CItem* place) {
  // A lookup with find keeps an unknown place out of the map; operator[] would add an empty entry
  // for it.
  const auto it = lists.find(place);
  return it == lists.end() ? nullptr : it->second.get();
}

int TestDocument::CountEvent(UINT id) const {
  return static_cast<int>(std::count_if(events.begin(), events.end(), [id](const Event& e) { return e.id == id; }));
}

std::vector<UINT> TestDocument::EventIds() const {
  std::vector<UINT> ids;
  for (const Event& e : events) ids.push_back(e.id);
  return ids;
}

std::vector<uint32_t> TestDocument::TermHints(uint32_t operation) const {
  std::vector<uint32_t> out;
  for (uint32_t h : hints) {
    if (TermHintOperation(h) == operation) out.push_back(h);
  }
  return out;
}

Harness::Harness() {
  doc.channel = &channel;
  line_ = std::make_unique<CNifLine>(doc, channel);
  // Needs the line to exist already, since it is given a reference to it.
  routed_ = std::make_unique<LineRoutedDocument>(doc, *line_);
  router.SetDocument(routed_.get());
  timers.SetLine(line_.get());
  channel.SetHandler(&timers);
}

Harness::~Harness() {
  line_.reset();  // stops threads while the channel still serves
  // The router and the timer route are detached before the channel closes, so neither keeps a
  // pointer to the line or to the routed document, which is destroyed later.
  router.SetDocument(nullptr);
  timers.SetLine(nullptr);
  channel.Close();
}

bool Harness::ServeUntil(const std::function<bool()>& done, int ms) {
  // ServeWhile goes on as long as its predicate holds, hence the negation.
  return channel.ServeWhile([&] { return !done(); }, std::chrono::milliseconds(ms));
}

void Harness::Serve(int ms) {
  channel.ServeWhile([] { return true; }, std::chrono::milliseconds(ms));
}

std::shared_ptr<FakePortState> Harness::UseFakePort(bool open, bool cdAlwaysOn) {
  auto state = std::make_shared<FakePortState>();
  // Each port the factory makes shares this one state. The test can therefore still read it after
  // the line has destroyed its port, and the open and close counts run on over reopens.
  line_->SetPortFactory([state] { return std::make_unique<FakeCommPort>(state); });
  CAccessPoint ap;
  ap.m_nLine = ACCESS_LINE_SERIAL;
  ap.m_nPort = 1;
  ap.m_nCdAlwaysOn = cdAlwaysOn ? 1 : 0;
  line_->SetAccessPoint(ap);
  if (open && !line_->OpenComLine()) ADD_FAILURE() << "the fake port did not open";
  return state;
}

void Harness::Connect(FakePortState& port) {
  // Cleared first, so the dial phase is already over when the line sees the carrier rise.
  line_->SetAtDialPhase(false);
  port.SetCarrier(true);
  if (!ServeUntil([&] { return line_->IsConnected(); })) ADD_FAILURE() << "no connection declared";
}

void Harness::StartSession(std::function<void(CPatrolSession&)> body) {
  CPatrolContext* context = &line_->Context();
  // As the line's own start: the code is reset before the thread runs.
  context->result = 0;
  // The body is moved into the closure and the session is built inside it, so the session lives
  // entirely on the new thread; its result becomes the thread's return value. The context belongs
  // to the line, which therefore has to outlive the thread.
  line_->StartSessionThread([context, body = std::move(body)] {
    CPatrolSession session(context);
    body(session);
    return session.GetResult();
  });
}

bool Harness::JoinSession(int ms) {
  qv::Thread& thread = line_->SessionThread();
  // The channel is served while waiting because a plain Join would block the very thread that
  // answers the session's requests. On a time-out the thread is left running and unjoined.
  if (!ServeUntil([&] { return thread.HasEnded(); }, ms)) return false;
  thread.Join();
  return true;
}

bool LogInWithMenusOff(CPatrolSession& s, bool dial) {
  s.GetContext()->timeout = 10000;
  if (dial) {
    s.SendCommand("ATDT0312345678\r", FALSE);
    if (s.WaitFor("CONNECT 9600\r\n") < 0) return false;
  }
  if (s.WaitFor("Service-Selection-ID  --->") < 0) return false;
  s.SendCommand("SVC\r", FALSE);
  if (s.WaitFor("User-ID  --->") < 0) return false;
  s.SendCommand("ABC12345\r", FALSE);
  if (s.WaitFor("Password --->") < 0) return false;
  s.SendCommand("pw-1\r", FALSE);
  // The prompt is a full-width character, so it is converted to the host's Shift-JIS bytes before
  // it is compared with the input.
  if (s.WaitFor(qvtest::Sjis("＞")) < 0) return false;
  s.SendCommand("SET MEN OFF\r", TRUE);
  return s.WaitFor("\r\n" + qvtest::Sjis("＞")) == 0;
}

}  // namespace linetest
