#include <gtest/gtest.h>

#include <fcntl.h>

#include "core/Player.h"
#include "station/stream/SongFile.h"
#include "station/stream/SongInfo.h"
#include "tests/support/TestAudio.h"
#include "tests/support/TestProcess.h"

namespace {

struct InfoAdapter : PlayerNotificationAdapter {
  std::vector<std::string> infos;
  void OnInfo(const std::string& text) override { infos.push_back(text); }
};

// The title of the song at path, read as the stream player reads it: from the opened file.
std::string Title(const std::string& path, const std::string& ext, PlayerNotificationAdapter* adapter) {
  std::string error;
  const UniqueFd fd = OpenSongFile(path, &error);
  EXPECT_TRUE(fd) << error;
  return ReadSongInfo(fd.Get(), path, nullptr, ext, adapter);
}

std::string Id3v1(const std::string& title, const std::string& artist) {
  std::string tag(128, '\0');
  tag.replace(0, 3, "TAG");
  tag.replace(3, std::min<size_t>(title.size(), 30), title.substr(0, 30));
  tag.replace(33, std::min<size_t>(artist.size(), 30), artist.substr(0, 30));
  return tag;
}

TEST(ReadSongInfo, Mp3UsesTheId3v1TagOrTheFileName) {
  zubtest::TempFolder dir;
  struct Case {
    const char* name;
    std::string content;
    const char* ext;
    std::string expected;
  } cases[] = {
      {"tagged.mp3", std::string(500, 'x') + Id3v1("B", "A"), ".mp3", "A - B"},
      {"long.mp3", std::string(10, 'x') + Id3v1(std::string(30, 't'), std::string(30, 'a')),
       ".mp3", std::string(30, 'a') + " - " + std::string(30, 't')},  // full fields
      {"plain.mp3", std::string(500, 'x'), ".mp3", "plain"},
      // Shorter than a tag: the start of the file is no tag even if it says "TAG".
      {"short.mp3", "TAGxxxxxxxxx", ".mp3", "short"},
      // Capital extension: not examined for a tag.
      {"caps.MP3", std::string(500, 'x') + Id3v1("B", "A"), ".MP3", "caps"},
      {"song.v2.wav", "RIFF", ".wav", "song.v2"},
  };
  for (const Case& c : cases) {
    std::string path = dir.File(c.name);
    zubtest::WriteFile(path, c.content);
    InfoAdapter adapter;
    EXPECT_EQ(Title(path, c.ext, &adapter), c.expected) << c.name;
    ASSERT_FALSE(adapter.infos.empty());
    EXPECT_EQ(adapter.infos.back(), "Songinfo is (" + c.expected + ")");
  }
}

TEST(ReadSongInfo, OggUsesExactlyTheArtistAndTitleComments) {
  zubtest::TempFolder dir;
  struct Case {
    std::vector<std::string> comments;
    std::string expected;
  } cases[] = {
      {{"artist=A", "TiTlE=B"}, "A - B"},
      {{"TITLE=B"}, "B"},
      {{"ARTIST=A"}, "A - "},
      {{}, ""},
      // Other fields that merely begin like ARTIST or TITLE are not the artist or title.
      {{"ARTISTSORT=Zed", "TITLEX=no", "TITLE=B"}, "B"},
      {{"ARTIST=first", "ARTIST=second", "TITLE=B"}, "second - B"},
  };
  for (const Case& c : cases) {
    zubtest::ToneSpec tone;
    tone.seconds = 0.2;
    tone.comments = c.comments;
    std::string path = dir.File("s.ogg");
    ASSERT_TRUE(zubtest::MakeToneOgg(path, tone));
    InfoAdapter adapter;
    EXPECT_EQ(Title(path, ".ogg", &adapter), c.expected);
  }
}

TEST(ReadSongInfo, UnreadableOrForeignFilesOnlyLoseTheirTitle) {
  zubtest::TempFolder dir;
  // A descriptor that cannot be read: a folder's.
  const UniqueFd folder(::open(dir.Path().c_str(), O_RDONLY | O_CLOEXEC));
  InfoAdapter adapter;
  EXPECT_EQ(ReadSongInfo(folder.Get(), dir.File("x.mp3"), nullptr, ".mp3", &adapter), "x");
  EXPECT_EQ(ReadSongInfo(folder.Get(), dir.File("x.ogg"), nullptr, ".ogg", &adapter), "x");

  std::string fake = dir.File("fake.ogg");
  zubtest::WriteFile(fake, "not vorbis at all");
  InfoAdapter adapter2;
  EXPECT_EQ(Title(fake, ".ogg", &adapter2), "fake");
  EXPECT_EQ(adapter2.infos.front(),
            "Input does not appear to be an Ogg Vorbis bitstream. No metadata support.");

  // A bare name (the pause file) has no folder part and gives no title.
  InfoAdapter adapter3;
  std::string bare = "zub-bare-name-test.mp3";
  zubtest::WriteFile(bare, std::string(300, 'x'));
  EXPECT_EQ(Title(bare, ".mp3", &adapter3), "");
  std::remove(bare.c_str());
}

}  // namespace
