#pragma once
// The symbolic links a path goes through to its file. A file saved in place remembers them when
// it is read, when its name is picked and at each save: whoever may write a folder on the way (a
// shared music folder, say) could otherwise put a link there and have the next save overwrite any
// file the user may write.
#include <sys/types.h>

#include <string>
#include <vector>

struct PathLink {
  std::string link;  // where the link is: its folders with no link left in them
  std::string text;  // what the link holds (readlink)
  uid_t owner = 0;   // who made it

  // The same link: at the same place, pointing the same way. Its owner is asked apart.
  bool operator==(const PathLink& other) const { return link == other.link && text == other.text; }
};

struct PathLinks {
  std::vector<PathLink> links;  // in the order they are met, folders' links as well as the file's
  std::string file;             // where the path leads, with no link left in it (from a missing
                                // folder on, the rest as written)
};

// Follows path as open() does, one name at a time; a link loop stops the walk after 40 links.
PathLinks LinksOf(const std::string& path);

// The links of a file read through a path: those walked just before the open, when they lead to
// the file open on fd. When the path changed in between, no link is trusted (none at all).
PathLinks LinksOfOpened(PathLinks walked, int fd);

// Why a save along now would go through a link that was not on the way known (one that is new,
// or points elsewhere), or through one that another user made (only this process's user and root
// are trusted: anyone else could have put it where this user saves): a sentence naming the link
// and what it points to; empty when every link of now is known and trusted. A known link that has
// gone is no reason: the save then replaces what stands in its place, and follows no link.
std::string LinkChange(const PathLinks& known, const PathLinks& now);
