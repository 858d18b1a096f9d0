// The whole system as an administrator sets it up: zubAdmin's settings and Icecast passwords,
// Icecast moved to another port, then the real Icecast and the real zubStation started on them,
// then zubPlayer's command code, with the port, password and Stream URL zubAdmin gave it, plays
// a song that a listener receives.
#include <gtest/gtest.h>

#include <filesystem>

#include "StationProcess.h"
#include "admin/IcecastStep.h"
#include "admin/ServerSettings.h"
#include "client/ClientCommands.h"
#include "client/ConnectionSettings.h"
#include "client/StreamSettingsStore.h"
#include "core/Player.h"
#include "platform/Settings.h"
#include "protocol/Wire.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestAudio.h"
#include "tests/support/TestIcecast.h"
#include "tools/DemoDatabase.h"

namespace {

using namespace std::chrono_literals;
using namespace zubtest;
namespace fs = std::filesystem;

TEST(WholeSystemTest, AdminSetsUpStationAndIcecastAndAPlayersSongIsHeard) {
  TempFolder temp;
  ScopedEnv machine("ZUB_MACHINE_CONFIG_DIR", temp.File("machine"));
  ScopedEnv user("XDG_CONFIG_HOME", temp.File("user"));
  ScopedEnv noSudo("SUDO_UID", "");
  ScopedEnv noPkexec("PKEXEC_UID", "");
  const ScrambleKey key = ReadScrambleKey();

  // The music and its database.
  const std::string music = temp.File("music");
  fs::create_directories(music);
  fs::create_directories(temp.File("db"));
  ToneSpec tone;
  tone.frequency = 660;
  tone.seconds = 4;
  tone.artist = "Qorvindale";
  tone.title = "Whole System";
  ASSERT_TRUE(MakeToneMp3(music + "/tone.mp3", tone));
  WriteDemoDatabase(temp.File("db/demo.zubdb"), music);

  // zubAdmin: Icecast's passwords in a copy of Debian's icecast.xml.
  const std::string icecastXml = temp.File("icecast.xml");
  ASSERT_TRUE(WriteFile(icecastXml, ReadFile("/etc/icecast2/icecast.xml"), 0640));
  const CIcecastSettings shown = ReadIcecastStep(icecastXml);
  CIcecastSettings typed = shown;
  typed.adminPassword = "whole admin";
  typed.sourcePassword = "whole <source> & more";
  typed.relayPassword = "whole relay";
  ASSERT_NO_THROW(SaveIcecastStep(icecastXml, shown, typed, IsFirstSetup(), key));

  // The administrator moves Icecast off Debian's 8000, to a free port, and configures it again
  // without changing a password: zubAdmin tells zubStation the new port.
  TestIcecast icecast(TestIcecast::GivenConfig{icecastXml});
  {
    std::string text = ReadFile(icecastXml);
    const size_t at = text.find("<port>8000</port>");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 17, "<port>" + std::to_string(icecast.Port()) + "</port>");
    ASSERT_TRUE(WriteFile(icecastXml, text, 0640));
    const CIcecastSettings unchanged = ReadIcecastStep(icecastXml);
    const IcecastStepResult result = SaveIcecastStep(icecastXml, unchanged, unchanged, IsFirstSetup(), key);
    EXPECT_NE(result.done.find("IcecastPort=" + std::to_string(icecast.Port())), std::string::npos) << result.done;
  }
  // Then zubStation's step, which gives zubPlayer its port, password and Stream URL.
  const int32_t port = FreeLoopbackPort();  // for zubStation
  ASSERT_NE(port, 0);
  std::string done;
  ASSERT_EQ(SaveServerStep(CServerSettings{"station admin", "client secret", temp.File("db"), port}, key, &done), "");
  ASSERT_TRUE(icecast.Start()) << icecast.ErrorLog();
  StationConfig config;
  config.port = port;
  config.machineSettingsFolder = temp.File("machine");
  StationProcess station(temp.File("station"), config);

  // zubPlayer as it starts: its settings, with the port, password and Stream URL from zubAdmin.
  CConnectionSettings settings;
  settings.Load(Settings("zubPlayer"), ReadScrambleKey());
  EXPECT_EQ(settings.Port, port);
  EXPECT_EQ(settings.Password, "client secret");
  settings.Server = "127.0.0.1";
  settings.Mountpoint = "whole";
  settings.Database = "demo";
  CStreamSettings stream;
  LoadStreamSettings(stream, Settings("zubPlayer"));
  EXPECT_EQ(stream.StreamUrl, icecast.Url());
  // The songs as they are: the test's Icecast is then heard without an encoder.
  const CStreamSettings passThrough = icecast.PassThroughStream();
  stream.StreamBitrate = passThrough.StreamBitrate;
  stream.StreamSampleRate = passThrough.StreamSampleRate;
  stream.StreamAudioFormat = passThrough.StreamAudioFormat;

  std::vector<FileEntry> files;
  OpenService(settings, stream, -1, {[&](const std::vector<FileEntry>& f) { files = f; }, [](auto&) {}, [](auto&) {}});
  ASSERT_EQ(files.size(), 1u) << station.Log();
  SendListCommand(settings, CMD_ADD_TO_PLAYLIST, {files[0].id});
  ExchangeCommandValue(settings, CMD_SET_PLAYER_STATUS, PLAYER_PLAYING, false);

  TestListener listener(icecast.Port(), "/whole");
  ASSERT_TRUE(listener.Start()) << station.Log();
  EXPECT_TRUE(listener.WaitForTitle("Qorvindale - Whole System", 15s)) << station.Log();
  EXPECT_TRUE(listener.WaitForBytes(20000, 15s));
  ExchangeCommand(settings, CMD_RELEASE_SERVICE, false);
}

}  // namespace
