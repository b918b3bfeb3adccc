#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace vantora {

class VideoRenderer;

// The preview area of a frame: shows the pictures of its graph's video
// renderer scaled into the widget with the aspect ratio kept, on black.
// Double-click toggles full screen, where the same pictures fill a screen;
// Escape leaves it.
class VideoWindow : public QWidget {
  Q_OBJECT

 public:
  explicit VideoWindow(QWidget* parent = nullptr);
  ~VideoWindow() override;

  // Shows what the renderer receives; none leaves the window black.
  void Show(std::shared_ptr<VideoRenderer> renderer);
  bool Attached() const { return static_cast<bool>(renderer_); }
  int PicturesShown() const { return picturesShown_; }

  void SetFullScreen(bool on);
  bool FullScreen() const;
  // The full-screen window stays above others while set.
  void SetFullScreenOnTop(bool onTop);
  bool FullScreenOnTop() const { return fullScreenOnTop_; }

 signals:
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  class FullScreenView;
  void ShowPicture(const QImage& picture);

  std::shared_ptr<VideoRenderer> renderer_;
  QImage picture_;
  int picturesShown_ = 0;
  bool fullScreenOnTop_ = false;
  std::unique_ptr<FullScreenView> fullScreen_;
};

// Draws a picture centred in `area`, scaled with its aspect ratio kept;
// filtered when it is made smaller, and when enlarged only if `smooth`.
void PaintPictureKeepingAspect(class QPainter& painter, const QRect& area, const QImage& picture, bool smooth);

}  // namespace vantora
