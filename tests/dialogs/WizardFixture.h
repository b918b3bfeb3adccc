/*
 * Puts a real wizard and a real configuration store in front of services that answer from the
 * fixture's members. A test first edits those members, then calls Open(), which builds the
 * services and shows the wizard. The navigation helpers click its buttons by object name, and the
 * readers at the end look up what Finish stored under one source's key. Setup settles the
 * temporary folder before the store is made, and the members are ordered so that the wizard goes
 * before anything it uses.
 */
#pragma once

// A wizard driven offscreen through its buttons, with scripted devices,
// mixers, decoders and port answers, and a store in a temporary folder.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "common/ProgramFolder.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "dialogs/Wizard.h"
#include "support/ScriptedPrompts.h"

namespace vantora::test {

// Mixers by product name, each with its destinations.
class FakeMixer final : public AudioMixer {
 public:
  std::vector<std::pair<QString, std::vector<MixerDestination>>> mixers;

  int MixerCount() const override { return static_cast<int>(mixers.size()); }
  // A number out of range leaves the earlier selection in place.
  bool SelectMixer(int number) override {
    if (number < 0 || number >= MixerCount()) return false;
    selected_ = number;
    return true;
  }
  // An empty list needs its own answer, because selected_ is 0 even when there is no mixer 0.
  QString ProductName() const override { return mixers.empty() ? QString() : mixers[selected_].first; }
  std::vector<MixerDestination> Destinations() const override {
    return mixers.empty() ? std::vector<MixerDestination>() : mixers[selected_].second;
  }

 private:
  int selected_ = 0;
};

class WizardFixture : public ::testing::Test {
 protected:
  // The environment variable and program folder are set before the store is made, so nothing it
  // reads while being built can point at the user's own configuration. A failed assertion here
  // keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("VANTORA_CONFIG_DIR", dir_.path().toUtf8());
    // The slash belongs to the value: paths are built by plain joining, such as ProgramFolder() +
    // "Languages/".
    SetProgramFolder(dir_.path() + QLatin1Char('/'));
    store_ = std::make_unique<RegistryConfigStore>();
    devices_[DeviceCategory::VideoInput] = {{"Vantora Test Camera", "vantora:virtual/test-camera"},
                                            {"Vantora Virtual TV Card", "vantora:virtual/tv-card"}};
    devices_[DeviceCategory::AudioInput] = {{"Vantora Test Tone", "vantora:virtual/test-tone"}};
    devices_[DeviceCategory::KsAudio] = {{"Vantora Virtual TV Audio", "vantora:virtual/tv-audio"}};
  }
  void TearDown() override {
    wizard_.reset();
    qunsetenv("VANTORA_CONFIG_DIR");
  }

  // The lambdas read the members when they are called, so later edits still reach an open wizard.
  // mediaFileProblem_ is copied instead and must be set before Open().
  WizardServices Services() {
    WizardServices s;
    s.prompts = &prompts_;
    // A category without an entry gets an empty list made on the spot, which is what lets
    // devices_.clear() stand for a machine without devices.
    s.listDevices = [this](DeviceCategory c) { return devices_[c]; };
    s.hasOwnAudioPin = [this](const CaptureDeviceEntry& d) { return ownAudio_.count(d.deviceId) > 0; };
    // Each call hands out a copy, so a mixer selected by the wizard does not change mixer_.
    s.createMixer = [this] { return std::make_unique<FakeMixer>(mixer_); };
    // No value means the list could not be had, which differs from an empty list.
    s.listDecoders = [this](DecoderKind k) -> std::optional<QStringList> {
      if (!decodersAvailable_) return std::nullopt;
      return k == DecoderKind::Mpeg2Video ? videoDecoders_ : audioDecoders_;
    };
    // With 1024, port 1023 is refused and 1024 is free; the starting 0 refuses no real port.
    s.probePort = [this](int port) { return port < privilegedBelow_ ? hr::NS_E_NO_PERMISSION_PORT : hr::S_OK; };
    s.openUrl = [this](const QUrl& url) {
      opened_.append(url);
      return true;
    };
    s.osVersion = [this] { return os_; };
    s.mediaFileProblem = mediaFileProblem_;
    return s;
  }

