#pragma once
// Replacing a file whole, for every file this system saves (databases, category files,
// settings, service definitions). The new content goes to a temporary file beside the target,
// which is synced and renamed over the target only once complete, so a failed save never leaves
// the only copy half written. POSIX only: no other part of the system is used here.
//
// The temporary file ".<name>.zubsave-<16 hex digits>" is created with mode 0600, so nobody
// else can open it while it is written, and locked (flock) until it is renamed or removed; it
// takes the target's owner, group and mode just before the rename. A name too long for that form
// within the folder's limit on names gives ".<its start>.zubsave-<16 hex digits of its
// hash>-<16 hex digits>". The next save of the same
// target removes the temporary files whose lock nobody holds: those of killed saves. No other
// file is touched, whatever its name. The folder stays open from the temporary file's creation to
// the rename, which replaces the name in that folder and follows no link put there meanwhile.
#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/FileVersion.h"
#include "platform/PathLinks.h"
#include "platform/UniqueFd.h"

class SafeSave {
public:
  // What a symbolic link at the target's name means.
  enum class AtLink {
    ReplaceTarget,  // the link stays, and the file it points to is replaced (a saved file)
    ReplaceEntry,   // the link itself is replaced, and what it points to stays untouched (a file
                    // written into a folder, which must stay in that folder)
  };

  // Creates the temporary file; a link at target's name stays, and the file it points to is
  // replaced. IsOpen() tells whether it worked (errno and Failure() then say why).
  explicit SafeSave(const std::string& target);
  // A file saved in place, or at a name the user picked: path is replaced only where it leads
  // through no link but those known (LinksOf when the file was read, picked or last saved). A link
  // that is new, points elsewhere or is another user's (LinkChange) is refused before anything is
  // created and again just before the rename: IsOpen() or Commit() false, LinksChanged() true,
  // and Failure() names the link and what it points to. With AtLink::ReplaceEntry (a file written
  // into a folder the user picked), known are the links of path's folder, and a link at path's
  // own name is replaced.
  SafeSave(const std::string& path, const PathLinks& known, AtLink atLink = AtLink::ReplaceTarget);
  SafeSave(const SafeSave&) = delete;
  SafeSave& operator=(const SafeSave&) = delete;
  // Removes the temporary file unless it was put in place.
  ~SafeSave();

  bool IsOpen() const { return fd.IsValid(); }
  // The temporary file, open for writing; it stays ours until Commit or the destructor.
  int Fd() const { return fd.Get(); }

  // Syncs and closes the temporary file and renames it over the target, then syncs the folder.
  // The file takes mode when given, else the target's own mode (0666 less the umask for a new
  // file, or for an entry that is no regular file), and the target's owner and group where the
  // system lets us keep them. False (errno and Failure() set) leaves the target as it was.
  // With expected, the target is replaced only while it is still that version (exists false:
  // while there is none), looked at just before the rename; otherwise Commit is false with
  // TargetChanged() true.
  bool Commit(std::optional<mode_t> mode = std::nullopt, const FileVersion* expected = nullptr);
  bool TargetChanged() const { return targetChanged; }
  bool LinksChanged() const { return linksChanged; }
  // The links a successful Commit of a file saved in place went through.
  const PathLinks& Links() const { return links; }
  // The file that a successful Commit put in place.
  const FileVersion& Committed() const { return committed; }

  // For a message: which step failed, on which file, and the system's reason; empty while
  // nothing failed.
  const std::string& Failure() const { return failure; }

private:
  std::string path;    // as the caller named it
  std::string target;  // the entry that is replaced (with ReplaceTarget, a link resolved)
  UniqueFd folder;     // target's folder
  std::string entry;   // target's name in it
  std::string name;    // the temporary file's name in it
  UniqueFd fd;
  std::string failure;
  bool targetChanged = false;
  bool linksChanged = false;
  std::optional<PathLinks> known;
  AtLink atLink = AtLink::ReplaceTarget;
  PathLinks links;
  FileVersion committed;

  void Open(const std::string& file);
  // What the known links lead to: path, or with ReplaceEntry its folder; and the entry replaced at
  // the end of that way.
  std::string Walked() const;
  std::string TargetAlong(const PathLinks& way) const;
  // Whether path still leads to target, through known links only, and target's folder is still
  // the one held; false with the reason set.
  bool StillLeadsHere();
  bool RefuseLinks(const std::string& change);
  bool Failed(const std::string& step);  // keeps errno
};

// The whole of bytes as the new content of path, through a SafeSave; missing folders are made
// (the last one with folderMode). False on any failure, with the old file untouched.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode,
                         mode_t folderMode = 0755);
// Creates every missing folder of path, the last one with mode leaf.
bool MakeFolders(const std::string& path, mode_t leaf = 0755);
// Whether a save of this process (AtLink::ReplaceTarget) may replace path, or create it with its
// missing folders: 0, or the errno that says why not (EACCES, EROFS, EPERM, ...). Asked of
// the folder, since a replacement is a new file renamed into it, whatever the file's own mode;
// for a link, of the folder of the file it points to.
int CheckCanReplace(const std::string& path);
