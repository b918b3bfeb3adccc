#pragma once

#include <QString>

#include <array>
#include <optional>
#include <vector>

#include "config/Keys.h"
#include "settings/Country.h"

namespace vantora {

class ConfigStore;

// What a capture-device source keeps about its device: the device choice
// ("\TV_Tuner_Settings"), the sound routing and image levels ("\Settings"),
// the tuner ("\ChannelSettings") and the hardware encoder
// ("\MPEG_Hardware"), with the program-wide values the capture routines
// follow. Each field's default is the one written next to it.
struct CaptureDeviceSettings {
  // "\TV_Tuner_Settings".
  QString videoDeviceName;  // "\VideoCapture\DeviceName"
  QString videoDeviceId;    // "\VideoCapture\DeviceID"
  int audioCapture = 0;     // index among the sound inputs
  QString audioCaptureName;
  int streamRendering = 0;  // index among the card's own sound devices

  // "\Settings".
  bool configured = false;  // "\IsConfigured": the wizard has finished once
  QString deviceName;  // the name the operator gave the device; empty: not stored
  int tvCardType = 0;  // the wizard's card family
  int playbackSoundInput = 0;  // "\PlaybackSound\SoundInput": the mixer input the wizard chose
  bool directXSound = false;
  bool vmr = false;      // the video window's renderer choices
  bool overlay = false;
  bool renderAudio = false;
  bool streamRenderAudio = false;
  bool audioPinRendering = false;
  bool audioClock = false;
  bool recAudioClock = false;
  bool renderAudioClock = false;
  bool reInitSound = false;
  bool msiDriverBug = false;
  int crossbarComposite = 0;
  int crossbarSvideo = 0;
  QString resolutionS = QStringLiteral("640x480");
  int resolution = 16;  // the same size as its position in the dialog's list
  // Brightness, Contrast, Saturation, Hue, Sharpness as slider positions;
  // nothing stored leaves the device's own level.
  std::array<std::optional<int>, 5> imageLevels;

  // "\ChannelSettings".
  int videoInput = 0;
  int channelSoundInput = 0;
  int videoStandard = 3;  // the dialog's choice; the graph follows the country
  bool putChannelScan = false;
  int channelNo = 5;
  int tvInput = 0;

  // "\MPEG_Hardware".
  bool mpegDisabled = false;
  int mpegType = 0;
  int mpegEncoder = 0;  // index among the hardware encoders
  bool forcePreview = false;  // "\Force_Preview": the LIVE preview on an encoder card
  bool forceTVStandard = false;
  int mpegTVStandard = 0;
  QString videoDecoder;
  QString audioDecoder;

  // Program-wide, at the root.
  CountrySetting country;
  bool virtualDevices = true;    // "VirtualDevices": the built-in devices are listed
  bool displaySettings = false;  // "DisplaySettings": graphs are shown to the graph editor

  // The name the source shows: the stored one, else "Capture Device N".
  QString ShownDeviceName(int sourceNumber) const;
};

// The order of CaptureDeviceSettings::imageLevels.
enum class ImageLevel { Brightness, Contrast, Saturation, Hue, Sharpness };

CaptureDeviceSettings ReadCaptureDeviceSettings(const ConfigStore& store, int sourceNumber);
// Stores the named values of the record, for a writer that owns only some of
// them: per-source values, image levels that are set, and "Country" when
// one is chosen. A device name left empty is not stored.
void WriteCaptureDeviceValues(ConfigStore& store, int sourceNumber, const CaptureDeviceSettings& settings,
                              const std::vector<keys::Key>& which);
// The LIVE preview choice of the wizard and the capture settings dialog.
void WriteLivePreview(ConfigStore& store, int sourceNumber, bool on);

// What the capture routines store back when the device cannot do what the
// settings ask: the LIVE preview switched off, a device index below 0 reset
// to the first device.
enum class DeviceCorrection { LivePreviewOff, AudioCaptureFirst, StreamRenderingFirst, MpegEncoderFirst };
void ApplyDeviceCorrection(CaptureDeviceSettings& settings, DeviceCorrection correction);
void WriteDeviceCorrection(ConfigStore& store, int sourceNumber, DeviceCorrection correction);

}  // namespace vantora
