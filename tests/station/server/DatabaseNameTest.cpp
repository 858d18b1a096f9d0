// Database names from clients: a plain file name inside the database folder, nothing else.
#include <gtest/gtest.h>

#include "station/server/DatabaseName.h"

namespace {

TEST(DatabaseNameTest, OnlyPlainNamesInsideTheFolderAreAccepted) {
  // Spaces, inner dots and the database's own extension all pass as plain names.
  for (const char* name : {"demo", "zubManager.zubdb", "my music", "a.b"})
    EXPECT_TRUE(IsSafeDatabaseName(name)) << name;
  // The NUL case is built with length 3, since a literal alone would end at the NUL.
  for (const std::string& name : {std::string(""), std::string(".."), std::string("../demo"),
                                 std::string(".hidden"), std::string("a/b"), std::string("a\\b"),
                                 std::string("/etc/x"), std::string("a\0b", 3)})
    EXPECT_FALSE(IsSafeDatabaseName(name)) << name;
  EXPECT_EQ(DatabaseFilePath("/db/", "demo"), "/db/demo.zubdb");
  // ".zubdb" is appended only when the name lacks it.
  EXPECT_EQ(DatabaseFilePath("/db/", "demo.zubdb"), "/db/demo.zubdb");
  // The extension check is case-sensitive, so "demo.ZUBDB" still gets ".zubdb" appended.
  EXPECT_EQ(DatabaseFilePath("/db/", "demo.ZUBDB"), "/db/demo.ZUBDB.zubdb");
}

}  // namespace
