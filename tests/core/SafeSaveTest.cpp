// The one safe save under every saved file: who may open the file while and after it is written,
// what a killed save leaves behind, and how a save notices another program's save of the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileVersion.h"
#include "platform/SafeSave.h"
#include "platform/UniqueFd.h"
#include "util/Utf8.h"
#include "core/FileFunctions.h"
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
  std::vector<std::string> names = Names(folder.Path());
  ASSERT_EQ(names.size(), 2u);
  std::erase(names, "x.zubdb");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(FileMode(folder.File(names[0])), 0600u) << names[0];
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

// Only files that are certainly our own left-overs go: whatever a person named like a temporary
// file stays, and so does a temporary file whose save, in another process, still holds it.
TEST_P(SafeSaveTest, TheNextSaveRemovesNothingButItsOwnLeftOvers) {
  const char* const kept[] = {
      "file.tmp2024-12-14",                  // a backup
      "file.tmp99999999-1",                  // looks like a save of a process that is gone
      ".file.zubsave-0123456789abcde",       // a digit short
      ".file.zubsave-0123456789abcdef0",     // a digit more
      ".file.zubsave-0123456789ABCDEF",      // not our digits
      ".file.zubsave-0123456789abcdef.bak",  // a copy of one
      ".other.zubsave-0123456789abcdef",     // another file's
  };
  for (const char* name : kept) WriteFile(folder.File(name), "keep");
  const std::string stale = folder.File(".file.zubsave-00000000deadbeef");
  const std::string held = folder.File(".file.zubsave-0000000012345678");
  WriteFile(stale, "left by a killed save");
  WriteFile(held, "still being written");
  const UniqueFd holder(open(held.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(flock(holder.Get(), LOCK_EX), 0);

  GetParam().save(target);

  for (const char* name : kept) EXPECT_TRUE(fs::exists(folder.File(name))) << name;
  EXPECT_TRUE(fs::exists(held));
  EXPECT_FALSE(fs::exists(stale));
}

// A save killed halfway through, in a child process: its temporary file stays behind.
void KillSaveHalfway(const std::string& target) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SafeSave save(target);
    if (!save.IsOpen()) _exit(3);
    (void)!write(save.Fd(), "half", 4);
    raise(SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the save could not start: " << WEXITSTATUS(status);
}

// A name of exactly length bytes, of two-byte letters where it can: its temporary file's name
// must not cut one in two.
std::string NameOfLength(size_t length, char last) {
  std::string name = "song ";
  while (name.size() + 2 + 5 <= length) name += "\xc3\xa9";
  while (name.size() + 5 < length) name += '_';
  return name + last + ".mp3";
}

// Names up to the longest a folder takes can be saved: the temporary name beside them must fit
// too. A killed save of such a name is cleaned up by the next, and a look-alike of another long
// name, the same but for one letter, stays.
TEST_P(SafeSaveTest, NamesOfEveryLengthAreSavedAndCleanedUp) {
  for (size_t length = 229; length <= 255; ++length) {
    SCOPED_TRACE(length);
    const std::string name = NameOfLength(length, 'a');
    const std::string file = folder.File(name), other = folder.File(NameOfLength(length, 'b'));
    ASSERT_EQ(name.size(), length);
    ASSERT_NO_FATAL_FAILURE(KillSaveHalfway(file));
    ASSERT_NO_FATAL_FAILURE(KillSaveHalfway(other));
    std::vector<std::string> names = Names(folder.Path());
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& left : names) {
      EXPECT_NE(left.find(".zubsave-"), std::string::npos) << left;
      EXPECT_EQ(Utf8Prefix(left, left.size()).size(), left.size()) << "a letter cut in two: " << left;
    }
    GetParam().save(file);
    EXPECT_EQ(ReadFile(file).empty(), false);
    names = Names(folder.Path());
    std::erase(names, name);
    ASSERT_EQ(names.size(), 1u) << "the killed save's file went, the other name's stayed";
    const std::string otherLeftOver = folder.File(names[0]);
    GetParam().save(other);
    EXPECT_FALSE(fs::exists(otherLeftOver));
    EXPECT_EQ(Names(folder.Path()).size(), 2u);
    fs::remove(file);
    fs::remove(other);
  }
}

// Saves of one file at the same time each clear left-overs as they start; none takes another's
// new temporary file for one, so every save succeeds and nothing is left.
TEST(SafeSave, SavesAtTheSameTimeLeaveEachOtherAlone) {
  TempFolder folder;
  const std::string target = folder.File("zubPlayer.conf");
  std::atomic<int> failed{0};
  std::vector<std::thread> savers;
  for (int t = 0; t < 4; ++t)
    savers.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i)
        if (!WriteFileAtomically(target, std::to_string(t), 0600)) ++failed;
    });
  for (std::thread& saver : savers) saver.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"zubPlayer.conf"});
}

