/*
 * Draws caption lines into BGRx pictures passing a pad. The constructor installs a buffer probe,
 * and OnBuffer runs for each buffer, fetches the current lines and paints them in place. Pictures
 * it cannot draw on pass unchanged.
 */
#include "platform/graph/PictureStamp.h"

#include <gst/video/video.h>

#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace vantora::detail {

PictureStamp::PictureStamp(GstPad* pad, std::function<QStringList()> lines) : lines_(std::move(lines)) {
  probe_ = gst::PadProbe::Add(pad, GST_PAD_PROBE_TYPE_BUFFER, &PictureStamp::OnBuffer, this);
}

// Members are destroyed in reverse order, so the probe goes before `lines_`, which its callback
// uses.
PictureStamp::~PictureStamp() = default;

GstPadProbeReturn PictureStamp::OnBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto* self = static_cast<PictureStamp*>(data);
  // Text needs the fonts of a GUI application; a run without one (the
  // headless service) shows the pictures without their captions.
  static const bool canDrawText =
      QCoreApplication::instance() && QCoreApplication::instance()->inherits("QGuiApplication");
  if (!canDrawText) return GST_PAD_PROBE_OK;
  gst::CapsPtr caps(gst_pad_get_current_caps(pad));
  GstVideoInfo video;
  if (!caps || !gst_video_info_from_caps(&video, caps.get()) ||
      GST_VIDEO_INFO_FORMAT(&video) != GST_VIDEO_FORMAT_BGRx)
    return GST_PAD_PROBE_OK;
  // Making a shared buffer writable gives up the old reference and may return a copy, so the probe
  // has to be handed the result.
  GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
  GST_PAD_PROBE_INFO_DATA(info) = buffer;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) return GST_PAD_PROBE_OK;
  {
    // The image wraps the mapped memory without copying. The inner scope ends the painter and
    // image before that memory is unmapped.
    QImage picture(map.data, GST_VIDEO_INFO_WIDTH(&video), GST_VIDEO_INFO_HEIGHT(&video),
                   static_cast<qsizetype>(GST_VIDEO_INFO_PLANE_STRIDE(&video, 0)), QImage::Format_RGB32);
    QPainter painter(&picture);
    QFont font = painter.font();
    // A height of 288 gives 20-pixel text and 25-pixel lines, with baselines at 25, 50 and so on;
    // heights below 168 use 12 pixels.
    font.setPixelSize(std::max(12, picture.height() / 14));
    painter.setFont(font);
    const int lineHeight = font.pixelSize() * 5 / 4;
    int y = lineHeight;
    for (const QString& line : self->lines_()) {
      // A black copy two pixels down and right keeps the white text readable on bright pictures.
      painter.setPen(Qt::black);
      painter.drawText(lineHeight / 2 + 2, y + 2, line);
      painter.setPen(Qt::white);
      painter.drawText(lineHeight / 2, y, line);
      y += lineHeight;
    }
  }
  gst_buffer_unmap(buffer, &map);
  return GST_PAD_PROBE_OK;
}

}  // namespace vantora::detail
