#include "shell/gui/IdleDriver.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

IdleDriver::IdleDriver(IdleFn idle, QObject* parent) : QObject(parent), idle_(std::move(idle)) {
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  timer_->setInterval(0);
  connect(timer_, &QTimer::timeout, this, [this] { Step(); });
  auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
  connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { AboutToBlock(); });
  QCoreApplication::instance()->installEventFilter(this);
}

void IdleDriver::AboutToBlock() {
  if (finished_ || inStep_ || timer_->isActive()) return;
  timer_->start();
}

void IdleDriver::Step() {
  if (finished_) return;
  inStep_ = true;
  const bool more = idle_(count_++);
  inStep_ = false;
  if (more) {
    timer_->start();
  } else {
    finished_ = true;
  }
}

void IdleDriver::RunPass() {
  for (long n = 0; idle_(n); ++n) {}
}

bool IdleDriver::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      // Input starts the idle work again from the beginning.
      count_ = 0;
      finished_ = false;
      break;
    case QEvent::Timer:
      if (watched == timer_) break;  // the idle pass's own step
      [[fallthrough]];
    case QEvent::MetaCall:
    case QEvent::SockAct:
    case QEvent::SockClose:
      // A message arrived after the idle work had ended (a timer, a queued
      // call from another thread, a socket): the next wait runs it again.
      if (finished_ && !inStep_) {
        finished_ = false;
        count_ = 0;
      }
      break;
    default: break;
  }
  return false;
}
