// zubAdmin's Icecast step on a copy of Debian's icecast.xml and settings in temporary folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "admin/IcecastStep.h"
#include "admin/ServerSettings.h"
#include "client/StreamSettingsStore.h"
#include "platform/Settings.h"
#include "station/server/IcecastUrl.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestIcecast.h"

namespace {

using namespace zubtest;

class IcecastStepTest : public ::testing::Test {
protected:
  void SetUp() override {
    original = ReadFile("/etc/icecast2/icecast.xml");
    ASSERT_FALSE(original.empty()) << "Debian's icecast.xml (package icecast2)";
    ASSERT_TRUE(WriteFile(path, original, 0640));
  }
  void Edit(const std::string& from, const std::string& to) {
    std::string text = ReadFile(path);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    ASSERT_TRUE(WriteFile(path, text.replace(at, from.size(), to), 0640));
  }
  std::string Station(const std::string& name) {
    return Settings("zubStation").ReadFrom(Settings::MACHINE, name).value_or("<none>");
  }
  // Whether the real Icecast, started on the file as it is, takes the source password zubStation
  // stores.
  void ExpectIcecastTakesZubStationsPassword() {
    const std::string stored = UnscrambleHex(Station("IcecastPassword"), key);
    ASSERT_FALSE(stored.empty());
    TestIcecast icecast(TestIcecast::GivenConfig{path});
    ASSERT_TRUE(icecast.Start()) << icecast.ErrorLog();
    EXPECT_EQ(icecast.SourceLogin("/zubtest", stored), 200) << icecast.ErrorLog();
  }

