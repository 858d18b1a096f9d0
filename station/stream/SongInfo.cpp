/*
 * Finds a song's display title from the open descriptor. It uses an ID3v1 tag for .mp3, Vorbis
 * comments for .ogg, and otherwise the file name without its folder and extension. sendTitle
 * receives the title in UTF-8, while the returned text and the log line keep it unconverted.
 */
#include "station/stream/SongInfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/Player.h"
#include "station/stream/VorbisFile.h"
#include "util/Ascii.h"

namespace {

constexpr size_t ID3V1_SIZE = 128;
constexpr size_t MAX_ID3_TEXT = 65;

// strnlen stops at the first NUL, so a field that fills all its bytes with no NUL is taken whole.
std::string Id3Field(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

bool ReadId3v1(int fd, std::string* text) {
  char tag[ID3V1_SIZE];
  struct stat st;
  // A file shorter than a tag has none; reading before its start would read its head instead.
  if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(ID3V1_SIZE)) return false;
  // The tag's last byte is never needed, so only the first 127 are read.
  if (::pread(fd, tag, ID3V1_SIZE - 1, st.st_size - static_cast<off_t>(ID3V1_SIZE)) !=
      static_cast<ssize_t>(ID3V1_SIZE - 1))
    return false;
  // The text puts the bytes at 33 before those at 3, joined by " - ". Each field is at most 30
  // bytes.
  if (memcmp(tag, "TAG", 3) != 0) return false;
  *text = Id3Field(tag + 33, 30) + " - " + Id3Field(tag + 3, 30);
  if (text->size() > MAX_ID3_TEXT) text->resize(MAX_ID3_TEXT);
  return true;
}

bool HasPrefixNoCase(const char* text, const char* prefix) {
  return StartsWithNoCaseAscii(text, prefix);
}

// Returns false when the file is no Ogg Vorbis bitstream.
bool ReadVorbisComments(int fd, std::string* text) {
  VorbisFile vf(fd);
  if (!vf.IsOpen()) return false;
  std::string artist, title;
  bool hasArtist = false, hasTitle = false;
  // When a field name repeats, the last one wins. The text is "artist - title", "artist - "
  // without a title, the title alone, or empty when neither is present. An empty result still
  // counts as found.
  if (vorbis_comment* vc = ov_comment(vf.Get(), -1)) {
    for (int i = 0; i < vc->comments; ++i) {
      const char* c = vc->user_comments[i];
      if (!c) continue;
      // The whole field name with its "=": ARTISTSORT or TITLEX are other fields.
      if (HasPrefixNoCase(c, "ARTIST=")) {
        artist = c + 7;
        hasArtist = true;
      } else if (HasPrefixNoCase(c, "TITLE=")) {
        title = c + 6;
        hasTitle = true;
      }
    }
  }
  *text = hasArtist ? artist + " - " : std::string();
  if (hasTitle) *text += title;
  return true;
}

std::string FileTitle(const std::string& path) {
  size_t slash = path.rfind('/');
  // A path without a slash gives an empty title. "/music/a.b.mp3" gives "a.b", and "/music/.mp3"
  // gives an empty one.
  if (slash == std::string::npos) return std::string();
  std::string name = path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

bool IsUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // n counts the continuation bytes the lead byte announces, and 9 marks a byte that cannot
    // start a sequence. The check below fails any sequence that would run past the end; for n = 0
    // it never holds. Example: C3 A9 has lead 110xxxxx, so n = 1, and A9 begins with bits 10.
    size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    if (n == 9 || i + n >= s.size() + (n ? 0 : 1)) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

// ID3v1 texts are usually Latin-1; Icecast takes the title as UTF-8.
std::string ToUtf8(const std::string& s) {
  // A single invalid sequence makes the whole text be taken as Latin-1. Each byte of 0x80 and
  // above becomes two bytes, so 0xE9 gives C3 A9.
  if (IsUtf8(s)) return s;
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::string ReadSongInfo(int fd, const std::string& path,
                         const std::function<void(const std::string&)>& sendTitle,
                         const std::string& ext, PlayerNotificationAdapter* adapter) {
  std::string text;
  bool found = false;
  if (ext == ".mp3") {
    found = ReadId3v1(fd, &text);
  } else if (ext == ".ogg") {
    found = ReadVorbisComments(fd, &text);
    if (!found && adapter)
      adapter->OnInfo("Input does not appear to be an Ogg Vorbis bitstream. No metadata support.");
  }
  // When no tag was read (an untagged .mp3, an .ogg that fails to open, or any other extension),
  // the file name is used instead. It is sent only when it is not empty.
  if (!found) {
    text = FileTitle(path);
    found = !text.empty();
  }
  if (found && sendTitle) sendTitle(ToUtf8(text));
  if (adapter) adapter->OnInfo("Songinfo is (" + text + ")");
  return text;
}
