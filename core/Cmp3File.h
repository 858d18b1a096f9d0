#pragma once
// One media file found by the scan.
#include <cstdint>
#include <string>

class mp3DataBase;
class Stream;
class Cmp3Tag;

class Cmp3File {
public:
  Cmp3File(const std::string* directory, uint32_t size) : directory(directory), size(size) {}
  // Reads a file record (directory index, size, file index) of a database being loaded.
  Cmp3File(mp3DataBase& database, Stream& stream);
  Cmp3File(const Cmp3File&) = delete;
  Cmp3File& operator=(const Cmp3File&) = delete;

  // Writes the file record; the directory index is the directory's position in the saved list.
  void Write(mp3DataBase& database, Stream& stream) const;

  // Directory, separator, tag name. A file without directory gives the name alone, one without
  // tag an empty name.
  std::string GetFullPath() const;

  const std::string* directory;  // interned in the database's directories; null when unknown
  uint32_t size;                 // low 32 bits of the size in bytes
  int index = -1;                // position in the database's files
  Cmp3Tag* tag = nullptr;        // not owned
};
