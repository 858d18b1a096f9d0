#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include "station/stream/OggPages.h"
#include "tests/support/TestAudio.h"
#include "tests/support/TestProcess.h"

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

TEST(WithSerialNumber, SentRightAfterItselfTheStreamIsASecondLinkThatPlays) {
  zubtest::TempFolder dir;
  zubtest::ToneSpec tone;
  tone.seconds = 2;
  ASSERT_TRUE(zubtest::MakeToneOgg(dir.File("tone.ogg"), tone));
  const std::string once = zubtest::ReadFile(dir.File("tone.ogg"));
  const std::string again = WithSerialNumber(once, 0x5A17E000);
  ASSERT_EQ(again.size(), once.size());
  // Every page is whole, carries the new serial number, and its checksum holds.
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(again.size()));
  std::copy(again.begin(), again.end(), buffer);
  ogg_sync_wrote(&sync, static_cast<long>(again.size()));
  ogg_page page;
  long taken = 0, pages = 0;
  for (long step; (step = ogg_sync_pageseek(&sync, &page)) != 0;) {
    ASSERT_GT(step, 0) << "bytes skipped at " << taken;
    EXPECT_EQ(ogg_page_serialno(&page), 0x5A17E000);
    taken += step;
    ++pages;
  }
  ogg_sync_clear(&sync);
  EXPECT_EQ(taken, static_cast<long>(again.size()));
  EXPECT_GT(pages, 2);
  // Both play, each whole: the same serial twice would run them together into one bitstream.
  const double seconds = zubtest::DecodeOgg(once).Seconds();
  EXPECT_NEAR(zubtest::DecodeOgg(once + again).Seconds(), 2 * seconds, 0.001);
}

}  // namespace
