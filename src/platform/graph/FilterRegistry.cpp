/*
 * Makes filters from class ids and lists those a user may pick. CreateFilterByClsid holds the
 * mapping from id to filter; the fixed rows of the list reach it through Create, while installed
 * decoders bring their own function. RegisteredFilterNamesAccepting goes through that list and
 * inspects the pins of a fresh instance of each filter.
 */
#include "platform/graph/FilterRegistry.h"

#include "platform/graph/AudioRenderer.h"
#include "platform/graph/Converters.h"
#include "platform/graph/MpegDecoders.h"
#include "platform/graph/Pin.h"
#include "platform/graph/Mpeg2Demux.h"
#include "platform/graph/TeeFilter.h"
#include "platform/graph/VideoRenderer.h"

namespace vantora {
namespace {

// Binds the id at compile time, so that a row can hold a plain function pointer, which can't
// capture one.
template <const QUuid& Id>
FilterPtr Create() {
  return CreateFilterByClsid(Id);
}

}  // namespace

FilterPtr CreateFilterByClsid(const QUuid& id) {
  // Both tee ids give the same filter, as do the two video renderer ids below; RegisteredFilters
  // lists one id of each pair.
  if (id == clsid::InfTee || id == clsid::SmartTee) return MakeFilter<detail::TeeFilter>();
  if (id == clsid::MPEG2Demultiplexer) return detail::MakeMpeg2Demultiplexer();
  if (id == clsid::VideoRenderer || id == clsid::VideoMixingRenderer9) return VideoRenderer::Create();
  if (id == clsid::DSoundRender) return MakeFilter<detail::AudioRenderer>();
  if (id == clsid::MpegVideoDecoder) return detail::MakeJoinFilter(detail::JoinPlan::VideoDecoder);
  if (id == clsid::MpegAudioDecoder) return detail::MakeJoinFilter(detail::JoinPlan::AudioDecoder);
  return nullptr;
}

std::vector<RegisteredFilter> RegisteredFilters() {
  auto braces = [](const QUuid& id) { return id.toString(QUuid::WithBraces).toUpper(); };
  std::vector<RegisteredFilter> filters{
      {QStringLiteral("Infinite Pin Tee Filter"), braces(clsid::InfTee), &Create<clsid::InfTee>},
      {QStringLiteral("MPEG-2 Demultiplexer"), braces(clsid::MPEG2Demultiplexer), &Create<clsid::MPEG2Demultiplexer>},
      {QStringLiteral("Video Renderer"), braces(clsid::VideoRenderer), &Create<clsid::VideoRenderer>},
      {QStringLiteral("Default DirectSound Device"), braces(clsid::DSoundRender), &Create<clsid::DSoundRender>},
      {QStringLiteral("MPEG Video Decoder"), braces(clsid::MpegVideoDecoder), &Create<clsid::MpegVideoDecoder>},
      {QStringLiteral("MPEG Audio Decoder"), braces(clsid::MpegAudioDecoder), &Create<clsid::MpegAudioDecoder>},
  };
  for (const detail::InstalledDecoder& d : detail::InstalledMpegDecoders())
    filters.push_back({d.friendlyName, d.id, d.create});
  return filters;
}

QStringList RegisteredFilterNamesAccepting(MajorType major, MediaSubtype subtype) {
  QStringList names;
  for (const RegisteredFilter& f : RegisteredFilters()) {
    // Pins can be read only from an instance, so one is made for the check and released at the end
    // of its pass.
    const FilterPtr filter = f.create();
    if (!filter) continue;
    // Both must hold: a filter with a matching input but no output ends the stream and is left
    // out.
    bool accepts = false, produces = false;
    for (const PinPtr& pin : filter->Pins()) {
      if (pin->Direction() == PinDirection::Output) produces = true;
      else if (pin->Type().major == major && pin->Type().subtype == subtype) accepts = true;
    }
    if (accepts && produces) names << f.friendlyName;
  }
  return names;
}

}  // namespace vantora
