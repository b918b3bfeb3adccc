#pragma once

#include <QMainWindow>
#include <QString>

#include <memory>

#include "config/ConfigStore.h"

namespace vantora {

// The main window. Its creation handler runs the start-up steps; its menus,
// source frames and status line are built on top of this.
class TVantora_Main : public QMainWindow {
  Q_OBJECT

 public:
  // `startSilent`: the program was started with "/SILENT".
  explicit TVantora_Main(std::unique_ptr<ConfigStore> store, bool startSilent, QWidget* parent = nullptr);
  ~TVantora_Main() override;

  ConfigStore& Store() { return *inifile; }
  int NextSourceNumber() const { return nextSourceNumber_; }
  bool StartSilent() const { return startSilent_; }
  QString HelpFile() const { return helpFile_; }

  // A second start asked for this window: bring it to the front, unless it
  // is hidden in the notification area.
  void BringToFront();

 private:
  void FormCreate();

  std::unique_ptr<ConfigStore> inifile;
  bool startSilent_ = false;
  QString helpFile_;
  int nextSourceNumber_ = 1;
};

}  // namespace vantora
