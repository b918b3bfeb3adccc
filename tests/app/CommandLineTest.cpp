/*
 * Checks how command line arguments become the fields of a CommandLine. Each test hands
 * CommandLine::Parse a plain argument list without the program's name and looks at the result, so
 * no program is started and no state is shared. Two tests walk a table of cases and name the
 * failing arguments in the message. A usage mistake shows as a non-empty error text, while an
 * argument that is merely unknown lands in a separate list.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace vantora {
namespace {

TEST(CommandLine, Arguments) {
  EXPECT_TRUE(CommandLine::Parse({QStringLiteral("/silent")}).silent);
  const CommandLine headless =
      CommandLine::Parse({QStringLiteral("--headless"), QStringLiteral("--session"), QStringLiteral("a.vsn")});
  EXPECT_TRUE(headless.headless);
  EXPECT_EQ(headless.sessionFile, "a.vsn");
  EXPECT_TRUE(headless.error.isEmpty());
  // An option that needs a value is refused when the list ends before it.
  EXPECT_FALSE(CommandLine::Parse({QStringLiteral("--headless"), QStringLiteral("--session")}).error.isEmpty());
  // A session file is accepted only together with --headless.
  EXPECT_FALSE(CommandLine::Parse({QStringLiteral("--session"), QStringLiteral("a.vsn")}).error.isEmpty());
  EXPECT_TRUE(CommandLine::Parse({QStringLiteral("--version")}).version);
  EXPECT_TRUE(CommandLine::Parse({}).error.isEmpty());
}

TEST(CommandLine, QtOptionsArePassedOnAndUnknownArgumentsIgnored) {
  struct Case {
    QStringList arguments;
    bool silent;
    bool headless;
    QStringList ignored;
  };
  // Qt's options take their value along: "xcb" after -platform is not reported as unknown, while
  // "extra" is. After --headless, /SILENT no longer counts and is listed as ignored. With one
  // dash, -session is Qt's option and not the program's --session.
  const Case cases[] = {
      {{"-platform", "offscreen"}, false, false, {}},
      {{"-platform", "xcb", "/SILENT"}, true, false, {}},
      {{"-style=Fusion", "--headless"}, false, true, {}},
      {{"-style", "Fusion", "-reverse", "--headles"}, false, false, {"--headles"}},
      {{"--headless", "/SILENT"}, false, true, {"/SILENT"}},
      {{"/SILENT", "extra", "-platform", "xcb"}, true, false, {"extra"}},
      {{"-session", "abc", "--headless"}, false, true, {}},
  };
  for (const Case& c : cases) {
    const CommandLine parsed = CommandLine::Parse(c.arguments);
    const std::string name = c.arguments.join(u' ').toStdString();
    EXPECT_TRUE(parsed.error.isEmpty()) << name;
    EXPECT_EQ(parsed.silent, c.silent) << name;
    EXPECT_EQ(parsed.headless, c.headless) << name;
    EXPECT_EQ(parsed.ignored, c.ignored) << name;
  }
}

TEST(CommandLine, ControlAddress) {
  struct Case {
    QString address;
    // The port of a refused row is not compared.
    QString host;  // empty: refused
    int port;
  };
  const Case cases[] = {
      {"127.0.0.1:8190", "127.0.0.1", 8190},
      {"0.0.0.0:1", "0.0.0.0", 1},
      {"[::1]:65535", "::1", 65535},
      {"127.0.0.1", {}, 0},
      {":8190", {}, 0},
      {"127.0.0.1:0", {}, 0},
      {"127.0.0.1:65536", {}, 0},
      {"127.0.0.1:80x", {}, 0},
      {"[::1:8190", {}, 0},
      {"[]:8190", {}, 0},
  };
  for (const Case& c : cases) {
    const CommandLine parsed = CommandLine::Parse({QStringLiteral("--headless"), QStringLiteral("--control"), c.address});
    if (c.host.isEmpty()) {
      EXPECT_FALSE(parsed.error.isEmpty()) << c.address.toStdString();
      continue;
    }
    ASSERT_TRUE(parsed.control) << c.address.toStdString();
    EXPECT_TRUE(parsed.control->enabled);
    EXPECT_EQ(parsed.control->host, c.host);
    EXPECT_EQ(parsed.control->port, c.port);
  }
  EXPECT_FALSE(CommandLine::Parse({QStringLiteral("--control")}).error.isEmpty());
  // Without --control the field stays unset, which differs from an address that was refused.
  EXPECT_FALSE(CommandLine::Parse({QStringLiteral("--headless")}).control);
}

}  // namespace
}  // namespace vantora
