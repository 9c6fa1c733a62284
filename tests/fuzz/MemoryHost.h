// An in-memory host for fuzzing the patrol's dialogues on one thread: the
// fuzz input is cut into replies at "\xff\xff", the first one waiting in the
// queue at the start and each further one queued when the session sends a
// text. Once the replies are used up the next wait times out at once. It
// also checks that nothing is sent once a result code is set.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "patrol/PatrolContext.h"
#include "patrol/PatrolSession.h"
#include "platform/FrameMessages.h"
#include "platform/UiChannel.h"

class MemoryHost final : public qv::UiChannel {
 public:
  MemoryHost(CPatrolContext& context, std::string_view input) : context_(context) {
    for (size_t start = 0;;) {
      const size_t cut = input.find("\xff\xff", start);
      replies_.emplace_back(input.substr(start, cut == std::string_view::npos ? cut : cut - start));
      if (cut == std::string_view::npos) break;
      start = cut + 2;
    }
    context_.channel = this;
  }

  // The first reply; call once the session exists (it sets the time-outs).
  void Start(CPatrolSession&) {
    context_.timeout = 0;
    context_.settleTime = 0;
    QueueNext();
  }

  intptr_t send(qv::Message message) override {
    if (message.code != WM_LINE_REQUEST) return 0;
    const auto* request = std::get_if<qv::LineRequest>(&message.payload);
    if (!request || request->subCode != LINE_SEND_TEXT) return 0;
    if (context_.result.load() != 0) std::abort();  // sent after a result code
    sent.push_back(request->text);
    QueueNext();
    return 0;
  }
  void post(qv::PostedMessage) override {}
  bool ServeWhile(const std::function<bool()>&, std::chrono::milliseconds) override { return false; }
  void Wake() override {}
  bool IsOwnerThread() const override { return true; }

  std::vector<std::string> sent;

 private:
  void QueueNext() {
    if (next_ >= replies_.size()) return;
    const std::string& r = replies_[next_++];
    const int n = static_cast<int>(std::min<size_t>(r.size(), CPatrolContext::kQueueSize - 1));
    if (n > 0 && context_.HasRoom(n)) context_.QueueText(r.data(), n, [](int) {});
  }

  CPatrolContext& context_;
  std::vector<std::string> replies_;
  size_t next_ = 0;
};
