/*
 * Checks the event log's message texts and its writing to the file named by ZUB_EVENT_LOG_FILE.
 * Ids map to fixed texts with the insertion put in, and ids 99 and 110 have no format. A byte that
 * is not UTF-8 is escaped, and lines from concurrent writers arrive whole.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/EventLog.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;

TEST(EventLogTest, MessageTableHoldsTheTexts) {
  const struct {
    int id;
    const char* text;
  } cases[] = {
      {100, "The zubStation service was installed."},
      {101, "The zubStation service was removed."},
      {102, "The zubStation service could not be removed."},
      {103, "The control handler could not be installed."},
      {104, "The initialization process failed."},
      {105, "The service was started."},
      {106, "The service received an unsupported request."},
      {107, "Debug: zubStation"},
      {108, "zubStation"},
      {109, "The service was stopped."},
  };
  for (const auto& c : cases) EXPECT_EQ(EventText(c.id, "zubStation"), c.text) << c.id;
  EXPECT_EQ(EventMessageFormat(99), nullptr);
  EXPECT_EQ(EventMessageFormat(110), nullptr);
  // The insertion is text, never a format.
  EXPECT_EQ(EventText(108, "100% %1 %s"), "100% %1 %s");
}

// journalctl would show a line that is not UTF-8 as "[blob data]": a byte that forms no
// character is written as \xHH, and the characters around it as they are.
TEST(EventLogTest, BytesThatAreNotUtf8AreWrittenAsEscapes) {
  TempFolder folder;
  ScopedEnv file("ZUB_EVENT_LOG_FILE", folder.File("events.log"));
  ReportEvent(EVENT_WARNING, 108, "Cannot open /music/caf\xE9 \xC3\xA9t\xC3\xA9.mp3");
  // The lone byte E9 becomes the four characters \xe9 in lower-case hex, while the valid two-byte
  // sequences C3 A9 pass through. Each event is written as its level, its id and its text, then a
  // newline.
  EXPECT_EQ(ReadFile(folder.File("events.log")), "warning 108 Cannot open /music/caf\\xe9 \xC3\xA9t\xC3\xA9.mp3\n");
}

TEST(EventLogTest, EventsGoToTheTestFileWholeFromManyThreads) {
  TempFolder folder;
  ScopedEnv file("ZUB_EVENT_LOG_FILE", folder.File("events.log"));
  ReportEvent(EVENT_INFORMATION, 105);
  ReportEvent(EVENT_ERROR, 102, "zubStation");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) ReportEvent(EVENT_WARNING, 108, std::string(300, static_cast<char>('a' + t)));
    });
  for (auto& t : threads) t.join();

  std::istringstream lines(ReadFile(folder.File("events.log")));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "information 105 The service was started.");
  std::getline(lines, line);
  EXPECT_EQ(line, "error 102 The zubStation service could not be removed.");
  int warnings = 0;
  while (std::getline(lines, line)) {
    // Each warning line is the 12-character prefix plus 300 letters, so any other length means
    // that writes were split or interleaved.
    ASSERT_EQ(line.size(), std::string("warning 108 ").size() + 300);
    // From offset 12 every character equals the last one, so no other thread's letters are mixed
    // into the line.
    EXPECT_EQ(line.find_first_not_of(line.back(), 12), std::string::npos);
    ++warnings;
  }
  // 8 threads times 50 events each gives 400 lines.
  EXPECT_EQ(warnings, 400);
}

}  // namespace
