#pragma once
// An Ogg Vorbis file read through libvorbisfile from a descriptor the caller keeps: reads go by
// position (pread), so the descriptor's own offset is left where it was.
#include <vorbis/vorbisfile.h>

#include <sys/types.h>

class VorbisFile {
public:
  explicit VorbisFile(int fd);
  ~VorbisFile();
  VorbisFile(const VorbisFile&) = delete;
  VorbisFile& operator=(const VorbisFile&) = delete;

  // False when the data is no Ogg Vorbis bitstream.
  bool IsOpen() const { return open; }
  OggVorbis_File* Get() { return &file; }

private:
  static size_t Read(void* buffer, size_t size, size_t count, void* source);
  static int Seek(void* source, ogg_int64_t offset, int whence);
  static long Tell(void* source);

  int fd;
  off_t position = 0;
  OggVorbis_File file;
  bool open = false;
};
