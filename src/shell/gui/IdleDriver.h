// Idle time on the Qt event loop: when the loop is about to wait, a zero-time
// timer calls the idle function with counts 0, 1, 2 ... while it answers
// TRUE. Input resets the count to 0; once the function has answered FALSE,
// the next message (input, a timer, a queued call, a socket notice) starts
// it again at 0. Paints and layout do not.
#pragma once

#include <QObject>

#include <functional>

class QTimer;

class IdleDriver final : public QObject {
 public:
  using IdleFn = std::function<bool(long count)>;
  explicit IdleDriver(IdleFn idle, QObject* parent = nullptr);

  long Count() const { return count_; }
  // One whole pass (counts from 0 until FALSE), as a long operation pumps it.
  void RunPass();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AboutToBlock();
  void Step();

  IdleFn idle_;
  QTimer* timer_ = nullptr;
  long count_ = 0;
  bool finished_ = false;
  bool inStep_ = false;
};
