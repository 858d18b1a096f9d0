/*
 * Reads and writes a file record as directory index, size and file index. The index is resolved
 * through loadDirectories when loading and through the pointer-sorted saveDirectories when saving,
 * so the matching list must be filled before any file record is handled.
 */
#include "core/Cmp3File.h"

#include <algorithm>

#include "core/Cmp3Tag.h"
#include "core/Exception.h"
#include "core/PathFunctions.h"
#include "core/Stream.h"
#include "core/mp3DataBase.h"

Cmp3File::Cmp3File(mp3DataBase& database, Stream& stream) : directory(nullptr), size(0) {
  const int32_t directoryIndex = stream.ReadInt();
  size = stream.ReadULong();
  index = stream.ReadInt();
  // -1 leaves directory null; any other index outside loadDirectories is refused as damage.
  if (directoryIndex != -1) {
    if (directoryIndex < 0 ||
        static_cast<size_t>(directoryIndex) >= database.loadDirectories.size())
      throw Exception(ERR_DB_STRUCTURE, "");
    directory = database.loadDirectories[static_cast<size_t>(directoryIndex)];
  }
}

void Cmp3File::Write(mp3DataBase& database, Stream& stream) const {
  int directoryIndex = -1;
  const auto& map = database.saveDirectories;  // sorted by pointer
  const auto it = std::lower_bound(map.begin(), map.end(), directory,
                                   [](const auto& entry, const std::string* d) {
                                     return std::less<const std::string*>()(entry.first, d);
                                   });
  // A null directory, or one missing from the saved list, is written as -1.
  if (directory && it != map.end() && it->first == directory) directoryIndex = it->second;
  stream.WriteInt(directoryIndex);
  stream.WriteULong(size);
  stream.WriteInt(index);
}

std::string Cmp3File::GetFullPath() const {
  const std::string name = tag ? tag->name : std::string();
  return directory ? JoinPath(*directory, name) : name;
}