  TempFolder dir;
  const std::string path = dir.File("icecast.xml");
  ScopedEnv machineDir{"ZUB_MACHINE_CONFIG_DIR", dir.File("machine")};
  ScopedEnv userDir{"XDG_CONFIG_HOME", dir.File("user")};
  ScopedEnv noSudo{"SUDO_UID", ""};
  ScopedEnv noPkexec{"PKEXEC_UID", ""};
  const std::string playerFile = dir.File("user/Quillomere/zubPlayer.conf");
  const ScrambleKey key = DefaultScrambleTable();
  std::string original;
};

TEST_F(IcecastStepTest, ZubStationGetsWhatTheFileHoldsAndWhereIcecastListens) {
  Edit("<port>8000</port>", "<port>8100</port>");
  Edit("<!-- <bind-address>127.0.0.1</bind-address> -->", "<bind-address>127.0.0.2</bind-address>");
  const CIcecastSettings shown = ReadIcecastStep(path);
  CIcecastSettings mine = shown;
  mine.sourcePassword = "new source";
  const IcecastStepResult result = SaveIcecastStep(path, shown, mine, false, key);
  EXPECT_EQ(result.warning, "");
  EXPECT_NE(result.done.find("IcecastAddress=127.0.0.2, IcecastPort=8100"), std::string::npos) << result.done;
  EXPECT_NE(result.done.find(Settings("zubStation").FilePath(Settings::MACHINE)), std::string::npos) << result.done;
  EXPECT_EQ(Station("IcecastPassword"), ScrambleToHex("new source", key));
  EXPECT_EQ(Station("IcecastAddress"), "127.0.0.2");
  EXPECT_EQ(Station("IcecastPort"), "8100");

  // Icecast moved back to every address: zubStation's address is the default again.
  Edit("<bind-address>127.0.0.2</bind-address>", "<bind-address>0.0.0.0</bind-address>");
  const CIcecastSettings again = ReadIcecastStep(path);
  EXPECT_EQ(again.sourcePassword, "new source");
  SaveIcecastStep(path, again, again, false, key);
  EXPECT_EQ(Station("IcecastAddress"), "127.0.0.1");
}

// A source password zubAdmin cannot change, found when the dialog would open or when it is
// confirmed: nothing changes, and zubStation gets no password Icecast does not have.
TEST_F(IcecastStepTest, ASourcePasswordThatCanNotBeChangedChangesNothing) {
  const std::string active = "<source-password>hackme</source-password>";
  for (const std::string& unreachable : {"<!-- " + active + " -->", std::string("<source-password\n>hackme</source-password>"),
                                        std::string("<source-password type=\"x\">hackme</source-password>")}) {
    ASSERT_TRUE(WriteFile(path, original, 0640));
    const CIcecastSettings shown = ReadIcecastStep(path);
    Edit(active, unreachable);  // while the dialog is open
    const std::string meanwhile = ReadFile(path);
    CIcecastSettings mine = shown;
    mine.sourcePassword = "new source";
    try {
      SaveIcecastStep(path, shown, mine, false, key);
      ADD_FAILURE() << unreachable;
    } catch (const IcecastConfigError& e) {
      EXPECT_NE(std::string(e.what()).find("holds no source password that zubAdmin can change"), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find("Nothing was changed."), std::string::npos);
    }
    EXPECT_EQ(ReadFile(path), meanwhile);
    EXPECT_EQ(Station("IcecastPassword"), "<none>");
    EXPECT_THROW(ReadIcecastStep(path), IcecastConfigError) << "the next dialog is not opened either";
  }
}

// zubStation accepts zubPlayer's stream only where it reaches Icecast itself: Icecast moved, the
// Icecast step points zubPlayer there too, and keeps zubPlayer's other settings. zubPlayer's
// settings that cannot be written are a warning; zubStation's are written all the same.
TEST_F(IcecastStepTest, IcecastMovedZubPlayersStreamUrlFollows) {
  ASSERT_TRUE(WriteFile(playerFile, "Port=9000\nStreamUrl=http://127.0.0.1:8000\nStreamFormat=ogg\n", 0600));
  Edit("<port>8000</port>", "<port>8100</port>");
  const CIcecastSettings shown = ReadIcecastStep(path);
  IcecastStepResult result = SaveIcecastStep(path, shown, shown, false, key);
  EXPECT_EQ(result.warning, "");
  EXPECT_NE(result.done.find("zubPlayer's settings (" + playerFile +
                             ") now hold the Stream URL http://127.0.0.1:8100, where zubStation reaches Icecast."),
            std::string::npos)
      << result.done;
  CStreamSettings stream;
  LoadStreamSettings(stream, Settings("zubPlayer"));
  EXPECT_EQ(stream.StreamUrl, "http://127.0.0.1:8100");
  EXPECT_EQ(stream.StreamFormat, "ogg") << "the other settings stay";
  EXPECT_EQ(Settings("zubPlayer").ReadLong("Port", 0), 9000);
  // zubStation's own check, as it opens the client's service.
  std::string url = CompleteStreamSettings(stream, "", "stream").StreamUrl;
  std::string reason;
  EXPECT_TRUE(PinStreamUrlToIcecast(&url, Station("IcecastAddress"), std::stoi(Station("IcecastPort")), &reason))
      << stream.StreamUrl << ": " << reason;

  std::filesystem::remove_all(dir.File("user/Quillomere"));
  ASSERT_TRUE(WriteFile(dir.File("user/Quillomere"), "a file in the folder's place"));
  Edit("<port>8100</port>", "<port>8200</port>");
  result = SaveIcecastStep(path, shown, shown, false, key);
  EXPECT_NE(result.warning.find("zubPlayer's Stream URL could not be set to http://127.0.0.1:8200: Can not write "
                                "the settings file " +
                                playerFile),
            std::string::npos)
      << result.warning;
  EXPECT_EQ(result.done.find("zubPlayer"), std::string::npos) << result.done;
  EXPECT_EQ(Station("IcecastPort"), "8200");
}

TEST_F(IcecastStepTest, AListenSocketZubStationCanNotFollowIsAWarningAndThePasswordStillGoes) {
  Edit("<!-- <bind-address>127.0.0.1</bind-address> -->", "<bind-address>::1</bind-address>");
  ASSERT_EQ(WriteIcecastSettings("old", IcecastListen{"127.0.0.1", 8000}, key), "");
  const CIcecastSettings shown = ReadIcecastStep(path);
  CIcecastSettings mine = shown;
  mine.sourcePassword = "new source";
  const IcecastStepResult result = SaveIcecastStep(path, shown, mine, false, key);
  EXPECT_NE(result.warning.find("binds to ::1"), std::string::npos) << result.warning;
  EXPECT_NE(result.warning.find("IcecastAddress and IcecastPort"), std::string::npos) << result.warning;
  EXPECT_EQ(Station("IcecastPassword"), ScrambleToHex("new source", key));
  EXPECT_EQ(Station("IcecastPort"), "8000") << "left as it was";
}

// The limits are the first set-up's: a later set-up leaves what the owner tuned.
TEST_F(IcecastStepTest, OnlyTheFirstSetupSetsTheLimits) {
  ASSERT_TRUE(IsFirstSetup());
  CIcecastSettings shown = ReadIcecastStep(path);
  SaveIcecastStep(path, shown, shown, IsFirstSetup(), key);
  IcecastXml xml = IcecastXml::Load(path);
  EXPECT_EQ(xml.Get("clients"), "16");
  EXPECT_EQ(xml.Get("loglevel"), "2");
  EXPECT_FALSE(IsFirstSetup()) << "zubStation's settings now hold the source password";

  Edit("<clients>16</clients>", "<clients>40</clients>");
  shown = ReadIcecastStep(path);
  SaveIcecastStep(path, shown, shown, IsFirstSetup(), key);
  xml = IcecastXml::Load(path);
  EXPECT_EQ(xml.Get("clients"), "40");
  EXPECT_EQ(xml.Get("sources"), "4");
}

// Icecast takes the last of two <source-password>s; zubStation gets that one, and a typed
// password goes to both.
TEST_F(IcecastStepTest, OfTwoSourcePasswordsZubStationGetsTheOneIcecastTakes) {
  Edit("<source-password>hackme</source-password>",
       "<source-password>first</source-password>\n        <source-password>second</source-password>");
  const CIcecastSettings shown = ReadIcecastStep(path);
  EXPECT_EQ(shown.sourcePassword, "second");
  SaveIcecastStep(path, shown, shown, false, key);
  EXPECT_EQ(Station("IcecastPassword"), ScrambleToHex("second", key));
  ExpectIcecastTakesZubStationsPassword();

  CIcecastSettings mine = ReadIcecastStep(path);
  mine.sourcePassword = "typed";
  SaveIcecastStep(path, shown, mine, false, key);
  EXPECT_EQ(Station("IcecastPassword"), ScrambleToHex("typed", key));
  EXPECT_EQ(IcecastXml::Load(path).IcecastReads("source-password"), "typed");
  ExpectIcecastTakesZubStationsPassword();
}

// A last <source-password> that Icecast does not take as its own (one of a <mount>) would make
// the dialog show and zubStation get another password than Icecast's: refused.
TEST_F(IcecastStepTest, ASourcePasswordIcecastDoesNotTakeIsRefused) {
  Edit("</icecast>",
       "    <mount type=\"normal\">\n        <mount-name>/m</mount-name>\n"
       "        <source-password>mounts</source-password>\n    </mount>\n</icecast>");
  const std::string edited = ReadFile(path);
  try {
    ReadIcecastStep(path);
    ADD_FAILURE() << "the dialog would show the mount's password";
  } catch (const IcecastConfigError& e) {
    EXPECT_NE(std::string(e.what()).find("would give Icecast another source password"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(ReadFile(path), edited);
  EXPECT_EQ(Station("IcecastPassword"), "<none>");
}

// A file declared ISO-8859-1: a typed "pé" as UTF-8 bytes would be read by Icecast as "pÃ©".
// What zubStation stores is what Icecast reads, and the real Icecast takes it.
TEST_F(IcecastStepTest, InAFileOfAnotherEncodingIcecastReadsThePasswordZubStationStores) {
  ASSERT_TRUE(WriteFile(path, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + original, 0640));
  const CIcecastSettings shown = ReadIcecastStep(path);
  CIcecastSettings mine = shown;
  mine.sourcePassword = "p\xc3\xa9";
  mine.adminUser = "J\xc3\xb6rg \xe2\x82\xac";  // a character Latin-1 has and one it lacks
  SaveIcecastStep(path, shown, mine, false, key);
  const IcecastXml xml = IcecastXml::Load(path);
  EXPECT_EQ(xml.IcecastReads("source-password"), "p\xc3\xa9");
  EXPECT_EQ(xml.IcecastReads("admin-user"), "J\xc3\xb6rg \xe2\x82\xac");
  EXPECT_EQ(Station("IcecastPassword"), ScrambleToHex("p\xc3\xa9", key));
  EXPECT_EQ(ReadIcecastStep(path).sourcePassword, "p\xc3\xa9") << "the dialog shows it again";
  ExpectIcecastTakesZubStationsPassword();
}

// A file declared ISO-8859-1 may hold raw Latin-1 bytes of its own (é is 0xE9), anywhere: they are
// read as Icecast reads them, every element stays changeable, and the file stays Latin-1.
TEST_F(IcecastStepTest, RawLatin1BytesInAFileDeclaredISO88591) {
  const struct {
    const char* name;
    const char* from;
    const char* to;
    const char* source;  // what the dialog shows and zubStation gets, UTF-8
  } cases[] = {
      {"InAComment", "location and admin", "caf\xe9 location and admin", "hackme"},
      {"InAnotherElement", "<location>Earth</location>", "<location>Caf\xe9</location>", "hackme"},
      {"InTheSourcePassword", "<source-password>hackme</source-password>", "<source-password>p\xe9</source-password>",
       "p\xc3\xa9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFile(path, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + original, 0640));
    Edit(c.from, c.to);
    const IcecastXml file = IcecastXml::Load(path);
    for (const char* element : {"admin-user", "admin-password", "source-password", "relay-password", "clients"})
      EXPECT_TRUE(file.Holds(element)) << element;
    CIcecastSettings shown;
    ASSERT_NO_THROW(shown = ReadIcecastStep(path));
    EXPECT_EQ(shown.sourcePassword, c.source);
    CIcecastSettings mine = shown;
    mine.adminUser = "J\xc3\xb6rg";
    mine.adminPassword = "typed admin";
    IcecastStepResult result;
    ASSERT_NO_THROW(result = SaveIcecastStep(path, shown, mine, false, key));
    EXPECT_EQ(result.warning, "");

    const std::string written = ReadFile(path);
    EXPECT_TRUE(IsWellFormedXml(written));
    EXPECT_NE(written.find(c.to), std::string::npos) << "the file's own bytes stay";
    EXPECT_EQ(written.find('\xc3'), std::string::npos) << "no UTF-8 in it";
    const IcecastXml xml = IcecastXml::Load(path);
    EXPECT_EQ(xml.IcecastReads("admin-user"), "J\xc3\xb6rg");
    EXPECT_EQ(xml.IcecastReads("admin-password"), "typed admin");
    EXPECT_EQ(Station("IcecastPassword"), ScrambleToHex(c.source, key));
    ExpectIcecastTakesZubStationsPassword();
  }
}

// A value typed for an element the file lacks is said not to be written.
TEST_F(IcecastStepTest, ATypedValueTheFileHasNoElementForIsNamedAsNotWritten) {
  Edit("<admin-password>hackme</admin-password>", "<!-- <admin-password>hackme</admin-password> -->");
  const CIcecastSettings shown = ReadIcecastStep(path);
  EXPECT_EQ(shown.adminPassword, "");
  CIcecastSettings mine = shown;
  mine.adminPassword = "typed admin";
  mine.relayPassword = "typed relay";
  const IcecastStepResult result = SaveIcecastStep(path, shown, mine, false, key);
  EXPECT_NE(result.warning.find("Not written: what you typed for <admin-password>."), std::string::npos)
      << result.warning;
  EXPECT_EQ(result.warning.find("relay-password"), std::string::npos) << "that one was written";
  EXPECT_EQ(ReadFile(path).find("typed admin"), std::string::npos);
  EXPECT_EQ(IcecastXml::Load(path).Get("relay-password"), "typed relay");
}

}  // namespace
