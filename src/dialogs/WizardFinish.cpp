// What "Finish" writes below the source key, in its order.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "presets/StreamingPresets.h"
#include "settings/CaptureDeviceSettings.h"
#include "dialogs/Wizard.h"

namespace vantora {

void TVantora_Wizard::WriteConfiguration() {
  if (RadioButton1->isChecked()) {
    inifile.WriteInteger(Key(keys::MediaSourceType), 0);
    WriteSourceDefaults();
  }
  if (RadioButton2->isChecked()) {
    inifile.WriteInteger(Key(keys::MediaSourceType), 1);
    // What was checked is stored: the trimmed path.
    inifile.WriteString(Key(keys::MediaSourceFile), FilenameEdit1->text().trimmed());
  }
  const int preset = ComboBox9->currentIndex();
  inifile.WriteInteger(Key(keys::BroadcastPreset), preset);
  WritePresetValues(inifile, SourceNumber, preset);
  inifile.WriteString(Key(keys::BroadcastTitle), Edit2->text());
  inifile.WriteInteger(Key(keys::BroadcastPort), SpinEdit1->value());
  inifile.WriteString(Key(keys::BroadcastFolderPath), DirectoryEdit1->text());
  WriteCountry(inifile, ComboBox10->currentData().toInt());
  // A session load creates sources 1 to the count: reconfiguring a lower
  // source must not drop the higher ones.
  inifile.WriteInteger(keys::MediaSourceCount, std::max(inifile.ReadInteger(keys::MediaSourceCount, 0), SourceNumber));
}

void TVantora_Wizard::WriteSourceDefaults() {
  inifile.WriteBoolean(Key(keys::IsConfigured), true);
  if (choices_.vista) choices_.vmr = true;
  if (choices_.vmr) {
    inifile.WriteBoolean(Key(keys::VMR), true);
    inifile.WriteBoolean(Key(keys::Overlay), false);
  } else {
    inifile.WriteBoolean(Key(keys::Overlay), !RadioButton6->isChecked());
    inifile.WriteBoolean(Key(keys::VMR), false);
    if (choices_.overlayOff) inifile.WriteBoolean(Key(keys::Overlay), false);
  }
  const int video = ComboBox4->currentIndex();
  if (video >= 0 && video < static_cast<int>(videoDevices_.size())) {
    const CaptureDeviceEntry& device = videoDevices_[static_cast<std::size_t>(video)];
    inifile.WriteString(Key(keys::VideoCaptureDeviceName), device.friendlyName);
    inifile.WriteString(Key(keys::VideoCaptureDeviceID), device.deviceId);
  }
  inifile.WriteInteger(Key(keys::AudioCapture), ComboBox5->currentIndex());
  inifile.WriteString(Key(keys::AudioCaptureName), ComboBox5->currentText());
  inifile.WriteInteger(Key(keys::StreamRendering), ComboBox6->currentIndex());
  if (!Edit1->text().trimmed().isEmpty()) inifile.WriteString(Key(keys::DeviceName), Edit1->text());
  inifile.WriteInteger(Key(keys::PlaybackSoundInput), ComboBox7->currentIndex());

  inifile.WriteBoolean(Key(keys::AudioPinRendering), choices_.ownAudioPin);
  inifile.WriteInteger(Key(keys::TVCardType), ComboBox1->currentIndex());
  inifile.WriteBoolean(Key(keys::MpegDisabled), !choices_.encoder);
  inifile.WriteBoolean(Key(keys::DirectXSound), choices_.directXSound);
  inifile.WriteBoolean(Key(keys::StreamRenderAudio), choices_.streamRender);
  if (choices_.streamRender) inifile.WriteBoolean(Key(keys::AudioPinRendering), false);
  inifile.WriteBoolean(Key(keys::RenderAudioClock), choices_.renderClock);
  if (!choices_.encoder) return;

  const bool live = CheckBox1->isChecked();
  WriteLivePreview(inifile, SourceNumber, live);
  inifile.WriteBoolean(Key(keys::AudioClock), true);
  inifile.WriteBoolean(Key(keys::RecAudioClock), true);
  if (choices_.audio88x) {
    inifile.WriteBoolean(Key(keys::StreamRenderAudio), live);
    if (live) inifile.WriteBoolean(Key(keys::AudioPinRendering), false);
  } else {
    inifile.WriteBoolean(Key(keys::AudioPinRendering), live);
    if (live) inifile.WriteBoolean(Key(keys::StreamRenderAudio), false);
  }
  inifile.WriteInteger(Key(keys::MPEGType), choices_.cardCode);
  inifile.WriteString(Key(keys::VideoDecoder), ComboBox2->currentText());
  inifile.WriteString(Key(keys::AudioDecoder), ComboBox3->currentText());
}

}  // namespace vantora
