#include <gtest/gtest.h>

#include "station/stream/OggPages.h"

namespace {

// A minimal page: capture pattern, flags, granule position, serial, one segment of body bytes.
std::string Page(uint8_t flags, int64_t granule, const std::string& body) {
  std::string p = "OggS";
  p += '\0';
  p += static_cast<char>(flags);
  for (int i = 0; i < 8; ++i) p += static_cast<char>((static_cast<uint64_t>(granule) >> (8 * i)) & 0xFF);
  p += std::string(12, '\x01');  // serial, sequence, checksum
  p += '\x01';                   // one segment
  p += static_cast<char>(body.size());
  return p + body;
}

std::string Push(OggPageKeeper& k, const std::string& s) {
  return k.Push(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

TEST(OggPageKeeper, GivesWholePagesOnlyAndKeepsTheHeaders) {
  std::string bos = Page(2, 0, "id"), comments = Page(0, 0, "comments"),
              setup = Page(0, -1, "setup"), audio1 = Page(0, 4096, "a1"),
              audio2 = Page(0, 8192, "a2");
  std::string stream = bos + comments + setup + audio1 + audio2;
  OggPageKeeper keeper;
  std::string out;
  // Fed in awkward pieces, the pages come out whole and in order.
  for (size_t i = 0; i < stream.size(); i += 7) out += Push(keeper, stream.substr(i, 7));
  EXPECT_EQ(out, stream);
  // After audio2 went out last, a new connection needs the three header pages first.
  EXPECT_EQ(keeper.Resend(), bos + comments + setup + audio2);
}

TEST(OggPageKeeper, ANewBitstreamReplacesTheHeaders) {
  OggPageKeeper keeper;
  Push(keeper, Page(2, 0, "old") + Page(0, 100, "x"));
  std::string link = Page(2, 0, "new") + Page(0, 0, "c");
  // The last send holds the start of a new bitstream: it carries its own headers.
  EXPECT_EQ(Push(keeper, Page(0, 200, "tail") + link), Page(0, 200, "tail") + link);
  EXPECT_EQ(keeper.Resend(), link);
  Push(keeper, Page(0, 50, "n1"));
  EXPECT_EQ(keeper.Resend(), link + Page(0, 50, "n1"));
}

TEST(OggPageKeeper, SkipsGarbageAndDropsAPartialPageOnReset) {
  OggPageKeeper keeper;
  std::string page = Page(2, 0, "id");
  EXPECT_EQ(Push(keeper, "junk" + page), page);
  Push(keeper, page.substr(0, 10));
  keeper.Reset();
  EXPECT_EQ(Push(keeper, page), page);
}

}  // namespace
