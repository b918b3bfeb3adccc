#pragma once

#include <QFrame>
#include <QString>

namespace vantora {

// What the main window needs of a media source's frame: its identity, set
// when it is placed, the start of its broadcast, and the requests it
// forwards. The frame watches its source; the session owns it.
class MediaSourceFrame : public QFrame {
  Q_OBJECT

 public:
  enum SourceKind { CaptureDevice = 0, MediaFile = 1 };

  using QFrame::QFrame;
  ~MediaSourceFrame() override;

  int SourceNumber = 0;
  QString KeyPrefix;
  int SourceType = CaptureDevice;

  // The source has read its settings and started: show its state.
  virtual void SourceStarted() = 0;
  // "Start Broadcast", as the button does it.
  virtual void StartBroadcast() = 0;
  virtual bool IsBroadcasting() const = 0;

 signals:
  // The operator asked to set source `source` up again from the wizard.
  void reconfigureRequested(int source);
  // A dialog opens over the frame: the main window's skin is applied first.
  void refreshRequested();
};

}  // namespace vantora
