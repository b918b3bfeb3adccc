/*
 * Builds the metrics page as one text from the sources' statuses, the uptime and, when it could be
 * read, the process's usage. MetricsText goes through the sources once for each metric rather than
 * once per source, because the format wants the samples of a metric together below its HELP and
 * TYPE lines. Exposition appends each line to a single buffer, so the order of the calls is the
 * order of the page. Nothing is kept from one call to the next.
 */
#include "control/MetricsText.h"

#include <functional>

namespace vantora {
namespace {

// Family has to come before the Samples of the same name; the class neither checks nor reorders
// them.
class Exposition {
 public:
  void Family(const char* name, const char* type, const char* help) {
    out_ += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
  }
  void Sample(const char* name, const QByteArray& labels, double value) {
    out_ += name;
    // Process-wide values pass no labels and get a bare name, as in "vantora_uptime_seconds 12.5".
    if (!labels.isEmpty()) out_ += '{' + labels + '}';
    // 17 significant digits are enough to read the same double back, and 'g' keeps whole numbers
    // short: 5 is written as "5".
    out_ += ' ' + QByteArray::number(value, 'g', 17) + '\n';
  }
  QByteArray Text() const { return out_; }

 private:
  QByteArray out_;
};

QByteArray SourceLabel(const SourceStatus& s) { return "source=\"" + QByteArray::number(s.number) + '"'; }

// A label value as the text format needs it: backslash, quote and line
// feed escaped.
QByteArray LabelValue(const QString& text) {
  QByteArray out;
  // Going byte by byte is fine in UTF-8, since the bytes of a multi-byte character never equal an
  // ASCII one. A quote becomes backslash and quote, a line feed becomes backslash and "n".
  for (const char c : text.toUtf8()) {
    if (c == '\\' || c == '"') out += '\\';
    out += c == '\n' ? QByteArray("\\n") : QByteArray(1, c);
  }
  return out;
}

}  // namespace

QByteArray MetricsText(const std::vector<SourceStatus>& sources, const std::optional<ProcessUsage>& process,
                       double uptimeSeconds) {
  Exposition e;
  e.Family("vantora_uptime_seconds", "gauge", "Seconds since the program started.");
  e.Sample("vantora_uptime_seconds", {}, uptimeSeconds);

  e.Family("vantora_viewers", "gauge", "Viewers receiving the source's stream now, by protocol.");
  // DescribeSource enters every known protocol, so one without viewers is still reported, as 0:
  // vantora_viewers{source="1",protocol="MMS"} 0.
  for (const SourceStatus& s : sources)
    for (const auto& [protocol, count] : s.viewers)
      e.Sample("vantora_viewers", SourceLabel(s) + ",protocol=\"" + LabelValue(protocol) + '"', count);

  e.Family("vantora_broadcasting", "gauge", "1 while the source's broadcast is on and its data flows.");
  // A paused or stalled source gives 0 here, the same as one that is off.
  for (const SourceStatus& s : sources) e.Sample("vantora_broadcasting", SourceLabel(s), s.state == u"on" ? 1 : 0);

  e.Family("vantora_client_limit", "gauge", "The most viewers the source serves at a time.");
  for (const SourceStatus& s : sources) e.Sample("vantora_client_limit", SourceLabel(s), s.clientLimit);

  struct Counter {
    const char* name;
    const char* help;
    std::function<double(const SourceStatus&)> value;
  };
  // A new per-source counter needs just a row here. The casts to double are exact up to 2^53.
  const Counter counters[] = {
      {"vantora_stream_bytes_total", "Bytes of the stream the source's writer made for its viewers.",
       [](const SourceStatus& s) { return static_cast<double>(s.bytesIn); }},
      {"vantora_sent_bytes_total", "Bytes sent to the source's viewers.",
       [](const SourceStatus& s) { return static_cast<double>(s.bytesOut); }},
      {"vantora_encoded_buffers_total", "Picture and sound buffers out of the source's encoders.",
       [](const SourceStatus& s) { return static_cast<double>(s.encodedBuffers); }},
      {"vantora_dropped_frames_total", "Pictures dropped because the source's encoding fell behind.",
       [](const SourceStatus& s) { return static_cast<double>(s.droppedFrames); }},
      {"vantora_stalls_total", "Times the source's broadcast stalled.",
       [](const SourceStatus& s) { return static_cast<double>(s.stalls); }},
      {"vantora_restarts_total", "Times the source's broadcast started again after its first start.",
       [](const SourceStatus& s) { return static_cast<double>(s.restarts); }},
  };
  for (const Counter& c : counters) {
    e.Family(c.name, "counter", c.help);
    for (const SourceStatus& s : sources) e.Sample(c.name, SourceLabel(s), c.value(s));
  }

  // Without a reading these families are left out altogether, so a failed read does not look like
  // zero memory or a counter reset.
  if (process) {
    e.Family("process_cpu_seconds_total", "counter", "Total user and system CPU time spent in seconds.");
    e.Sample("process_cpu_seconds_total", {}, process->cpuSeconds);
    e.Family("process_resident_memory_bytes", "gauge", "Resident memory size in bytes.");
    e.Sample("process_resident_memory_bytes", {}, process->residentBytes);
    e.Family("process_virtual_memory_bytes", "gauge", "Virtual memory size in bytes.");
    e.Sample("process_virtual_memory_bytes", {}, process->virtualBytes);
    e.Family("process_start_time_seconds", "gauge", "Start time of the process since unix epoch in seconds.");
    e.Sample("process_start_time_seconds", {}, process->startTimeSeconds);
  }
  return e.Text();
}

}  // namespace vantora
