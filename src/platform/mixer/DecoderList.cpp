#include "platform/mixer/DecoderList.h"

#include <gst/gst.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/GstHandles.h"
#include "platform/MediaPlatform.h"

namespace vantora {
namespace {

const char* CapsOf(DecoderKind kind) {
  // MPEG-2 audio is layer II at the lower MPEG-2 sample rates or the
  // multichannel extension; both arrive as MPEG-1 layer II streams.
  return kind == DecoderKind::Mpeg2Video ? "video/mpeg, mpegversion=(int)2, systemstream=(boolean)false"
                                         : "audio/mpeg, mpegversion=(int)1, layer=(int)2";
}

}  // namespace

std::optional<QStringList> ListMpeg2Decoders(DecoderKind kind) {
  InitMediaPlatform();
  const gst::CapsPtr caps(gst_caps_from_string(CapsOf(kind)));
  if (!caps) return std::nullopt;
  const gst::ObjectListPtr all(gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_MARGINAL));
  // The filtered list holds references of its own.
  const gst::ObjectListPtr fitting(gst_element_factory_list_filter(all.get(), caps.get(), GST_PAD_SINK, FALSE));
  std::vector<std::pair<guint, QString>> ranked;
  for (GList* item = fitting.get(); item; item = item->next) {
    auto* factory = static_cast<GstElementFactory*>(item->data);
    ranked.emplace_back(gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory)),
                        QString::fromUtf8(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME)));
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  QStringList names;
  for (const auto& entry : ranked) names.append(entry.second);
  return names;
}

}  // namespace vantora
