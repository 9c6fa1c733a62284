// A whole patrol run on an in-memory line, on one thread: the host's replies
// come from the input, cut into chunks at points the input gives, one chunk
// each time the client waits on an empty queue; once the input is used up the
// wait times out. The run must end with a defined result, send nothing while
// a code is set, and stay clean under the sanitizers.
//
// Input: byte 0 the run's switches (bit 0 log-in only, bit 1 the root keeps
// the line, bit 2 hang up after the log-out, bits 3-5 the level), then chunks
// of [length byte][bytes].
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "patrol/PatrolContext.h"
#include "patrol/PatrolDocument.h"
#include "patrol/PatrolRun.h"
#include "patrol/PatrolSession.h"
#include "patrol/PatrolSteps.h"
#include "platform/FrameMessages.h"
#include "platform/HeadlessUiChannel.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemRecord.h"

namespace {

class FuzzDocument final : public PatrolDocument {
 public:
  explicit FuzzDocument(CItemArray& tree) : tree_(tree) {}
  int GetPatrolLevel() const override { return level; }
  bool FindReserve(int, int32_t id, DWORD* actions, int* priority) const override {
    if (id != 257) return false;
    *actions = 0x90;
    *priority = 0;
    return true;
  }
  FILETIME GetRememberedLogout() const override { return logout; }
  void SetRememberedLogout(FILETIME time) override { logout = time; }
  void FindNoticePlace(CItemRecord* request) const override { request->m_pItem = tree_.GetAt(3); }
  void GetHandleNameForPlace(CItemRecord* request) const override { request->m_pItem = tree_.GetAt(request->m_nIndex); }
  void OpenAllMailFolders() override { ++open; }
  void ReleaseAllMailFolders() override {
    if (--open < 0) std::abort();
  }
  void BeginPatrolRecord() override {}
  bool IsExitAfterPatrol() const override { return false; }
  void Beep() override {}

  int level = 0;
  int open = 0;
  FILETIME logout{};

 private:
  CItemArray& tree_;
};

// The far end: every text sent is checked; replies come when the client waits.
class Host final : public qv::UiMessageHandler {
 public:
  Host(CPatrolContext& context, const uint8_t* data, size_t size) : c_(context), data_(data), size_(size) {}

  intptr_t OnMessage(const qv::Message& message) override {
    if (message.code != WM_LINE_REQUEST) return 0;
    const auto* request = std::get_if<qv::LineRequest>(&message.payload);
    // Nothing goes to the host while a code is set.
    if (request && request->subCode == LINE_SEND_TEXT && c_.result.load() != 0) std::abort();
    return 0;
  }

  void Answer() {
    while (at_ < size_) {
      const size_t length = data_[at_++];
      const size_t n = length < size_ - at_ ? length : size_ - at_;
      const char* chunk = reinterpret_cast<const char*>(data_ + at_);
      at_ += n;
      if (n == 0) continue;  // an empty chunk brings nothing
      c_.QueueText(chunk, static_cast<int>(n), [](int) {});
      return;
    }
    // The input is used up: the host is silent and the wait times out.
    c_.SetResult(PATROL_TIMEOUT);
  }

 private:
  CPatrolContext& c_;
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

bool IsDefinedResult(int code) {
  switch (code) {
    case 0:
    case -1:
    case -2:
    case -3:
    case -4:
    case -5:
    case -10:
    case -11:
    case -12:
    case -13:
    case -14:
    case -15:
    case -20:
    case -21:
    case -22: return true;
    default: return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t switches = data[0];

  CItemArray tree;
  tree.AddItemDefaults(-1, 0, 0, "", "ROOT", KIND_ROOT, 0);
  const int mail = tree.AddItemDefaults(0, 0, 0, "MAIL", "MAIL", KIND_RECEIVED_MAIL_PLACE, 0);
  tree.SetReservation(mail, 257);
  tree.AddItemDefaults(0, 0, 0, "MAIL", "OUT", KIND_OUTGOING_MAIL_PLACE, 0);
  const int notices = tree.AddItemDefaults(0, 0, 0, "NEW", "NEW", KIND_SERVICE_NOTICES, 0);
  tree.SetReservation(notices, 257);
  tree.AddItemDefaults(0, 0, 0, "HP", "HOME", KIND_HOME_PARTY, 0);
  if (switches & 0x2) tree.SetFlagBits(0, ROOT_STAY_ONLINE, ROOT_STAY_ONLINE);

  FuzzDocument doc(tree);
  doc.level = (switches >> 3) % 5;
  CPatrolContext context;
  Host host(context, data + 1, size - 1);
  qv::HeadlessUiChannel channel(&host);
  CAccessPoint accessPoint;
  accessPoint.m_nDisconnectAfterLogout = (switches & 0x4) ? 1 : 0;
  context.accessPoint = std::make_unique<CAccessPoint>(accessPoint);
  context.placeTree = &tree;
  context.channel = &channel;
  context.patrolDocument = &doc;
  context.autoPatrol = (switches & 0x1) ? 0 : 1;
  context.settleTime = 1;
  context.defaultTimeout = 1;
  context.onQueueEmpty = [&host] { host.Answer(); };
  CPatrolSteps steps = CPatrolSteps::Defaults();
  // The line is up and the log-in done: the input starts with the banner.
  steps.Connect = [](CPatrolSession&) { return 0; };
  steps.Login = [](CPatrolSession&) { return 0; };
  // The weekly notices say they read their list, so that the notice road runs.
  steps.ReadWeeklyNoticeTitles = [](CPatrolSession&, CItemRecord*, BOOL) { return 1; };

  int result = 0;
  {
    CPatrolSession session(&context);
    result = CPatrolRun(session, steps).Run();
  }
  if (!IsDefinedResult(result)) std::abort();
  if (doc.open != 0) std::abort();
  channel.Close();
  return 0;
}
