// Reading and writing the .zubdb database file.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

#include "core/PathFunctions.h"
#include "core/SafeSave.h"
#include "core/Stream.h"
#include "core/mp3DataBase.h"

namespace {

// Smallest number of bytes one record of each list takes in the file; a count that would need
// more bytes than the file holds is damage, found before anything is allocated.
constexpr long long MIN_PATH_BYTES = 2;
constexpr long long MIN_FILTER_BYTES = 7 + 2 + 3;
constexpr long long MIN_TAG_BYTES = 7 + 1 + 12;

long long FileSizeOf(const Stream& stream) {
  struct stat info;
  if (stat(stream.GetPath().c_str(), &info) != 0) throw Exception(ERR_FILE_READ, "File: " + stream.GetPath());
  return static_cast<long long>(info.st_size);
}

int ReadCount(Stream& stream, long long fileSize, long long minBytes) {
  const int32_t count = stream.ReadInt();
  if (count < 0 || count * minBytes > fileSize) throw Exception(ERR_DB_STRUCTURE, "");
  return count;
}

}  // namespace

std::string mp3DataBase::StoredPath(const std::string& fullPath) const {
  std::string stored;
  if (MakeRelativePath(path, fullPath, stored)) return stored;
  return fullPath;
}

std::string mp3DataBase::ResolvedPath(const std::string& stored) const {
  // A drive or network path of a file written on Windows stays as text; the next rescan reports
  // it missing.
  const std::string text = ConvertStoredSeparator(stored, pathSeparator);
  std::string resolved;
  if (MakeAbsolutePath(path, text, resolved)) return resolved;
  return text;
}

void mp3DataBase::WriteDirectoryList(Stream& stream) {
  const int count = directories.GetCount();
  stream.WriteInt(count);
  saveDirectories.clear();
  saveDirectories.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string* directory = directories.GetAt(i);
    stream.WriteString(StoredPath(*directory));
    saveDirectories.emplace_back(directory, i);
  }
  // Files find their directory's position by identity, whatever the list's order.
  std::sort(saveDirectories.begin(), saveDirectories.end(), [](const auto& a, const auto& b) {
    return std::less<const std::string*>()(a.first, b.first);
  });
}

void mp3DataBase::ReadDirectoryList(Stream& stream) {
  directories.Clear();
  loadDirectories.clear();
  const int count = ReadCount(stream, FileSizeOf(stream), MIN_PATH_BYTES);
  std::vector<std::unique_ptr<std::string>> stored;
  for (int i = 0; i < count; ++i)
    stored.emplace_back(new std::string(ResolvedPath(stream.ReadStdString())));

  // Interned in sorted order; a repeated string maps to the one kept.
  std::vector<size_t> order(stored.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const int r = CompareBytes(*stored[a], *stored[b]);
    return r != 0 ? r < 0 : a < b;
  });
  loadDirectories.assign(stored.size(), nullptr);
  const std::string* last = nullptr;
  for (size_t k : order) {
    if (last && *last == *stored[k]) {
      loadDirectories[k] = last;
      continue;
    }
    directories.Append(stored[k].get());
    last = stored[k].release();
    loadDirectories[k] = last;
  }
}

bool mp3DataBase::Save() {
  try {
    SaveTo(path);
  } catch (Exception& e) {
    // Name the database, not the temporary file beside it.
    if (e.code == ERR_FILE_OPEN || e.code == ERR_FILE_WRITE) e.detail = "File: " + path;
    throw;
  }
  return true;
}

void mp3DataBase::SaveTo(const std::string& target) {
  SafeSaveFile temp(target);
  {
    Stream stream(temp.GetName(), "wb");
    stream.WriteString(std::string(DATABASE_HEADER));
    stream.WriteInt(DATABASE_VERSION);
    stream.WriteInt(NATIVE_PATH_SEPARATOR);
    WriteCategories(stream);

    const int searchPathCount = searchPaths->GetCount();
    stream.WriteInt(searchPathCount);
    for (int i = 0; i < searchPathCount; ++i) stream.WriteString(StoredPath(*searchPaths->GetAt(i)));

    WriteDirectoryList(stream);

    currentFilter->Write(stream);
    const int presetCount = presets.GetCount();
    stream.WriteInt(presetCount);
    for (int i = 0; i < presetCount; ++i) presets.GetAt(i)->Write(stream);

    const int tagCount = tags->GetCount();
    stream.WriteInt(tagCount);
    for (int i = 0; i < tagCount; ++i) {
      const Cmp3Tag* tag = tags->GetAt(i);
      tag->Write(stream);
      if (tag->file) {
        tag->file->Write(*this, stream);
      } else {
        stream.WriteInt(-1);
        stream.WriteULong(0);
        stream.WriteInt(-1);
      }
    }
    saveDirectories.clear();
    stream.Sync();
    stream.Close();
  }
  temp.Commit();
}

