// Stream URLs: only the Icecast of this machine receives the Icecast password.
#include <gtest/gtest.h>

#include "station/server/DatabaseName.h"
#include "station/server/LocalHost.h"

namespace {

TEST(LocalHostTest, StreamUrlsArePinnedToTheCheckedLocalIcecastOrRefused) {
  struct Case {
    std::string url;
    std::string pinned;  // empty: refused
    std::string why;
  };
  const Case cases[] = {
      {"http://localhost:8000/mount", "http://127.0.0.1:8000/mount", ""},
      {"http://127.0.0.1:8000/mount", "http://127.0.0.1:8000/mount", ""},
      {"http://127.5.6.7:8000//mount", "http://127.5.6.7:8000//mount", ""},
      {"http://192.0.2.1:8000/mount", "", "not on this machine"},
      {"http://icecast.example.invalid:8000/mount", "", "not on this machine"},
      {"http://:8000/mount", "", "not on this machine"},
      // Another program of this machine, or one that pretends to be Icecast.
      {"http://127.0.0.1:8001/mount", "", "port 8001 is not the port of this machine's Icecast"},
      {"http://localhost:22/mount", "", "port 22 is not"},
      // Not a stream URL at all: left to the player, which refuses it without connecting.
      {"ftp://192.0.2.1/mount", "ftp://192.0.2.1/mount", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string url = c.url;
    std::string reason;
    EXPECT_EQ(PinStreamUrlToLocalIcecast(&url, 8000, &reason), !c.pinned.empty());
    EXPECT_EQ(url, c.pinned.empty() ? c.url : c.pinned);
    if (c.pinned.empty()) {
      EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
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
