#include "source/VideoWindow.h"

#include <QKeyEvent>
#include <QList>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>

#include "platform/graph/VideoRenderer.h"

namespace vantora {
namespace {

QList<VideoWindow*>& Windows() {
  static QList<VideoWindow*> windows;
  return windows;
}

void DrawPicture(QPainter& painter, const QRect& target, const QImage& picture, bool smooth) {
  painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth || target.width() <= picture.width());
  painter.drawImage(target, picture);
}

// Where a picture of `picture`'s size is drawn in `area`: centred, scaled
// with its aspect ratio kept.
QRect PictureTarget(const QRect& area, QSize picture) {
  QSize size = picture.scaled(area.size(), Qt::KeepAspectRatio);
  // The renderer scales to the area and rounds down to even sizes: a
  // picture short of filling it by that rounding alone is drawn pixel for
  // pixel, since filtering every pixel to gain one or two costs some twenty
  // times the copy, 25 times a second.
  const QSize shortBy = size - picture;
  if (shortBy.width() >= 0 && shortBy.height() >= 0 && shortBy.width() <= 2 && shortBy.height() <= 2) size = picture;
  return {area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2, size.width(),
          size.height()};
}

}  // namespace

void PaintPictureKeepingAspect(QPainter& painter, const QRect& area, const QImage& picture, bool smooth) {
  if (picture.isNull()) {
    painter.fillRect(area, Qt::black);
    return;
  }
  const QRect target = PictureTarget(area, picture.size());
  // Only the bars beside the picture: painting the whole area first would
  // write every pixel twice, 25 times a second.
  for (const QRect& bar : QRegion(area).subtracted(target)) painter.fillRect(bar, Qt::black);
  DrawPicture(painter, target, picture, smooth);
}

class VideoWindow::FullScreenView : public QWidget {
 public:
  explicit FullScreenView(VideoWindow& owner) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), owner_(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::BlankCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Full screen enlarges the picture many times: unfiltered, its pixels
    // would show as blocks.
    PaintPictureKeepingAspect(painter, rect(), owner_.picture_, true);
  }
  void mouseDoubleClickEvent(QMouseEvent*) override { owner_.SetFullScreen(false); }
  void resizeEvent(QResizeEvent*) override { UpdateAllViews(); }
  void showEvent(QShowEvent*) override { UpdateAllViews(); }
  void hideEvent(QHideEvent*) override { UpdateAllViews(); }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) owner_.SetFullScreen(false);
    else QWidget::keyPressEvent(event);
  }

 private:
  VideoWindow& owner_;
};

VideoWindow::VideoWindow(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setObjectName(QStringLiteral("VideoWindow1"));
  Windows().append(this);
}

VideoWindow::~VideoWindow() {
  Show(nullptr);
  Windows().removeOne(this);
  fullScreen_.reset();
}

void VideoWindow::Show(std::shared_ptr<VideoRenderer> renderer) {
  if (renderer == renderer_) return;
  if (renderer_) disconnect(renderer_->Notifier(), nullptr, this, nullptr);
  renderer_ = std::move(renderer);
  if (renderer_) connect(renderer_->Notifier(), &FrameNotifier::frameReady, this, &VideoWindow::ShowPicture);
  UpdateView();
  picture_ = QImage();
  update();
  if (fullScreen_) fullScreen_->update();
}

void VideoWindow::ShowPicture(const QImage& picture) {
  const QRect before = PictureArea();
  picture_ = picture;
  ++picturesShown_;
  const QRect target = PictureArea();
  // Pictures come one event at a time, never faster than the screen's rate:
  // painting now spares the second event an update would post per picture.
  // One that takes the place of the last repaints only itself: the bars
  // beside it stand as they are.
  if (target.isValid() && target == before) repaint(target);
  else repaint();
  if (fullScreen_ && fullScreen_->isVisible()) fullScreen_->update();
}

void VideoWindow::SetFullScreen(bool on) {
  if (on == FullScreen()) return;
  if (!on) {
    fullScreen_->hide();
    return;
  }
  if (!fullScreen_) fullScreen_ = std::make_unique<FullScreenView>(*this);
  fullScreen_->setWindowFlag(Qt::WindowStaysOnTopHint, fullScreenOnTop_);
  fullScreen_->showFullScreen();
  fullScreen_->activateWindow();
}

bool VideoWindow::FullScreen() const { return fullScreen_ && fullScreen_->isVisible(); }

void VideoWindow::SetFullScreenOnTop(bool onTop) {
  fullScreenOnTop_ = onTop;
  if (FullScreen()) {
    fullScreen_->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    fullScreen_->showFullScreen();
  }
}

void VideoWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect target = PictureArea();
  if (target.contains(event->rect())) DrawPicture(painter, target, picture_, false);
  else PaintPictureKeepingAspect(painter, rect(), picture_, false);
}

QRect VideoWindow::PictureArea() const {
  return picture_.isNull() ? QRect() : PictureTarget(rect(), picture_.size());
}

void VideoWindow::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(); }

void VideoWindow::resizeEvent(QResizeEvent*) { UpdateView(); }

void VideoWindow::showEvent(QShowEvent*) {
  // Minimising reaches only the top-level window.
  window()->installEventFilter(this);
  UpdateView();
}

void VideoWindow::hideEvent(QHideEvent*) { UpdateView(); }

bool VideoWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window() && event->type() == QEvent::WindowStateChange) UpdateView();
  return false;
}

void VideoWindow::UpdateView() {
  if (!renderer_) return;
  const QWidget* area = this;
  bool seen = isVisible() && !window()->isMinimized();
  if (FullScreen()) {
    area = fullScreen_.get();
    seen = true;
  } else {
    for (const VideoWindow* other : Windows())
      if (other != this && other->FullScreen() && other->fullScreen_->screen() == screen()) seen = false;
  }
  const QScreen* screen = area->screen();
  renderer_->SetView(area->size() * area->devicePixelRatioF(), seen, screen ? screen->refreshRate() : 0);
}

void VideoWindow::UpdateAllViews() {
  for (VideoWindow* window : Windows()) window->UpdateView();
}

}  // namespace vantora
