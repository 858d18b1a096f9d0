// Opening a song: only regular files, and never a wait on what the name has become.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "station/stream/SongFile.h"
#include "tests/support/FileRights.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

TEST(OpenSongFile, OpensRegularFilesAndRefusesEverythingElseAtOnce) {
  zubtest::TempFolder dir;
  zubtest::WriteFile(dir.File("song.mp3"), "data");
  ASSERT_EQ(::symlink(dir.File("song.mp3").c_str(), dir.File("link.mp3").c_str()), 0);
  // Opening a FIFO for reading with no writer would block in a plain open, so this case shows the
  // type check happens without that wait.
  ASSERT_EQ(::mkfifo(dir.File("fifo.mp3").c_str(), 0644), 0);  // nobody ever writes to it
  std::filesystem::create_directory(dir.File("folder.mp3"));
  // Each case pairs a path with the exact error text expected; an empty error means the open must
  // succeed, and a symlink to a regular file counts as regular.
  struct Case {
    std::string path;
    std::string error;  // empty: opened
  } cases[] = {
      {dir.File("song.mp3"), ""},
      {dir.File("link.mp3"), ""},
      {dir.File("fifo.mp3"), "Cannot play " + dir.File("fifo.mp3") + ": it is not a regular file"},
      {dir.File("folder.mp3"), "Cannot play " + dir.File("folder.mp3") + ": it is not a regular file"},
      {"/dev/zero", "Cannot play /dev/zero: it is not a regular file"},
      {dir.File("gone.mp3"), "Cannot open " + dir.File("gone.mp3") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto started = std::chrono::steady_clock::now();
    // Preset to a non-empty value so a successful open is shown to clear the error rather than
    // leave it untouched.
    std::string error = "stale";
    const UniqueFd fd = OpenSongFile(c.path, &error);
    // The five-second bound catches any open that waited on the FIFO or device.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(fd.IsValid(), c.error.empty());
    if (fd.IsValid()) {
      char bytes[8];
      EXPECT_EQ(::read(fd.Get(), bytes, sizeof bytes), 4);  // from its start
      // The descriptor must be left in blocking mode and marked close-on-exec, so child processes
      // do not inherit it.
      EXPECT_EQ(::fcntl(fd.Get(), F_GETFL) & O_NONBLOCK, 0);
      EXPECT_NE(::fcntl(fd.Get(), F_GETFD) & FD_CLOEXEC, 0);
    }
  }
}

TEST(OpenSongFile, AFileWithoutReadPermissionIsReported) {
  zubtest::TempFolder dir;
  // Created with no permission bits, so only an unprivileged user is refused.
  zubtest::WriteFile(dir.File("locked.mp3"), "data", 0);
  std::string error;
  const zubtest::OwnFileRightsOnly user;  // root would read it all the same
  EXPECT_FALSE(OpenSongFile(dir.File("locked.mp3"), &error).IsValid());
  EXPECT_EQ(error, "Cannot open " + dir.File("locked.mp3") + ": Permission denied");
}

}  // namespace
