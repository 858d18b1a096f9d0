#pragma once
// A new file that takes the place of one folder entry whole. Whatever stood at that name, a
// symbolic link included, is replaced by the new file; nothing a link pointed to is touched, so
// what is written into a folder stays in that folder. The file is written under a hidden
// temporary name beside the entry and renamed over it only once complete.
#include <string>

#include "platform/UniqueFd.h"

class EntryReplacement {
public:
  // Creates the temporary file (mode 0666 less the umask, as any new file).
  explicit EntryReplacement(const std::string& target);
  EntryReplacement(const EntryReplacement&) = delete;
  EntryReplacement& operator=(const EntryReplacement&) = delete;
  // Removes the temporary file unless it was put in place.
  ~EntryReplacement();

  bool IsOpen() const { return fd.IsValid(); }
  int Fd() const { return fd.Get(); }
  // The temporary file: a writer that replaces files by name may replace it in turn.
  const std::string& TemporaryPath() const { return temporary; }

  // Syncs and closes the file and renames whatever now stands at the temporary name over the
  // entry. False (errno set) leaves the entry as it was.
  bool Commit();

private:
  std::string target;
  std::string temporary;
  UniqueFd fd;
};

// Whether the entry at path is the file itself (the same file reached through linked folders,
// or a second hard link): a symbolic link at path is an entry of its own, not its target.
bool EntryIsFile(const std::string& path, const std::string& file);
