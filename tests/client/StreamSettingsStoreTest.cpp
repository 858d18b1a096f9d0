// The stream settings in the user's settings file, and the values the Stream Options dialog
// offers.
#include <gtest/gtest.h>

#include "client/StreamChoices.h"
#include "client/StreamSettingsStore.h"
#include "platform/Settings.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;

// Each test inherits PrivateSettings, so Settings("zubPlayer") opens a settings file in a private
// folder rather than the user's own.
class StreamSettingsStoreTest : public ::testing::Test, public PrivateSettings {};

// The format is set to "ogg" before loading from a file where nothing was stored; it must come
// back as the default, so loading overwrites every field rather than keeping what the record held.
TEST_F(StreamSettingsStoreTest, AnEmptyKeyGivesTheRecordsDefaults) {
  CStreamSettings loaded;
  loaded.StreamFormat = "ogg";
  LoadStreamSettings(loaded, Settings("zubPlayer"));
  EXPECT_EQ(loaded, CStreamSettings());
}

TEST_F(StreamSettingsStoreTest, EveryValueReadsBackAndThePasswordIsNeverStored) {
  CStreamSettings s;
  s.StreamUrl = "http://radio.example:8001";
  s.StreamPassword = "hackme";
  s.StreamFormat = "ogg";
  s.StreamBitrate = STREAM_UNCHANGED;
  s.StreamOggQuality = "6";
  s.StreamSampleRate = "48000";
  s.StreamAudioFormat = "Mono";
  s.StreamSiName = "Kitchen";
  s.StreamSiUrl = "http://example.org/";
  s.StreamSiGenre = "Jazz";
  s.StreamSiDescription = "Late = night";
  s.StreamSiPublic = false;
  {
    Settings config("zubPlayer");
    SaveStreamSettings(s, config);
  }
  // The raw file is read so the test can show that neither the password text nor its key reached
  // the disk, and that a false StreamSiPublic is written as 0.
  const std::string file = ReadFile(dir.File("config/Quillomere/zubPlayer.conf"));
  EXPECT_EQ(file.find("hackme"), std::string::npos);
  EXPECT_EQ(file.find("StreamPassword"), std::string::npos);
  EXPECT_NE(file.find("StreamSiPublic=0"), std::string::npos) << file;

  // A password is set before loading so the comparison proves that loading clears it; s has its
  // password cleared so every other field must match.
  CStreamSettings loaded;
  loaded.StreamPassword = "left over";
  LoadStreamSettings(loaded, Settings("zubPlayer"));
  s.StreamPassword.clear();
  EXPECT_EQ(loaded, s);
}

// Entries are found without regard to case. An empty string, or a value that no list holds, gives
// -1.
TEST(StreamChoicesTest, AStoredValueSelectsItsEntryWithoutRegardToCase) {
  const auto& choices = StreamChoices();
  const auto& format = choices[0].entries;
  const auto& bitrate = choices[1].entries;
  EXPECT_EQ(FindChoiceEntry(format, "ogg"), 1);
  EXPECT_EQ(FindChoiceEntry(format, "OGG"), 1);
  EXPECT_EQ(FindChoiceEntry(format, STREAM_UNCHANGED), -1);  // the format is always chosen
  EXPECT_EQ(FindChoiceEntry(bitrate, "<UNCHANGED>"), 0);
  EXPECT_EQ(FindChoiceEntry(bitrate, "100"), -1);
  EXPECT_EQ(FindChoiceEntry(bitrate, ""), -1);
  EXPECT_EQ(FindChoiceEntry(choices[4].entries, "stereo"), 2);
}

// With index -1 the stored value is kept as it is; with an index the entry's own text is returned
// instead.
TEST(StreamChoicesTest, AValueTheListLacksStaysUntilAnEntryIsChosen) {
  const auto& bitrate = StreamChoices()[1].entries;
  EXPECT_EQ(ChosenValue(bitrate, -1, "100"), "100");
  EXPECT_EQ(ChosenValue(bitrate, FindChoiceEntry(bitrate, "128"), "100"), "128");
  // A case-only match stores the entry's own spelling.
  const auto& format = StreamChoices()[0].entries;
  EXPECT_EQ(ChosenValue(format, FindChoiceEntry(format, "OGG"), "OGG"), "ogg");
}

}  // namespace
