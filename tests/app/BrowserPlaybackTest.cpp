// The real program broadcasting headless, watched in a real browser
// (Debian's headless Chromium) while a media player reads the ASF stream on
// the same port, and over WebRTC on the addresses the session sets.

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "HeadlessCopy.h"
#include "support/FreePort.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

// What a media player reads of the ASF stream: codecs, picture and title.
QByteArray PlayerView(int port) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                          QStringLiteral("stream=codec_name,width,height:format_tags=Title"),
                                          QStringLiteral("-of"), QStringLiteral("compact"),
                                          QStringLiteral("http://127.0.0.1:%1/").arg(port)});
  QByteArray out;
  WaitFor([&] {
    out += probe.readAllStandardOutput();
    return probe.state() == QProcess::NotRunning;
  }, std::chrono::seconds(60));
  return out + probe.readAllStandardOutput();
}

// The first line a browser script prints, read while the program runs on;
// empty when none came.
QJsonObject BrowserReport(QProcess& browser, HeadlessCopy& program) {
  QByteArray line;
  WaitFor([&] {
    line += browser.readAllStandardOutput();
    program.Output();  // a full pipe would stop the program
    return line.contains('\n') || browser.state() == QProcess::NotRunning;
  }, std::chrono::seconds(120));
  std::printf("browser: %s\n", line.trimmed().constData());
  return QJsonDocument::fromJson(line.trimmed()).object();
}

int ColoursIn(const QString& png) {
  const QImage image(png);
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  return colours.size();
}

TEST(BrowserPlayback, PagePlaysTheLiveStreamWhileAPlayerSeesTheAsfStreamUnchanged) {
  QTemporaryDir dir;
  const int port = FreePort();
  const QString title = QStringLiteral("Vantora <demo> & \"friends\"");
  const QString session = WriteSession(dir, QStringLiteral("s"), port, 5);
  {
    XmlFileConfigStore store;
    store.SetFileName(session);
    store.WriteString(keys::BroadcastKey(1, keys::Title), title);
    store.Flush();
  }
  HeadlessCopy program(dir, dir.filePath(QStringLiteral("store")), session);
  ASSERT_TRUE(program.WaitForOutput("is broadcasting: http://127.0.0.1:" + QByteArray::number(port)))
      << program.Output().constData();
  const QByteArray before = PlayerView(port);
  ASSERT_TRUE(before.contains("codec_name=wmv2")) << before.constData();

  const QString shot = dir.filePath(QStringLiteral("video.png"));
  QProcess browser;
  browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Debian's own interpreter, which has python3-selenium.
  // "?webm": the page's WebM stream, not the WebRTC it tries first.
  browser.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VANTORA_BROWSER_WATCH), QStringLiteral("--url"),
                                            QStringLiteral("http://127.0.0.1:%1/?webm").arg(port),
                                            QStringLiteral("--screenshot"), shot});
  const QJsonObject seen = BrowserReport(browser, program);
  ASSERT_FALSE(seen.isEmpty()) << "no report from the browser (are chromium, chromium-driver and python3-selenium "
                                  "installed?)";
  const QByteArray line = QJsonDocument(seen).toJson(QJsonDocument::Compact);
  EXPECT_FALSE(seen.contains("exception")) << line.constData();

  // While the browser watches, a player sees what it saw before.
  const QByteArray during = PlayerView(port);
  EXPECT_EQ(during, before);
  browser.write("done\n");
  browser.closeWriteChannel();
  EXPECT_TRUE(WaitFor([&] { return browser.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));

  EXPECT_FALSE(seen["ready_s"].isNull()) << "not ready to play within 5 s";
  EXPECT_LE(seen["ready_s"].toDouble(), 5.0);
  EXPECT_GE(seen["advance_s"].toDouble(), 2.0) << line.constData();
  EXPECT_EQ(seen["title"].toString(), title);
  EXPECT_EQ(seen["viewers"].toString(), QStringLiteral("1"));
  EXPECT_TRUE(seen["screenshot"].toBool());
  EXPECT_GT(ColoursIn(shot), 1) << "the video area is a single colour: " << shot.toStdString();
  EXPECT_TRUE(program.Output().contains("Inf - Browser stream started.")) << program.Output().constData();
}

// The addresses WebRTC viewers are offered come from the session: with
// loopback alone the page plays over WebRTC on a host that has nothing else.
TEST(BrowserPlayback, PagePlaysOverWebrtcOnTheAddressesTheSessionSets) {
  QTemporaryDir dir;
  const int port = FreePort();
  const QString session = WriteSession(dir, QStringLiteral("s"), port, 5);
  {
    XmlFileConfigStore store;
    store.SetFileName(session);
    store.WriteString(keys::SourceKey(1) + keys::WebrtcAddresses, QStringLiteral("127.0.0.1"));
    store.Flush();
  }
  HeadlessCopy program(dir, dir.filePath(QStringLiteral("store")), session);
  ASSERT_TRUE(program.WaitForOutput("is broadcasting: http://127.0.0.1:" + QByteArray::number(port)))
      << program.Output().constData();

  QProcess browser;
  browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  browser.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VANTORA_WEBRTC_WATCH), QStringLiteral("watch"),
                                                     QStringLiteral("--url"),
                                                     QStringLiteral("http://127.0.0.1:%1/").arg(port)});
  const QJsonObject seen = BrowserReport(browser, program);
  browser.write("done\n");
  browser.closeWriteChannel();
  EXPECT_TRUE(WaitFor([&] { return browser.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
  ASSERT_FALSE(seen.isEmpty()) << "no report from the browser";
  EXPECT_EQ(seen["via"].toString(), QStringLiteral("Playing over WebRTC.")) << program.Output().constData();
  EXPECT_EQ(seen["pc"].toString(), QStringLiteral("connected"));
  EXPECT_GE(seen["advance_s"].toDouble(), 2.0);
  EXPECT_TRUE(program.Output().contains("Inf - WebRTC viewer joined: 127.0.0.1:")) << program.Output().constData();
}

}  // namespace
}  // namespace vantora::test
