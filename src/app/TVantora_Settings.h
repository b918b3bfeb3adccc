#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QToolButton;

namespace vantora {

class ConfigStore;
class SkinEngine;
class TrayIcon;
class UserPrompts;

// The program settings dialog: skin, country, minimise-to-tray and
// always-on-top. Created hidden at start-up and shown modally as often as
// asked; "Close" stores, the close box stores nothing.
class TVantora_Settings : public QDialog {
  Q_OBJECT

 public:
  TVantora_Settings(ConfigStore& inifile, SkinEngine& skin, TrayIcon& tray, UserPrompts& prompts,
                    QWidget* parent = nullptr);

  QComboBox* ComboBox1 = nullptr;
  QComboBox* country_combo = nullptr;
  // The configuration wizard's language, "GUI Language".
  QComboBox* LanguageCombo = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QToolButton* SpeedButton40 = nullptr;
  QPushButton* OKBut = nullptr;

  void ComboBox1Change();
  void OKButClick();
  void SpeedButton40Click();

  static QString CountryTip();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  // The stored country, or USA for the default code.
  void SelectStoredCountry();

  ConfigStore& inifile;
  SkinEngine& skin_;
  TrayIcon& tray_;
  UserPrompts& prompts_;
  bool loading_ = false;
};

}  // namespace vantora
