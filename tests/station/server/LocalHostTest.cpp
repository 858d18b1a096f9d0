// Stream URLs: only a host of this machine receives the Icecast password.
#include <gtest/gtest.h>

#include "station/server/DatabaseName.h"
#include "station/server/LocalHost.h"

namespace {

TEST(LocalHostTest, StreamUrlsArePinnedToTheCheckedLocalAddressOrRefused) {
  struct Case {
    std::string url;
    bool accepted;
    std::string pinned;
  };
  const Case cases[] = {
      {"http://localhost:8000/mount", true, "http://127.0.0.1:8000/mount"},
      {"http://127.0.0.1:8000/mount", true, "http://127.0.0.1:8000/mount"},
      {"http://127.5.6.7:8000//mount", true, "http://127.5.6.7:8000//mount"},
      {"http://192.0.2.1:8000/mount", false, ""},
      {"http://icecast.example.invalid:8000/mount", false, ""},
      {"http://:8000/mount", false, ""},
      // Not a stream URL at all: left to the player, which refuses it without connecting.
      {"ftp://192.0.2.1/mount", true, "ftp://192.0.2.1/mount"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string url = c.url;
    std::string reason;
    EXPECT_EQ(PinStreamUrlToLocalHost(&url, &reason), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(url, c.pinned);
    } else {
      EXPECT_EQ(url, c.url);
      EXPECT_NE(reason.find("not on this machine"), std::string::npos) << reason;
    }
  }
}

TEST(DatabaseNameTest, OnlyPlainNamesInsideTheFolderAreAccepted) {
  for (const char* name : {"demo", "zubManager.zubdb", "my music", "a.b"})
    EXPECT_TRUE(IsSafeDatabaseName(name)) << name;
  for (const std::string& name : {std::string(""), std::string(".."), std::string("../demo"),
                                 std::string(".hidden"), std::string("a/b"), std::string("a\\b"),
                                 std::string("/etc/x"), std::string("a\0b", 3)})
    EXPECT_FALSE(IsSafeDatabaseName(name)) << name;
  EXPECT_EQ(DatabaseFilePath("/db/", "demo"), "/db/demo.zubdb");
  EXPECT_EQ(DatabaseFilePath("/db/", "demo.zubdb"), "/db/demo.zubdb");
  EXPECT_EQ(DatabaseFilePath("/db/", "demo.ZUBDB"), "/db/demo.ZUBDB.zubdb");
}

}  // namespace
