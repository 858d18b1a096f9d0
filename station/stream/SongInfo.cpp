#include "station/stream/SongInfo.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/Player.h"
#include "station/stream/Icecast.h"
#include "util/Ascii.h"

namespace {

constexpr size_t ID3V1_SIZE = 128;
constexpr size_t MAX_ID3_TEXT = 65;

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

std::string Id3Field(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

bool ReadId3v1(FILE* file, std::string* text) {
  char tag[ID3V1_SIZE];
  // A file shorter than a tag has none; seeking before its start would read its head instead.
  if (fseek(file, 0, SEEK_END) != 0 || ftell(file) < static_cast<long>(ID3V1_SIZE)) return false;
  if (fseek(file, -static_cast<long>(ID3V1_SIZE), SEEK_END) != 0) return false;
  if (fread(tag, 1, ID3V1_SIZE - 1, file) != ID3V1_SIZE - 1) return false;
  if (memcmp(tag, "TAG", 3) != 0) return false;
  *text = Id3Field(tag + 33, 30) + " - " + Id3Field(tag + 3, 30);
  if (text->size() > MAX_ID3_TEXT) text->resize(MAX_ID3_TEXT);
  return true;
}

bool HasPrefixNoCase(const char* text, const char* prefix) {
  return StartsWithNoCaseAscii(text, prefix);
}

// Returns false when the file is no Ogg Vorbis bitstream.
bool ReadVorbisComments(const std::string& path, std::string* text) {
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return false;
  std::string artist, title;
  bool hasArtist = false, hasTitle = false;
  if (vorbis_comment* vc = ov_comment(&vf, -1)) {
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
  ov_clear(&vf);
  *text = hasArtist ? artist + " - " : std::string();
  if (hasTitle) *text += title;
  return true;
}

std::string FileTitle(const std::string& path) {
  size_t slash = path.rfind('/');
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
    size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    if (n == 9 || i + n >= s.size() + (n ? 0 : 1)) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

// ID3v1 texts are usually Latin-1; libshout wants UTF-8.
std::string ToUtf8(const std::string& s) {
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

void SendTitle(shout_t* shout, const std::string& text) {
  if (!shout) return;
  shout_metadata_t* meta = shout_metadata_new();
  if (!meta) return;
  if (shout_metadata_add(meta, ICECAST_TITLE_KEY, ToUtf8(text).c_str()) == SHOUTERR_SUCCESS) {
    // Icecast may refuse a title (for instance before the mount exists); the stream goes on.
    [[maybe_unused]] int rc = shout_set_metadata_utf8(shout, meta);
  }
  shout_metadata_free(meta);
}

}  // namespace

std::string ReadSongInfo(const std::string& path, shout_t* shout, const std::string& ext,
                         PlayerNotificationAdapter* adapter) {
  std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "rbe"));
  if (!file) {
    if (adapter) adapter->OnInfo("Cannot open (" + path + " - No metadata support.");
    return std::string();
  }
  std::string text;
  bool found = false;
  if (ext == ".mp3") {
    found = ReadId3v1(file.get(), &text);
  } else if (ext == ".ogg") {
    found = ReadVorbisComments(path, &text);
    if (!found && adapter)
      adapter->OnInfo("Input does not appear to be an Ogg Vorbis bitstream. No metadata support.");
  }
  file.reset();
  if (!found) {
    text = FileTitle(path);
    found = !text.empty();
  }
  if (found) SendTitle(shout, text);
  if (adapter) adapter->OnInfo("Songinfo is (" + text + ")");
  return text;
}