  // The source number and the skipping of the welcome page are set before show(), so the opening
  // sees them. Opening again destroys the earlier wizard, and control pointers taken from it must
  // not be used afterwards.
  TVantora_Wizard& Open(int source = 1, bool skipWelcome = false) {
    wizard_ = std::make_unique<TVantora_Wizard>(nullptr, *store_, Services());
    wizard_->SourceNumber = source;
    wizard_->SkipWelcome = skipWelcome;
    wizard_->show();
    return *wizard_;
  }

  // The name and the widget type must both match. A miss is recorded as a failure and null is
  // returned, since ASSERT cannot be used in a function that returns a value.
  template <typename T>
  T* C(const char* name) {
    T* control = wizard_->findChild<T*>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QComboBox* List(const char* name) { return C<QComboBox>(name); }
  void Next() { C<QPushButton>("btnNext")->click(); }
  void Back() { C<QPushButton>("btnBack")->click(); }
  void Cancel() { C<QPushButton>("btnCancel")->click(); }
  // Clicks like a user, so the handlers run; a disabled button ignores the click.
  void Check(const char* radio) { C<QRadioButton>(radio)->click(); }
  int Page() { return wizard_->ActivePage(); }
  void SelectCard(const QString& entry) {
    QComboBox* cards = List("ComboBox1");
    const int index = cards->findText(entry);
    ASSERT_GE(index, 0) << entry.toStdString();
    cards->setCurrentIndex(index);
  }
  // Welcome, capture device, device type: on the page after the device type.
  void ToDeviceChoice(const char* deviceType) {
    // This click leaves the welcome page, so the wizard must not have been opened with
    // skipWelcome.
    Next();
    Check("RadioButton1");
    Next();
    Check(deviceType);
    Next();
  }
  // From the devices page through the broadcast page to the written result.
  void FinishFromDevices() {
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_EQ(Page(), TVantora_Wizard::pgDevices);
    Next();
    ASSERT_EQ(Page(), TVantora_Wizard::pgBroadcast);
    Next();
    ASSERT_EQ(Page(), TVantora_Wizard::pgCompleted);
    // On the completed page the same button reads "Finish" and writes the settings.
    Cancel();
    ASSERT_TRUE(wizard_->Finished());
  }

  QString K(QLatin1StringView relative, int source = 1) { return keys::SourceKey(source) + relative; }
  bool Bool(QLatin1StringView relative, int source = 1) {
    // Checked first so that a missing value cannot pass for a stored false.
    EXPECT_TRUE(Stored(relative, source)) << QString(relative).toStdString();
    return store_->ReadBoolean(K(relative, source), false);
  }
  // The default is a number no test expects, so a missing value shows up as a mismatch.
  int Int(QLatin1StringView relative, int source = 1) { return store_->ReadInteger(K(relative, source), -999); }
  QString Text(QLatin1StringView relative, int source = 1) {
    return store_->ReadString(K(relative, source), QStringLiteral("<missing>"));
  }
  bool Stored(QLatin1StringView relative, int source = 1) {
    return store_->ReadString(K(relative, source), QStringLiteral("<missing>")) != QLatin1String("<missing>");
  }

  // Members are destroyed in reverse order: the wizard first, then the data its services read, the
  // store, and last the folder.
  QTemporaryDir dir_;
  std::unique_ptr<ConfigStore> store_;
  ScriptedPrompts prompts_;
  std::map<DeviceCategory, std::vector<CaptureDeviceEntry>> devices_;
  std::set<QString> ownAudio_;
  FakeMixer mixer_;
  bool decodersAvailable_ = true;
  QStringList videoDecoders_, audioDecoders_;
  int privilegedBelow_ = 0;
  // Unset, the wizard is told of no system version.
  std::optional<OsVersionRecord> os_;
  // Unset: every file is taken (the files here are empty stand-ins).
  std::function<std::optional<QString>(const QString&)> mediaFileProblem_;
  QList<QUrl> opened_;
  std::unique_ptr<TVantora_Wizard> wizard_;
};

}  // namespace vantora::test
