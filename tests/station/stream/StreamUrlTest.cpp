/*
 * Tests ParseStreamUrl. URLs it accepts are split into host, port and mount with no error
 * reported. URLs it refuses make it return false after exactly one error. This file uses its own
 * small adapter that keeps only the error texts.
 */
#include <gtest/gtest.h>

#include "core/Player.h"
#include "station/stream/StreamUrl.h"

namespace {

struct RecordingAdapter : PlayerNotificationAdapter {
  std::vector<std::string> errors;
  void OnError(const std::string& text) override { errors.push_back(text); }
};

// Port text that is not a number, or that falls outside 0..65535, still parses but gives port 0.
// The digits are taken after a leading space and stop at the first non-digit ("81x" gives 81). The
// mount keeps everything from the slash after the port, including a doubled slash.
TEST(ParseStreamUrl, SplitsHostPortAndMount) {
  struct Case {
    const char* url;
    const char* host;
    int port;
    const char* mount;
  } cases[] = {
      {"http://localhost:8000/jukebox", "localhost", 8000, "/jukebox"},
      {"http://10.0.0.2:8000//svc", "10.0.0.2", 8000, "//svc"},  // client URL ending in "/"
      {"http://h: 81x/a/b", "h", 81, "/a/b"},                    // number at the start only
      {"http://h:abc/m", "h", 0, "/m"},                          // not a number
      {"http://h:0/m", "h", 0, "/m"},
      {"http://h:65535/m", "h", 65535, "/m"},
      {"http://h:65536/m", "h", 0, "/m"},  // outside the port range
      {"http://h:-80/m", "h", 0, "/m"},
      {"http://h:99999999999999999999/m", "h", 0, "/m"},
      {"http://:8000/m", "", 8000, "/m"},
  };
  for (const Case& c : cases) {
    RecordingAdapter adapter;
    StreamUrlParts parts;
    ASSERT_TRUE(ParseStreamUrl(c.url, &parts, &adapter)) << c.url;
    EXPECT_EQ(parts.host, c.host) << c.url;
    EXPECT_EQ(parts.port, c.port) << c.url;
    EXPECT_EQ(parts.mount, c.mount) << c.url;
    // An accepted URL reports nothing, even when its port came out as 0 or its host as empty.
    EXPECT_TRUE(adapter.errors.empty());
  }
}

TEST(ParseStreamUrl, RejectsMalformedUrls) {
  for (const char* url : {"localhost:8000/m", "HTTP://h:1/m", "https://h:1/m", "http://h/m",
                          "http://h:8000", ""}) {
    RecordingAdapter adapter;
    StreamUrlParts parts;
    EXPECT_FALSE(ParseStreamUrl(url, &parts, &adapter)) << url;
    ASSERT_EQ(adapter.errors.size(), 1u) << url;
    // Every kind of malformed URL gets the same single message.
    EXPECT_EQ(adapter.errors[0], "Invalid URL, must be of the form http://server:port/mountpoint");
  }
}

}  // namespace
