/*
 * Builds and restarts the live preview: it sets the stored resolution on the card's video pin,
 * renders that pin to the video window and sends the picture levels to the driver.
 * RestartTVPreview leads the way. It hands cards with an MPEG encoder to RebuildMpegHardwareGraph
 * unless the preview is forced, and otherwise tears down, adds a new window and calls
 * NEW_Graph_Settings. Both ways end with volume, picture levels, channel and Run.
 * StopBelowCaptureFilter and LogGraphListing also serve the MPEG rebuild.
 */
#include "capture/PreviewFormat.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "capture/CaptureAudio.h"
#include "capture/CaptureCommon.h"
#include "platform/graph/GraphUtils.h"
#include "capture/MpegHardwareGraph.h"
#include "capture/TVCard_Analog.h"
#include "capture/TunerCrossbar.h"
#include "common/Log.h"
#include "platform/WriterInGraph.h"
#include "platform/graph/VideoRenderer.h"
#include "platform/wm/ASFWriter.h"

namespace vantora {
namespace {

using capture_detail::kVideoWindowName;

// Pairs the index of a stored level with the driver property it controls, so the two enumerations
// need not share an order.
struct ImageSetting {
  ImageLevel level;
  ProcAmpProperty property;
};

// In the order ApplyImageSettings walks them.
constexpr std::array<ImageSetting, 5> kImageSettings{{
    {ImageLevel::Brightness, ProcAmpProperty::Brightness},
    {ImageLevel::Contrast, ProcAmpProperty::Contrast},
    {ImageLevel::Saturation, ProcAmpProperty::Saturation},
    {ImageLevel::Hue, ProcAmpProperty::Hue},
    {ImageLevel::Sharpness, ProcAmpProperty::Sharpness},
}};

}  // namespace

// Returned by reference because NEW_Graph_Settings raises the count through it.
int& RenderFailureCount() {
  static int count = 0;
  return count;
}

// The range is maximum minus minimum and the result is an offset from the minimum, not a device
// value. Fractions are cut towards zero: slider 128 in a range of 100 gives 50.2, so 50.
int SliderToDeviceOffset(int slider, int range) {
  return static_cast<int>(std::trunc(static_cast<double>(range) * (static_cast<double>(slider) / 255.0)));
}

// A range of 0 would divide by zero and gives 0 instead. Because both directions cut fractions, a
// round trip is not exact: slider 128 in a range of 100 becomes offset 50, which comes back as
// 127.5, so 127.
int DeviceOffsetToSlider(int offset, int range) {
  if (range == 0) return 0;
  return static_cast<int>(std::trunc(static_cast<double>(offset) * 255.0 / static_cast<double>(range)));
}

long ImageSettingFlags(ProcAmpProperty property) {
  return property == ProcAmpProperty::Saturation ? kProcAmpFlagsManual : kProcAmpFlagsAuto;
}

void SetProcAmpFromSlider(int slider, vantora::VideoProcAmp* amp, ProcAmpProperty property, long maximum,
                          long minimum) {
  if (!amp) return;
  // With a range of -100 to 100, slider 0 gives -100, slider 128 gives -100 + 100 = 0 and slider
  // 255 gives 100.
  const long value = minimum + SliderToDeviceOffset(slider, static_cast<int>(maximum - minimum));
  amp->Set(property, value, ImageSettingFlags(property));
}

int SliderFromProcAmp(vantora::VideoProcAmp* amp, ProcAmpProperty property, long maximum, long minimum) {
  if (!amp) return 0;
  long value = 0, flags = 0;
  amp->Get(property, value, flags);
  // The minimum is taken off first because the scaling works on offsets: value 0 in -100 to 100 is
  // offset 100 of 200, which gives slider 127.
  return DeviceOffsetToSlider(static_cast<int>(value - minimum), static_cast<int>(maximum - minimum));
}

void GetProcAmpRange(vantora::VideoProcAmp* amp, ProcAmpProperty property, long& minimum, long& maximum,
                     long& stepping, long& defaultValue) {
  if (!amp) return;
  long flags = 0;
  amp->GetRange(property, minimum, maximum, stepping, defaultValue, flags);
}

void ApplyImageSettings(CaptureHost& host, TTVCard_Analog& card) {
  if (!card.VideoProcAmp) return;
  try {
    for (const ImageSetting& setting : kImageSettings) {
      // Declared inside the loop so that each property starts from zeros and cannot inherit the
      // range of the one before.
      long minimum = 0, maximum = 0, stepping = 0, defaultValue = 0;
      GetProcAmpRange(card.VideoProcAmp.get(), setting.property, minimum, maximum, stepping, defaultValue);
      const int defaultSlider =
          DeviceOffsetToSlider(static_cast<int>(defaultValue - minimum), static_cast<int>(maximum - minimum));
      // Without a stored level, the driver's own default is turned into a slider position, so both
      // cases go through the same scaling below.
      const int stored = host.DeviceSettings().imageLevels[static_cast<std::size_t>(setting.level)].value_or(defaultSlider);
      // Only the size of a stored level counts: -40 is applied as 40.
      SetProcAmpFromSlider(std::abs(stored), card.VideoProcAmp.get(), setting.property, maximum, minimum);
    }
    WriteLog(QStringLiteral("Inf - ImageSettings loaded."));
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - ImageSettings failed."));
  }
}

bool SetMediaFormat2(CaptureHost&, StreamConfig* config, int width, int height) {
  try {
    if (!config) return false;
    // The current format is read first and only its size is changed, so the other fields go back
    // to the pin as the driver reported them.
    MediaType type;
    if (Failed(config->GetFormat(type))) return false;
    type.width = width;
    type.height = height;
    const MediaResult r = config->SetFormat(type);
    if (Failed(r)) {
      WriteLog(QStringLiteral("Err - SetMediaFormat2 - Preview Resolution setting to ") + QString::number(width) +
               QStringLiteral("x") + QString::number(height) + QStringLiteral(" failed: ") + ErrorText(r));
      return false;
    }
    return true;
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - Setmediaformat2 failed."));
    return false;
  }
}

void NEW_Graph_Settings(CaptureHost& host, TTVCard_Analog& card) {
  if (!card.Graph || !card.GraphBuilder) return;
  // Step 1.
  const bool forced = !card.PreviewPin && card.CapturePin;
  WriteLog(forced ? QStringLiteral("Inf - capture_pin_forced : active")
                  : QStringLiteral("Inf - capture_pin_forced : false"));
  // The same category is used for the format and for the render below, so both concern the same
  // pin. A card with only a capture pin previews from that one; with neither pin the preview
  // category is kept.
  const PinCategory category = forced ? pin_category::Capture : pin_category::Preview;
  // Step 2.
  std::shared_ptr<StreamConfig> config;
  try {
    const MediaResult r = card.GraphBuilder->FindPinInterface(category, MajorType::Video, card.CaptureFilter, config);
    if (Failed(r)) {
      WriteLog(QStringLiteral("Err - StreamconfInterface not found: ") + ErrorText(r));
      // Without the interface the resolution is skipped but the pin is still rendered, in the
      // format it already has. An exception, by contrast, leaves the method before anything is
      // rendered.
      config.reset();
    }
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - NEW_Graph_Settings - Interface not found."));
    return;
  }
  // Step 3: fixed character positions of "640x480".
  QString resolution = host.DeviceSettings().resolutionS;
  if (resolution.isEmpty()) resolution = QStringLiteral("640x480");
  // "640x480" gives "640" from position 0 and "480" from position 4; the character between them is
  // not looked at. Width and height must therefore have three digits each.
  const QString widthText = resolution.mid(0, 3);
  const QString heightText = resolution.mid(4, 3);
  try {
    bool widthOk = false, heightOk = false;
    const int width = widthText.toInt(&widthOk);
    const int height = heightText.toInt(&heightOk);
    // Thrown so that text that is not a number ends in the same log line as other failures; the
    // format is then left alone and rendering goes on.
    if (!widthOk || !heightOk) throw std::invalid_argument("resolution");
    if (config) SetMediaFormat2(host, config.get(), width, height);
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err2 - Preview Resolution setting to ") + widthText + QStringLiteral("x") + heightText +
             QStringLiteral(" failed"));
  }
  // Step 4.
  WriteLog(QStringLiteral("Inf - Creating filters list."));
  RenderFilters list;
  // The capture filter comes first as the source and the window second. The names given here come
  // back in failedName, and the test for "VideoWindow" below depends on that spelling.
  list.push_back({category, MajorType::Video, card.CaptureFilter, false, true, QStringLiteral("CaptureFilter")});
  list.push_back({{}, MajorType::Any, card.Graph->FindFilterByName(kVideoWindowName), false, false,
                  QStringLiteral("VideoWindow")});
  QString failedName;
  const MediaResult r = RenderFilterList(card.Graph.get(), list, failedName);
  list.clear();
  // Step 5.
  if (r != hr::S_OK) {
    WriteLog(QStringLiteral("Err - Failed Rendering Filters: ") + failedName + QStringLiteral(" - ") + ErrorText(r));
    if (failedName == QLatin1String("VideoWindow")) {
      // The count covers the whole process. The first four failures at the window raise it from 0
      // to 4; from the fifth on, 4 > 3 holds and the fatal message is logged instead.
      if (RenderFailureCount() > 3) {
        WriteLog(QStringLiteral("Err - Fatal Error Graph CAN NOT be created."));
      } else {
        ++RenderFailureCount();
        WriteLog(QStringLiteral("Inf - Recreating graph..."));
      }
    } else {
      WriteLog(QStringLiteral("Inf - Recreating graph..."));
    }
  } else {
    WriteLog(QStringLiteral("Inf - The Graph has been created."));
  }
}

