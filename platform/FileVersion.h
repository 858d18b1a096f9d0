#pragma once
// Which version of a file a path names, to notice that another program saved it since we read
// or wrote it: a save by rename (ours and every other safe save) gives a new inode, a write in
// place a new size or modification time.
#include <sys/types.h>

#include <ctime>
#include <string>

struct FileVersion {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  bool operator==(const FileVersion& other) const;
};

// The file that path names now, links followed; exists is false when there is none.
FileVersion VersionOf(const std::string& path);
// The file open on fd.
FileVersion VersionOf(int fd);

// Whether saving over now throws away work that is not ours: the file is another version than
// known, the one we last read or wrote (exists false: none yet). A file that has gone holds no
// work to lose.
bool OverwritesOtherWork(const FileVersion& known, const FileVersion& now);
