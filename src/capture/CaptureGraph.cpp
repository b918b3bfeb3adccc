/*
 * Builds the preview graph for one capture record, from the stored device settings to a running
 * graph. CreateGraphAnalog drives the steps in order: it resolves and binds the device, lets
 * PinSearch sort the filter's output pins into the record, and then chooses between the hardware
 * encoder graph and the plain preview. The steps share their results through the record, so each
 * relies on the fields filled before it. Most failures are logged and the build goes on; a refused
 * device or a missing capture filter ends it before the pin search.
 */
#include "capture/CaptureGraph.h"

#include <exception>
#include <functional>

#include "capture/CaptureAudio.h"
#include "capture/CaptureCommon.h"
#include "platform/graph/GraphUtils.h"
#include "capture/MpegHardwareGraph.h"
#include "capture/PreviewFormat.h"
#include "capture/TVCard_Analog.h"
#include "capture/TunerCrossbar.h"
#include "common/Log.h"
#include "presets/WizardCards.h"
#include "platform/graph/DeviceList.h"
#include "platform/graph/VideoRenderer.h"

namespace vantora {
namespace {



}  // namespace

void ReadCardFamily(TTVCard_Analog& card, const CaptureDeviceSettings& settings) {
  card.FamilyPvr250 = false;
  card.FamilyAti550 = false;
  if (settings.mpegDisabled) return;
  // The two families exclude each other: 6 marks FamilyPvr250, 13 to 19 mark FamilyAti550, and 7
  // marks neither.
  const int type = settings.mpegType;
  if (type == 5 || type == 6 || type == 8) card.FamilyPvr250 = true;
  else if (type >= 13 && type <= 19) card.FamilyAti550 = true;
}

int FindCaptureDeviceIndex(const QString& deviceName, const QString& deviceId, bool includeVirtual) {
  // A blank name means no stored choice, so the first device is taken without listing the devices
  // at all.
  if (deviceName.trimmed().isEmpty()) return 0;
  const DeviceList list(DeviceCategory::VideoInput, includeVirtual);
  int result = 0;
  for (int i = 0; i < list.Count(); ++i) {
    // The name must match before the ID is looked at, so an ID match under another name does not
    // count. With devices A, B, B and the ID of the first B the loop stops at 1; with an ID that
    // fits neither B it runs on and returns 2.
    if (list.FriendlyName(i) != deviceName) continue;
    result = i;
    if (list.DisplayName(i) == deviceId) break;
  }
  return result;
}

QString CardModelName(int code) {
  for (const TCardType& card : CardModels())
    if (card.code == code) return QString::fromLatin1(card.name);
  return {};
}

namespace {

// The pin search of step 10 (13 rows) and the stream decision of step 11.
class PinSearch {
 public:
  // The builder is bound by reference, so GraphBuilder must exist before the search is made and
  // must not be replaced while it is in use.
  PinSearch(TTVCard_Analog& card) : card_(card), builder_(*card.GraphBuilder) {}

  // Releases `target`, searches, and on success logs the found line (or the
  // not-found line when the name cannot be read). True when a pin was found.
  bool Search(PinPtr& target, const PinCategory& category, MajorType type, int index, const QString& foundText,
              const QString& notFoundLine, const std::function<bool(const QString&)>& keep = nullptr) {
    // Emptied before the search, so a failure leaves null. The fallback rows in Run depend on that
    // when they test whether the pin is still missing.
    target.reset();
    PinPtr pin;
    const MediaResult r = builder_.FindPin(card_.CaptureFilter, PinDirection::Output, category, type, false, index, pin);
    if (Failed(r) || !pin) return false;
    const QString name = pin->Name().left(128);
    // Only the pin at `index` is tested. When its name is refused the search ends there and does
    // not try the next pin.
    if (keep && !keep(name)) {
      WriteLog(notFoundLine);
      return false;
    }
    target = pin;
    if (name.isEmpty()) WriteLog(notFoundLine);
    else WriteLog(QStringLiteral("Inf - \"") + name + QStringLiteral("\"") + foundText);
    return true;
  }

