// The directory scan that makes the file list match the disk.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/PathFunctions.h"
#include "core/mp3DataBase.h"

struct mp3DataBase::ScanState {
  // Every tag by name: those of the database and those new in this scan.
  std::unordered_map<std::string_view, Cmp3Tag*> byName;
  // New tags, owned here until they are merged into tags.
  std::vector<std::unique_ptr<Cmp3Tag>> newTags;
  std::unordered_set<std::string> duplicatePaths;
  // Directories already walked, by identity: no symbolic link leads into a loop or walks a tree
  // twice.
  std::set<std::pair<dev_t, ino_t>> visited;
};

namespace {

bool IsMediaName(const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (!dot || std::strlen(dot + 1) != 3) return false;
  char ext[4];
  for (int i = 0; i < 3; ++i) {
    const char c = dot[1 + i];
    ext[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  ext[3] = '\0';
  return std::strcmp(ext, "mp3") == 0 || std::strcmp(ext, "ogg") == 0 ||
         std::strcmp(ext, "wav") == 0 || std::strcmp(ext, "mpc") == 0;
}

[[noreturn]] void ThrowMissingDirectory(const std::string& directory) {
  throw Exception("Can not find or open the directory '" + directory +
                  "'.\n\nCheck with 'File | Search Directories' or rename the directory!");
}

class DirHandle {
public:
  explicit DirHandle(DIR* dir) : dir(dir) {}
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  ~DirHandle() { Close(); }
  void Close() {
    if (dir) closedir(dir);
    dir = nullptr;
  }
  DIR* dir;
};

struct MediaEntry {
  std::string name;
  uint32_t size;
};

}  // namespace

const std::string* mp3DataBase::AddDirectory(const std::string& directory) {
  const int i = directories.FindKey(directory);
  if (i >= 0) return directories.GetAt(i);
  std::unique_ptr<const std::string> copy(new std::string(directory));
  directories.Insert(copy.get());
  return copy.release();
}

void mp3DataBase::ScanTree(ScanState& state, const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowMissingDirectory(directory);
  DirHandle handle(fdopendir(fd));
  if (!handle.dir) {
    close(fd);
    ThrowMissingDirectory(directory);
  }
  struct stat self;
  if (fstat(fd, &self) != 0) ThrowMissingDirectory(directory);
  if (!state.visited.emplace(self.st_dev, self.st_ino).second) return;

  std::vector<MediaEntry> media;
  std::vector<std::string> subdirectories;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(handle.dir);
    if (!entry) {
      if (errno != 0) ThrowMissingDirectory(directory);
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.') continue;  // hidden, and "." and ".."
    unsigned char type = entry->d_type;
    const bool media_name = IsMediaName(name);
    struct stat info;
    bool haveInfo = false;
    if (type == DT_LNK || type == DT_UNKNOWN || (type == DT_REG && media_name)) {
      // Links are followed to what they name; a broken link is skipped.
      if (fstatat(fd, name, &info, 0) != 0) {
        if (type != DT_REG) continue;
      } else {
        haveInfo = true;
        type = S_ISREG(info.st_mode) ? DT_REG : (S_ISDIR(info.st_mode) ? DT_DIR : DT_UNKNOWN);
      }
    }
    if (type == DT_DIR) {
      subdirectories.emplace_back(name);
    } else if (type == DT_REG && media_name) {
      // A file gone since it was listed counts with size 0.
      media.push_back({name, haveInfo ? static_cast<uint32_t>(info.st_size) : 0u});
    }
  }
  handle.Close();  // before descending, so deep trees do not pile up descriptors

  // The same order on every run, whatever order the file system lists.
  std::sort(media.begin(), media.end(),
            [](const MediaEntry& a, const MediaEntry& b) { return a.name < b.name; });
  std::sort(subdirectories.begin(), subdirectories.end());

  const std::string* interned = nullptr;
  for (MediaEntry& entry : media) {
    Cmp3Tag* tag;
    const auto found = state.byName.find(entry.name);
    if (found != state.byName.end()) {
      tag = found->second;
    } else {
      state.newTags.emplace_back(new Cmp3Tag(entry.name, 0, 0, 0));
      tag = state.newTags.back().get();
      state.byName.emplace(tag->name, tag);
    }
    if (tag->file) {
      // The file found first keeps the tag; both paths are reported once each.
      std::string later = JoinPath(directory, entry.name);
      std::string first = tag->file->GetFullPath();
      for (std::string* p : {&later, &first}) {
        if (state.duplicatePaths.insert(*p).second) {
          std::unique_ptr<std::string> copy(new std::string(*p));
          duplicates.Add(copy.get());
          copy.release();
        }
      }
      continue;
    }
    if (!interned) interned = AddDirectory(directory);
    std::unique_ptr<Cmp3File> file(new Cmp3File(interned, entry.size));
    file->index = files->Add(file.get());
    file->tag = tag;
    tag->file = file.release();
  }

  for (const std::string& sub : subdirectories) ScanTree(state, JoinPath(directory, sub));
}

void mp3DataBase::FinishScan(ScanState& state) {
  if (state.newTags.empty()) return;
  std::sort(state.newTags.begin(), state.newTags.end(),
            [](const std::unique_ptr<Cmp3Tag>& a, const std::unique_ptr<Cmp3Tag>& b) {
              return CompareBytes(a->name, b->name) < 0;
            });
  // One merge of two sorted runs instead of an insert per new name.
  std::vector<Cmp3Tag*> merged;
  merged.reserve(static_cast<size_t>(tags->GetCount()) + state.newTags.size());
  int i = 0;
  size_t j = 0;
  while (i < tags->GetCount() || j < state.newTags.size()) {
    if (j == state.newTags.size() ||
        (i < tags->GetCount() && CompareBytes(tags->GetAt(i)->name, state.newTags[j]->name) < 0))
      merged.push_back(tags->GetAt(i++));
    else
      merged.push_back(state.newTags[j++].get());
  }
  tags->SetOwner(false);
  tags->Clear();
  tags->SetOwner(true);
  for (std::unique_ptr<Cmp3Tag>& tag : state.newTags) tag.release();
  state.newTags.clear();
  for (Cmp3Tag* tag : merged) tags->Append(tag);
}

void mp3DataBase::ScanDirectory(const std::string& directory) {
  if (scan) {
    ScanTree(*scan, directory);
    return;
  }
  ScanState state;
  for (int i = 0; i < tags->GetCount(); ++i) state.byName.emplace(tags->GetAt(i)->name, tags->GetAt(i));
  scan = &state;
  try {
    ScanTree(state, directory);
  } catch (...) {
    scan = nullptr;
    FinishScan(state);
    throw;
  }
  scan = nullptr;
  FinishScan(state);
}

bool mp3DataBase::Rescan(bool discardTags) {
  if (discardTags) {
    tags->Clear();
  } else {
    for (int i = 0; i < tags->GetCount(); ++i) tags->GetAt(i)->file = nullptr;
  }
  files->Clear();
  directories.Clear();
  duplicates.Clear();
  unassignedTags.Clear();

  ScanState state;
  state.byName.reserve(static_cast<size_t>(tags->GetCount()));
  for (int i = 0; i < tags->GetCount(); ++i) state.byName.emplace(tags->GetAt(i)->name, tags->GetAt(i));
  scan = &state;
  try {
    for (int i = 0; i < searchPaths->GetCount(); ++i) ScanTree(state, *searchPaths->GetAt(i));
  } catch (...) {
    // What was found stands; tags without file stay in tags.
    scan = nullptr;
    FinishScan(state);
    throw;
  }
  scan = nullptr;
  FinishScan(state);

  // Tags whose file was not found move to unassignedTags, both lists staying in name order.
  std::vector<Cmp3Tag*> kept;
  kept.reserve(static_cast<size_t>(tags->GetCount()));
  tags->SetOwner(false);
  for (int i = 0; i < tags->GetCount(); ++i) {
    Cmp3Tag* tag = tags->GetAt(i);
    if (tag->file)
      kept.push_back(tag);
    else
      unassignedTags.Append(tag);
  }
  tags->Clear();
  tags->SetOwner(true);
  for (Cmp3Tag* tag : kept) tags->Append(tag);
  return true;
}
