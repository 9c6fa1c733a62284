#include "platform/telephony/Notifier.h"

#include <system_error>

namespace qv {

bool Notifier::Start() {
  std::lock_guard lock(mutex_);
  try {
    std::thread t([self = shared_from_this()] { self->Run(); });
    thread_ = t.get_id();
    // The thread keeps its own reference; Stop waits on done_ instead of a join,
    // so that a callback may shut its own application down.
    t.detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void Notifier::Post(const Message& m) {
  std::lock_guard lock(mutex_);
  if (stop_) return;
  queue_.push_back(m);
  changed_.notify_all();
}

void Notifier::Purge(HLINE line) {
  std::lock_guard lock(mutex_);
  std::erase_if(queue_, [line](const Message& m) { return m.line == line; });
}

void Notifier::Stop(std::chrono::milliseconds callbackWait) {
  std::unique_lock lock(mutex_);
  stop_ = true;
  queue_.clear();
  changed_.notify_all();
  if (std::this_thread::get_id() == thread_) return;
  changed_.wait_for(lock, callbackWait, [this] { return done_; });
}

void Notifier::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) break;
    Message m = queue_.front();
    queue_.pop_front();
    lock.unlock();
    callback_(m.device, m.message, m.instance, m.param1, m.param2, m.param3);
    lock.lock();
  }
  done_ = true;
  changed_.notify_all();
}

}  // namespace qv
