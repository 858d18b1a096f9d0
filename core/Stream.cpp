#include "core/Stream.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/Exception.h"
#include "core/FileFunctions.h"

Stream::Stream(const std::string& path, const char* mode) : path(path) {
  textMode = std::strchr(mode, 'b') == nullptr;
  // 'e': the descriptor is not inherited by the decoders and encoders that other code starts.
  std::string openMode(mode);
  openMode += 'e';
  file = std::fopen(path.c_str(), openMode.c_str());
  if (!file) Fail(ERR_FILE_OPEN);
}

Stream::~Stream() {
  if (file) std::fclose(file);
}

void Stream::Fail(int code) const { throw Exception(code, "File: " + path); }

bool Stream::Eof() { return file == nullptr || std::feof(file) != 0; }

void Stream::Write(const void* buffer, int length) {
  if (!file || length < 0) Fail(ERR_FILE_WRITE);
  if (length == 0) return;
  if (fwrite_unlocked(buffer, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length))
    Fail(ERR_FILE_WRITE);
}

void Stream::WriteByte(uint8_t value) {
  if (!file || putc_unlocked(value, file) == EOF) Fail(ERR_FILE_WRITE);
}

void Stream::WriteShort(uint16_t value) {
  const unsigned char bytes[2] = {static_cast<unsigned char>(value & 0xFF),
                                  static_cast<unsigned char>(value >> 8)};
  Write(bytes, 2);
}

void Stream::WriteULong(uint32_t value) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>((value >> 8) & 0xFF),
      static_cast<unsigned char>((value >> 16) & 0xFF), static_cast<unsigned char>(value >> 24)};
  Write(bytes, 4);
}

void Stream::WriteLong(int32_t value) { WriteULong(static_cast<uint32_t>(value)); }
void Stream::WriteInt(int32_t value) { WriteULong(static_cast<uint32_t>(value)); }

void Stream::WriteString(const char* text) {
  const size_t length = text ? std::strlen(text) : 0;
  if (length > 0xFFFF) Fail(ERR_FILE_WRITE);  // would wrap the 16-bit length
  WriteShort(static_cast<uint16_t>(length));
  Write(text, static_cast<int>(length));
}

void Stream::WriteString(const std::string& text) {
  if (text.size() > 0xFFFF) Fail(ERR_FILE_WRITE);
  WriteShort(static_cast<uint16_t>(text.size()));
  Write(text.data(), static_cast<int>(text.size()));
}

void Stream::WriteLine(const char* text) {
  if (!file) Fail(ERR_FILE_WRITE);
  if (text && fputs_unlocked(text, file) == EOF) Fail(ERR_FILE_WRITE);
  if (textMode && putc_unlocked('\r', file) == EOF) Fail(ERR_FILE_WRITE);
  if (putc_unlocked('\n', file) == EOF) Fail(ERR_FILE_WRITE);
}

void Stream::Read(void* buffer, int length) {
  if (!file || length < 0) Fail(ERR_FILE_READ);
  if (length == 0) return;
  if (fread_unlocked(buffer, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length))
    Fail(ERR_FILE_READ);
}

uint8_t Stream::ReadByte() {
  const int c = file ? getc_unlocked(file) : EOF;
  if (c == EOF) Fail(ERR_FILE_READ);
  return static_cast<uint8_t>(c);
}

uint16_t Stream::ReadShort() {
  unsigned char bytes[2];
  Read(bytes, 2);
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t Stream::ReadULong() {
  unsigned char bytes[4];
  Read(bytes, 4);
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

int32_t Stream::ReadLong() { return static_cast<int32_t>(ReadULong()); }
int32_t Stream::ReadInt() { return static_cast<int32_t>(ReadULong()); }

char* Stream::ReadString() {
  const uint16_t length = ReadShort();
  if (length == 0) return nullptr;
  char* text = static_cast<char*>(std::malloc(length + 1u));
  if (!text) throw CriticalException(ERR_OUT_OF_MEMORY);
  try {
    Read(text, length);
  } catch (...) {
    std::free(text);
    throw;
  }
  text[length] = '\0';
  return text;
}

std::string Stream::ReadStdString() {
  const uint16_t length = ReadShort();
  std::string text(length, '\0');
  Read(text.data(), length);
  return text;
}

char* Stream::ReadLine(char* buffer, int size) {
  if (!file || size <= 0) return nullptr;
  if (!fgets_unlocked(buffer, size, file)) {
    if (std::ferror(file)) Fail(ERR_FILE_READ);
    return nullptr;
  }
  StripLineEnd(buffer);
  return buffer;
}

void Stream::Flush() {
  if (!file || std::fflush(file) != 0) Fail(ERR_FILE_WRITE);
}

void Stream::Sync() {
  Flush();
  if (fsync(fileno(file)) != 0) Fail(ERR_FILE_WRITE);
}

void Stream::Close() {
  if (!file) return;
  FILE* f = file;
  file = nullptr;
  const bool failed = std::ferror(f) != 0;
  if (std::fclose(f) != 0 || failed) Fail(ERR_FILE_WRITE);
}
