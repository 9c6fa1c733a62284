#include "shell/gui/QtUiChannel.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>

#include "platform/SendWaiter.h"
#include "platform/ServedRequest.h"

namespace {
// A ServeWhile looks at its predicate at least this often without a Wake.
constexpr int kPollMs = 10;
}  // namespace

// Lives on the sending thread's stack; the GUI thread or Close completes it.
struct QtUiChannel::Waiter : qv::SendWaiter {};

QtUiChannel::QtUiChannel(qv::UiMessageHandler* handler, QObject* parent)
    : QObject(parent), owner_(std::this_thread::get_id()), handler_(handler) {}

QtUiChannel::~QtUiChannel() { Close(); }

void QtUiChannel::SetHandler(qv::UiMessageHandler* handler) { handler_ = handler; }

bool QtUiChannel::IsOwnerThread() const { return std::this_thread::get_id() == owner_; }

bool QtUiChannel::IsClosed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

size_t QtUiChannel::WaitingSenders() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_.size();
}

intptr_t QtUiChannel::Deliver(const qv::Message& message) {
  if (IsClosed() || !handler_) return 0;
  // A handler may open a modal loop. The glib dispatcher hands posted events
  // to a nested loop only after a fresh wake-up, so messages queued before
  // this one started would otherwise wait until the modal loop ends.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
  const intptr_t answer = handler_->OnMessage(message);
  CheckServing();
  return answer;
}

intptr_t QtUiChannel::send(qv::Message message) {
  qv::CheckSendAllowed();
  message.senderThread = qv::CurrentThreadKey();
  if (IsOwnerThread()) return Deliver(message);

  Waiter waiter;
  uint64_t ticket;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return 0;
    ticket = ++nextTicket_;
    waiting_.emplace(ticket, &waiter);
  }
  // The message stays with the queued call; the sender's memory it points
  // into is used only while the sender still waits (RunSend checks).
  QMetaObject::invokeMethod(
      this, [this, ticket, m = std::move(message)] { RunSend(ticket, m); }, Qt::QueuedConnection);
  return waiter.Wait();
}

void QtUiChannel::RunSend(uint64_t ticket, const qv::Message& message) {
  Waiter* waiter;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = waiting_.find(ticket);
    if (it == waiting_.end()) return;  // answered by Close; the sender has gone
    waiter = it->second;
    waiting_.erase(it);  // running now: Close leaves it alone
  }
  struct Answer {
    Waiter* waiter;
    intptr_t value = 0;
    ~Answer() { waiter->Complete(value); }
  } answer{waiter};
  answer.value = Deliver(message);
}

void QtUiChannel::post(qv::PostedMessage message) {
  if (IsClosed()) return;
  QMetaObject::invokeMethod(
      this, [this, m = qv::Message(std::move(message))] { Deliver(m); }, Qt::QueuedConnection);
}

void QtUiChannel::CheckServing() {
  // Outer loops look again when their inner loop returns; the innermost now.
  if (!serving_.empty()) (*serving_.back())();
}

bool QtUiChannel::ServeWhile(const std::function<bool()>& waiting, std::chrono::milliseconds timeout) {
  if (!IsOwnerThread()) {
    std::fprintf(stderr, "QtUiChannel::ServeWhile called off the GUI thread\n");
    std::abort();
  }
  if (!waiting()) return true;
  if (IsClosed()) return false;

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  QEventLoop loop;
  bool satisfied = false;
  std::function<void()> check = [&] {
    if (!waiting()) {
      satisfied = true;
      loop.quit();
    } else if (IsClosed() || std::chrono::steady_clock::now() >= deadline) {
      loop.quit();
    }
  };
  QTimer poll;
  poll.setInterval(kPollMs);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] { check(); });
  poll.start();
  serving_.push_back(&check);
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();  // see Deliver
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  serving_.pop_back();
  CheckServing();
  return satisfied;
}

void QtUiChannel::Wake() {
  QMetaObject::invokeMethod(
      this, [this] { CheckServing(); }, Qt::QueuedConnection);
}

void QtUiChannel::Close() {
  std::map<uint64_t, Waiter*> answered;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    closed_ = true;
    answered.swap(waiting_);
  }
  for (auto& [ticket, waiter] : answered) waiter->Complete(0);
  if (IsOwnerThread()) {
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    CheckServing();
  }
}
