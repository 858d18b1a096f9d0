/*
 * Checks CStreamSettings in two ways: its default values, and its round trip over a Unix socket
 * pair. On the socket pair, Send writes ten strings and then one int32 flag, and Receive reads
 * them back. CompleteStreamSettings then puts in the server's password and adds the station name
 * to the URL.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "protocol/StreamSettings.h"
#include "protocol/Wire.h"
#include "protocol/WireReader.h"

namespace {

TEST(CStreamSettings, DefaultsAreTheDocumentedOnes) {
  CStreamSettings s;
  EXPECT_EQ(s.StreamUrl.rfind("http://", 0), 0u);
  EXPECT_EQ(s.StreamUrl.substr(s.StreamUrl.size() - 5), ":8000");
  EXPECT_EQ(s.StreamPassword, "");
  EXPECT_EQ(s.StreamFormat, "mp3");
  EXPECT_EQ(s.StreamBitrate, "192");
  EXPECT_EQ(s.StreamOggQuality, "<unchanged>");
  EXPECT_EQ(s.StreamSampleRate, "44100");
  EXPECT_EQ(s.StreamAudioFormat, "Stereo");
  EXPECT_EQ(s.StreamSiName, "Music Server");
  EXPECT_EQ(s.StreamSiGenre, "Rock");
  EXPECT_EQ(s.StreamSiDescription, "Good Music");
  EXPECT_TRUE(s.StreamSiPublic);
}

TEST(CStreamSettings, WireFormIsTenStringsAndTheFlagAndTheServerCompletesIt) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  Socket a(fds[0]), b(fds[1]);
  CStreamSettings sent;
  sent.StreamUrl = "http://10.1.2.3:8000/";
  sent.StreamPassword = "never on the wire";
  sent.StreamFormat = "ogg";
  sent.StreamSiName = "N";
  sent.StreamSiPublic = false;
  sent.Send(a.Fd());

  WireReader in(b.Fd());
  CStreamSettings received;
  received.Receive(in);
  CStreamSettings got = CompleteStreamSettings(received, "icepass", "kitchen");
  // Every other field, including the format, the name and the false public flag, must come through
  // unchanged.
  CStreamSettings expected = sent;
  expected.StreamUrl = "http://10.1.2.3:8000//kitchen";
  expected.StreamPassword = "icepass";
  EXPECT_EQ(got, expected);

  // Exactly ten strings then one int32: the first string is the URL, not a password.
  sent.Send(a.Fd());
  EXPECT_EQ(ReceiveString(b.Fd()), "http://10.1.2.3:8000/");
  // The other nine strings are skipped, so the next read lands on the flag, which is 0 because
  // StreamSiPublic was false.
  for (int i = 0; i < 9; ++i) ReceiveString(b.Fd());
  EXPECT_EQ(ReceiveInt(b.Fd()), 0);

  // Any non-zero flag counts as public.
  for (int i = 0; i < 10; ++i) SendString(a.Fd(), "x");
  // A hand-written record whose flag is -7, to show that Receive tests the flag for non-zero
  // rather than for 1.
  SendInt(a.Fd(), -7);
  WireReader again(b.Fd());
  received.Receive(again);
  EXPECT_TRUE(received.StreamSiPublic);
}

}  // namespace
