// The connection settings in the user's settings file: defaults, the stored password form, the
// file's mode, and ports that cannot be used.
#include <gtest/gtest.h>

#include <climits>

#include "client/ConnectionSettings.h"
#include "platform/Settings.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;

// The fixture also takes dir, used below for the paths of the settings files, from
// PrivateSettings, so the files read here are the ones written by Store, Save and the tests.
class ConnectionSettingsTest : public ::testing::Test, public PrivateSettings {
protected:
  // Each call opens its own Settings for zubPlayer and loads with the fixture's key, so what Store
  // or Save wrote before is read back through the same path the program uses.
  CConnectionSettings Loaded() const {
    CConnectionSettings s;
    s.Load(Settings("zubPlayer"), key);
    return s;
  }
  // Writes one raw string under a name, so a test can plant text that Save would never produce,
  // such as a non-numeric port.
  void Store(const std::string& name, const std::string& value) {
    Settings config("zubPlayer");
    config.Write(name, value);
  }

  // The default table; the test of the machine's own key reads that key separately through
  // ReadScrambleKey.
  const ScrambleKey key = DefaultScrambleTable();
};

TEST_F(ConnectionSettingsTest, AnEmptyKeyGivesTheDefaultsAndAFreshInstallation) {
  const CConnectionSettings s = Loaded();
  EXPECT_EQ(s.Server, "localhost");
  EXPECT_EQ(s.Port, 9898);
  EXPECT_EQ(s.Mountpoint, "stream");
  EXPECT_EQ(s.Database, "zubManager");
  EXPECT_EQ(s.Password, "");  // the first-run guide's sign
  EXPECT_EQ(s.AutoFillThreshold, 10);
  EXPECT_EQ(s.Timer, 45);
}

TEST_F(ConnectionSettingsTest, SavedValuesReadBackAndThePasswordIsStoredScrambledInAPrivateFile) {
  CConnectionSettings s;
  s.Server = "jukebox.local";
  s.Port = 4000;
  s.Mountpoint = "kitchen";
  s.Database = "party";
  s.Password = "abc";
  s.AutoFillThreshold = 3;
  s.Timer = 90;
  {
    Settings config("zubPlayer");
    s.Save(config, key);
  }
  EXPECT_EQ(Loaded(), s);

  const std::string file = ReadFile(dir.File("config/Quillomere/zubPlayer.conf"));
  EXPECT_EQ(file.find("abc"), std::string::npos);
  const std::string stored = ScrambleToHex("abc", key);
  // Six characters for the three bytes of "abc": the stored form is two hex digits per byte.
  EXPECT_EQ(stored.size(), 6u);
  EXPECT_NE(file.find("Password=" + stored), std::string::npos) << file;
  // 0600 lets only the owner read or write the file that holds the scrambled password.
  EXPECT_EQ(FileMode(dir.File("config/Quillomere/zubPlayer.conf")), 0600);
}

// zubAdmin writes the client's password with the machine's key: both must read it alike.
TEST_F(ConnectionSettingsTest, TheMachinesOwnScramblerKeyIsUsed) {
  // With no machine file written yet, the default table is the key.
  EXPECT_EQ(ReadScrambleKey(), DefaultScrambleTable());
  const std::string hex(64, 'a');
  WriteFile(dir.File("machine/Quillomere.conf"), std::string("ScrambleTable=") + hex + "\n");
  ScrambleKey machineKey{};
  // The same hex text parsed directly gives the key that the machine file must yield.
  ASSERT_TRUE(ParseScrambleTable(hex, &machineKey));
  EXPECT_EQ(ReadScrambleKey(), machineKey);
}

TEST_F(ConnectionSettingsTest, AnEmptyPasswordIsStoredAsAnEmptyValue) {
  {
    Settings config("zubPlayer");
    CConnectionSettings().Save(config, key);
  }
  // An empty password gives an empty value line, not a scrambled form, and loads back as "".
  EXPECT_NE(ReadFile(dir.File("config/Quillomere/zubPlayer.conf")).find("Password=\n"), std::string::npos);
  EXPECT_EQ(Loaded().Password, "");
}

// Port + 1 is where the client listens for pushes, so both must be ports.
TEST_F(ConnectionSettingsTest, AStoredPortThatCannotBeUsedFallsBackToTheDefault) {
  // Each pair is the stored text and the Port that Loaded must give: 1 and 65534 are kept, while
  // 65535 would put the push port at 65536; zero, negative, too large and non-numeric text fall
  // back to 9898.
  const std::pair<const char*, int32_t> cases[] = {
      {"1", 1}, {"65534", 65534}, {"0", 9898}, {"-1", 9898}, {"65535", 9898}, {"99999", 9898}, {"port", 9898},
  };
  for (const auto& [stored, expected] : cases) {
    Store("Port", stored);
    EXPECT_EQ(Loaded().Port, expected) << stored;
  }
}

TEST(PortTextTest, TheLeadingNumberOfTheTextIsThePort) {
  // Leading whitespace and a sign are skipped before the digits, and parsing stops at the first
  // non-digit: "9898x" gives 9898, "- 1" gives 0 because a space follows the sign, and
  // "99999999999" comes back as INT32_MAX.
  const std::pair<const char*, long> cases[] = {
      {"9898", 9898}, {"9898x", 9898}, {" 42", 42}, {"\t+7", 7}, {"x", 0},
      {"", 0},        {"-1", -1},      {"- 1", 0},  {"99999999999", INT32_MAX},
  };
  for (const auto& [text, port] : cases) EXPECT_EQ(ParsePortText(text), port) << '"' << text << '"';
}

}  // namespace