void StopBelowCaptureFilter(CaptureHost& host, TTVCard_Analog& card) {
  // The graph must exist: it is dereferenced without a test, and RestartTVPreview and
  // RebuildMpegHardwareGraph both check it beforehand.
  Graph& graph = *card.Graph;
  try {
    // The writer has to leave before the graph is stopped and taken apart. An exception here does
    // not keep the rest of the teardown from running.
    if (card.AsfWriter) LeaveWriterFromGraph(*card.AsfWriter, graph, card.AsfWriterFilter);
  } catch (const std::exception&) {
  }
  graph.Stop();
  RemoveDownstream(&graph, card.CaptureFilter);
  host.DetachVideoWindow();
  card.DemuxFilter.reset();
}

void LogGraphListing(CaptureHost& host, TTVCard_Analog& card, const QString& heading, const QString& failure) {
  WriteLog(heading);
  try {
    QStringList names;
    ListGraphFilters(card.Graph.get(), names);
    host.SetGraphList(names);
    for (const QString& name : names) WriteLog(QStringLiteral("Inf - Filter : ") + name);
  } catch (const std::exception&) {
    WriteLog(failure);
  }
}

void LogPreviewGraph(CaptureHost& host, TTVCard_Analog& card) {
  LogGraphListing(host, card, QStringLiteral("Inf - Preview Graph :"), QStringLiteral("Err - Preview Graph Listing."));
}

