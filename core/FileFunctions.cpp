#include "core/FileFunctions.h"

#include "platform/SafeSave.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool QueryFileSize(const char* path, uint32_t& size) {
  struct stat info;
  if (!path || stat(path, &info) != 0) return false;
  size = static_cast<uint32_t>(static_cast<uint64_t>(info.st_size) & 0xFFFFFFFFu);
  return true;
}

// Saving writes a new file beside the old one and renames it over it: the folder must allow that,
// and the file's own write bit keeps the user's wish that it stay as it is.
bool CanWrite(const char* path) { return path && access(path, W_OK) == 0 && CheckCanReplace(path) == 0; }

void StripLineEnd(char* text) {
  if (!text) return;
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) text[--n] = '\0';
}

void TrimSpaces(char* text) {
  if (!text) return;
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
  size_t start = 0;
  while (text[start] == ' ') ++start;
  if (start > 0) std::memmove(text, text + start, n - start + 1);
}

bool QueryFileSize64(const char* path, uint64_t& size) {
  struct stat info;
  if (!path || stat(path, &info) != 0) return false;
  size = static_cast<uint64_t>(info.st_size);
  return true;
}
