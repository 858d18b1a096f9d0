// When a file of the system cannot be written, zubAdmin says why: root rights only where root
// would succeed.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "admin/RootRights.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;

TEST(RootRightsTest, OnlyAUsersMissingPermissionNeedsRoot) {
  const struct {
    int error;
    uid_t euid;
    bool needsRoot;
  } cases[] = {
      {EACCES, 1000, true}, {EPERM, 1000, true},  {EROFS, 1000, false}, {ENOENT, 1000, false},
      {ENOTDIR, 1000, false}, {EACCES, 0, false}, {EPERM, 0, false},    {EROFS, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NeedsRootRights(c.error, c.euid), c.needsRoot) << "errno " << c.error << ", euid " << c.euid;
}

// A real read-only file system under the Icecast folder, in a mount namespace of a child of
// its own, so that nothing outlives the test.
TEST(RootRightsTest, AReadOnlyFileSystemIsNamedAndRootIsNotToldToBeRoot) {
  TempFolder dir;
  const std::string folder = dir.File("icecast2");
  ASSERT_TRUE(WriteFile(folder + "/icecast.xml", "<icecast/>\n"));
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(out[0]);
    std::string said = "skip";
    if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
        mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0)
      said = RightsError("Changing the Icecast settings", {folder + "/icecast.xml"});
    const bool sent = write(out[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
    _exit(sent ? 0 : 1);
  }
  close(out[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  if (said == "skip") GTEST_SKIP() << "this process may not make a mount namespace and mount there";
  EXPECT_EQ(said, "Changing the Icecast settings is not possible: " + folder +
                      "/icecast.xml can not be written (Read-only file system).\n\nNothing was changed.");
}

}  // namespace
