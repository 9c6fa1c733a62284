// The one road from any thread to the UI thread: sends (the caller waits for
// the handler's answer) and posts (it does not) share one first-in first-out
// queue, so a notice never overtakes a request made before it. The UI thread
// that created a channel owns it; the handler runs only there. This is the
// interface; HeadlessUiChannel and the GUI's channel implement it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/Message.h"

namespace qv {

// What a channel delivers to, on its owner thread. Handlers may run nested
// (a handler that waits through ServeWhile, or a modal loop, runs later ones).
class UiMessageHandler {
 public:
  virtual ~UiMessageHandler() = default;
  virtual intptr_t OnMessage(const Message& message) = 0;
};

class UiChannel {
 public:
  virtual ~UiChannel() = default;

  // Runs the handler on the owner thread and returns its answer. Called on the
  // owner thread it runs the handler at once; from another thread it waits
  // until the owner thread has run it. Never call it while holding a
  // CriticalSection (checking builds stop the program). 0 once closed.
  virtual intptr_t send(Message message) = 0;
  // Queues the message and returns; dropped once closed.
  virtual void post(PostedMessage message) = 0;

  // Owner thread only: a wait that keeps serving. Runs queued messages while
  // waiting() holds, for at most timeout. True when waiting() turned false,
  // false on time-out or when the channel closed.
  virtual bool ServeWhile(const std::function<bool()>& waiting, std::chrono::milliseconds timeout) = 0;
  // Makes a ServeWhile look at its predicate again now (any thread).
  virtual void Wake() = 0;

  virtual bool IsOwnerThread() const = 0;
};

// Stops the program when the calling thread holds a CriticalSection; every
// send calls it. Active in debug and test builds, empty otherwise.
void CheckSendAllowed();

// The main frame's channel as installed by the shell; never null. Without an
// installed channel sends answer 0 and posts are dropped.
UiChannel& MainFrameChannel();
void InstallMainFrameChannel(UiChannel* channel);

}  // namespace qv
