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
// Escape leaves it. The renderer is told what the window can show: its size,
// its screen's repaint rate, and nothing at all while the window is hidden,
// minimised or covered by another source's full screen.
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
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class FullScreenView;
  void ShowPicture(const QImage& picture);
  // Where the current picture is drawn in the window; none without one.
  QRect PictureArea() const;
  // Tells the renderer what this window shows now.
  void UpdateView();
  // A full screen came or went: every window's view may have changed.
  static void UpdateAllViews();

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