  // Fills the record's pins row by row. The rows for SpecialVideoPin form a chain in which each
  // one runs only while the pin is still empty, so their order is their priority. The rows for
  // SpecialAudioPin work the same way. StreamDecision needs these results and must run afterwards.
  void Run() {
    using namespace pin_category;
    Search(card_.PreviewPin, Preview, MajorType::Video, 0, QStringLiteral(" : Preview Video Pin Found."),
           QStringLiteral("Err - NOT Found - Preview Video Pin."));
    Search(card_.CapturePin, Capture, MajorType::Video, 0, QStringLiteral(" : Capture Video Pin Found."),
           QStringLiteral("Err - NOT Found - Capture Video Pin."));
    // A stream pin in the capture category is enough to treat the device as having an encoder.
    // StreamDecision looks for a stream pin without a category only when this row found none.
    if (Search(card_.CaptureStreamPin, Capture, MajorType::Stream, 0,
               QStringLiteral(" :  Capture Stream Video Pin Found."), QStringLiteral("Err - NOT Found - Capture Stream Pin.")))
      card_.HasMpegEncoder = true;
    if (Search(card_.SpecialVideoPin, Video656, MajorType::Any, 0, QStringLiteral(" :  Video 656 Pin Found."),
               QStringLiteral("Err - NOT Found - Video 656.")))
      specialVideoFound_ = true;
    if (!card_.SpecialVideoPin &&
        Search(card_.SpecialVideoPin, Video656Hauppauge150, MajorType::Video, 0,
               QStringLiteral(" :  Video 656 Pin Hauppauge 150 Found."), QStringLiteral("Err - NOT Found - Video 656 PVR150MCE.")))
      specialVideoFound_ = true;
    if (!card_.SpecialVideoPin && card_.FamilyAti550 &&
        Search(card_.SpecialVideoPin, VideoAtiYuvOut, MajorType::Any, 0, QStringLiteral(" :  Video ATI YUV OUT Pin Found."),
               QStringLiteral("Err - NOT Found - Video PIN for ATI 550.")))
      specialVideoFound_ = true;
    if (!card_.SpecialVideoPin &&
        Search(card_.SpecialVideoPin, EmuzedHpVideo, MajorType::Any, 0, QStringLiteral(" :  EMUZED HP Video Pin Found."),
               QStringLiteral("Err - NOT Found - EMUZED HP Video PIN.")))
      specialVideoFound_ = true;
    // This row asks for the capture category with any media type, which an ordinary capture pin
    // can also satisfy. The name test keeps such a pin from being taken as the special video pin.
    if (!card_.SpecialVideoPin &&
        Search(card_.SpecialVideoPin, Capture, MajorType::Any, 0, QStringLiteral(" : CCIR656 Video Pin Found."),
               QStringLiteral("Err - NOT Found - CCIR656 Video PIN."),
               [](const QString& name) { return name.toUpper().contains(QLatin1String("CCIR656")); }))
      specialVideoFound_ = true;
    Search(card_.SpecialAudioPin, AudioI2S, MajorType::Audio, 0, QStringLiteral(" :  Audio I2S Pin Found."),
           QStringLiteral("Err - NOT Found - Audio I2S Pin."));
    if (!card_.SpecialAudioPin && card_.FamilyAti550)
      Search(card_.SpecialAudioPin, Ati550Audio, MajorType::Any, 0, QStringLiteral(" :  ATI 550 Audio Pin Found."),
             QStringLiteral("Err - NOT Found - Audio PIN for ATI 550."));
    if (!card_.SpecialAudioPin)
      Search(card_.SpecialAudioPin, EmuzedHpAudio, MajorType::Any, 0, QStringLiteral(" :  EMUZED HP Audio Pin Found."),
             QStringLiteral("Err - NOT Found - Audio PIN for EMUZED HP."));
    // Index 1 with the same empty category and audio type that row 13 uses with index 0, so the
    // two rows ask for different audio outputs.
    if (card_.FamilyPvr250)
      Search(card_.HwcAudioPin, {}, MajorType::Audio, 1, QStringLiteral(" :  Audio HWC Pin Found."),
             QStringLiteral("Err - NOT Found - Audio HWC Pin."));
    // Row 13: the first audio output, unless it is the special audio pin.
    card_.AudioPin.reset();
    PinPtr audio;
    // When the first audio output is already held as SpecialAudioPin, AudioPin stays null, so one
    // pin is never recorded in both roles.
    if (Succeeded(builder_.FindPin(card_.CaptureFilter, PinDirection::Output, {}, MajorType::Audio, false, 0, audio)) &&
        audio && audio != card_.SpecialAudioPin) {
      card_.AudioPin = audio;
      const QString name = audio->Name().left(128);
      WriteLog(name.isEmpty() ? QStringLiteral("Inf - Audio Pin Found.")
                              : QStringLiteral("Inf - \"") + name + QStringLiteral("\" :  Audio Pin Found."));
    }
  }

