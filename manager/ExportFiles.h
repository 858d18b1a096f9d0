#pragma once
// The file work of the exporters, without windows: target names, copies and the database copy
// that lists the exported files.
#include <string>
#include <vector>

#include "platform/PathLinks.h"
#include "platform/UniqueFd.h"

// The name under which a file is stored: with numbered, its sequence number padded with zeros
// to as many digits as count has and an underscore, then the file name of path.
std::string ExportTargetName(const std::string& path, long sequence, long count, bool numbered);

// Whether the entry at path is the file itself (the same file reached through linked folders,
// or a second hard link): a symbolic link at path is an entry of its own, not its target.
bool EntryIsFile(const std::string& path, const std::string& file);

// Copies source to target, replacing the entry at target whole only once the copy is complete:
// a symbolic link there is replaced by the copy, and the file it points to stays untouched. The
// target's folder, picked by the user, is reached only through folderLinks (LinksOf it at the
// pick): a link on its way that is new, points elsewhere or is another user's is refused. A
// target that is the source itself (an export into the file's own folder) is left as it is.
// Only a regular file is copied, and nothing waits on what else source may name. False on
// failure, and for a target without a folder (never the working folder), with why in words for
// the user (empty on success).
bool CopyExportFile(const std::string& source, const std::string& target, const PathLinks& folderLinks,
                    std::string* why = nullptr);

// Why OpenRegularFile gave no file: "it no longer exists", "it is a FIFO, not a regular file",
// "it cannot be read: <the system's reason>".
std::string WhyNotOpened(const RegularFile& file);

// A file left out of an export or a burn, and why.
struct FileProblem {
  std::string path;
  std::string why;
};
// One line "'<path>': <why>" per file, the first 20 of them, then how many more there are.
std::string FileProblemLines(const std::vector<FileProblem>& problems);

// Saves a copy of the database file source as copyPath whose only search path is folder and
// which lists the audio files found there, with the tags they had (matched by name). Nothing is
// written at copyPath unless the copy is complete, and then the copy replaces the entry there as
// CopyExportFile does, along folderLinks. Throws Exception, also for an empty folder or a
// copyPath without one.
void BuildDatabaseCopy(const std::string& source, const std::string& copyPath, const std::string& folder,
                       const PathLinks& folderLinks);
