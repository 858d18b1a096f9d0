#include <gtest/gtest.h>

#include <string>

#include "platform/Settings.h"
#include "protocol/Scrambler.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

TEST(ScramblerTest, StoredFormRoundTripsEveryByteValue) {
  std::string plain;
  for (int i = 0; i < 300; ++i) plain += static_cast<char>(i & 0xFF);
  const ScrambleKey& key = DefaultScrambleTable();
  const std::string hex = ScrambleToHex(plain, key);
  ASSERT_EQ(hex.size(), 2 * plain.size());
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(UnscrambleHex(hex, key), plain);
  EXPECT_EQ(ScrambleToHex("", key), "");
  EXPECT_EQ(UnscrambleHex("", key), "");
}

TEST(ScramblerTest, StoredFormXorsTheTableAndStartsItAgainAfter32Bytes) {
  ScrambleKey table{};
  table[0] = 0x0F;
  table[1] = 0xF0;
  EXPECT_EQ(ScrambleToHex("AA", table), "4EB1");
  const std::string hex = ScrambleToHex(std::string(33, 'A'), table);
  EXPECT_EQ(hex.substr(64, 2), hex.substr(0, 2));
  EXPECT_EQ(hex.substr(4, 2), "41");  // a zero table byte leaves the byte as it is
}

TEST(ScramblerTest, MalformedStoredFormsStayInsideTheirResult) {
  const ScrambleKey zero{};
  const struct {
    const char* hex;
    std::string plain;
  } cases[] = {
      {"414", "A"},           // a trailing odd digit is ignored
      {"4", ""},
      {"6a6B", "jk"},         // lower case is read too
      {"ZZ41", std::string("\0A", 2)},  // no digit counts as 0
      {"G1", "\x01"},
  };
  for (const auto& c : cases) EXPECT_EQ(UnscrambleHex(c.hex, zero), c.plain) << c.hex;
}

TEST(ScramblerTest, ProofIsTheHmacOfTheChallengeKeyedWithThePassword) {
  // Reference values computed independently (HMAC-SHA256 over the little-endian challenge).
  EXPECT_EQ(ScramblePassword("secret", 0x01020304),
            FromHex("35e798cc559f3acb47638ac8e26494a6c4752eb792ffef9ec65094aa6a1644ec"));
  EXPECT_EQ(ScramblePassword("", 0), FromHex("aa7855e13839dd767cd5da7c1ff5036540c9264b7a803029315e55375287b4af"));
  EXPECT_NE(ScramblePassword("secret", 1), ScramblePassword("secret", 2));
  EXPECT_TRUE(ProofMatches(ScramblePassword("secret", 9), "secret", 9));
  EXPECT_FALSE(ProofMatches(ScramblePassword("secret", 9), "secreT", 9));
}

TEST(ScramblerTest, MachineSettingReplacesTheTable) {
  TempFolder folder;
  ScopedEnv machine("ZUB_MACHINE_CONFIG_DIR", folder.File("etc"));
  ScopedEnv user("XDG_CONFIG_HOME", folder.File("home"));
  // What every program does at start: the machine setting, through the settings layer.
  const auto load = [](bool* invalid) {
    return ScrambleKeyFromSetting(Settings(SCRAMBLE_TABLE_PROGRAM).ReadFrom(Settings::MACHINE, SCRAMBLE_TABLE_NAME),
                                  invalid);
  };
  bool invalid = true;
  EXPECT_EQ(load(&invalid), DefaultScrambleTable());
  EXPECT_FALSE(invalid);

  const std::string hex = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
  {
    Settings s("Quillomere");
    s.Write("ScrambleTable", "0000000000000000000000000000000000000000000000000000000000000000");  // user: ignored
    s.Write("ScrambleTable", hex, Settings::MACHINE);
  }
  const ScrambleKey loaded = load(&invalid);
  EXPECT_FALSE(invalid);
  EXPECT_EQ(loaded[1], 0x11);
  EXPECT_EQ(loaded[31], 0xFF);

  for (const std::string& bad : {hex.substr(1), hex + "0", "X" + hex.substr(1)}) {
    Settings s("Quillomere");
    s.Write("ScrambleTable", bad, Settings::MACHINE);
    s.Flush();
    EXPECT_EQ(load(&invalid), DefaultScrambleTable()) << bad;
    EXPECT_TRUE(invalid) << bad;
  }
}

}  // namespace
