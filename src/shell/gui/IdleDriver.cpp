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
  connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] {
    if (finished_) {
      finished_ = false;
      count_ = 0;
    }
  });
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
  for (long n = 0; idle_(n); ++n) {
  }
}

bool IdleDriver::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      count_ = 0;
      finished_ = false;
      break;
    default:
      break;
  }
  return false;
}
