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
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/PathFunctions.h"
#include "core/mp3DataBase.h"
#include "platform/UniqueFd.h"
#include "util/Ascii.h"

// Tags by name in one open-addressing table: a rescan looks up every file name once, so the
// lookup is kept to a probe of the table and one compare of the name.
class TagIndex {
public:
  void Reserve(size_t count) {
    size_t capacity = 16;
    while (capacity < count * 2) capacity *= 2;
    slots.assign(capacity, Slot());
    used = 0;
  }
  Cmp3Tag* Find(std::string_view name, uint64_t hash) const {
    for (size_t i = hash & (slots.size() - 1);; i = (i + 1) & (slots.size() - 1)) {
      const Slot& slot = slots[i];
      if (!slot.tag) return nullptr;
      if (slot.hash == hash && slot.length == name.size() &&
          std::memcmp(slot.data, name.data(), name.size()) == 0)
        return slot.tag;
    }
  }
  // The tag's name must stay unchanged while it is in the index.
  void Add(Cmp3Tag* tag, uint64_t hash) {
    if ((used + 1) * 2 > slots.size()) Grow();
    Place(Slot{hash, tag->name.data(), tag->name.size(), tag});
    ++used;
  }
  static uint64_t Hash(std::string_view name) { return std::hash<std::string_view>()(name); }

private:
  struct Slot {
    uint64_t hash = 0;
    const char* data = nullptr;
    size_t length = 0;
    Cmp3Tag* tag = nullptr;
  };
  void Place(const Slot& entry) {
    size_t i = entry.hash & (slots.size() - 1);
    while (slots[i].tag) i = (i + 1) & (slots.size() - 1);
    slots[i] = entry;
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots);
    slots.assign(old.empty() ? 16 : old.size() * 2, Slot());
    for (const Slot& entry : old)
      if (entry.tag) Place(entry);
  }
  std::vector<Slot> slots;
  size_t used = 0;
};

struct mp3DataBase::ScanState {
  // Every tag by name: those of the database and those new in this scan.
  TagIndex byName;
  // New tags, owned here until they are merged into tags.
  std::vector<std::unique_ptr<Cmp3Tag>> newTags;
  std::unordered_set<std::string> duplicatePaths;
  // Directories already walked, by identity: no symbolic link leads into a loop or walks a tree
  // twice.
  std::set<std::pair<dev_t, ino_t>> visited;

  ScanState(const SortedPtrArray<Cmp3Tag>& tags, const ExtPtrArray<std::string>& duplicates) {
    byName.Reserve(static_cast<size_t>(tags.GetCount()) + 1024);
    const int count = tags.GetCount();
    for (int i = 0; i < count; ++i) {
      if (i + 16 < count) __builtin_prefetch(tags.GetAt(i + 16));  // tags lie scattered in memory
      if (i + 8 < count) __builtin_prefetch(tags.GetAt(i + 8)->name.data());
      byName.Add(tags.GetAt(i), TagIndex::Hash(tags.GetAt(i)->name));
    }
    for (int i = 0; i < duplicates.GetCount(); ++i) duplicatePaths.insert(*duplicates.GetAt(i));
  }
};

namespace {

bool IsMediaName(const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (!dot || std::strlen(dot + 1) != 3) return false;
  const std::string_view ext(dot + 1, 3);
  return EqualsNoCaseAscii(ext, "mp3") || EqualsNoCaseAscii(ext, "ogg") || EqualsNoCaseAscii(ext, "wav") ||
         EqualsNoCaseAscii(ext, "mpc");
}

[[noreturn]] void ThrowMissingDirectory(const std::string& directory) {
  throw Exception("Can not find or open the directory '" + directory +
                  "'.\n\nCheck with 'File | Search Directories' or rename the directory!");
}

// A media file of the folder being read; its name lives in the folder's name buffer.
struct MediaEntry {
  size_t offset;
  size_t length;
  uint32_t size;
};

}  // namespace

