#pragma once
// What the rename and duplicates dialogs do to files: the naming rule of a group rename, a
// rename that never replaces another file, and the listing of a folder tree.
#include <string>
#include <vector>

// The new name of a group rename: replacement in front of the old name when pattern is empty,
// else the old name with the first occurrence of pattern (case counts) replaced.
std::string MakeGroupName(const std::string& oldName, const std::string& pattern,
                          const std::string& replacement);

// A name that stays inside its folder: not empty, no '/', no NUL, not "." or "..".
bool IsPlainFileName(const std::string& name);

// The part after the last '/', and the part before it ("" without one; "/" for a file in /).
std::string FileNameOf(const std::string& path);
std::string FolderOf(const std::string& path);

enum class RenameResult { Renamed, BadName, Exists, Failed };
// Gives the file at oldPath the name newName in its own folder (newPath receives the result).
// Another file of that name is never replaced: the rename is refused instead.
RenameResult RenameInFolder(const std::string& oldPath, const std::string& newName,
                            std::string& newPath);

struct ListedEntry {
  std::string path;
  bool unreadableFolder = false;  // path names a folder that could not be opened
};
// Every file below folder, hidden ones skipped: a folder's files (by name) before its
// subfolders, each subfolder tree finished before the next. Symbolic links are followed, but
// every real folder is listed once, so no link loops. Folders that cannot be opened are entries
// too, where they were met.
std::vector<ListedEntry> ListFilesBelow(const std::string& folder);
