/*
 * Stream keeps one stdio FILE and turns every failed open, read, write, flush or close into an
 * Exception naming the path. Integers go through the ByteOrder helpers as little-endian bytes, and
 * strings as a 16-bit length followed by their bytes, so what WriteString writes reads back with
 * ReadString or ReadStdString. The _unlocked stdio calls take no lock on the FILE, so a stream is
 * used from one thread at a time.
 */
#include "core/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/Exception.h"
#include "core/FileFunctions.h"
#include "platform/UniqueFd.h"
#include "util/ByteOrder.h"

Stream::Stream(const std::string& path, const char* mode) : path(path) {
  textMode = std::strchr(mode, 'b') == nullptr;
  if (mode[0] == 'r' && !std::strchr(mode, '+')) {
    // Not blocking on a FIFO while we look at what the path names.
    RegularFile opened = OpenRegularFile(path);
    // When fdopen fails, opened still owns the descriptor and closes it as Fail throws.
    if (!opened.fd || !(file = fdopen(opened.fd.Get(), mode))) Fail(ERR_FILE_OPEN);
    opened.fd.Release();  // the FILE owns it now
    return;
  }
  // 'e': the descriptor is not inherited by the decoders and encoders that other code starts.
  std::string openMode(mode);
  openMode += 'e';
  file = std::fopen(path.c_str(), openMode.c_str());
  if (!file) Fail(ERR_FILE_OPEN);
}

Stream::Stream(int fd, const std::string& path, const char* mode) : path(path) {
  textMode = std::strchr(mode, 'b') == nullptr;
  // A negative fd leaves copy empty and so fails the open. The close-on-exec duplicate is what the
  // FILE later closes, which leaves the caller's descriptor open.
  UniqueFd copy(fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!copy) Fail(ERR_FILE_OPEN);
  file = fdopen(copy.Get(), mode);
  if (!file) Fail(ERR_FILE_OPEN);
  copy.Release();  // the FILE owns it now
}

long long Stream::Size() const {
  struct stat info;
  if (!file || fstat(fileno(file), &info) != 0) Fail(ERR_FILE_READ);
  return static_cast<long long>(info.st_size);
}

Stream::~Stream() {
  if (file) std::fclose(file);
}

void Stream::Fail(int code) const { throw Exception(code, "File: " + path); }

void Stream::FailWrite() const {
  // errno is taken first, since building the message may change it.
  const int error = errno;
  throw Exception(ERR_FILE_WRITE, "File: " + path + (error ? "\n\n" + std::string(std::strerror(error)) : ""));
}

bool Stream::Eof() { return file == nullptr || std::feof(file) != 0; }

void Stream::Write(const void* buffer, int length) {
  if (!file || length < 0) Fail(ERR_FILE_WRITE);
  // WriteString(nullptr) arrives here with a null buffer and length 0, so the null buffer never
  // reaches fwrite.
  if (length == 0) return;
  if (fwrite_unlocked(buffer, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) FailWrite();
}

void Stream::WriteByte(uint8_t value) {
  if (!file) Fail(ERR_FILE_WRITE);
  if (putc_unlocked(value, file) == EOF) FailWrite();
}

void Stream::WriteShort(uint16_t value) {
  unsigned char bytes[2];
  StoreLE16(bytes, value);
  Write(bytes, sizeof bytes);
}

void Stream::WriteULong(uint32_t value) {
  unsigned char bytes[4];
  StoreLE32(bytes, value);
  Write(bytes, sizeof bytes);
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
  if (text && fputs_unlocked(text, file) == EOF) FailWrite();
  if (textMode && putc_unlocked('\r', file) == EOF) FailWrite();
  if (putc_unlocked('\n', file) == EOF) FailWrite();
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
  Read(bytes, sizeof bytes);
  return LoadLE16(bytes);
}

uint32_t Stream::ReadULong() {
  unsigned char bytes[4];
  Read(bytes, sizeof bytes);
  return LoadLE32(bytes);
}

int32_t Stream::ReadLong() { return static_cast<int32_t>(ReadULong()); }
int32_t Stream::ReadInt() { return static_cast<int32_t>(ReadULong()); }

char* Stream::ReadString() {
  const uint16_t length = ReadShort();
  // An empty string and WriteString(nullptr) both wrote length 0, so both read back as null.
  if (length == 0) return nullptr;
  // At most 65535 + 1 = 65536 bytes, so the size cannot wrap.
  char* text = static_cast<char*>(std::malloc(length + 1u));
  if (!text) throw CriticalException(ERR_OUT_OF_MEMORY);
  try {
    Read(text, length);
  } catch (...) {
    // Any failure of the read: the text is not handed out, so it is freed here and passed on.
    std::free(text);
    throw;
  }
  text[length] = '\0';
  return text;
}

std::string Stream::ReadStdString() {
  const uint16_t length = ReadShort();
  // The string is sized to length before the read; a failed read throws and the string is freed as
  // the stack unwinds.
  std::string text(length, '\0');
  Read(text.data(), length);
  return text;
}

char* Stream::ReadLine(char* buffer, int size) {
  if (!file || size <= 0) return nullptr;
  int c = getc_unlocked(file);
  if (c == EOF) {
    if (std::ferror(file)) Fail(ERR_FILE_READ);
    return nullptr;
  }
  // A line ends at LF, CR LF or a lone CR, so files from every system read line by line.
  int n = 0;
  // Example with size 4: "abcde\r\nx" gives "abc", then "de" with the CR LF taken whole, then "x".
  for (; c != EOF; c = getc_unlocked(file)) {
    if (c == '\n') break;
    if (c == '\r') {
      const int next = getc_unlocked(file);
      if (next != '\n' && next != EOF) ungetc(next, file);
      break;
    }
    buffer[n++] = static_cast<char>(c);
    if (n == size - 1) break;  // the rest of a long line comes with the next call
  }
  // ferror tells a failed read from an ordinary end of file, which simply ends a last line that
  // has no line end.
  if (std::ferror(file)) Fail(ERR_FILE_READ);
  buffer[n] = '\0';
  return buffer;
}

void Stream::Flush() {
  if (!file) Fail(ERR_FILE_WRITE);
  if (std::fflush(file) != 0) FailWrite();
}

void Stream::Sync() {
  Flush();
  // Flush came first, so file is open here and the buffered bytes are with the kernel before
  // fsync.
  if (fsync(fileno(file)) != 0) FailWrite();
}

void Stream::Close() {
  if (!file) return;
  FILE* f = file;
  // file is cleared before fclose, so a throw below leaves nothing for the destructor to close a
  // second time.
  file = nullptr;
  // The error flag is read before fclose, because f may not be touched after it.
  const bool failed = std::ferror(f) != 0;
  if (std::fclose(f) != 0) FailWrite();
  if (failed) Fail(ERR_FILE_WRITE);  // an earlier write failed; its reason is gone
}
