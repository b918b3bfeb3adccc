#pragma once

#include <QJsonObject>
#include <QString>

namespace vantora::test {

// ffprobe's JSON view (streams and format) of a file or stream address;
// empty when ffprobe gave nothing within 30 s.
QJsonObject Probe(const QString& target);
// The first stream of that codec type ("video", "audio"); empty when none.
QJsonObject StreamOfType(const QJsonObject& probe, const QString& type);
// The format's duration in seconds; 0 when unknown.
double DurationOf(const QJsonObject& probe);

}  // namespace vantora::test
