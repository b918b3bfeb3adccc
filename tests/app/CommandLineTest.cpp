#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace vantora {
namespace {

TEST(CommandLine, Arguments) {
  EXPECT_TRUE(CommandLine::Parse({QStringLiteral("/silent")}).silent);
  EXPECT_FALSE(CommandLine::Parse({QStringLiteral("--headless"), QStringLiteral("/SILENT")}).error.isEmpty());
  const CommandLine headless =
      CommandLine::Parse({QStringLiteral("--headless"), QStringLiteral("--session"), QStringLiteral("a.vsn")});
  EXPECT_TRUE(headless.headless);
  EXPECT_EQ(headless.sessionFile, "a.vsn");
  EXPECT_TRUE(headless.error.isEmpty());
  EXPECT_FALSE(CommandLine::Parse({QStringLiteral("--headless"), QStringLiteral("--session")}).error.isEmpty());
  EXPECT_FALSE(CommandLine::Parse({QStringLiteral("--session"), QStringLiteral("a.vsn")}).error.isEmpty());
  EXPECT_TRUE(CommandLine::Parse({QStringLiteral("--version")}).version);
  EXPECT_TRUE(CommandLine::Parse({}).error.isEmpty());
}

}  // namespace
}  // namespace vantora
