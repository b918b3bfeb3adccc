/*
 * Shows a tree with a row per source and its players beneath, rebuilt from the snapshot function
 * on every refresh. Showing the window fills the tree and starts a one-second timer, and hiding it
 * stops the timer, so a hidden window does not poll.
 */
#include "app/ConnectionsWindow.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantora {

// Units are steps of 1024 with the short names, and the C locale keeps the decimal point: 1536
// gives "1.5 KB".
QString ByteCountText(quint64 bytes) {
  return QLocale::c().formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeTraditionalFormat);
}

ConnectionsWindow::ConnectionsWindow(Snapshot snapshot, QWidget* parent)
    : QDialog(parent), snapshot_(std::move(snapshot)) {
  setObjectName(QStringLiteral("ConnectionsWindow"));
  setWindowTitle(QStringLiteral("Connections"));
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("ConnectionList"));
  list_->setHeaderLabels({QStringLiteral("Source / Address"), QStringLiteral("Protocol"), QStringLiteral("Player"),
                          QStringLiteral("Connected since"), QStringLiteral("Bytes sent")});
  list_->setRootIsDecorated(true);
  list_->setUniformRowHeights(true);
  list_->header()->setStretchLastSection(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(list_);
  resize(640, 260);
  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &ConnectionsWindow::Refresh);
}

void ConnectionsWindow::Refresh() {
  // An empty snapshot function is allowed and gives an empty list.
  const std::vector<SourceViewers> sources = snapshot_ ? snapshot_() : std::vector<SourceViewers>{};
  // Deletes all the items, so pointers to rows do not outlive a refresh, and a selection is lost
  // with them.
  list_->clear();
  for (const SourceViewers& source : sources) {
    auto* sourceItem = new QTreeWidgetItem(list_);
    QString relay;
    for (const QString& push : {source.relay, source.rtmp})
      if (!push.isEmpty()) relay += QStringLiteral("; ") + push;
    // Reads like "Media Source 1 (2 connected; STATE)". The state text goes in last, so a percent
    // sign in it is not taken for a place marker.
    sourceItem->setText(0, QStringLiteral("Media Source %1 (%2 connected%3)")
                               .arg(source.sourceNumber)
                               .arg(source.clients.size())
                               .arg(relay));
    sourceItem->setFirstColumnSpanned(true);
    for (const wm::StreamClientInfo& c : source.clients) {
      auto* item = new QTreeWidgetItem(sourceItem);
      item->setText(0, QString::fromStdString(c.address));
      item->setText(1, QString::fromStdString(c.protocol));
      item->setText(2, c.userAgent.empty() ? QStringLiteral("(unknown)") : QString::fromStdString(c.userAgent));
      item->setText(3, QDateTime::fromMSecsSinceEpoch(c.connectedSinceMs).toString(QStringLiteral("HH:mm:ss")));
      item->setText(4, ByteCountText(c.bytesSent));
      item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    }
  }
  list_->expandAll();
  // Done after expanding, so the players' rows count towards the widths.
  for (int column = 0; column < list_->columnCount(); ++column) list_->resizeColumnToContents(column);
}

// Fills the list at once; the timer's first tick comes only a second later.
void ConnectionsWindow::showEvent(QShowEvent* event) {
  Refresh();
  timer_->start();
  QDialog::showEvent(event);
}

void ConnectionsWindow::hideEvent(QHideEvent* event) {
  timer_->stop();
  QDialog::hideEvent(event);
}

}  // namespace vantora
