// The one-instance lock: what each program says when it cannot start.
#include "gui/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include <wx/log.h>

#include "gui/TextConvert.h"
#include "tests/support/TempFolder.h"

namespace zubtest {
namespace {

const char* const kAnotherRuns = "Another program instance is already running, aborting.";

// The errors that wx's log receives while it lives.
class LoggedErrors : public wxLog {
public:
  LoggedErrors() : old(wxLog::SetActiveTarget(this)) {}
  ~LoggedErrors() override { wxLog::SetActiveTarget(old); }

  std::string Text() const { return text; }

protected:
  void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override {
    if (level == wxLOG_Error) text += FromWx(message) + "\n";
  }

private:
  wxLog* old;
  std::string text;
};

// What ClaimSingleInstance reports with XDG_RUNTIME_DIR at folder, run by an ordinary user (root
// may write anywhere): a child process, as nobody when the test runs as root.
std::string ClaimAs(const std::string& folder, bool* claimed) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    ScopedEnv runtime("XDG_RUNTIME_DIR", folder);
    LoggedErrors errors;
    const bool held = ClaimSingleInstance("zubTest") != nullptr;
    const std::string text = errors.Text();
    if (write(out[1], text.data(), text.size()) < 0) _exit(3);
    _exit(held ? 0 : 1);
  }
  close(out[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  *claimed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "status " << status;
  return text;
}

// A folder that cannot hold the lock is named with the system's reason; only a lock that another
// running instance holds gives the message that one runs.
TEST(SingleInstanceTest, SaysWhyItCannotStart) {
  TempFolder folder;
  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);  // open to nobody
  WriteFile(folder.File("file"), "");
  ASSERT_EQ(mkdir(folder.File("closed").c_str(), 0555), 0);
  ASSERT_EQ(mkdir(folder.File("closed-with-old-lock").c_str(), 0755), 0);
  const std::string oldLock = folder.File("closed-with-old-lock/zubTest-") + (geteuid() == 0 ? "nobody" : FromWx(wxGetUserId()));
  WriteFile(oldLock, "999999999", 0600);  // left by an instance that is gone
  if (geteuid() == 0) {
    ASSERT_EQ(chown(oldLock.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(chmod(folder.File("closed-with-old-lock").c_str(), 0555), 0);

  const struct {
    const char* folder;
    int error;
  } cases[] = {
      {"missing", ENOENT},
      {"file", ENOTDIR},
      {"closed", EACCES},
      {"closed-with-old-lock", EACCES},
  };
  for (const auto& c : cases) {
    bool claimed = true;
    const std::string said = ClaimAs(folder.File(c.folder), &claimed);
    EXPECT_FALSE(claimed) << c.folder;
    EXPECT_NE(said.find(folder.File(c.folder)), std::string::npos) << said;
    EXPECT_NE(said.find(std::strerror(c.error)), std::string::npos) << said;
    EXPECT_EQ(said.find(kAnotherRuns), std::string::npos) << said;
  }
}

TEST(SingleInstanceTest, AnInstanceThatRunsHoldsTheLock) {
  TempFolder folder;
  ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
  bool claimed = false;
  EXPECT_EQ(ClaimAs(folder.Path(), &claimed), "");
  EXPECT_TRUE(claimed);

  ScopedEnv runtime("XDG_RUNTIME_DIR", folder.Path());
  const auto first = ClaimSingleInstance("zubTest");
  ASSERT_NE(first, nullptr);
  // The lock of a running instance: this process's, read by another process of the same user.
  const pid_t child = fork();
  if (child == 0) {
    LoggedErrors errors;
    _exit(ClaimSingleInstance("zubTest") == nullptr && errors.Text() == std::string(kAnotherRuns) + "\n" ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace zubtest
