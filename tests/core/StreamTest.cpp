/*
 * Tests Stream, which writes and reads little-endian binary records, length-prefixed strings and
 * text lines, plus the helpers StripLineEnd, TrimSpaces, QueryFileSize and CanWrite. Tests either
 * write through Stream and check the bytes with ReadFile, or write bytes with WriteFile and read
 * them back through Stream. Errors arrive as Exception with a code and, for file errors, a detail
 * naming the path. ErrorOf turns a call into that code so one line can check it, and /dev/full
 * gives a device on which writes fail.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exception.h"
#include "core/FileFunctions.h"
#include "core/Stream.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zubtest;
// The error code that running f throws, or -1 when it throws nothing.
template <class F>
int ErrorOf(F f) {
  // Only Exception is caught; any other exception type escapes and fails the test with an error.
  try {
    f();
  } catch (const Exception& e) {
    return e.code;
  }
  return -1;
}
}  // namespace

// The empty and null strings read back alike: ReadString gives null for the first and
// ReadStdString an empty text for the second. Text with an embedded zero survives because the
// std::string overload writes its full length. A non-null ReadString result is freed by the caller
// with free.
TEST(Stream, WritesLittleEndianRecords) {
  TempFolder dir;
  const std::string file = dir.File("out.bin");
  {
    Stream s(file, "wb");
    s.WriteByte(0xAB);
    s.WriteShort(0x1234);
    s.WriteInt(-1);
    s.WriteULong(0x89ABCDEF);
    s.WriteLong(92);
    s.WriteString("");
    s.WriteString(static_cast<const char*>(nullptr));
    s.WriteString("abc");
    s.WriteString(std::string("x\0y", 3));
    s.WriteLine(".end");
    s.Close();
  }
  static const char bytes[] =
      "\xAB\x34\x12\xFF\xFF\xFF\xFF\xEF\xCD\xAB\x89\x5C\x00\x00\x00"
      "\x00\x00\x00\x00\x03\x00"
      "abc\x03\x00x\0y.end\n";
  // sizeof counts the literal's terminating zero, which is not in the file, hence the minus one;
  // constructing with a length keeps the embedded zero bytes.
  const std::string expected(bytes, sizeof bytes - 1);
  EXPECT_EQ(ReadFile(file), expected);

  Stream r(file, "rb");
  EXPECT_EQ(r.ReadByte(), 0xAB);
  EXPECT_EQ(r.ReadShort(), 0x1234);
  EXPECT_EQ(r.ReadInt(), -1);
  EXPECT_EQ(r.ReadULong(), 0x89ABCDEFu);
  EXPECT_EQ(r.ReadLong(), 92);
  EXPECT_EQ(r.ReadString(), nullptr);
  EXPECT_EQ(r.ReadStdString(), "");
  char* abc = r.ReadString();
  ASSERT_NE(abc, nullptr);
  EXPECT_STREQ(abc, "abc");
  std::free(abc);
  EXPECT_EQ(r.ReadStdString(), std::string("x\0y", 3));
  char line[16];
  EXPECT_STREQ(r.ReadLine(line, sizeof line), ".end");
  // Eof is still false after the last line has been read; it turns true only once a read finds no
  // more data.
  EXPECT_FALSE(r.Eof());
  EXPECT_EQ(r.ReadLine(line, sizeof line), nullptr);
  EXPECT_TRUE(r.Eof());
}

// The length prefix holds at most 65535, so a longer text is refused with a write error before any
// byte of it is written: the file ends up with 2 + 65535 = 65537 bytes.
TEST(Stream, TextTooLongForItsLengthIsRefused) {
  TempFolder dir;
  Stream s(dir.File("long.bin"), "wb");
  const std::string fits(65535, 'a'), tooLong(65536, 'a');
  EXPECT_EQ(ErrorOf([&] { s.WriteString(fits.c_str()); }), -1);
  EXPECT_EQ(ErrorOf([&] { s.WriteString(tooLong.c_str()); }), ERR_FILE_WRITE);
  EXPECT_EQ(ErrorOf([&] { s.WriteString(tooLong); }), ERR_FILE_WRITE);
  s.Close();
  EXPECT_EQ(ReadFile(dir.File("long.bin")).size(), 65537u);  // nothing of the refused texts
}

// Each case ends the file too early for one read: three bytes for a four-byte int, one for a
// short, a length of 5 followed by only two bytes, and an empty file for a byte.
TEST(Stream, ShortReadsThrowReadErrorWithPath) {
  TempFolder dir;
  const std::string file = dir.File("short.bin");
  struct Case { std::string bytes; int which; };
  // which: 0 ReadInt, 1 ReadShort, 2 ReadString, 3 ReadStdString, 4 ReadByte
  const Case cases[] = {{"\x01\x02\x03", 0}, {"\x01", 1}, {std::string("\x05\x00" "ab", 4), 2},
                        {std::string("\x05\x00" "ab", 4), 3}, {"", 4}};
  for (const auto& c : cases) {
    WriteFile(file, c.bytes);
    Stream r(file, "rb");
    try {
      switch (c.which) {
        case 0: r.ReadInt(); break;
        case 1: r.ReadShort(); break;
        case 2: std::free(r.ReadString()); break;
        case 3: r.ReadStdString(); break;
        default: r.ReadByte(); break;
      }
      ADD_FAILURE() << "no exception for case " << c.which;
    } catch (const Exception& e) {
      EXPECT_EQ(e.code, ERR_FILE_READ);
      EXPECT_EQ(e.detail, "File: " + file);
    }
  }
}

// GetText joins the message and the "File: " detail with a blank line.
TEST(Stream, OpenFailureNamesThePath) {
  TempFolder dir;
  const std::string missing = dir.File("missing.zubdb");
  try {
    Stream s(missing, "rb");
    FAIL() << "opened a missing file";
  } catch (const Exception& e) {
    EXPECT_EQ(e.code, ERR_FILE_OPEN);
    const std::string text = e.GetText();
    EXPECT_EQ(text, "Could not open or create the file\n\nFile: " + missing);
  }
}

TEST(Stream, FullDeviceReportsWriteError) {
  // A small write stays in the buffer: Flush and Close must report the failure.
  {
    Stream s("/dev/full", "wb");
    s.WriteInt(1);
    EXPECT_EQ(ErrorOf([&] { s.Flush(); }), ERR_FILE_WRITE);
  }
  {
    Stream s("/dev/full", "wb");
    s.WriteString("abc");
    EXPECT_EQ(ErrorOf([&] { s.Close(); }), ERR_FILE_WRITE);
    EXPECT_EQ(ErrorOf([&] { s.WriteInt(1); }), ERR_FILE_WRITE);  // closed: no crash
  }
  {
    Stream s("/dev/full", "wb");
    const std::string big(1 << 20, 'x');
    // A 1 MiB write reports the failure from Write itself.
    EXPECT_EQ(ErrorOf([&] { s.Write(big.data(), static_cast<int>(big.size())); }), ERR_FILE_WRITE);
  }
  {
    Stream s("/dev/full", "wb");
    s.WriteInt(7);
    // Sync must push out the pending int first, so it also reports the failure.
    EXPECT_EQ(ErrorOf([&] { s.Sync(); }), ERR_FILE_WRITE);
  }
}

TEST(Stream, SyncAndCloseSucceedOnAFile) {
  TempFolder dir;
  Stream s(dir.File("ok.bin"), "wb");
  s.WriteInt(5);
  s.Sync();
  s.Close();
  s.Close();  // a second close does nothing
  EXPECT_EQ(ReadFile(dir.File("ok.bin")), std::string("\x05\x00\x00\x00", 4));
}

// CR LF, LF and a lone CR each end a line; a CR followed by CR LF gives an empty line, and the
// last line needs no end. The buffer is filled with Z first to show each result is terminated.
TEST(Stream, ReadLineHandlesLineEnds) {
  TempFolder dir;
  const std::string file = dir.File("lines.txt");
  WriteFile(file, "one\r\ntwo\n\r\nmac\rmac2\r\r\nlast");
  Stream r(file, "r");
  char line[64];
  std::memset(line, 'Z', sizeof line);
  const char* expected[] = {"one", "two", "", "mac", "mac2", "", "last"};
  for (const char* e : expected) {
    ASSERT_NE(r.ReadLine(line, sizeof line), nullptr) << e;
    EXPECT_STREQ(line, e);
  }
  EXPECT_EQ(r.ReadLine(line, sizeof line), nullptr);
  // At the end ReadLine returns null and leaves the buffer holding the previous line.
  EXPECT_STREQ(line, "last");  // untouched at the end
}

// A buffer of 4 holds three characters and the terminator, so abcdefgh arrives as abc, def and gh,
// and the newline adds no empty piece.
TEST(Stream, ReadLineCutsLongLinesWithinTheBuffer) {
  TempFolder dir;
  const std::string file = dir.File("long.txt");
  WriteFile(file, "abcdefgh\n");
  Stream r(file, "r");
  char line[4];
  std::string pieces;
  while (r.ReadLine(line, sizeof line)) {
    EXPECT_LE(std::strlen(line), 3u);
    pieces += std::string(line) + "|";
  }
  EXPECT_EQ(pieces, "abc|def|gh|");
}

// Mode "w" turns each line end into CR LF, mode "wb" writes a bare LF.
TEST(Stream, TextModeWritesCrLfAndBinaryModeLf) {
  TempFolder dir;
  {
    Stream t(dir.File("t.txt"), "w");
    t.WriteLine("a");
    t.WriteLine("");
    t.Close();
    Stream b(dir.File("b.bin"), "wb");
    b.WriteLine("a");
    b.Close();
  }
  EXPECT_EQ(ReadFile(dir.File("t.txt")), "a\r\n\r\n");
  EXPECT_EQ(ReadFile(dir.File("b.bin")), "a\n");
}

// An empty file is not at its end when opened; the failed ReadByte is what sets it.
TEST(Stream, EofOnlyAfterAReadMeetsTheEnd) {
  TempFolder dir;
  const std::string file = dir.File("empty");
  WriteFile(file, "");
  Stream r(file, "rb");
  EXPECT_FALSE(r.Eof());
  EXPECT_THROW(r.ReadByte(), Exception);
  EXPECT_TRUE(r.Eof());
}

// Any run of CR and LF at the end is removed, but a CR inside the text stays; the guard byte
// before the text shows that stripping stops at the start of the string.
TEST(FileFunctions, StripLineEnd) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {{"abc\r\n", "abc"}, {"\r\n\n\r", ""}, {"a\rb\n", "a\rb"}, {"", ""},
                        {"x", "x"}};
  for (const auto& c : cases) {
    char buffer[32] = "";
    char* text = buffer + 1;  // a guard byte before the text must stay as it is
    buffer[0] = '\n';
    std::strcpy(text, c.in);
    StripLineEnd(text);
    EXPECT_STREQ(text, c.out) << c.in;
    EXPECT_EQ(buffer[0], '\n');
  }
}

// Only spaces are trimmed, at both ends; tabs and other characters stay where they are.
TEST(FileFunctions, TrimSpaces) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {{"  a b  ", "a b"}, {"\ta ", "\ta"}, {"    ", ""}, {"", ""},
                        {"x\t", "x\t"}, {" +x", "+x"}};
  for (const auto& c : cases) {
    char buffer[32];
    std::strcpy(buffer, c.in);
    TrimSpaces(buffer);
    EXPECT_STREQ(buffer, c.out) << '"' << c.in << '"';
  }
}

// For a missing file both QueryFileSize and CanWrite return false.
TEST(FileFunctions, QueryFileSizeAndCanWrite) {
  TempFolder dir;
  const std::string file = dir.File("five");
  WriteFile(file, "12345");
  uint32_t size = 0;
  EXPECT_TRUE(QueryFileSize(file.c_str(), size));
  EXPECT_EQ(size, 5u);
  EXPECT_FALSE(QueryFileSize(dir.File("none").c_str(), size));
  EXPECT_TRUE(CanWrite(file.c_str()));
  EXPECT_FALSE(CanWrite(dir.File("none").c_str()));
}

// A sparse 5 GiB file reports 5 GiB minus 4 GiB, that is 1 GiB or 1,073,741,824, since only the
// low 32 bits of the size are kept.
TEST(FileFunctions, QueryFileSizeGivesLow32Bits) {
  TempFolder dir;
  const std::string file = dir.File("sparse");
  WriteFile(file, "");
  const long long fiveGiB = 5LL << 30;
  ASSERT_EQ(truncate(file.c_str(), fiveGiB), 0);  // sparse: takes no disk space
  uint32_t size = 0;
  ASSERT_TRUE(QueryFileSize(file.c_str(), size));
  EXPECT_EQ(size, static_cast<uint32_t>(fiveGiB - (4LL << 30)));
}
