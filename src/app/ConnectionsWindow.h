#pragma once

#include <QDialog>

#include <functional>
#include <vector>

#include "platform/wm/StreamClientInfo.h"

class QTimer;
class QTreeWidget;

namespace vantora {

// The players of one source at one moment.
struct SourceViewers {
  int sourceNumber = 0;
  std::vector<wm::StreamClientInfo> clients;
  QString relay;  // the relay's state; empty without one
  QString rtmp;   // the RTMP push's state; empty without one
};

// "Connections": who is watching, per source: each player's address,
// protocol, player name, connected since and bytes sent. Reads the sources
// once a second on the GUI thread while it is shown.
class ConnectionsWindow final : public QDialog {
  Q_OBJECT

 public:
  using Snapshot = std::function<std::vector<SourceViewers>()>;

  ConnectionsWindow(Snapshot snapshot, QWidget* parent = nullptr);

  // Reads the sources now.
  void Refresh();
  QTreeWidget* List() const { return list_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  Snapshot snapshot_;
  QTreeWidget* list_ = nullptr;
  QTimer* timer_ = nullptr;
};

// "1.5 MB", "830 KB", "512 bytes".
QString ByteCountText(quint64 bytes);

}  // namespace vantora