const std::string* mp3DataBase::AddDirectory(const std::string& directory) {
  const int i = directories.FindKey(directory);
  if (i >= 0) return directories.GetAt(i);
  auto copy = std::make_unique<const std::string>(directory);
  const std::string* interned = copy.get();
  directories.Insert(std::move(copy));  // absent, as just looked up
  return interned;
}

void mp3DataBase::ScanTree(ScanState& state, const std::string& root) {
  // Depth first with a stack of its own: a tree as deep as paths allow needs no call per level.
  // Subfolders go on in reverse, so the first one is walked first and whole before the next.
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    const std::string directory = std::move(pending.back());
    pending.pop_back();
    const size_t mark = pending.size();
    ScanFolder(state, directory, pending);
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
  }
}

void mp3DataBase::ScanFolder(ScanState& state, const std::string& directory,
                             std::vector<std::string>& subfolders) {
  UniqueFd folder(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) ThrowMissingDirectory(directory);
  std::unique_ptr<DIR, int (*)(DIR*)> handle(fdopendir(folder.Get()), closedir);
  if (!handle) ThrowMissingDirectory(directory);
  const int fd = folder.Release();  // the folder stream closes it
  struct stat self;
  if (fstat(fd, &self) != 0) ThrowMissingDirectory(directory);
  if (!state.visited.emplace(self.st_dev, self.st_ino).second) return;

  std::vector<MediaEntry> media;
  std::string names;  // the media names, one after another
  std::vector<std::string> subdirectories;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(handle.get());
    if (!entry) {
      if (errno != 0) ThrowMissingDirectory(directory);
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.') continue;  // hidden, and "." and ".."
    unsigned char type = entry->d_type;
    const bool mediaName = IsMediaName(name);
    struct stat info;
    bool haveInfo = false;
    if (type == DT_LNK || type == DT_UNKNOWN || (type == DT_REG && mediaName)) {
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
    } else if (type == DT_REG && mediaName) {
      // A file gone since it was listed counts with size 0.
      const size_t length = std::strlen(name);
      media.push_back({names.size(), length, haveInfo ? static_cast<uint32_t>(info.st_size) : 0u});
      names.append(name, length);
    }
  }
  handle.reset();  // before descending, so deep trees do not pile up descriptors

  // The same order on every run, whatever order the file system lists.
  const auto nameOf = [&names](const MediaEntry& e) { return std::string_view(names).substr(e.offset, e.length); };
  std::sort(media.begin(), media.end(),
            [&](const MediaEntry& a, const MediaEntry& b) { return nameOf(a) < nameOf(b); });
  std::sort(subdirectories.begin(), subdirectories.end());

  const std::string* interned = nullptr;
  for (const MediaEntry& entry : media) {
    const std::string_view name = nameOf(entry);
    const uint64_t hash = TagIndex::Hash(name);
    Cmp3Tag* tag = state.byName.Find(name, hash);
    if (!tag) {
      auto fresh = std::make_unique<Cmp3Tag>(std::string(name), 0, 0, 0);
      tag = fresh.get();
      state.newTags.push_back(std::move(fresh));
      state.byName.Add(tag, hash);
    }
    if (tag->file) {
      // The file found first keeps the tag; both paths are reported once each.
      std::string later = JoinPath(directory, std::string(name));
      std::string first = tag->file->GetFullPath();
      for (std::string* p : {&later, &first}) {
        if (state.duplicatePaths.insert(*p).second) {
          duplicates.Add(std::make_unique<std::string>(*p));
        }
      }
      continue;
    }
    if (!interned) interned = AddDirectory(directory);
    auto owned = std::make_unique<Cmp3File>(interned, entry.size);
    Cmp3File* file = owned.get();
    file->index = files->Add(std::move(owned));
    file->tag = tag;
    tag->file = file;
  }

  for (const std::string& sub : subdirectories) subfolders.push_back(JoinPath(directory, sub));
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
  ScanState state(*tags, duplicates);
  scan = &state;
  try {
    ScanTree(state, directory);
  } catch (...) {
    // Whatever stopped the scan, what was found stands; the failure is passed on.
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

  ScanState state(*tags, duplicates);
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
