/*
 * Finds the extra filters a hardware encoder graph needs: the MPEG decoders named in the settings
 * and an encoder that accepts the card's 656 video pin. Decoders are matched by name and stored in
 * the record, while an encoder is chosen by trial connection in the graph and returned. Exceptions
 * from single candidates are swallowed, so one bad driver does not end the encoder search.
 */
#include "capture/MpegHardwareFilters.h"

#include <exception>

#include "capture/CaptureCommon.h"
#include "capture/TVCard_Analog.h"
#include "common/Log.h"
#include "platform/graph/DeviceList.h"
#include "platform/graph/Graph.h"
#include "platform/graph/Pin.h"

namespace vantora {
namespace {

PinPtr FirstInputPin(const FilterPtr& filter) {
  for (const PinPtr& pin : filter->Pins())
    if (pin->Direction() == PinDirection::Input) return pin;
  return nullptr;
}

}  // namespace

bool FindStoredDecoders(CaptureHost& host, TTVCard_Analog& card) {
  card.VideoDecoderFilter.reset();
  card.AudioDecoderFilter.reset();
  const QString videoName = host.DeviceSettings().videoDecoder;
  const QString audioName = host.DeviceSettings().audioDecoder;
  // Both sides are trimmed and put in upper case, so case and outer spaces do not matter. A blank
  // setting gives an empty key, which is never compared.
  const QString videoKey = videoName.trimmed().toUpper();
  const QString audioKey = audioName.trimmed().toUpper();
  WriteLog(QStringLiteral("Inf - Searching filters..."));
  try {
    const DeviceList filters(DeviceCategory::Filters, capture_detail::IncludeVirtualDevices(host));
    for (int i = 0; i < filters.Count(); ++i) {
      const QString name = filters.FriendlyName(i).trimmed().toUpper();
      if (!videoKey.isEmpty() && name == videoKey) {
        // The loop does not stop at a match: of several filters with the same name, the last one
        // that binds is kept.
        if (FilterPtr f = filters.BindFilter(i)) {
          card.VideoDecoderFilter = f;
          WriteLog(QStringLiteral("Inf - MPEG Video Decoder Filter : \"") + videoName + QStringLiteral("\""));
        }
      }
      if (!audioKey.isEmpty() && name == audioKey) {
        if (FilterPtr f = filters.BindFilter(i)) {
          card.AudioDecoderFilter = f;
          WriteLog(QStringLiteral("Inf - MPEG Audio Decoder Filter : \"") + audioName + QStringLiteral("\""));
        }
      }
    }
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - DirectShow Filters Search Error."));
  }
  // One decoder is enough for true, so a caller must still test each of the two for null.
  if (card.VideoDecoderFilter || card.AudioDecoderFilter) {
    WriteLog(QStringLiteral("Inf - Done."));
    return true;
  }
  WriteLog(QStringLiteral("Err - Missing filters - Using System Defaults."));
  return false;
}

FilterPtr FindMpegEncoder(const PinPtr& video656, Graph& graph, bool familyAti550, bool includeVirtual) {
  const DeviceList devices(familyAti550 ? DeviceCategory::KsMultiplexer : DeviceCategory::KsEncoder, includeVirtual);
  for (int i = 0; i < devices.Count(); ++i) {
    FilterPtr encoder;
    try {
      encoder = devices.BindFilter(i);
    } catch (const std::exception&) {
    }
    if (!encoder) continue;
    const QString name = devices.FriendlyName(i);
    WriteLog(QStringLiteral("Inf - Testing ") + QString::number(i) + QStringLiteral(" : ") + name);
    PinPtr input;
    MediaResult r = hr::E_FAIL;
    try {
      graph.AddFilter(encoder, QStringLiteral("MPEG Encoder"));
    } catch (const std::exception&) {
    }
    try {
      input = FirstInputPin(encoder);
    } catch (const std::exception&) {
    }
    try {
      // The connection itself is the test; a candidate without an input pin fails as not found.
      r = input ? graph.Connect(video656, input) : hr::VFW_E_NOT_FOUND;
    } catch (const std::exception&) {
      r = hr::E_UNEXPECTED;
    }
    if (Succeeded(r)) {
      WriteLog(QStringLiteral("Inf - 656 Rendered OK"));
      try {
        // Only the trial link is undone. The encoder stays in the graph, so the caller gets a
        // filter already added but unconnected.
        graph.Disconnect(video656);
        if (input) graph.Disconnect(input);
      } catch (const std::exception&) {
      }
      WriteLog(QStringLiteral("Inf - MPEG ENCODER : ") + QString::number(i) + QStringLiteral(" : ") + name);
      return encoder;
    }
    WriteLog(QStringLiteral("Err - 656 Rendered error : ") + ErrorText(r));
    try {
      graph.Disconnect(video656);
      if (input) graph.Disconnect(input);
    } catch (const std::exception&) {
    }
    try {
      // A rejected candidate leaves the graph before the next is added under the same name.
      graph.RemoveFilter(encoder);
    } catch (const std::exception&) {
    }
  }
  return nullptr;
}

}  // namespace vantora
