// The one safe save under every saved file: who may open the file while and after it is written,
// and what a killed save leaves behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/SafeSave.h"
#include "core/mp3DataBase.h"
#include "tests/support/TempFolder.h"

namespace zubtest {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class ScopedUmask {
public:
  explicit ScopedUmask(mode_t mask) : old(umask(mask)) {}
  ~ScopedUmask() { umask(old); }

private:
  mode_t old;
};

// The two core files saved through it; settings files go through WriteFileAtomically.
struct Saver {
  const char* name;
  std::function<void(const std::string&)> save;
};
const Saver kSavers[] = {
    {"Database", [](const std::string& path) { mp3DataBase(path).Save(); }},
    {"Categories", [](const std::string& path) { mp3DataBase("x.zubdb").SaveCategories(path); }},
    {"Settings", [](const std::string& path) { ASSERT_TRUE(WriteFileAtomically(path, "[x]\n", 0640)); }},
};

class SafeSaveTest : public ::testing::TestWithParam<Saver> {
protected:
  TempFolder folder;
  std::string target = folder.File("file");
};

// Nobody but us can open the temporary file before its first byte, whatever the umask; the
// finished file has the target's mode.
TEST(SafeSave, TheTemporaryFileIsOursAloneFromTheStart) {
  TempFolder folder;
  const std::string target = folder.File("x.zubdb");
  WriteFile(target, "old", 0644);
  ScopedUmask open(0);
  SafeSave save(target);
  ASSERT_TRUE(save.IsOpen());
  const std::vector<std::string> names = Names(folder.Path());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(FileMode(folder.File(names[1])), 0600u) << names[1];
  ASSERT_EQ(write(save.Fd(), "new", 3), 3);
  ASSERT_TRUE(save.Commit());
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(FileMode(target), 0644u);
}

// A database shared with zubStation through its group stays readable after a save.
TEST_P(SafeSaveTest, KeepsTheOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
  GetParam().save(target);
  ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
  GetParam().save(target);
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

// Saves killed halfway leave their temporary files; the next save of the same target removes
// them, and nothing of a save still running or of another file.
TEST_P(SafeSaveTest, TheNextSaveRemovesWhatKilledSavesLeft) {
  for (int kill = 0; kill < 3; ++kill) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SafeSave save(target);
      (void)!write(save.Fd(), "half", 4);
      raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  // Each killed save already removed the one killed before it.
  ASSERT_EQ(Names(folder.Path()).size(), 1u);
  WriteFile(folder.File("other.tmp1-1"), "not ours");
  SafeSave running(target);  // a save of ours still at work
  GetParam().save(target);
  EXPECT_EQ(Names(folder.Path()).size(), 3u) << "the file, the running save's and other.tmp1-1";
  EXPECT_TRUE(fs::exists(folder.File("other.tmp1-1")));
}

INSTANTIATE_TEST_SUITE_P(Files, SafeSaveTest, ::testing::ValuesIn(kSavers),
                         [](const ::testing::TestParamInfo<Saver>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace zubtest
