#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include "app/SingleInstance.h"
#include "support/WaitFor.h"

namespace vantora {
namespace {

TEST(SingleInstance, SecondCopyHandsOverToTheFirst) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Keldor_Vantora_EXE"));
  SingleInstance first(path);
  ASSERT_TRUE(first.TryBecomePrimary());
  int activations = 0;
  QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });

  SingleInstance second(path);
  EXPECT_FALSE(second.TryBecomePrimary());
  EXPECT_TRUE(second.NotifyPrimary());
  EXPECT_TRUE(test::WaitFor([&] { return activations == 1; }));
}

// The real program: a second start writes nothing and ends; a copy killed
// with SIGKILL leaves a lock and a socket that must not block the next start.
class ProgramInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The program folder is the executable's: run a copy from the temp folder.
    exe_ = dir_.filePath(QStringLiteral("vantora"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VANTORA_EXE), exe_));
    const QString runtime = dir_.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env_.insert(QStringLiteral("VANTORA_CONFIG_DIR"), dir_.filePath(QStringLiteral("config")));
  }
  void TearDown() override {
    for (QProcess* p : started_) {
      p->kill();
      p->waitForFinished();
      delete p;
    }
  }
  QProcess* Start() {
    auto* p = new QProcess;
    p->setProcessEnvironment(env_);
    p->start(exe_, {});
    started_.append(p);
    return p;
  }
  QByteArray Log() const {
    QFile f(dir_.filePath(QStringLiteral("Vantora.log")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Waits until `count` starts have written their whole start-up, up to its
  // last line: without a notification area (offscreen) the line that says so.
  bool WaitForStartups(int count) {
    return test::WaitFor([&] { return Log().count("Inf - No notification area on this desktop") == count; },
                         std::chrono::seconds(30));
  }

  QTemporaryDir dir_;
  QString exe_;
  QProcessEnvironment env_;
  QList<QProcess*> started_;
};

TEST_F(ProgramInstanceTest, SecondStartWritesNothingAndEnds) {
  QProcess* first = Start();
  ASSERT_TRUE(WaitForStartups(1)) << Log().constData();
  const QByteArray before = Log();

  QProcess* second = Start();
  ASSERT_TRUE(second->waitForFinished(30000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(Log(), before);
  EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProgramInstanceTest, CrashedCopyDoesNotBlockTheNextStart) {
  QProcess* first = Start();
  ASSERT_TRUE(WaitForStartups(1));
  ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
  ASSERT_TRUE(first->waitForFinished());

  QProcess* next = Start();
  EXPECT_TRUE(WaitForStartups(2)) << Log().constData();
  EXPECT_EQ(next->state(), QProcess::Running);
}

}  // namespace
}  // namespace vantora