// What fn answers when run by a user without root's rights: nobody, in a child process, when the
// test runs as root; else the test's own user.
std::string AsUser(const std::function<std::string()>& fn) {
  if (geteuid() != 0) return fn();
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const std::string answer = fn();
    (void)!write(pipeFds[1], answer.data(), answer.size());
    _exit(0);
  }
  close(pipeFds[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : "the child failed";
}

// Whether a save can replace a file is asked of what the save does: create a file in the folder
// and rename it over the target. The file's own write bit does not tell it; the database is
// opened for editing only when both allow it.
TEST(SafeSave, CanReplaceIsAskedOfTheFolderThatTheSaveWrites) {
  TempFolder folder;
  const bool root = geteuid() == 0;
  const uid_t user = root ? 65534 : geteuid();
  const gid_t group = root ? 65534 : getegid();
  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
  const auto made = [&](const std::string& name, mode_t mode, bool own = true) {
    const std::string path = folder.File(name);
    if (mode & S_IFDIR) {
      fs::create_directories(path);
    } else {
      WriteFile(path, "db");
    }
    if (own && root) {
      EXPECT_EQ(lchown(path.c_str(), user, group), 0) << name;
    }
    EXPECT_EQ(chmod(path.c_str(), mode & 07777), 0) << name;
    return path;
  };
  made("own", S_IFDIR | 0755);
  made("own/db.zubdb", 0644);
  made("own/locked.zubdb", 0444);
  made("shut", S_IFDIR | 0755);
  made("shut/db.zubdb", 0666);
  fs::create_symlink(folder.File("shut/db.zubdb"), folder.File("own/link.zubdb"));
  if (root) {
    EXPECT_EQ(lchown(folder.File("own/link.zubdb").c_str(), user, group), 0);
  }
  ASSERT_EQ(chmod(folder.File("shut").c_str(), 0555), 0);
  // Like /tmp: everybody writes, and only the owner of a file may replace it.
  made("sticky", S_IFDIR | 01777, false);
  made("sticky/mine.zubdb", 0644);
  if (root) made("sticky/others.zubdb", 0666, false);

  struct Case {
    const char* what;
    const char* name;
    int error;      // CheckCanReplace
    bool canWrite;  // CanWrite: the manager's test
  };
  std::vector<Case> cases = {
      {"a file in the user's folder", "own/db.zubdb", 0, true},
      {"a writable file in a folder the user may not write", "shut/db.zubdb", EACCES, false},
      {"a link to it from the user's folder", "own/link.zubdb", EACCES, false},
      {"a file without write bit in the user's folder", "own/locked.zubdb", 0, false},
      {"a new file in the user's folder", "own/new.zubdb", 0, false},
      {"the user's file in a sticky folder", "sticky/mine.zubdb", 0, true},
  };
  if (root) cases.push_back({"another's writable file in a sticky folder", "sticky/others.zubdb", EPERM, false});
  for (const Case& c : cases) {
    const std::string path = folder.File(c.name);
    const std::string answer = AsUser([&] {
      return std::to_string(CheckCanReplace(path)) + (CanWrite(path.c_str()) ? " yes" : " no");
    });
    EXPECT_EQ(answer, std::to_string(c.error) + (c.canWrite ? " yes" : " no")) << c.what;
  }
}

// What may happen to a database file between our load and our next save, and whether that save
// would throw away work that is not ours.
struct Meanwhile {
  const char* name;
  std::function<void(mp3DataBase& ours, const std::string& path)> happen;
  bool othersWork;
};

const Meanwhile kMeanwhile[] = {
    {"Untouched", [](mp3DataBase&, const std::string&) {}, false},
    {"SavedByUsAgain", [](mp3DataBase& ours, const std::string&) { ours.Save(); }, false},
    // The same bytes, put in place as every safe save does: a new file.
    {"SavedByAnotherProgram",
     [](mp3DataBase&, const std::string& path) {
       mp3DataBase other(path);
       other.Load();
       other.Save();
     },
     true},
    {"RewrittenInPlace",
     [](mp3DataBase&, const std::string& path) {
       const UniqueFd fd(open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
       ASSERT_TRUE(fd);
       ASSERT_EQ(write(fd.Get(), "x", 1), 1);
     },
     true},
    // Same size and file, written within the same second.
    {"TouchedInPlace",
     [](mp3DataBase& ours, const std::string& path) {
       timespec times[2] = {{0, UTIME_OMIT}, ours.fileVersion.modified};
       times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
       ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
     },
     true},
    // Nothing left to lose: the next save writes the file anew.
    {"Deleted", [](mp3DataBase&, const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); }, false},
};

class OtherWorkTest : public ::testing::TestWithParam<Meanwhile> {};

TEST_P(OtherWorkTest, ASaveOverTheFileWouldLoseOnlyAnotherProgramsChanges) {
  TempFolder folder;
  const std::string path = folder.File("db.zubdb");
  mp3DataBase(path).Save();
  mp3DataBase ours(path);
  ours.Load();
  ASSERT_TRUE(ours.fileVersion.exists);
  ASSERT_NO_FATAL_FAILURE(GetParam().happen(ours, path));
  EXPECT_EQ(OverwritesOtherWork(ours.fileVersion, VersionOf(path)), GetParam().othersWork);
}

INSTANTIATE_TEST_SUITE_P(Cases, OtherWorkTest, ::testing::ValuesIn(kMeanwhile),
                         [](const ::testing::TestParamInfo<Meanwhile>& info) {
                           return std::string(info.param.name);
                         });

// A save told which version it replaces looks again just before the rename: another program's
// save that lands while ours is written is not replaced.
TEST(SafeSave, ReplacesOnlyTheVersionItWasToldOf) {
  struct Case {
    const char* what;
    bool fileBefore;
    bool savedMeanwhile;
    bool replaced;
  };
  const Case cases[] = {
      {"the file as it was", true, false, true},
      {"a file saved by another program meanwhile", true, true, false},
      {"a file created by another program meanwhile", false, true, false},
      {"still no file", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string target = folder.File("db.zubdb");
    if (c.fileBefore) WriteFile(target, "old");
    const FileVersion expected = VersionOf(target);
    SafeSave save(target);
    ASSERT_TRUE(save.IsOpen());
    ASSERT_TRUE(WriteAll(save.Fd(), "ours", 4));
    if (c.savedMeanwhile) {
      ASSERT_TRUE(WriteFileAtomically(target, "theirs", 0644));
    }
    EXPECT_EQ(save.Commit(std::nullopt, &expected), c.replaced);
    EXPECT_EQ(save.TargetChanged(), !c.replaced);
    EXPECT_EQ(ReadFile(target), c.replaced ? "ours" : "theirs");
    if (c.replaced) {
      EXPECT_TRUE(save.Committed() == VersionOf(target));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SafeSaveTest, ::testing::ValuesIn(kSavers),
                         [](const ::testing::TestParamInfo<Saver>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace zubtest