  // Settles what the found pins mean for the encoder flag. It ends with HasMpegEncoder true if a
  // stream pin was kept or a special video pin counted as found.
  void StreamDecision() {
    // One pin can answer both capture searches. It is then kept as the stream pin only, so that a
    // remaining CapturePin stands for pictures beside the encoder; the LIVE preview decision in
    // step 17 counts on this.
    if (card_.CaptureStreamPin && card_.CaptureStreamPin == card_.CapturePin) card_.CapturePin.reset();
    if (!card_.CaptureStreamPin) {
      if (Search(card_.StreamPin, {}, MajorType::Stream, 0, QStringLiteral(" :  Stream Pin Found."),
                 QStringLiteral("Inf - Stream Pin Found."))) {
        card_.HasMpegEncoder = true;
        // On this family a stream output without a special video pin is taken as the video source
        // for a separate encoder. The pin moves to SpecialVideoPin, and StreamPin and the flag set
        // just above are taken back. The flag is set again below through specialVideoFound_, this
        // time with the MCE log line.
        if (!card_.SpecialVideoPin && card_.FamilyAti550) {
          const QString streamName = card_.StreamPin->Name().left(128);
          PinPtr pin;
          if (Succeeded(builder_.FindPin(card_.CaptureFilter, PinDirection::Output, {}, MajorType::Stream, false, 0,
                                         pin)) &&
              pin) {
            card_.SpecialVideoPin = pin;
            WriteLog(QStringLiteral("Inf - \"") + streamName + QStringLiteral("\" :  ATI 550 Video Pin Found."));
          } else {
            WriteLog(QStringLiteral("Err - NOT Found - ATI 550 Video Pin."));
          }
          specialVideoFound_ = true;
          card_.StreamPin.reset();
          card_.HasMpegEncoder = false;
        }
      }
    }
    if (card_.HasMpegEncoder) {
      WriteLog(QStringLiteral("Inf - Capture Device with MPEG Hardware Encoder."));
    } else if (specialVideoFound_) {
      WriteLog(QStringLiteral("Inf - Capture Device with MPEG Hardware Encoder - MCE compatible."));
      card_.HasMpegEncoder = true;
    } else {
      WriteLog(QStringLiteral("Inf - Capture Device - NO MPEG Hardware Encoder."));
    }
  }