bool mp3DataBase::Load() {
  Stream stream(path, "rb");
  const long long fileSize = FileSizeOf(stream);

  if (stream.ReadStdString() != DATABASE_HEADER) throw Exception(ERR_DB_STRUCTURE, "");
  if (stream.ReadInt() != DATABASE_VERSION) throw Exception(ERR_DB_VERSION, "");
  pathSeparator = static_cast<uint8_t>(stream.ReadInt() & 0xFF);

  ReadCategories(stream);

  const int searchPathCount = ReadCount(stream, fileSize, MIN_PATH_BYTES);
  for (int i = 0; i < searchPathCount; ++i) {
    std::unique_ptr<std::string> searchPath(new std::string(ResolvedPath(stream.ReadStdString())));
    searchPaths->Append(searchPath.get());
    searchPath.release();
  }
  if (!searchPaths->IsSorted()) searchPaths->SortUnique();

  ReadDirectoryList(stream);

  SetCurrentFilter(new CFilter(stream));

  const int presetCount = ReadCount(stream, fileSize, MIN_FILTER_BYTES);
  for (int i = 0; i < presetCount; ++i) {
    std::unique_ptr<CFilter> preset(new CFilter(stream));
    presets.Append(preset.get());
    preset.release();
  }
  if (!presets.IsSorted()) presets.SortUnique();

  ReadTagList(stream, fileSize);
  loadDirectories.clear();
  loadDirectories.shrink_to_fit();
  return true;
}

void mp3DataBase::ReadTagList(Stream& stream, long long fileSize) {
  const int tagCount = ReadCount(stream, fileSize, MIN_TAG_BYTES);
  // File records by their stored index; a tag bears at most one file, so every valid index is
  // below the tag count.
  std::vector<std::unique_ptr<Cmp3File>> slots(static_cast<size_t>(tagCount));
  const int firstTag = tags->GetCount();
  try {
    for (int i = 0; i < tagCount; ++i) {
      std::unique_ptr<Cmp3Tag> tag(new Cmp3Tag(stream));
      std::unique_ptr<Cmp3File> file(new Cmp3File(*this, stream));
      tags->Append(tag.get());
      Cmp3Tag* t = tag.release();
      if (file->index == -1) continue;  // a tag without file
      if (file->index < 0 || file->index >= tagCount || slots[static_cast<size_t>(file->index)])
        throw Exception(ERR_DB_STRUCTURE, "");
      file->tag = t;
      t->file = file.get();
      slots[static_cast<size_t>(file->index)] = std::move(file);
    }
  } catch (...) {
    // The files go with slots; leave no tag pointing at them.
    for (int i = firstTag; i < tags->GetCount(); ++i) tags->GetAt(i)->file = nullptr;
    throw;
  }

  // A repeated name keeps its first tag; the later one and its file go.
  if (!tags->IsSorted()) {
    tags->SortUnique([](Cmp3Tag*, Cmp3Tag* removed) {
      if (removed->file) removed->file->tag = nullptr;
      delete removed;
    });
  }

  // Files take consecutive positions in stored index order, so that files[i].index == i holds
  // even when the file left gaps.
  size_t k = 0;
  try {
    for (; k < slots.size(); ++k) {
      std::unique_ptr<Cmp3File>& slot = slots[k];
      if (!slot || !slot->tag) continue;
      slot->index = files->Add(slot.get());
      slot.release();
    }
  } catch (...) {
    for (; k < slots.size(); ++k)
      if (slots[k] && slots[k]->tag) slots[k]->tag->file = nullptr;
    throw;
  }
}
