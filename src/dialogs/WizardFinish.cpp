// What "Finish" stores for the source: its kind, the device choices on a
// copy of the stored device settings, and the broadcast the last page chose.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "presets/StreamingPresets.h"
#include "settings/BroadcastSettingsStore.h"
#include "settings/CaptureDeviceSettings.h"
#include "settings/MediaFile.h"
#include "settings/SourceKind.h"
#include "dialogs/PortBox.h"
#include "dialogs/Wizard.h"

namespace vantora {

void TVantora_Wizard::WriteConfiguration() {
  if (RadioButton1->isChecked()) {
    WriteSourceKind(inifile, SourceNumber, SourceKind::CaptureDevice);
    WriteSourceDefaults();
  }
  if (RadioButton2->isChecked()) {
    WriteSourceKind(inifile, SourceNumber, SourceKind::MediaFile);
    // What was checked is stored: the trimmed path.
    WriteMediaFile(inifile, SourceNumber, FilenameEdit1->text().trimmed());
  }
  broadcast_settings chosen;
  chosen.Preset = static_cast<quint8>(ComboBox9->currentIndex());
  chosen.Title = Edit2->text();
  chosen.BrodcastPort = SpinEdit1->value();
  chosen.BroadcastFolder = DirectoryEdit1->text();
  WritePresetValues(inifile, SourceNumber, ComboBox9->currentIndex());
  WriteWizardChoices(inifile, SourceNumber, chosen);
  WriteCountry(inifile, ComboBox10->currentData().toInt());
  // A session load creates sources 1 to the count: reconfiguring a lower
  // source must not drop the higher ones.
  inifile.WriteInteger(keys::MediaSourceCount, std::max(inifile.ReadInteger(keys::MediaSourceCount, 0), SourceNumber));
}

void TVantora_Wizard::WriteSourceDefaults() {
  CaptureDeviceSettings device = ReadCaptureDeviceSettings(inifile, SourceNumber);
  device.configured = true;
  if (choices_.vista) choices_.vmr = true;
  device.vmr = choices_.vmr;
  device.overlay = !choices_.vmr && !RadioButton6->isChecked() && !choices_.overlayOff;
  const int video = ComboBox4->currentIndex();
  const bool videoChosen = video >= 0 && video < static_cast<int>(videoDevices_.size());
  if (videoChosen) {
    const CaptureDeviceEntry& entry = videoDevices_[static_cast<std::size_t>(video)];
    device.videoDeviceName = entry.friendlyName;
    device.videoDeviceId = entry.deviceId;
  }
  device.audioCapture = ComboBox5->currentIndex();
  device.audioCaptureName = ComboBox5->currentText();
  device.streamRendering = ComboBox6->currentIndex();
  if (!Edit1->text().trimmed().isEmpty()) device.deviceName = Edit1->text();
  device.playbackSoundInput = ComboBox7->currentIndex();
  device.tvCardType = ComboBox1->currentIndex();
  device.mpegDisabled = !choices_.encoder;
  device.directXSound = choices_.directXSound;
  // The card's own sound pin and the card's sound device exclude each other.
  device.streamRenderAudio = choices_.streamRender;
  device.audioPinRendering = choices_.ownAudioPin && !choices_.streamRender;
  device.renderAudioClock = choices_.renderClock;
  WriteCaptureDeviceValues(inifile, SourceNumber, device,
                           {keys::IsConfigured, keys::VMR, keys::Overlay, keys::AudioCapture, keys::AudioCaptureName,
                            keys::StreamRendering, keys::DeviceName, keys::PlaybackSoundInput, keys::AudioPinRendering,
                            keys::TVCardType, keys::MpegDisabled, keys::DirectXSound, keys::StreamRenderAudio,
                            keys::RenderAudioClock});
  if (videoChosen)
    WriteCaptureDeviceValues(inifile, SourceNumber, device, {keys::VideoCaptureDeviceName, keys::VideoCaptureDeviceID});
  // Only a card with a hardware encoder has a preview, clocks and decoders of its own.
  if (choices_.encoder) {
    const bool live = CheckBox1->isChecked();
    device.forcePreview = live;
    device.audioClock = true;
    device.recAudioClock = true;
    // The LIVE preview plays the card's sound through one of the two.
    if (choices_.audio88x) {
      device.streamRenderAudio = live;
      if (live) device.audioPinRendering = false;
    } else {
      device.audioPinRendering = live;
      if (live) device.streamRenderAudio = false;
    }
    device.mpegType = choices_.cardCode;
    device.videoDecoder = ComboBox2->currentText();
    device.audioDecoder = ComboBox3->currentText();
    WriteCaptureDeviceValues(inifile, SourceNumber, device,
                             {keys::ForcePreview, keys::AudioClock, keys::RecAudioClock, keys::StreamRenderAudio,
                              keys::AudioPinRendering, keys::MPEGType, keys::VideoDecoder, keys::AudioDecoder});
  }
}

}  // namespace vantora
