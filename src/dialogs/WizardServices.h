#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/OsVersion.h"
#include "platform/Result.h"
#include "platform/graph/DeviceCategory.h"
#include "platform/mixer/AudioMixer.h"
#include "platform/mixer/DecoderList.h"

namespace vantora {

class UserPrompts;

// A device as the wizard lists it: what the user sees and what is stored to
// find the device again.
struct CaptureDeviceEntry {
  QString friendlyName;
  QString deviceId;
};

// Index of the stored device: an exact name and ID match wins, else the last
// device with the name, else 0 (also for a blank name).
int FindCaptureDeviceIndex(std::span<const CaptureDeviceEntry> devices, const QString& name, const QString& id);

// What the wizard asks of the system. Tests pass their own devices, mixers,
// decoders and port answers.
struct WizardServices {
  UserPrompts* prompts = nullptr;
  std::function<std::vector<CaptureDeviceEntry>(DeviceCategory)> listDevices;
  // True when the video device delivers sound on a pin of its own.
  std::function<bool(const CaptureDeviceEntry& videoDevice)> hasOwnAudioPin;
  std::function<std::unique_ptr<AudioMixer>()> createMixer;
  // Nothing when the decoders cannot be listed at all.
  std::function<std::optional<QStringList>(DecoderKind)> listDecoders;
  std::function<MediaResult(int port)> probePort;
  std::function<bool(const QUrl&)> openUrl;
  std::function<std::optional<OsVersionRecord>()> osVersion;
  // Why a chosen file cannot be a media source; nothing when it can.
  std::function<std::optional<QString>(const QString& path)> mediaFileProblem;
};

// The system's devices (with the built-in virtual ones when `includeVirtual`,
// the common setting "VirtualDevices"), mixers, decoders and ports.
WizardServices SystemWizardServices(UserPrompts& prompts, std::function<bool(const QUrl&)> openUrl,
                                    bool includeVirtual = true);

}  // namespace vantora
