/*
 * Feeds libvorbisfile from a descriptor through callbacks that keep their own read position, so
 * pread never moves the descriptor's offset. The destructor clears the file only when the open
 * succeeded.
 */
#include "station/stream/VorbisFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

VorbisFile::VorbisFile(int fd) : fd(fd) {
  // No close callback is given, so the descriptor stays with the caller.
  const ov_callbacks callbacks = {&VorbisFile::Read, &VorbisFile::Seek, nullptr, &VorbisFile::Tell};
  // A failed open clears the file itself.
  open = ov_open_callbacks(this, &file, nullptr, 0, callbacks) == 0;
}

VorbisFile::~VorbisFile() {
  if (open) ov_clear(&file);
}

size_t VorbisFile::Read(void* buffer, size_t size, size_t count, void* source) {
  auto* self = static_cast<VorbisFile*>(source);
  if (size == 0) return 0;
  ssize_t n;
  do {
    n = ::pread(self->fd, buffer, size * count, self->position);
  } while (n < 0 && errno == EINTR);
  // A read error and the end of the file both return 0 items.
  if (n <= 0) return 0;
  self->position += n;
  return static_cast<size_t>(n) / size;
}

int VorbisFile::Seek(void* source, ogg_int64_t offset, int whence) {
  auto* self = static_cast<VorbisFile*>(source);
  off_t base = 0;
  if (whence == SEEK_CUR) {
    base = self->position;
  } else if (whence == SEEK_END) {
    struct stat st;
    if (::fstat(self->fd, &st) != 0) return -1;
    base = st.st_size;
  } else if (whence != SEEK_SET) {
    return -1;
  }
  // A target before the start of the file is refused; SEEK_END counts from the size that fstat
  // reports.
  if (base + offset < 0) return -1;
  self->position = base + offset;
  return 0;
}

long VorbisFile::Tell(void* source) { return static_cast<long>(static_cast<VorbisFile*>(source)->position); }