void RestartTVPreview(CaptureHost& host, TTVCard_Analog& card) {
  // Step 1.
  if (!card.Graph) return;
  WriteLog(QStringLiteral("Inf - RestartTVPreview..."));
  // Cleared before the branch below, so that a rebuild of the MPEG graph leaves out the tees and
  // does not join the writer.
  card.BroadcastPrepared = false;
  Graph& graph = *card.Graph;
  bool mpeg = false;
  try {
    // If reading the settings throws, mpeg stays false and the plain preview is built.
    mpeg = card.HasMpegEncoder && !host.DeviceSettings().forcePreview;
  } catch (const std::exception&) {
  }
  if (mpeg) {
    // Step 2.
    RebuildMpegHardwareGraph(host, card);
  } else {
    // Step 3.
    StopBelowCaptureFilter(host, card);
    try {
      // Here the tees are released as well, while the MPEG teardown keeps its references in order
      // to add the same tees again.
      for (FilterPtr* filter : {&card.VideoTee, &card.AudioTee, &card.AudioCaptureFilter}) {
        if (!*filter) continue;
        RemoveDownstream(&graph, *filter);
        graph.RemoveFilter(*filter);
        filter->reset();
      }
    } catch (const std::exception&) {
    }
    // The renderer of the old window leaves with what hung below the tee;
    // one that is still there (not connected) goes too.
    if (FilterPtr old = graph.FindFilterByName(kVideoWindowName)) graph.RemoveFilter(old);
    // Must come before NEW_Graph_Settings, which finds the window in the graph by this name.
    graph.AddFilter(host.AttachVideoWindow(), kVideoWindowName);
    NEW_Graph_Settings(host, card);
    MainRenderAudio(host, card);
    LogPreviewGraph(host, card);
  }
  // Step 4.
  host.ApplyVolume();
  try {
    // Has to precede ApplyImageSettings, which does nothing while the amplifier is null.
    card.VideoProcAmp = card.CaptureFilter ? card.CaptureFilter->Query<VideoProcAmp>() : nullptr;
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - VideoProcAmp failed."));
  }
  ApplyImageSettings(host, card);
  // Needed after an MPEG rebuild too, since reinitializing the ATI sound may have left the tuner
  // on channel 5.
  SetChannel(host, card);
  // Step 5.
  WriteLog(QStringLiteral("Inf - RestartTVPreview Done."));
  graph.Run();
  host.SetCaptionSuffix(QStringLiteral(" - Preview"));
}

}  // namespace vantora
