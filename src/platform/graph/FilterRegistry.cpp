#include "platform/graph/FilterRegistry.h"

#include "platform/graph/AudioRenderer.h"
#include "platform/graph/Converters.h"
#include "platform/graph/Mpeg2Demux.h"
#include "platform/graph/TeeFilter.h"
#include "platform/graph/VideoRenderer.h"

namespace vantora {

FilterPtr CreateFilterByClsid(const QUuid& id) {
  if (id == clsid::InfTee || id == clsid::SmartTee) return MakeFilter<detail::TeeFilter>();
  if (id == clsid::MPEG2Demultiplexer) return detail::MakeMpeg2Demultiplexer();
  if (id == clsid::VideoRenderer || id == clsid::VideoMixingRenderer9) return VideoRenderer::Create();
  if (id == clsid::DSoundRender) return MakeFilter<detail::AudioRenderer>();
  if (id == clsid::MpegVideoDecoder) return detail::MakeJoinFilter(detail::JoinPlan::VideoDecoder);
  if (id == clsid::MpegAudioDecoder) return detail::MakeJoinFilter(detail::JoinPlan::AudioDecoder);
  return nullptr;
}

}  // namespace vantora
