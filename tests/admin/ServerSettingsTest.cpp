/*
 * Checks how zubAdmin's server step writes zubStation's settings to the machine folder and
 * zubPlayer's to the user's folder, with passwords scrambled to hex under the default key. The
 * fixture points ZUB_MACHINE_CONFIG_DIR and XDG_CONFIG_HOME at temporary folders and empties
 * SUDO_UID and PKEXEC_UID, so each test starts with no settings. The tests cover several cases:
 * reading back what was written, a user file that is read but never written, the Stream URL handed
 * to zubPlayer and checked with zubStation's own PinStreamUrlToIcecast, a partial failure, writing
 * as the sudo user, the rights check without root, and port parsing.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "admin/ServerSettings.h"
#include "client/StreamSettingsStore.h"
#include "platform/Settings.h"
#include "station/server/IcecastUrl.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;
namespace fs = std::filesystem;

// The uid the tests switch to, or chown to, as a user other than root.
const uid_t NOBODY = 65534;

class ServerSettingsTest : public ::testing::Test {
protected:
  std::string MachineFile(const std::string& program) { return machine.File(program + ".conf"); }
  // User files sit in a Quillomere subfolder, e.g. user/Quillomere/zubPlayer.conf, while machine
  // files sit directly in the machine folder.
  std::string UserFile(const std::string& program) { return user.File("Quillomere/" + program + ".conf"); }

  TempFolder machine;
  TempFolder user;
  ScopedEnv machineDir{"ZUB_MACHINE_CONFIG_DIR", machine.Path()};
  ScopedEnv userDir{"XDG_CONFIG_HOME", user.Path()};
  // Emptied so the client settings go to the running process's own user; the sudo test sets
  // SUDO_UID itself.
  ScopedEnv noSudo{"SUDO_UID", ""};
  ScopedEnv noPkexec{"PKEXEC_UID", ""};
  const ScrambleKey key = DefaultScrambleTable();
};

TEST_F(ServerSettingsTest, ServerValuesGoToTheMachineFileScrambledAndReadBack) {
  CServerSettings settings{"admin pw", "abc", "/srv/music", 9000};
  // WriteServerSettings stores no Icecast password: StationHasIcecastPassword turns true only once
  // WriteIcecastSettings has stored one.
  ASSERT_EQ(WriteServerSettings(settings, key), "");
  EXPECT_FALSE(StationHasIcecastPassword());
  ASSERT_EQ(WriteIcecastSettings("source pw", IcecastListen{"127.0.0.2", 8100}, key), "");
  EXPECT_TRUE(StationHasIcecastPassword());

  const std::string text = ReadFile(MachineFile("zubStation"));
  EXPECT_NE(text.find("UserPassword=" + ScrambleToHex("abc", key) + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("IcecastPassword=" + ScrambleToHex("source pw", key) + "\n"), std::string::npos);
  EXPECT_NE(text.find("DatabasePath=/srv/music\n"), std::string::npos);
  EXPECT_NE(text.find("Port=9000\n"), std::string::npos);
  EXPECT_NE(text.find("IcecastAddress=127.0.0.2\n"), std::string::npos);
  EXPECT_NE(text.find("IcecastPort=8100\n"), std::string::npos);
  EXPECT_EQ(text.find("admin pw"), std::string::npos) << "no password in the clear";
  // The machine file gets mode 0640, and no user copy of zubStation's settings is made.
  EXPECT_EQ(FileMode(MachineFile("zubStation")), 0640);
  EXPECT_FALSE(fs::exists(UserFile("zubStation")));

  CServerSettings back;
  // ReadServerSettings unscrambles with the same key, so each value comes back as it was typed.
  ReadServerSettings(Settings("zubStation"), key, &back);
  EXPECT_EQ(back.AdminPassword, "admin pw");
  EXPECT_EQ(back.UserPassword, "abc");
  EXPECT_EQ(back.DatabasePath, "/srv/music");
  EXPECT_EQ(back.Port, 9000);
}

// With no file, every string reads as empty and Port falls back to 9898, replacing the 1 set
// beforehand.
TEST_F(ServerSettingsTest, EmptySettingsReadAsEmptyAndTheDefaultPort) {
  CServerSettings back{"x", "y", "z", 1};
  ReadServerSettings(Settings("zubStation"), key, &back);
  EXPECT_EQ(back.AdminPassword, "");
  EXPECT_EQ(back.UserPassword, "");
  EXPECT_EQ(back.DatabasePath, "");
  EXPECT_EQ(back.Port, 9898);
}

// The user file's value is what is read, but the write goes only to the machine file and leaves
// the user file unchanged, byte for byte.
TEST_F(ServerSettingsTest, AUserValueIsShownButTheWriteGoesToTheMachine) {
  ASSERT_TRUE(WriteFile(UserFile("zubStation"), "DatabasePath=/home/me/music\n"));
  CServerSettings settings;
  ReadServerSettings(Settings("zubStation"), key, &settings);
  EXPECT_EQ(settings.DatabasePath, "/home/me/music");
  settings.DatabasePath = "/srv/music";
  ASSERT_EQ(WriteServerSettings(settings, key), "");
  EXPECT_EQ(ReadFile(UserFile("zubStation")), "DatabasePath=/home/me/music\n");
  EXPECT_EQ(Settings("zubStation").ReadFrom(Settings::MACHINE, "DatabasePath"), "/srv/music");
}

// WriteClientSettings merges into zubPlayer's user file: Port and the scrambled Password are
// replaced, Server and Timer stay, the mode stays 0600, and nothing goes to the machine folder.
TEST_F(ServerSettingsTest, TheClientGetsPortAndPasswordAndKeepsItsOtherValues) {
  ASSERT_TRUE(WriteFile(UserFile("zubPlayer"), "Server=jukebox\nPort=1234\nTimer=30\n", 0600));
  ASSERT_EQ(WriteClientSettings(9000, "abc", "http://127.0.0.1:8000", key), "");
  Settings player("zubPlayer");
  EXPECT_EQ(player.ReadLong("Port", 0), 9000);
  EXPECT_EQ(player.ReadString("Password", ""), ScrambleToHex("abc", key));
  EXPECT_EQ(player.ReadString("Server", ""), "jukebox");
  EXPECT_EQ(player.ReadLong("Timer", 0), 30);
  EXPECT_EQ(FileMode(UserFile("zubPlayer")), 0600);
  EXPECT_FALSE(fs::exists(MachineFile("zubPlayer")));
}

// zubPlayer streams where zubStation reaches Icecast, or zubStation refuses its stream: the
// server step gives it that Stream URL, which zubStation's own check accepts, and keeps the
// client's other stream settings.
TEST_F(ServerSettingsTest, TheServerStepPointsZubPlayersStreamUrlWhereZubStationReachesIcecast) {
  const struct {
    const char* address;  // written as IcecastAddress; nullptr: none written
    int port;
    const char* url;
  } cases[] = {
      {"127.0.0.1", 8100, "http://127.0.0.1:8100"},
      {"127.0.0.2", 8200, "http://127.0.0.2:8200"},
      {nullptr, 0, "http://127.0.0.1:8000"},
  };
  for (const auto& c : cases) {
    fs::remove(MachineFile("zubStation"));
    ASSERT_TRUE(WriteFile(UserFile("zubPlayer"), "StreamUrl=http://localhost:8000\nStreamFormat=ogg\n", 0600));
    if (c.address) {
      ASSERT_EQ(WriteIcecastSettings("source pw", IcecastListen{c.address, c.port}, key), "");
    }
    std::string done;
    ASSERT_EQ(SaveServerStep(CServerSettings{"admin pw", "abc", "/srv/music", 9000}, key, &done), "");
    EXPECT_NE(done.find("the Stream URL " + std::string(c.url) + ", where zubStation reaches Icecast"),
              std::string::npos)
        << done;
    EXPECT_NE(done.find(UserFile("zubPlayer")), std::string::npos) << done;

    CStreamSettings stream;
    LoadStreamSettings(stream, Settings("zubPlayer"));
    EXPECT_EQ(stream.StreamUrl, c.url);
    EXPECT_EQ(stream.StreamFormat, "ogg") << "the other stream settings stay";
    Settings player("zubPlayer");
    EXPECT_EQ(player.ReadLong("Port", 0), 9000);
    EXPECT_EQ(player.ReadString("Password", ""), ScrambleToHex("abc", key));

    // zubStation's own check, as it opens the client's service.
    std::string url = CompleteStreamSettings(stream, "", "stream").StreamUrl;
    std::string reason;
    // The check gets the address and port zubStation would use (the defaults where none were
    // written) and must accept the URL the step wrote.
    EXPECT_TRUE(PinStreamUrlToIcecast(&url, c.address ? c.address : DEFAULT_ICECAST_ADDRESS,
                                      c.address ? c.port : DEFAULT_ICECAST_PORT, &reason))
        << stream.StreamUrl << ": " << reason;
  }
}

// zubStation's settings written, then zubPlayer's not (its folder is a file): the step says what
// was written where, and what was not and why.
TEST_F(ServerSettingsTest, WhenZubPlayersSettingsCanNotBeWrittenTheStepSaysWhatWas) {
  // A plain file named Quillomere stands where zubPlayer's settings folder would be, so only the
  // zubPlayer write fails.
  ASSERT_TRUE(WriteFile(user.File("Quillomere"), "a file in the folder's place"));
  std::string done;
  const std::string error = SaveServerStep(CServerSettings{"admin pw", "abc", "/srv/music", 9000}, key, &done);
  EXPECT_NE(done.find("zubStation's settings (" + MachineFile("zubStation") + ") now hold"), std::string::npos)
      << done;
  EXPECT_EQ(done.find("zubPlayer"), std::string::npos) << done;
  EXPECT_NE(error.find("zubStation's settings were written to " + MachineFile("zubStation") +
                       "; zubPlayer's could not be: Can not write the settings file " + UserFile("zubPlayer")),
            std::string::npos)
      << error;
  // zubStation's Port is written despite the error.
  EXPECT_EQ(Settings("zubStation").ReadFrom(Settings::MACHINE, "Port"), "9000");
}

// Started through sudo, zubAdmin is root; the client's settings still belong to the user.
TEST_F(ServerSettingsTest, ThroughSudoTheClientSettingsAreTheInvokingUsersOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempFolder home;
  // 0755 lets the other user pass through the temporary folder to reach config.
  ASSERT_EQ(chmod(home.Path().c_str(), 0755), 0);
  const std::string config = home.File("config");
  fs::create_directories(config);
  ASSERT_EQ(chown(config.c_str(), NOBODY, NOBODY), 0);
  // SUDO_UID names the user whose client settings these are, and who must own the file and the
  // folder made for it.
  ScopedEnv sudo{"SUDO_UID", std::to_string(NOBODY)};
  ScopedEnv userConfig{"XDG_CONFIG_HOME", config};

  ASSERT_EQ(WriteClientSettings(9000, "abc", "http://127.0.0.1:8000", key), "");
  const std::string file = config + "/Quillomere/zubPlayer.conf";
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, NOBODY);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(stat((config + "/Quillomere").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, NOBODY) << "the folder made for the settings is the user's too";
  EXPECT_EQ(geteuid(), 0u) << "root again afterwards";

  // A link the user planted cannot make root overwrite a file of the system.
  const std::string systemFile = home.File("system.conf");
  ASSERT_TRUE(WriteFile(systemFile, "root's\n", 0644));
  fs::remove(file);
  // The settings file is swapped for a symlink to a root-owned file: the write must return an
  // error and leave that file's text as it was.
  fs::create_symlink(systemFile, file);
  EXPECT_NE(WriteClientSettings(9000, "abc", "http://127.0.0.1:8000", key), "");
  EXPECT_EQ(ReadFile(systemFile), "root's\n");
}

// Without root the machine's files cannot be written: the check says so before anything is
// asked or changed.
TEST_F(ServerSettingsTest, WithoutRootTheRightsCheckSaysSoAndNothingIsWritten) {
  // Before any rights are dropped, the check finds nothing to report.
  EXPECT_EQ(MachineRightsError(), "");
  // Rights are dropped in a child so the parent keeps them: as root the child becomes the other
  // user, otherwise it makes the machine folder read-only; it exits with 2 if that fails and with
  // 1 if the message or the refusal is wrong.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A folder like /etc: writable by root only.
    if (geteuid() == 0 ? setuid(NOBODY) != 0 : chmod(machine.Path().c_str(), 0555) != 0) _exit(2);
    const std::string error = MachineRightsError();
    const bool says = error.find("needs root rights") != std::string::npos &&
                      error.find(machine.File("zubStation.conf")) != std::string::npos &&
                      error.find("sudo zubAdmin") != std::string::npos;
    const bool refused = !WriteServerSettings(CServerSettings{"a", "b", "/c", 9000}, key).empty();
    _exit(says && refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The refused write must leave no machine file behind.
  EXPECT_FALSE(fs::exists(MachineFile("zubStation")));
}

TEST(PortTextTest, LeadingNumberAndUsablePorts) {
  const std::pair<const char*, long> cases[] = {{"9898", 9898}, {"9898x", 9898}, {" 42", 42}, {"x", 0},
                                                {"-1", -1},     {"", 0},          {"+7", 7}};
  // ParsePortText reads a leading signed number and ignores the rest: "9898x" gives 9898, " 42"
  // gives 42, "+7" gives 7, and text without leading digits gives 0.
  for (const auto& [text, port] : cases) EXPECT_EQ(ParsePortText(text), port) << text;
  EXPECT_FALSE(IsUsablePort(0));
  EXPECT_TRUE(IsUsablePort(1));
  EXPECT_TRUE(IsUsablePort(65534));
  // 65534 is the highest usable port because the push port is one above it.
  EXPECT_FALSE(IsUsablePort(65535)) << "the push port would be 65536";
}

}  // namespace
