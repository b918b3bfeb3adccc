/*
 * Asks ffprobe about a file or stream and picks values out of its JSON; the two readers work on
 * the object Probe returned and accept an empty one.
 */
#include "support/StreamProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace vantora::test {

QJsonObject Probe(const QString& target) {
  QProcess p;
  p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                                      QStringLiteral("-show_format"), QStringLiteral("-of"), QStringLiteral("json"),
                                      target});
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  // The exit code is not looked at: output that is not JSON parses to an empty object.
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QJsonObject StreamOfType(const QJsonObject& probe, const QString& type) {
  for (const QJsonValue& s : probe.value(QStringLiteral("streams")).toArray())
    if (s.toObject().value(QStringLiteral("codec_type")).toString() == type) return s.toObject();
  return {};
}

double DurationOf(const QJsonObject& probe) {
  // ffprobe writes the duration as text, such as "2.000000", hence the detour through a string.
  return probe.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
}

}  // namespace vantora::test
