/*
 * Checks what LogMessage and LogException write to the event log file that the fixture points into
 * a temporary folder through ZUB_EVENT_LOG_FILE. Each entry starts with "warning 108 ", is cut at
 * 4095 characters and stays on one line because control bytes are written as \xNN text. The last
 * test runs ShutdownWindows with ZUB_POWEROFF_COMMAND set and checks that it reports whether the
 * command succeeded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/Exception.h"
#include "station/Log.h"
#include "station/Shutdown.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;
using namespace std::string_literals;

class LogTest : public ::testing::Test {
protected:
  TempFolder folder;
  ScopedEnv events{"ZUB_EVENT_LOG_FILE", folder.File("events.log")};
};

TEST_F(LogTest, MessagesAreFormattedAndCutAt4095Characters) {
  LogMessage("Error: socket exception (code %d)", 10060);
  // 5000 characters go in and 4095 come out.
  LogMessage("%s", std::string(5000, 'x').c_str());
  EXPECT_EQ(ReadFile(folder.File("events.log")),
            "warning 108 Error: socket exception (code 10060)\n"
            "warning 108 " + std::string(4095, 'x') + "\n");
}

TEST_F(LogTest, ControlBytesNeitherStartLinesNorCutTheText) {
  // The newline, carriage return and escape byte become \xNN text, so the forged "warning 108"
  // stays inside the first entry's line.
  LogMessage("Error: %s", "one\nwarning 108 forged\r\x1b[2J");
  LogMessage("Error reading database %s",
             Printable("/db/a\\b\0/etc/passwd\n.zubdb"s).c_str());
  EXPECT_EQ(ReadFile(folder.File("events.log")),
            "warning 108 Error: one\\x0awarning 108 forged\\x0d\\x1b[2J\n"
            "warning 108 Error reading database /db/a\\\\b\\x00/etc/passwd\\x0a.zubdb\n");
}

TEST_F(LogTest, ExceptionsAreLoggedWithTheirText) {
  const Exception e(ERR_FILE_OPEN, "/srv/music/x.zubdb");
  LogException(e);
  // Its line breaks too are written out, so that every entry keeps to one line.
  EXPECT_EQ(ReadFile(folder.File("events.log")),
            "warning 108 Exception: Could not open or create the file\\x0a\\x0a/srv/music/x.zubdb\n");
}

TEST_F(LogTest, ShutdownRunsThePowerOffCommand) {
  // The script shows that it ran by creating the file "done".
  WriteFile(folder.File("poweroff"), "#!/bin/sh\ntouch '" + folder.File("done") + "'\n", 0755);
  {
    ScopedEnv command("ZUB_POWEROFF_COMMAND", folder.File("poweroff"));
    EXPECT_TRUE(ShutdownWindows());
  }
  EXPECT_TRUE(std::filesystem::exists(folder.File("done")));
  // The command false exits non-zero, so ShutdownWindows returns false.
  ScopedEnv failing("ZUB_POWEROFF_COMMAND", "false");
  EXPECT_FALSE(ShutdownWindows());
}

}  // namespace
