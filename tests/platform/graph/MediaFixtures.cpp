#include "MediaFixtures.h"

#include <gst/gst.h>

#include <QFile>

#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "platform/MediaPlatform.h"

namespace vantora::test {
namespace {

QString RunToFile(const QString& description, const QString& path) {
  InitMediaPlatform();
  if (QFile::exists(path)) return path;
  GError* error = nullptr;
  const QByteArray text = description.arg(path).toUtf8();
  GstElement* pipeline = gst_parse_launch(text.constData(), &error);
  if (error) g_error_free(error);
  if (!pipeline) return {};
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* done = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                                static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ok = done && GST_MESSAGE_TYPE(done) == GST_MESSAGE_EOS;
  if (done) gst_message_unref(done);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return ok ? path : QString();
}

}  // namespace

QString MakeVideoFile(const QString& folder) {
  return RunToFile(QStringLiteral("videotestsrc num-buffers=50 ! video/x-raw,width=320,height=240,framerate=25/1 ! "
                                  "jpegenc ! avimux name=m ! filesink location=\"%1\" "
                                  "audiotestsrc num-buffers=94 samplesperbuffer=1024 ! "
                                  "audio/x-raw,format=S16LE,rate=48000,channels=2 ! m."),
                   folder + QStringLiteral("/clip.avi"));
}

QString MakeAudioFile(const QString& folder) {
  return RunToFile(QStringLiteral("audiotestsrc num-buffers=94 samplesperbuffer=1024 ! "
                                  "audio/x-raw,format=S16LE,rate=48000,channels=2 ! wavenc ! filesink location=\"%1\""),
                   folder + QStringLiteral("/tone.wav"));
}

LogCapture::LogCapture() {
  SetProgramFolder(Folder());
  SetLogEnabled(true);
}

QStringList LogCapture::Lines() const {
  QFile file(Folder() + QStringLiteral("Vantora.log"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList messages;
  // Each line is "H:MM:SS.mmm: " and the message.
  for (const QString& line : QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    messages << line.mid(line.indexOf(QStringLiteral(": ")) + 2);
  return messages;
}

bool LogCapture::Contains(const QString& text) const {
  for (const QString& line : Lines())
    if (line == text) return true;
  return false;
}

}  // namespace vantora::test
