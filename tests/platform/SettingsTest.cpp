/*
 * Tests Settings, a key-value store kept in two files: a user file under the XDG config folder and
 * a machine file under ZUB_MACHINE_CONFIG_DIR. Reads prefer the user file, and writes are held
 * until Flush or the object's end. The fixture points both variables into a temporary folder. Each
 * test writes files by hand or through one Settings object, then reads them back through a fresh
 * one. Covered are [Section] key paths, byte-exact values, strict number parsing, file modes once
 * a password is stored, writing through a temporary file and rename, and refusal to overwrite a
 * file that could not be read.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/Settings.h"
#include "tests/support/FileRights.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;

class SettingsTest : public ::testing::Test {
protected:
  TempFolder folder;
  ScopedEnv user{"XDG_CONFIG_HOME", folder.File("home")};
  ScopedEnv machine{"ZUB_MACHINE_CONFIG_DIR", folder.File("etc")};
  // The Quillomere folder is added below XDG_CONFIG_HOME, while the machine file sits directly in
  // its folder.
  std::string UserFile() const { return folder.File("home/Quillomere/zubTest.conf"); }
  std::string MachineFile() const { return folder.File("etc/zubTest.conf"); }
};

TEST_F(SettingsTest, FilesLieWhereTheEnvironmentSays) {
  Settings s("zubTest");
  EXPECT_EQ(s.FilePath(Settings::USER), UserFile());
  EXPECT_EQ(s.FilePath(Settings::MACHINE), MachineFile());
  // A relative XDG_CONFIG_HOME is ignored, so the folder falls back to $HOME/.config.
  ScopedEnv noXdg("XDG_CONFIG_HOME", "relative/ignored");
  ScopedEnv home("HOME", folder.File("h"));
  EXPECT_EQ(Settings::UserFolder(), folder.File("h/.config/Quillomere"));
}

TEST_F(SettingsTest, ReadsTheUserFileFirstThenTheMachineFile) {
  // Keys after [Window] are read as Window/<key>.
  WriteFile(MachineFile(), "Port=9000\nDatabasePath=/srv/music\n[Window]\nX=5\n");
  WriteFile(UserFile(), "Port=9100\n");
  Settings s("zubTest");
  // The user file's 9100 shadows the machine's 9000; DatabasePath is only in the machine file, so
  // its read falls through to it.
  EXPECT_EQ(s.ReadLong("Port", 1), 9100);
  EXPECT_EQ(s.ReadString("DatabasePath", ""), "/srv/music");
  EXPECT_EQ(s.ReadLong("Window/X", 0), 5);
  EXPECT_EQ(s.ReadString("Missing", "def"), "def");
  long v = 0;
  // ReadFrom reads one scope only, so the machine value hidden by the user one can still be
  // reached.
  EXPECT_TRUE(s.ReadFrom(Settings::MACHINE, "Port", &v));
  EXPECT_EQ(v, 9000);
}

TEST_F(SettingsTest, WritesGoToTheUserFileUnlessMachineIsAsked) {
  {
    Settings s("zubTest");
    s.Write("Server", "jukebox");
    // Only this write names MACHINE; the others go to the user file.
    s.Write("Port", 9898L, Settings::MACHINE);
    s.Write("Window/Width", 640L);
    ASSERT_TRUE(s.Flush());
  }
  Settings again("zubTest");
  std::string text;
  EXPECT_TRUE(again.ReadFrom(Settings::USER, "Server", &text));
  // Server was written to the user scope, so the machine file lacks it.
  EXPECT_FALSE(again.ReadFrom(Settings::MACHINE, "Server", &text));
  EXPECT_EQ(again.ReadLong("Port", 0), 9898);
  EXPECT_EQ(again.ReadLong("Window/Width", 0), 640);
  EXPECT_NE(ReadFile(MachineFile()).find("Port=9898"), std::string::npos);

  // Delete removes the user key, and since the machine file has none, the default comes back.
  again.Delete("Server");
  ASSERT_TRUE(again.Flush());
  EXPECT_EQ(Settings("zubTest").ReadString("Server", "gone"), "gone");
}

TEST_F(SettingsTest, ValuesComeBackLiterally) {
  // Each value holds something a config parser might expand, unescape, trim or treat as a comment;
  // the last two are UTF-8 text and the empty string.
  const std::string values[] = {"$HOME/music", "${USER}", "C:\\music\\x", " padded ", "say \"hi\"", "a=b;c#d",
                                "\xC3\xA4\xC3\xB6", ""};
  {
    Settings s("zubTest");
    // No Flush is called; the values are on disk once s goes out of scope.
    for (size_t i = 0; i < std::size(values); ++i) s.Write("V" + std::to_string(i), values[i]);
  }
  Settings s("zubTest");
  for (size_t i = 0; i < std::size(values); ++i) {
    std::string read;
    EXPECT_TRUE(s.Read("V" + std::to_string(i), &read));
    EXPECT_EQ(read, values[i]);
  }
  // Even a hand-written file is read without expanding $HOME.
  WriteFile(UserFile(), "Path=$HOME/x\n");
  EXPECT_EQ(Settings("zubTest").ReadString("Path", ""), "$HOME/x");
}

// Settings are bytes: a value that is not UTF-8 (a path typed in Latin-1) is read and written
// back as it is, and costs none of the other values.
TEST_F(SettingsTest, BytesThatAreNotUtf8AreKept) {
  WriteFile(UserFile(), "DatabasePath=/srv/caf\xE9\nPort=9100\n[Window]\nX=5\n");
  {
    Settings s("zubTest");
    // The lone Latin-1 byte E9 stays in the value, and the keys after it read as usual.
    EXPECT_EQ(s.ReadString("DatabasePath", ""), "/srv/caf\xE9");
    EXPECT_EQ(s.ReadLong("Port", 0), 9100);
    EXPECT_EQ(s.ReadLong("Window/X", 0), 5);
    s.Write("Server", "h\xF6st\xC3\xA9");
    ASSERT_TRUE(s.Flush());
  }
  Settings again("zubTest");
  EXPECT_EQ(again.ReadString("DatabasePath", ""), "/srv/caf\xE9");
  EXPECT_EQ(again.ReadString("Server", ""), "h\xF6st\xC3\xA9");
  EXPECT_EQ(again.ReadLong("Port", 0), 9100);
  // The bytes are written back unchanged.
  EXPECT_NE(ReadFile(UserFile()).find("DatabasePath=/srv/caf\xE9\n"), std::string::npos);
}

TEST_F(SettingsTest, NumbersAreReadStrictly) {
  WriteFile(MachineFile(), "A=12\nB=-7\nC=12abc\nD=\nE=99999999999999999999999\nF=5\n");
  WriteFile(UserFile(), "F=five\n");
  Settings s("zubTest");
  const struct {
    const char* name;
    long expected;
  } cases[] = {{"A", 12}, {"B", -7}, {"C", 1}, {"D", 1}, {"E", 1}, {"F", 1}, {"G", 1}};
  for (const auto& c : cases) EXPECT_EQ(s.ReadLong(c.name, 1), c.expected) << c.name;
}

TEST_F(SettingsTest, FilesHoldingAPasswordAreNotReadableByOthers) {
  {
    Settings s("zubTest");
    s.Write("Server", "x");
    s.Write("Server", "x", Settings::MACHINE);
  }
  // Without a password key, both files are 0644.
  EXPECT_EQ(FileMode(UserFile()), 0644);
  EXPECT_EQ(FileMode(MachineFile()), 0644);
  {
    Settings s("zubTest");
    // Storing Password makes the user file 0600 and its folder 0700; Admin/UserPassword in the
    // machine file makes that file 0640.
    s.Write("Password", "4142");
    s.Write("Admin/UserPassword", "4142", Settings::MACHINE);
  }
  EXPECT_EQ(FileMode(UserFile()), 0600);
  EXPECT_EQ(FileMode(MachineFile()), 0640);
  EXPECT_EQ(FileMode(folder.File("home/Quillomere")), 0700);
}

TEST_F(SettingsTest, AFailedWriteLeavesTheOldFileWhole) {
  WriteFile(MachineFile(), "Port=9000\n");
  Settings s("zubTest");
  // The change stays pending until a Flush succeeds.
  s.Write("Port", 1L, Settings::MACHINE);
  // The file's place is taken by a folder that is not empty: the rename cannot succeed.
  std::filesystem::remove(MachineFile());
  std::filesystem::create_directories(MachineFile() + "/blocker");
  EXPECT_FALSE(s.Flush());
  EXPECT_TRUE(std::filesystem::is_directory(MachineFile()));
  // Flush writes beside the file and renames, so a failed rename must not leave its temporary file
  // in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(folder.File("etc")))
    EXPECT_EQ(entry.path().filename(), "zubTest.conf") << "no temporary file is left behind";

  // Once the place is free again the pending change is written.
  std::filesystem::remove_all(MachineFile());
  // The pending Port=1 survived the failed Flush and is written now.
  EXPECT_TRUE(s.Flush());
  EXPECT_EQ(Settings("zubTest").ReadLong("Port", 0), 1);
}

// A settings file that is there but cannot be read is never written over: the write would
// replace what it holds with the values just written. Its scope's write fails and says which
// file and why, as the object made says at once; the other scope is written all the same. A
// file that is not there is made.
TEST_F(SettingsTest, AFileThatCanNotBeReadIsNeverWrittenOver) {
  const std::string held = "Server=jukebox\nPort=9000\nPassword=414243\nTimer=30\n";
  // With mode 0, the first case's file has no read permission even for its owner; the second puts
  // a file inside a folder at the path, so opening the path fails with EISDIR.
  const struct {
    const char* name;
    std::function<void(const std::string&)> place;  // puts it at the file's path
    int reason;                                      // errno of the failure; 0: written
  } cases[] = {
      {"no read permission", [&](const std::string& path) { ASSERT_TRUE(WriteFile(path, held, 0)); }, EACCES},
      {"a folder in its place (reading it fails)",
       [&](const std::string& path) { ASSERT_TRUE(WriteFile(path + "/kept", held)); }, EISDIR},
      {"not there", [](const std::string&) {}, 0},
  };
  // Each case runs once against the user file and once against the machine file, with the other
  // scope as a control that must still be written.
  for (const Settings::Scope scope : {Settings::USER, Settings::MACHINE}) {
    const Settings::Scope other = scope == Settings::USER ? Settings::MACHINE : Settings::USER;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (scope == Settings::USER ? ", user file" : ", machine file"));
      // Both folders are cleared, so each run starts with no files.
      std::filesystem::remove_all(folder.File("home"));
      std::filesystem::remove_all(folder.File("etc"));
      const std::string path = scope == Settings::USER ? UserFile() : MachineFile();
      c.place(path);
      {
        const OwnFileRightsOnly user;  // root would read it all the same
        Settings s("zubTest");
        // The unreadable file contributes nothing, and the other file does not exist yet.
        EXPECT_EQ(s.ReadString("Server", "nothing"), "nothing");
        EXPECT_EQ(s.ReadFailure(other), "");
        // ReadFailure holds what failed when the object was made; it is empty for a file that is
        // simply absent.
        if (c.reason == 0)
          EXPECT_EQ(s.ReadFailure(scope), "");
        else
          EXPECT_EQ(s.ReadFailure(scope), "Can not read the settings file " + path + ": " + std::strerror(c.reason) + ".");
        s.Write("StreamUrl", "http://127.0.0.1:8000", scope);
        // Written to the other scope to show that its file is flushed even though this scope's
        // write fails.
        s.Write("Elsewhere", 1L, other);
        if (c.reason == 0) {
          EXPECT_TRUE(s.Flush());
          EXPECT_EQ(s.Failure(), "");
          continue;
        }
        EXPECT_FALSE(s.Flush());
        // The failure message names the path and the errno text.
        EXPECT_NE(s.Failure().find(path), std::string::npos) << s.Failure();
        EXPECT_NE(s.Failure().find(std::strerror(c.reason)), std::string::npos) << s.Failure();
        EXPECT_EQ(Settings("zubTest").ReadFrom(other, "Elsewhere"), "1") << "the other file is written all the same";
        if (c.reason == EACCES) {
          // Readable again, it is still not written by what never read it (nor at its end).
          ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
          EXPECT_FALSE(s.Flush());
        }
      }
      if (c.reason == 0) {
        EXPECT_EQ(Settings("zubTest").ReadFrom(scope, "StreamUrl"), "http://127.0.0.1:8000");
      } else if (c.reason == EACCES) {
        // The held content survives, and the mode is the 0600 set by chmod above, not one set by
        // Settings.
        EXPECT_EQ(ReadFile(path), held);
        EXPECT_EQ(FileMode(path), 0600);
      } else {
        // The folder and its file are left as they were.
        EXPECT_TRUE(std::filesystem::is_directory(path));
        EXPECT_EQ(ReadFile(path + "/kept"), held);
      }
    }
  }
}

}  // namespace
