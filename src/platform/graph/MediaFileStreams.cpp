#include "platform/graph/MediaFileStreams.h"

#include <gst/pbutils/pbutils.h>

#include <QFileInfo>
#include <QUrl>

#include "platform/GstHandles.h"
#include "platform/MediaPlatform.h"

namespace vantora {
namespace {

// The discoverer stops at parsed streams, so a stream that no decoder takes
// looks like any other: the file would then play without it, or not at all.
// A stream it leaves in its container (WAV) is opened by a demuxer first.
bool Decodable(GstDiscovererStreamInfo* stream) {
  const gst::CapsPtr caps(gst_discoverer_stream_info_get_caps(stream));
  if (!caps || gst_caps_is_empty(caps.get())) return false;
  const GstStructure* first = gst_caps_get_structure(caps.get(), 0);
  if (gst_structure_has_name(first, "video/x-raw") || gst_structure_has_name(first, "audio/x-raw")) return true;
  // What the file's decoder would pick from.
  const gst::ObjectListPtr all(gst_element_factory_list_get_elements(
      GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_DEMUXER, GST_RANK_MARGINAL));
  const gst::ObjectListPtr fitting(gst_element_factory_list_filter(all.get(), caps.get(), GST_PAD_SINK, FALSE));
  return fitting != nullptr;
}

// The first decodable stream of the list, and whether some stream was not.
GstDiscovererStreamInfo* FirstDecodable(GList* list, bool& undecodable) {
  GstDiscovererStreamInfo* found = nullptr;
  for (GList* item = list; item; item = item->next) {
    auto* stream = static_cast<GstDiscovererStreamInfo*>(item->data);
    if (!Decodable(stream)) undecodable = true;
    else if (!found) found = stream;
  }
  return found;
}

}  // namespace

MediaResult ExamineMediaFile(const QString& fileName, MediaFileStreams& streams) {
  streams = {};
  if (!QFileInfo(fileName).isFile()) return hr::ERROR_FILE_NOT_FOUND;
  InitMediaPlatform();
  GError* rawError = nullptr;
  const gst::GObjectPtr<GstDiscoverer> discoverer(gst_discoverer_new(10 * GST_SECOND, &rawError));
  gst::ErrorPtr error(rawError);
  if (!discoverer) return hr::E_FAIL;
  const QByteArray uri = QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()).toEncoded();
  rawError = nullptr;
  const gst::GObjectPtr<GstDiscovererInfo> info(
      gst_discoverer_discover_uri(discoverer.get(), uri.constData(), &rawError));
  error.reset(rawError);
  // A file with a stream that lacks its decoder may still have others to play.
  const GstDiscovererResult result = info ? gst_discoverer_info_get_result(info.get()) : GST_DISCOVERER_ERROR;
  if (result != GST_DISCOVERER_OK && result != GST_DISCOVERER_MISSING_PLUGINS) return hr::VFW_E_UNKNOWN_FILE_TYPE;
  const gst::GObjectListPtr video(gst_discoverer_info_get_video_streams(info.get()));
  const gst::GObjectListPtr audio(gst_discoverer_info_get_audio_streams(info.get()));
  if (GstDiscovererStreamInfo* picture = FirstDecodable(video.get(), streams.videoWithoutDecoder)) {
    streams.video = true;
    auto* videoInfo = GST_DISCOVERER_VIDEO_INFO(picture);
    streams.videoWidth = static_cast<int>(gst_discoverer_video_info_get_width(videoInfo));
    streams.videoHeight = static_cast<int>(gst_discoverer_video_info_get_height(videoInfo));
  }
  streams.audio = FirstDecodable(audio.get(), streams.audioWithoutDecoder) != nullptr;
  return streams.video || streams.audio ? hr::S_OK : hr::VFW_E_UNSUPPORTED_STREAM;
}

}  // namespace vantora
