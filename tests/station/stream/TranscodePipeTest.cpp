/*
 * Tests the transcoding path. NeedsTranscoding decides from the settings whether a song needs
 * transcoding. BuildTranscodeCommand turns the settings, the song's extension and its decoded PCM
 * format into separate decoder and encoder argument lists. PipeOpen runs those lists as two child
 * processes joined by a pipe and returns a descriptor for reading the encoder's output. PipeClose,
 * or destroying a SongSource made from that descriptor, ends the pipe. The tests use real tone
 * files to check that pitch and length survive, and count descriptors, children and slots
 * afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "station/stream/SongFile.h"
#include "station/stream/SongSource.h"
#include "station/stream/TranscodePipe.h"
#include "tests/support/TestAudio.h"
#include "tests/support/TestProcess.h"

namespace {

using Args = std::vector<std::string>;

// Sets only the format and the encoder options; the URL and the other fields keep their defaults.
CStreamSettings Settings(const std::string& format, const std::string& bitrate,
                         const std::string& quality, const std::string& rate,
                         const std::string& channels) {
  CStreamSettings s;
  s.StreamFormat = format;
  s.StreamBitrate = bitrate;
  s.StreamOggQuality = quality;
  s.StreamSampleRate = rate;
  s.StreamAudioFormat = channels;
  return s;
}

// The value that leaves an option as the song has it. It is compared case-sensitively, so
// "<UNCHANGED>" counts as a real setting.
const std::string U = "<unchanged>";

// A two-second tone. The pipe tests expect it near 1000 Hz.
zubtest::ToneSpec Tone(int rate, int channels, int bitrate = 128) {
  zubtest::ToneSpec tone;
  tone.seconds = 2;
  tone.sampleRate = rate;
  tone.channels = channels;
  tone.bitrate = bitrate;
  return tone;
}

// For MP3, the bitrate, the sample rate and the channels each count, and the Ogg quality is
// ignored. For Ogg, the quality, the rate and the channels count, and the bitrate is ignored. The
// default settings need transcoding because their bitrate is "192". The format name is
// case-sensitive, so "MP3" counts as unknown.
TEST(NeedsTranscoding, AnyEncoderOptionOfTheFormatOrAnUnknownFormat) {
  struct Case {
    CStreamSettings s;
    bool expected;
  } cases[] = {
      {Settings("mp3", U, "5", U, U), false},  // the Ogg quality does not matter for MP3
      {Settings("mp3", "128", U, U, U), true},
      {Settings("mp3", U, U, "22050", U), true},
      {Settings("mp3", U, U, U, "Stereo"), true},
      {Settings("ogg", "128", U, U, U), false},
      {Settings("ogg", U, "5", U, U), true},
      {Settings("ogg", U, U, U, "Mono"), true},
      {Settings("MP3", U, U, U, U), true},
      {Settings("mp3", U, U, U, "<UNCHANGED>"), true},
      {CStreamSettings(), true},
  };
  for (const Case& c : cases) EXPECT_EQ(NeedsTranscoding(c.s), c.expected);
}

// lame is given rates in kHz (44100 gives "44.1", 22050 gives "22.05", 48000 gives "48"). "-m m"
// tells lame that the source is mono, and "-a" asks it to downmix stereo. oggenc's -R and -C
// describe the source PCM, while --resample and --downmix describe what the stream wants. Options
// left at U are not passed at all. The extension chooses the decoder regardless of case (".MP3"
// gives madplay). The path is passed on unchanged.
TEST(BuildTranscodeCommand, DescribesTheDecodedPcmTruthfully) {
  struct Case {
    CStreamSettings s;
    const char* ext;
    PcmFormat source;
    Args decoder;
    Args encoder;
  } cases[] = {
      {CStreamSettings(), ".mp3", {44100, 2},
       {"madplay", "-R", "44100", "-S", "-o", "raw:-", "/m/s.mp3"},
       {"lame", "-r", "-s", "44.1", "-b", "192", "--resample", "44.1", "-", "-"}},
      {Settings("mp3", U, U, "22050", "Mono"), ".MP3", {44100, 2},
       {"madplay", "-R", "44100", "-S", "-o", "raw:-", "/m/s.mp3"},
       {"lame", "-r", "-s", "44.1", "--resample", "22.05", "-a", "-", "-"}},
      // A mono 48 kHz Ogg song: lame is told so, and needs no downmix.
      {Settings("mp3", "128", U, "48000", "Mono"), ".ogg", {48000, 1},
       {"oggdec", "--raw", "/m/s.mp3", "-o", "-"},
       {"lame", "-r", "-s", "48", "-m", "m", "-b", "128", "--resample", "48", "-", "-"}},
      {Settings("ogg", U, "5", "48000", "Mono"), ".ogg", {22050, 2},
       {"oggdec", "--raw", "/m/s.mp3", "-o", "-"},
       {"oggenc", "-Q", "-r", "-R", "22050", "-C", "2", "-q", "5", "--resample", "48000",
        "--downmix", "-t", "A - B", "-c", "STREAMER=Qorvindale", "-"}},
      {Settings("ogg", U, U, U, "Mono"), ".ogg", {44100, 1},
       {"oggdec", "--raw", "/m/s.mp3", "-o", "-"},
       {"oggenc", "-Q", "-r", "-R", "44100", "-C", "1", "-t", "A - B", "-c",
        "STREAMER=Qorvindale", "-"}},
      // The decoder that reads the song from its standard input.
      {CStreamSettings(), ".ogg", {44100, 2},
       {"oggdec", "--raw", "-", "-o", "-"},
       {"lame", "-r", "-s", "44.1", "-b", "192", "--resample", "44.1", "-", "-"}},
  };
  for (const Case& c : cases) {
    std::string error;
    // The stdin cases are marked by "-" as the third decoder argument, and for them
    // DECODER_STANDARD_INPUT is passed instead of a path.
    const std::string input = c.decoder[2] == "-" ? DECODER_STANDARD_INPUT : "/m/s.mp3";
    auto command = BuildTranscodeCommand("A - B", c.ext, c.s, input, c.source, &error);
    ASSERT_TRUE(command) << error;
    EXPECT_EQ(command->decoder, c.decoder);
    EXPECT_EQ(command->encoder, c.encoder);
    // The text form shows both commands joined by " | ".
    EXPECT_NE(command->text.find(" | "), std::string::npos);
  }
}

// A path starting with "-" gets a "./" prefix, so the decoder cannot take it for an option. The
// shell characters in the path and the title pass through unchanged.
TEST(BuildTranscodeCommand, PathsAndTitlesStaySingleArguments) {
  std::string path = "-x $(touch pwned) `id` \"q\" |; a.ogg";
  std::string title = "-t \"x\" $(id) `id` ; | \\";
  std::string error;
  auto command = BuildTranscodeCommand(title, ".ogg", Settings("ogg", U, "3", U, U), path,
                                       {44100, 2}, &error);
  ASSERT_TRUE(command);
  EXPECT_EQ(command->decoder, (Args{"oggdec", "--raw", "./" + path, "-o", "-"}));
  auto t = std::find(command->encoder.begin(), command->encoder.end(), "-t");
  ASSERT_NE(t, command->encoder.end());
  EXPECT_EQ(*(t + 1), title);
  // oggenc, -Q, -r, -R, 44100, -C, 2, -q, 3, -t, title, -c, the STREAMER comment and "-" make 14
  // entries. A title split into several words would make the list longer.
  EXPECT_EQ(command->encoder.size(), 14u);
}

// Refused settings: text after a number, an empty value, an exponent, a zero bitrate, a trailing
// ";x", a lone "-", or a negative sample rate. Each one makes the error say "Invalid stream
// setting".
TEST(BuildTranscodeCommand, RefusesSettingsThatAreNoPlainNumbers) {
  CStreamSettings cases[] = {
      Settings("mp3", "192 --preset insane", U, U, U), Settings("mp3", "", U, U, U),
      Settings("mp3", "1e3", U, U, U),  Settings("mp3", "0", U, U, U),
      Settings("mp3", U, U, "44100;x", U), Settings("ogg", U, "5 -b 1", U, U),
      Settings("ogg", U, "-", U, U),    Settings("ogg", U, U, "-48000", U),
  };
  for (const CStreamSettings& s : cases) {
    std::string error;
    EXPECT_FALSE(BuildTranscodeCommand("t", ".mp3", s, "/a.mp3", {44100, 2}, &error));
    EXPECT_NE(error.find("Invalid stream setting"), std::string::npos);
  }
  // A negative, fractional Ogg quality such as "-1.5" is accepted.
  std::string error;
  EXPECT_TRUE(BuildTranscodeCommand("t", ".ogg", Settings("ogg", U, "-1.5", U, U), "/a.ogg",
                                    {44100, 2}, &error));
}

// No command and an empty error, unlike the refused settings above, which always fill in the
// error.
TEST(BuildTranscodeCommand, NoCommandForAnUnknownExtensionOrFormat) {
  std::string error;
  EXPECT_FALSE(BuildTranscodeCommand("t", ".wav", CStreamSettings(), "/a.wav", {}, &error));
  EXPECT_EQ(error, "");
  EXPECT_FALSE(BuildTranscodeCommand("t", ".mp3", Settings("aac", U, U, U, U), "/a.mp3", {}, &error));
  EXPECT_EQ(error, "");
}

struct PipeOutcome {
  zubtest::Pcm pcm;
  double seconds;
};

// The decoder|encoder pair on a real song, read to its end. The decoder reads the song from its
// standard input, as the stream player hands it over; by its path otherwise.
PipeOutcome Transcode(const std::string& path, const std::string& ext, const CStreamSettings& s,
                      bool byPath = false) {
  std::string error;
  const UniqueFd song = OpenSongFile(path, &error);
  EXPECT_TRUE(song.IsValid()) << error;
  // Reads the format either by path or from the already open descriptor, matching how the decoder
  // will later get the song.
  auto format = byPath ? DecodedFormat(ext, path, &error) : DecodedFormat(ext, song.Get(), path, &error);
  EXPECT_TRUE(format) << error;
  if (!format) return {};
  auto command = BuildTranscodeCommand("Title", ext, s, byPath ? path : DECODER_STANDARD_INPUT,
                                       *format, &error);
  EXPECT_TRUE(command) << error;
  if (!command) return {};
  // In the stdin form, the song's descriptor becomes the decoder's standard input.
  int fd = byPath ? PipeOpen(*command, &error) : PipeOpen(*command, song.Get(), &error);
  EXPECT_GE(fd, 0) << error;
  auto source = SongSource::FromPipe(fd);
  std::string data;
  uint8_t buffer[4096];
  while (size_t n = source->Read(buffer, sizeof buffer, nullptr))
    data.append(reinterpret_cast<char*>(buffer), n);
  // Releases the pipe and its children before any counts are checked.
  source.reset();
  zubtest::Pcm pcm = s.StreamFormat == "mp3" ? zubtest::DecodeMp3(data) : zubtest::DecodeOgg(data);
  return {pcm, pcm.Seconds()};
}

// If a source format were described wrongly to the encoder, both checks would fail. For example, a
// 22050 Hz song labelled as 44100 Hz would come out near 2000 Hz and about 1 s long.
TEST(TranscodePipe, SongsKeepTheirPitchAndSpeed) {
  zubtest::TempFolder dir;
  struct Case {
    const char* name;
    zubtest::ToneSpec tone;
    CStreamSettings settings;
  } cases[] = {
      {"mono22.mp3", Tone(22050, 1, 64), CStreamSettings()},
      {"mono44.mp3", Tone(44100, 1, 64), Settings("ogg", U, "3", U, U)},
      {"st48.ogg", Tone(48000, 2), CStreamSettings()},
      {"st48b.ogg", Tone(48000, 2), Settings("ogg", U, "2", "44100", "Mono")},
      {"mono44.ogg", Tone(44100, 1), Settings("mp3", "96", U, "22050", "Mono")},
      // The name reaches the decoder as one argument, untouched by any shell.
      {"-x $(touch pwned) `id` \"q\" |; a.mp3", Tone(44100, 2), CStreamSettings()},
  };
  int fdsBefore = zubtest::OpenDescriptorCount();
  for (const Case& c : cases) {
    std::string path = dir.File(c.name);
    // The extension is everything from the last dot, for example ".mp3".
    std::string ext = path.substr(path.rfind('.'));
    ASSERT_TRUE(ext == ".mp3" ? zubtest::MakeToneMp3(path, c.tone)
                              : zubtest::MakeToneOgg(path, c.tone));
    for (bool byPath : {false, true}) {
      PipeOutcome out = Transcode(path, ext, c.settings, byPath);
      EXPECT_NEAR(zubtest::ToneFrequency(out.pcm), 1000, 30) << c.name << byPath;
      EXPECT_NEAR(out.seconds, 2.0, 0.2) << c.name << byPath;
    }
  }
  // No file named "pwned" was created, neither in the temporary folder nor in the current
  // directory.
  EXPECT_EQ(access(dir.File("pwned").c_str(), F_OK), -1);
  EXPECT_EQ(access("pwned", F_OK), -1);
  EXPECT_EQ(PipeSlotsInUse(), 0);
  // Zero children, because this test starts no Icecast server.
  EXPECT_EQ(zubtest::ChildProcessCount(), 0);
  EXPECT_EQ(zubtest::OpenDescriptorCount(), fdsBefore);
}

// Each "sleep 30 | cat" pipe holds a slot until it is closed. Once all PIPE_SLOT_COUNT slots are
// taken, PipeOpen fails with an empty error, just as it does when there is nothing to run.
TEST(TranscodePipe, ClosingKillsAndReapsBothChildrenAndSlotsRunOut) {
  int fdsBefore = zubtest::OpenDescriptorCount();
  TranscodeCommand slow{{"sleep", "30"}, {"cat"}, "sleep 30 | cat"};
  std::vector<int> fds;
  std::string error;
  for (int i = 0; i < PIPE_SLOT_COUNT; ++i) {
    fds.push_back(PipeOpen(slow, &error));
    ASSERT_GE(fds.back(), 0) << error;
  }
  EXPECT_EQ(PipeOpen(slow, &error), -1);  // the seventeenth
  EXPECT_EQ(error, "");
  // Two children for each pipe.
  EXPECT_EQ(zubtest::ChildProcessCount(), 2 * PIPE_SLOT_COUNT);
  auto start = std::chrono::steady_clock::now();
  for (int fd : fds) EXPECT_EQ(PipeClose(fd), 0);
  // Closing all the pipes takes under 5 s, so the sleeps are killed rather than waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(PipeSlotsInUse(), 0);
  EXPECT_EQ(zubtest::ChildProcessCount(), 0);
  EXPECT_EQ(zubtest::OpenDescriptorCount(), fdsBefore);
}

TEST(TranscodePipe, ChildrenSeeOnlyTheirStandardHandles) {
  zubtest::TempFolder dir;
  // dup does not set close-on-exec, so this descriptor would be inherited unless PipeOpen closes
  // it for the children.
  int leaked = dup(1);  // an inheritable descriptor the server might hold
  std::string error;
  // The decoder ("true") exits at once, and the encoder lists its own open descriptors into the
  // pipe.
  int fd = PipeOpen({{"true"}, {"ls", "/proc/self/fd"}, ""}, &error);
  ASSERT_GE(fd, 0) << error;
  auto source = SongSource::FromPipe(fd);
  char buffer[256];
  std::string listing(buffer, source->Read(reinterpret_cast<uint8_t*>(buffer), sizeof buffer, nullptr));
  source.reset();
  close(leaked);
  // 0, 1, 2 and the descriptor ls opens to list the folder.
  EXPECT_EQ(listing, "0\n1\n2\n3\n");
}

TEST(TranscodePipe, AProgramThatCannotStartIsAnErrorAndLeavesNothingBehind) {
  int fdsBefore = zubtest::OpenDescriptorCount();
  std::string error;
  EXPECT_EQ(PipeOpen({{"zub-no-such-decoder"}, {"cat"}, ""}, &error), -1);
  EXPECT_NE(error.find("zub-no-such-decoder"), std::string::npos);
  EXPECT_EQ(PipeOpen({{"sleep", "30"}, {"zub-no-such-encoder"}, ""}, &error), -1);
  EXPECT_NE(error.find("zub-no-such-encoder"), std::string::npos);
  EXPECT_EQ(PipeSlotsInUse(), 0);
  EXPECT_EQ(zubtest::ChildProcessCount(), 0);
  EXPECT_EQ(zubtest::OpenDescriptorCount(), fdsBefore);
}

// Filler bytes in an ".mp3" file and an empty ".ogg" file are refused with an error. The ".wav"
// file is never written and gets an empty error, because its extension has no decoder.
TEST(DecodedFormat, RefusesFilesWithoutPlayableAudio) {
  zubtest::TempFolder dir;
  zubtest::WriteFile(dir.File("noise.mp3"), std::string(20000, '\x5a'));
  zubtest::WriteFile(dir.File("empty.ogg"), "");
  std::string error;
  EXPECT_FALSE(DecodedFormat(".mp3", dir.File("noise.mp3"), &error));
  EXPECT_NE(error, "");
  EXPECT_FALSE(DecodedFormat(".ogg", dir.File("empty.ogg"), &error));
  EXPECT_NE(error, "");
  EXPECT_FALSE(DecodedFormat(".wav", dir.File("x.wav"), &error));
  EXPECT_EQ(error, "");
}

// An ID3v2 tag of `size` bytes of padding (version 2.4, so that it may carry a footer).
std::string Id3v2Tag(uint32_t size, bool footer) {
  std::string tag = "ID3";
  tag += {'\x04', '\x00', static_cast<char>(footer ? 0x10 : 0)};
  for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((size >> shift) & 0x7F);
  std::string out = tag + std::string(size, '\0');
  if (footer) out += "3DI" + tag.substr(3);
  return out;
}

// The tags are skipped one after another, with or without a footer. A bare 10-byte header whose
// size reaches past the end of the file leaves nothing playable.
TEST(DecodedFormat, FindsTheAudioBehindID3v2TagsOfAnySize) {
  zubtest::TempFolder dir;
  zubtest::ToneSpec tone = Tone(44100, 2);
  tone.seconds = 1;
  ASSERT_TRUE(zubtest::MakeToneMp3(dir.File("plain.mp3"), tone));
  const std::string audio = zubtest::ReadFile(dir.File("plain.mp3"));
  const uint32_t big = 300 * 1024;  // beyond the first 256 KiB of the file
  struct Case {
    const char* name;
    std::string data;
    bool playable;
  } cases[] = {
      {"small tag", Id3v2Tag(1000, false) + audio, true},
      {"large tag", Id3v2Tag(big, false) + audio, true},
      {"large tag with footer", Id3v2Tag(big, true) + audio, true},
      {"two tags in a row", Id3v2Tag(big, false) + Id3v2Tag(big, true) + audio, true},
      {"a tag and no audio", Id3v2Tag(big, false) + std::string(20000, '\x5a'), false},
      {"a tag that claims more than the file", Id3v2Tag(big, false).substr(0, 10) + audio, false},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File("song.mp3");
    zubtest::WriteFile(path, c.data);
    std::string error;
    EXPECT_EQ(DecodedFormat(".mp3", path, &error).has_value(), c.playable) << c.name;
  }
}

}  // namespace
