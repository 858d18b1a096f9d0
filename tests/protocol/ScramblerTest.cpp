/*
 * Covers the scrambled hex form of stored passwords, the password proof, and loading the scramble
 * table from the machine setting. ScrambleToHex XORs the text with a 32-byte table that starts
 * again after 32 bytes and writes two upper-case hex digits per byte; UnscrambleHex reverses it
 * and accepts malformed input. ScramblePassword makes an HMAC-SHA256 proof of a ProofSubject keyed
 * with the password, and ProofMatches checks a proof against a password and subject. The proof
 * cases change one subject field at a time and expect rejection. The last test reads the table
 * through Settings the way a program does at start.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Settings.h"
#include "protocol/Protocol.h"
#include "protocol/Scrambler.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;

// Turns each pair of hex digits into one byte. The i + 1 bound drops a trailing odd digit.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

TEST(ScramblerTest, StoredFormRoundTripsEveryByteValue) {
  std::string plain;
  // 300 bytes wrap past 255, so every byte value appears at least once, and the text runs through
  // the 32-byte table more than once.
  for (int i = 0; i < 300; ++i) plain += static_cast<char>(i & 0xFF);
  const ScrambleKey& key = DefaultScrambleTable();
  const std::string hex = ScrambleToHex(plain, key);
  // Two hex digits per byte: 600 characters for 300 bytes.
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
  // 'A' is 0x41. 0x41 ^ 0x0F = 0x4E and 0x41 ^ 0xF0 = 0xB1, which gives "4EB1" from the first two
  // table bytes.
  EXPECT_EQ(ScrambleToHex("AA", table), "4EB1");
  const std::string hex = ScrambleToHex(std::string(33, 'A'), table);
  // Byte 32 starts at hex offset 64 and uses table[0] again, so it is scrambled like byte 0.
  EXPECT_EQ(hex.substr(64, 2), hex.substr(0, 2));
  EXPECT_EQ(hex.substr(4, 2), "41");  // a zero table byte leaves the byte as it is
}

// Odd lengths and non-hex characters give a shorter or substituted result instead of a failure,
// and nothing is read past the input.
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

TEST(ScramblerTest, ProofIsTheHmacOfItsSubjectKeyedWithThePassword) {
  // Reference values computed independently: HMAC-SHA256 over the label with its terminating
  // zero, the little-endian challenge, the host with its length, (the command code,) (a push's
  // receiver: its address as a number, then its port,) the service with its length.
  EXPECT_EQ(ScramblePassword("secret", ProofSubject::Command(0x01020304, "alpha", CMD_GET_PLAYLIST, "mount")),
            FromHex("2334dd15a8da9a44652dd3884fc850b002d44e558e151fa9317f92dfcc4aff10"));
  EXPECT_EQ(ScramblePassword("secret", ProofSubject::Push(0x01020304, "station", {0x7F000001, 9899}, "mount")),
            FromHex("3751a85d56baf0c66deaa047f5f89281ed77534b5428931ca36c08ff6cd9c4c6"));
  EXPECT_EQ(ScramblePassword("", ProofSubject::Push(0, "", {}, "")),
            FromHex("247e61379f3105a8f1c93dba3877acf4e9007ec087535b01e33211587f23f34f"));
  const ProofSubject subject = ProofSubject::Push(9, "h", {}, "s");
  // ProofMatches is given the password and the subject, not the proof's inputs. Changing the case
  // of one letter of the password is enough to fail.
  EXPECT_TRUE(ProofMatches(ScramblePassword("secret", subject), "secret", subject));
  EXPECT_FALSE(ProofMatches(ScramblePassword("secret", subject), "secreT", subject));
}

// Each case makes a proof for madeFor and checks it as checkedAs with the same password, so only
// the subject differs. The last case moves one character from the host to the service ("alph" +
// "amount" against "alpha" + "mount"). The length prefixes in the subject keep the two subjects
// apart.
TEST(ScramblerTest, AProofIsGoodOnlyForTheHandshakeItWasMadeFor) {
  const ProofSubject command = ProofSubject::Command(7, "alpha", CMD_GET_PLAYLIST, "mount");
  // The owner's zubPlayer at 192.168.1.10, pushed to on 9899.
  const IPv4Endpoint owner{0xC0A8010A, 9899};
  const ProofSubject push = ProofSubject::Push(7, "alpha", owner, "mount");
  const struct {
    const char* name;
    ProofSubject madeFor, checkedAs;
    bool accepted;
  } cases[] = {
      {"the same command", command, command, true},
      {"the same push", push, push, true},
      {"a push's proof as a command's", push, command, false},
      {"a command's proof as a push's", command, push, false},
      {"one command's proof as another's", command, ProofSubject::Command(7, "alpha", CMD_LIST_SERVICES, "mount"),
       false},
      {"for another service", command, ProofSubject::Command(7, "alpha", CMD_GET_PLAYLIST, "other"), false},
      {"from another host", push, ProofSubject::Push(7, "beta", owner, "mount"), false},
      {"a push taken in at the owner's address, checked by another machine", push,
       ProofSubject::Push(7, "alpha", {0xC0A8010B, 9899}, "mount"), false},
      {"a push taken in at the owner's address, checked on another port there", push,
       ProofSubject::Push(7, "alpha", {0xC0A8010A, 9901}, "mount"), false},
      {"for another challenge", command, ProofSubject::Command(8, "alpha", CMD_GET_PLAYLIST, "mount"), false},
      {"the same bytes split elsewhere", ProofSubject::Push(7, "alph", owner, "amount"), push, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProofMatches(ScramblePassword("pw", c.madeFor), "pw", c.checkedAs), c.accepted) << c.name;
}

// Both settings locations point into the temporary folder, so only what this test writes is read.
TEST(ScramblerTest, MachineSettingReplacesTheTable) {
  TempFolder folder;
  ScopedEnv machine("ZUB_MACHINE_CONFIG_DIR", folder.File("etc"));
  ScopedEnv user("XDG_CONFIG_HOME", folder.File("home"));
  // What every program does at start: the machine setting, through the settings layer.
  const auto load = [](bool* invalid) {
    // Reads the MACHINE layer alone, so the user-level value written below has no effect.
    return ScrambleKeyFromSetting(Settings(SCRAMBLE_TABLE_PROGRAM).ReadFrom(Settings::MACHINE, SCRAMBLE_TABLE_NAME),
                                  invalid);
  };
  bool invalid = true;
  // With nothing stored, the built-in table comes back and invalid is cleared.
  EXPECT_EQ(load(&invalid), DefaultScrambleTable());
  EXPECT_FALSE(invalid);

  // 64 digits in mixed case. Byte 1 comes from "11" and byte 31 from "FF", and both are checked
  // below.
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

  // The bad forms are 63 digits, 65 digits, and a non-hex first digit. Each one falls back to the
  // built-in table and sets invalid.
  for (const std::string& bad : {hex.substr(1), hex + "0", "X" + hex.substr(1)}) {
    Settings s("Quillomere");
    s.Write("ScrambleTable", bad, Settings::MACHINE);
    // Flushed explicitly because s is still in scope when load reads the setting.
    s.Flush();
    EXPECT_EQ(load(&invalid), DefaultScrambleTable()) << bad;
    EXPECT_TRUE(invalid) << bad;
  }
}

}  // namespace
