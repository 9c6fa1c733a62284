// The small patrol-status bar: a dock window (id 33009) holding the
// animation of the patrol's state, the status text (control 140) and a stop
// button that runs command 32795. The frame shows, hides and docks it; the
// bar keeps the current animation and its state text.
#pragma once

#include <QDockWidget>
#include <QPixmap>

#include <functional>
#include <vector>

#include "platform/Win32Types.h"

class QLabel;
class QTimer;
class QToolButton;

class CPatrolStatusBar final : public QDockWidget {
 public:
  static constexpr UINT kId = 33009;
  static constexpr UINT kStopCommand = 32795;
  static constexpr int kFrameMs = 125;

  // imagesFolder holds the animations and the stop button's strip; stop runs
  // the stop command; tipFor adds the key names to a tool tip.
  CPatrolStatusBar(QWidget* frame, const QString& imagesFolder, std::function<void()> stop,
                   std::function<QString(UINT, const QString&)> tipFor);

  void SetAnimation(int animationId);
  void StopAnimation();
  // The bar's window text (and the floating caption) becomes the state text.
  void UpdateText();
  int Animation() const { return animation_; }
  bool IsPlaying() const;
  QString StateText() const { return stateText_; }
  // Control 140.
  void SetText(const QString& text);
  QString Text() const;
  // The caption drawn above the bar.
  QString Caption() const;
  QToolButton* StopButton() const { return stop_; }
  // Told after the text changed, so that the frame can lay itself out again.
  std::function<void()> onTextChanged;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowFrame();

  QString folder_;
  std::function<QString(UINT, const QString&)> tipFor_;
  QLabel* caption_ = nullptr;
  QLabel* movie_ = nullptr;
  QLabel* text_ = nullptr;
  QToolButton* stop_ = nullptr;
  QTimer* timer_ = nullptr;
  std::vector<QPixmap> frames_;
  size_t frame_ = 0;
  int animation_ = 0;
  QString stateText_;
};
