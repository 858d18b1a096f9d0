/*
 * Wraps OpenRegularFile and clears error on success. A nonzero errno becomes the "Cannot open"
 * text, and any other failure becomes "Cannot play".
 */
#include "station/stream/SongFile.h"

#include <cstring>
#include <utility>

UniqueFd OpenSongFile(const std::string& path, std::string* error) {
  error->clear();
  RegularFile file = OpenRegularFile(path);
  if (file.fd) return std::move(file.fd);
  if (file.error != 0)
    *error = "Cannot open " + path + ": " + std::strerror(file.error);
  else
    *error = "Cannot play " + path + ": it is not a regular file";
  return UniqueFd();
}
