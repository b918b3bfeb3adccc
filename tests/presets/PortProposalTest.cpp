// The port a new broadcast is proposed and the sentence a failed port gives,
// for an ordinary user (through setpriv when the tests run as root) and
// against a port another program holds.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

#include "broadcast/PortFailureText.h"
#include "presets/PortProposal.h"
#include "platform/PortProbe.h"

namespace vantora::test {
namespace {

struct HelperAnswer {
  int proposed = 0;
  QString sentence;
};

// Runs the helper as an ordinary user; nothing when that cannot be arranged.
std::optional<HelperAnswer> RunAsOrdinaryUser(int port) {
  QStringList command{QStringLiteral(VANTORA_PORT_CHECK_HELPER), QString::number(port)};
  if (::geteuid() == 0) {
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) return std::nullopt;
    command = QStringList{setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=-all"} + command;
  }
  QProcess p;
  p.start(command.takeFirst(), command);
  if (!p.waitForFinished(20000) || p.exitCode() != 0) return std::nullopt;
  const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
  if (lines.size() < 2) return std::nullopt;
  return HelperAnswer{lines[0].toInt(), lines[1]};
}

bool MayOpenLowPorts() {
  QFile f(QStringLiteral("/proc/sys/net/ipv4/ip_unprivileged_port_start"));
  return f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toInt() <= 80;
}

TEST(PortProposal, AnOrdinaryUserIsProposed8080AndUpAndToldWhyPort80Fails) {
  if (MayOpenLowPorts()) GTEST_SKIP() << "every user may open port 80 on this system";
  const auto answer = RunAsOrdinaryUser(80);
  ASSERT_TRUE(answer.has_value());
  EXPECT_GE(answer->proposed, kUnprivilegedBroadcastPort);
  EXPECT_LT(answer->proposed, kUnprivilegedBroadcastPort + 100);
  EXPECT_EQ(answer->sentence, "Port 80 needs administrator rights on this system.");
}

TEST(PortProposal, SkipsTakenAndBusyPortsAndMovesPastReservedOnes) {
  struct Case {
    const char* name;
    int from;
    std::vector<int> taken;
    int reservedBelow;
    std::vector<int> busy;
    int expected;
  };
  const Case cases[] = {
      {"free", 80, {}, 0, {}, 80},
      {"taken by sources", 80, {80, 81}, 0, {}, 82},
      {"too low", 5, {}, 0, {}, 10},
      {"reserved", 80, {}, 1024, {}, 8080},
      {"reserved, 8080 taken and 8081 busy", 80, {8080}, 1024, {8081}, 8082},
      {"already high", 9000, {}, 1024, {}, 9000},
      {"nothing fits", 65535, {65535}, 0, {}, 65535},
  };
  for (const Case& c : cases) {
    const auto probe = [&](int port) {
      if (port < c.reservedBelow) return hr::NS_E_NO_PERMISSION_PORT;
      return std::ranges::find(c.busy, port) != c.busy.end() ? hr::NS_E_PORT_IN_USE_HTTP : hr::S_OK;
    };
    EXPECT_EQ(ProposeBroadcastPort(c.from, 65535, c.taken, probe), c.expected) << c.name;
  }
}

TEST(PortProposal, APortHeldByAnotherProgramIsSkippedAndNamedInTheFailure) {
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
  const int port = holder.serverPort();
  EXPECT_NE(ProposeBroadcastPort(port, 65535, {}, ProbeListenPort), port);
  EXPECT_EQ(PortFailureSentence(ProbeListenPort(port), port),
            QStringLiteral("Port %1 is used by another program.").arg(port));
  EXPECT_TRUE(PortFailureMayPass(hr::NS_E_PORT_IN_USE_HTTP));
  EXPECT_FALSE(PortFailureMayPass(hr::NS_E_NO_PERMISSION_PORT));
  EXPECT_TRUE(PortFailureSentence(hr::S_OK, port).isEmpty());
}

}  // namespace
}  // namespace vantora::test
