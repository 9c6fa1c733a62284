/*
 * Shows the state of a patrol in a dockable bar: a looping animation, a caption, a line of text
 * and a stop button. SetAnimation turns a state id into frames cut from an image strip, starts the
 * timer and sets the caption through UpdateText. The timer then steps frame_ and ShowFrame draws
 * it. The timer runs only while there are frames, which is why IsPlaying can simply ask the timer.
 */
#include "shell/gui/PatrolStatusBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "platform/FrameMessages.h"
#include "shell/core/ToolBarTable.h"
#include "shell/gui/base/GuiText.h"
#include "shell/gui/base/ImageStrip.h"

namespace {

constexpr int kMovieCell = 32;
constexpr UINT kIdsStopTip = 63113;
constexpr int kStopImage = 3;

QString AnimationFile(int id) {
  switch (id) {
    case PATROL_STATE_CONNECTING: return QStringLiteral("patrol-connecting.png");
    case PATROL_STATE_LOGGING_IN: return QStringLiteral("patrol-login.png");
    case PATROL_STATE_PATROLLING: return QStringLiteral("patrol-patrolling.png");
    default: return {};
  }
}

std::vector<QPixmap> LoadFrames(const QString& file) {
  std::vector<QPixmap> frames;
  QImage strip(file);
  // A missing or too low strip gives no frames; the bar then shows an empty picture and the timer
  // stays off.
  if (strip.isNull() || strip.height() < kMovieCell) return frames;
  // This format stores a pixel as one QRgb, which the cast of the scan line below depends on.
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  // A remainder narrower than a cell is dropped: a strip 100 pixels wide gives frames at 0, 32 and
  // 64, and the last 4 pixels go unused.
  for (int x = 0; x + kMovieCell <= strip.width(); x += kMovieCell) {
    QImage cell = strip.copy(x, 0, kMovieCell, kMovieCell);
    for (int y = 0; y < kMovieCell; ++y) {
      auto* row = reinterpret_cast<QRgb*>(cell.scanLine(y));
      for (int i = 0; i < kMovieCell; ++i) {
        // Magenta marks the background. The alpha byte is masked out of the comparison, and 0
        // makes the pixel fully transparent.
        if ((row[i] & 0xFFFFFF) == 0xFF00FF) row[i] = 0;
      }
    }
    frames.push_back(QPixmap::fromImage(cell));
  }
  return frames;
}

}  // namespace

CPatrolStatusBar::CPatrolStatusBar(QWidget* frame, const QString& imagesFolder, std::function<void()> stop,
                                   std::function<QString(UINT, const QString&)> tipFor)
    : QDockWidget(frame), folder_(imagesFolder), tipFor_(std::move(tipFor)) {
  // QMainWindow saves and restores the place of a dock window by its object name, so changing it
  // loses the saved position.
  setObjectName(QStringLiteral("PatrolStatusBar"));
  setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
  // Without the closable feature the dock window offers no close button.
  setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  // The bar draws its own caption, so that the state reads the same docked
  // and floating, with or without a window manager's frame.
  caption_ = new QLabel(this);
  caption_->setObjectName(QStringLiteral("caption"));
  caption_->setContentsMargins(4, 1, 4, 1);
  caption_->setAutoFillBackground(true);
  caption_->setBackgroundRole(QPalette::Mid);
  caption_->setMinimumHeight(caption_->fontMetrics().height() + 2);
  setTitleBarWidget(caption_);
  auto* body = new QWidget(this);
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(4, 4, 3, 2);
  movie_ = new QLabel(body);
  movie_->setObjectName(QStringLiteral("animation411"));
  movie_->setFixedSize(kMovieCell, kMovieCell);
  movie_->setAlignment(Qt::AlignCenter);
  text_ = new QLabel(body);
  text_->setObjectName(QStringLiteral("text140"));
  text_->setMinimumWidth(250);
  stop_ = new QToolButton(body);
  stop_->setObjectName(QStringLiteral("stop185"));
  stop_->setAutoRaise(true);
  stop_->setFixedSize(21, 20);
  ImageStrip images;
  // If the strip fails to load, the button has no icon but still works.
  if (images.Load(folder_ + QStringLiteral("/patrol-stop.png"))) stop_->setIcon(QIcon(images.Image(kStopImage)));
  stop_->setIconSize(QSize(ImageStrip::kCell, ImageStrip::kCell));
  stop_->setToolTip(gui::LoadText(kIdsStopTip));
  // The filter lets the tool tip be rebuilt just before it appears.
  stop_->installEventFilter(this);
  connect(stop_, &QToolButton::clicked, this, [stop = std::move(stop)] {
    if (stop) stop();
  });
  row->addWidget(movie_);
  row->addWidget(text_, 1);
  row->addWidget(stop_, 0, Qt::AlignRight | Qt::AlignBottom);
  setWidget(body);
  timer_ = new QTimer(this);
  timer_->setInterval(kFrameMs);
  connect(timer_, &QTimer::timeout, this, [this] {
    // Guards the modulo below against a size of 0. With 4 frames, frame 3 is followed by 0.
    if (frames_.empty()) return;
    frame_ = (frame_ + 1) % frames_.size();
    ShowFrame();
  });
}

void CPatrolStatusBar::ShowFrame() { movie_->setPixmap(frames_.empty() ? QPixmap() : frames_[frame_]); }

void CPatrolStatusBar::SetAnimation(int animationId) {
  // A repeated state returns here, so the running animation does not jump back to its first frame.
  if (animationId == animation_) return;
  // Must come before the new id is stored, because it sets animation_ to 0.
  StopAnimation();
  animation_ = animationId;
  const QString file = AnimationFile(animationId);
  if (!file.isEmpty()) frames_ = LoadFrames(folder_ + QLatin1Char('/') + file);
  frame_ = 0;
  ShowFrame();
  if (!frames_.empty()) timer_->start();
  const UINT text = PatrolStateTextId(animationId);
  stateText_ = text ? gui::LoadText(text) : QString();
  UpdateText();
}

void CPatrolStatusBar::StopAnimation() {
  // Frames are kept only while the timer runs, so a stopped timer means there is nothing to clear.
  // The caption is left as it is.
  if (!IsPlaying()) return;
  timer_->stop();
  frames_.clear();
  movie_->clear();
  animation_ = 0;
}

bool CPatrolStatusBar::IsPlaying() const { return timer_->isActive(); }

void CPatrolStatusBar::UpdateText() {
  // A floating dock window's caption is its window title.
  setWindowTitle(stateText_);
  caption_->setText(stateText_);
  if (onTextChanged) onTextChanged();
}

void CPatrolStatusBar::SetText(const QString& text) { text_->setText(text); }
QString CPatrolStatusBar::Text() const { return text_->text(); }
QString CPatrolStatusBar::Caption() const { return caption_->text(); }

bool CPatrolStatusBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == stop_ && event->type() == QEvent::ToolTip) {
    const QString tip = gui::LoadText(kIdsStopTip);
    // The text is made anew at each showing, so a change in the key names appears. The event then
    // goes on to the button, which shows the new text.
    stop_->setToolTip(tipFor_ ? tipFor_(kStopCommand, tip) : tip);
  }
  return QDockWidget::eventFilter(watched, event);
}