 private:
  TTVCard_Analog& card_;
  CaptureGraphBuilder& builder_;
  // Carries the outcome of the special video rows from Run to StreamDecision, so both must be
  // called on the same object.
  bool specialVideoFound_ = false;
};

}  // namespace

void CreateGraphAnalog(CaptureHost& host, TTVCard_Analog& card) {
  const CaptureDeviceSettings& settings = host.DeviceSettings();
  // Step 1: the log names a device that none was chosen for "Capture Device".
  WriteLog(QStringLiteral("Inf - Start CreateGraphAnalog for ") +
           (settings.videoDeviceName.isEmpty() ? QStringLiteral("Capture Device") : settings.videoDeviceName));
  // Step 2.
  card.SourceNumber = host.SourceNumber();
  ReadCardFamily(card, settings);
  // Step 3.
  const bool includeVirtual = capture_detail::IncludeVirtualDevices(host);
  // The index only has meaning in a list made with the same includeVirtual value, which is why
  // step 6 lists the devices with that value again.
  card.DeviceIndex = FindCaptureDeviceIndex(settings.videoDeviceName, settings.videoDeviceId, includeVirtual);
  card.DeviceName = settings.deviceName;
  // Step 4.
  card.CrossbarPins.fill(-1);
  // Step 5.
  if (!card.Graph) card.Graph = std::make_unique<Graph>();
  // The Graph object is reused when the record already has one, so the lines below bring it back
  // to an empty, inactive state before anything is added.
  Graph& graph = *card.Graph;
  graph.SetLinearVolume(false);
  graph.SetGraphEdit(false);
  if (settings.displaySettings) graph.SetGraphEdit(true);
  card.CaptureFilter.reset();
  graph.ClearGraph();
  graph.SetActive(false);
  card.GraphBuilder.reset();
  // Both are plain pointers to the record's own graph. They stay null until step 8, so a build
  // that ends at a refusal leaves them null.
  card.FilterGraph = nullptr;
  card.FilterMapper = nullptr;
  // Step 6.
  WriteLog(QStringLiteral("Inf - Searching capture device..."));
  QString deviceName;
  QString refusal;
  QString livePreviewNote;
  try {
    const DeviceList list(DeviceCategory::VideoInput, includeVirtual);
    // The devices are listed a second time here and may have changed since step 3. Index 2 with
    // two devices left gives 2 > 1 and falls back to 0.
    if (card.DeviceIndex > list.Count() - 1 || card.DeviceIndex < 0) card.DeviceIndex = 0;
    deviceName = list.FriendlyName(card.DeviceIndex);
    refusal = list.Refusal(card.DeviceIndex);
    livePreviewNote = list.Note(card.DeviceIndex);
    // Binding comes last, so the name, the refusal and the note are already read if it throws. The
    // refusal can then still be shown in step 7.
    card.CaptureFilter = list.BindFilter(card.DeviceIndex);
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - Video Capture Source enumeration failed."));
  }
  // Step 7.
  WriteLog(QStringLiteral("Inf - Video Capture Sources : Using : ") + deviceName);
  // A device whose pictures nothing can read is not built at all: no
  // raw chain may take a format it cannot convert.
  if (!refusal.isEmpty()) {
    WriteLog(QStringLiteral("Err - ") + refusal);
    host.ShowMessage(refusal);
    host.SetCaptionSuffix(QStringLiteral(" - Device not supported"));
    return;
  }
  // Step 8.
  try {
    graph.SetActive(true);
    card.GraphBuilder = std::make_unique<CaptureGraphBuilder>(graph);
    card.FilterGraph = &graph;
    card.FilterMapper = &graph;
    const MediaResult added = graph.AddFilter(card.CaptureFilter, capture_detail::kCaptureFilterName);
    // A null filter is not logged here because the check after this step reports it in its own
    // words.
    if (Failed(added) && card.CaptureFilter) WriteLog(QStringLiteral("Err - CaptureGraph Init ERROR."));
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - CaptureGraph Init ERROR."));
  }
  WriteLog(QStringLiteral("Inf - Creating the graph..."));
  // Without a device the later steps have nothing
  // to work on; the build ends here and the caption tells the user.
  if (!card.CaptureFilter) {
    WriteLog(QStringLiteral("Err - No video capture device found."));
    host.SetCaptionSuffix(QStringLiteral(" - No capture device"));
    return;
  }
  // Step 9.
  SetVideoStandard(host, card);
  // Step 10.
  PinSearch search(card);
  // Run and StreamDecision are guarded separately: if the search breaks off halfway, the decision
  // is still made from the pins found up to then.
  try {
    search.Run();
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - PIN Search ERROR."));
  }
  // Step 11.
  try {
    search.StreamDecision();
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - PIN Search ERROR."));
  }
  // Step 12.
  if (settings.mpegDisabled) {
    // Done after the search because PinSearch sets the encoder flag from the pins alone. With the
    // flag false, step 17 always takes the plain preview branch.
    card.HasMpegEncoder = false;
    card.CaptureStreamPin.reset();
    card.HwcAudioPin.reset();
    card.SpecialAudioPin.reset();
    card.SpecialVideoPin.reset();
    WriteLog(QStringLiteral("Inf - MPEG Hardware Encoder Disabled."));
  }
  // Step 13.
  MainRenderAudio(host, card);
  // Step 14.
  SetupTunerAndCrossbar(host, card);
  // Step 15.
  try {
    graph.AddFilter(host.AttachVideoWindow(), capture_detail::kVideoWindowName);
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - VideoWindow attach failed."));
  }
  // Step 16.
  if (card.HasMpegEncoder) {
    const QString name = CardModelName(settings.mpegType);
    if (!name.isEmpty()) WriteLog(QStringLiteral("Inf - TV Card with MPEG Hardware Encoder : ") + name);
  }
  // Step 17. An encoder card without pictures beside its encoder has no
  // LIVE preview to show: the encoder graph is built instead, and it
  // clears the stored choice.
  const bool noLivePreview = card.HasMpegEncoder && !card.PreviewPin && !card.CapturePin;
  if (noLivePreview && settings.forcePreview)
    WriteLog(QStringLiteral("Inf - ") +
             (livePreviewNote.isEmpty()
                  ? QStringLiteral("LIVE preview is not available: the device has no preview or capture video pin.")
                  : livePreviewNote));
  // With an encoder, the plain preview needs both forcePreview and a preview or capture pin. An
  // encoder card with a PreviewPin and forcePreview gets the preview; the same card without either
  // pin gets the encoder graph whatever the setting says. A card without an encoder always gets
  // the preview.
  if (card.HasMpegEncoder && (noLivePreview || !settings.forcePreview)) {
    RebuildMpegHardwareGraph(host, card);
  } else {
    NEW_Graph_Settings(host, card);
    LogPreviewGraph(host, card);
  }
  // Step 18.
  host.ApplyVolume();
  // Step 19.
  try {
    // CaptureFilter cannot be null here, since the build returned earlier without one.
    card.VideoProcAmp = card.CaptureFilter->Query<VideoProcAmp>();
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - VideoProcAmp failed."));
  }
  ApplyImageSettings(host, card);
  // Step 20.
  SetChannel(host, card);
  // Step 21.
  WriteLog(QStringLiteral("Inf - CreateGraphAnalog Done."));
  // Run comes after the image settings and the channel, so pictures start with both already
  // applied. The two early returns above never get here.
  graph.Run();
  host.SetCaptionSuffix(QStringLiteral(" - Preview"));
}

}  // namespace vantora
