// Reading and writing the .zubdb database file.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

#include "core/CategoryText.h"
#include "core/FileFunctions.h"
#include "core/PathFunctions.h"
#include "platform/SafeSave.h"
#include "core/Stream.h"
#include "core/mp3DataBase.h"
#include "util/ByteOrder.h"

namespace {

// Smallest number of bytes one record of each list takes in the file; a count that would need
// more bytes than the file holds is damage, found before anything is allocated.
constexpr long long MIN_PATH_BYTES = 2;
constexpr long long MIN_FILTER_BYTES = 7 + 2 + 3;
constexpr long long MIN_TAG_BYTES = 7 + 1 + 12;

int ReadCount(Stream& stream, long long fileSize, long long minBytes) {
  const int32_t count = stream.ReadInt();
  if (count < 0 || count * minBytes > fileSize) throw Exception(ERR_DB_STRUCTURE, "");
  return count;
}

// A Stream that gathers the many small writes of a save in memory and hands them to the file
// in large blocks. Call Drain before Sync.
class BlockWriter final : public Stream {
public:
  BlockWriter(int fd, const std::string& path) : Stream(fd, path, "wb") { buffer.reserve(kBlock); }
  using Stream::WriteString;

  void Write(const void* data, int length) override {
    if (length < 0) Stream::Write(data, length);  // reports the fault
    buffer.append(static_cast<const char*>(data), static_cast<size_t>(length));
    if (buffer.size() >= kBlock) Drain();
  }
  void WriteByte(uint8_t value) override { Put(&value, 1); }
  void WriteShort(uint16_t value) override {
    unsigned char bytes[2];
    StoreLE16(bytes, value);
    Put(bytes, 2);
  }
  void WriteLong(int32_t value) override { WriteULong(static_cast<uint32_t>(value)); }
  void WriteInt(int32_t value) override { WriteULong(static_cast<uint32_t>(value)); }
  void WriteULong(uint32_t value) override {
    unsigned char bytes[4];
    StoreLE32(bytes, value);
    Put(bytes, 4);
  }
  void WriteString(const char* text) override { Stream::WriteString(std::string(text ? text : "")); }
  void WriteLine(const char* text) override {  // binary: LF alone
    if (text) Put(text, std::strlen(text));
    Put("\n", 1);
  }

  void Drain() {
    if (!buffer.empty()) Stream::Write(buffer.data(), static_cast<int>(buffer.size()));
    buffer.clear();
  }

private:
  static constexpr size_t kBlock = 1 << 16;
  void Put(const void* data, size_t length) {
    buffer.append(static_cast<const char*>(data), length);
    if (buffer.size() >= kBlock) Drain();
  }
  std::string buffer;
};

// A Stream that reads the file in large blocks into one reused buffer and serves the many small
// reads of a load from it, with the same results and errors as reading them one by one.
class BlockReader final : public Stream {
public:
  explicit BlockReader(const std::string& path)
      : Stream(path, "rb"), size(static_cast<size_t>(Stream::Size())), block(new char[kBlock]) {}

  long long Size() const { return static_cast<long long>(size); }

  bool Eof() override { return metEnd; }
  void Read(void* buffer, int length) override {
    if (length >= 0 && static_cast<size_t>(length) <= have - pos) {  // the usual case
      std::memcpy(buffer, block.get() + pos, static_cast<size_t>(length));
      pos += static_cast<size_t>(length);
      return;
    }
    if (length < 0 || static_cast<size_t>(length) > Remaining()) {
      metEnd = true;
      throw Exception(ERR_FILE_READ, "File: " + GetPath());
    }
    char* out = static_cast<char*>(buffer);
    size_t want = static_cast<size_t>(length);
    while (want > 0) {
      Fill();
      const size_t take = std::min(want, have - pos);
      std::memcpy(out, block.get() + pos, take);
      pos += take;
      out += take;
      want -= take;
    }
  }
  uint8_t ReadByte() override {
    unsigned char bytes[1];
    Take(bytes);
    return bytes[0];
  }
  uint16_t ReadShort() override {
    unsigned char bytes[2];
    Take(bytes);
    return LoadLE16(bytes);
  }
  uint32_t ReadULong() override {
    unsigned char bytes[4];
    Take(bytes);
    return LoadLE32(bytes);
  }
  // As Stream::ReadLine: up to bufferSize - 1 bytes, through the first LF, CR LF or lone CR.
  char* ReadLine(char* buffer, int bufferSize) override {
    if (bufferSize <= 0) return nullptr;
    if (Remaining() == 0) {
      metEnd = true;
      return nullptr;
    }
    size_t n = 0;
    const size_t limit = static_cast<size_t>(bufferSize - 1);
    bool ended = false;
    while (n < limit && !ended && Remaining() > 0) {
      Fill();
      const size_t avail = std::min(limit - n, have - pos);
      const char* at = block.get() + pos;
      size_t take = 0;
      while (take < avail && at[take] != '\n' && at[take] != '\r') ++take;
      std::memcpy(buffer + n, at, take);
      n += take;
      pos += take;
      if (take == avail) continue;
      const char end = at[take];
      ++pos;
      ended = true;
      if (end == '\r') {
        if (Remaining() == 0) {
          metEnd = true;
        } else {
          Fill();
          if (block[pos] == '\n') ++pos;
        }
      }
    }
    buffer[n] = '\0';
    if (!ended && Remaining() == 0) metEnd = true;
    return buffer;
  }

private:
  static constexpr size_t kBlock = 1 << 16;

  size_t Remaining() const { return (have - pos) + (size - taken); }
  // A fixed-size field: straight from the block when it is there, else through Read.
  template <size_t N>
  void Take(unsigned char (&bytes)[N]) {
    if (have - pos >= N) {
      std::memcpy(bytes, block.get() + pos, N);
      pos += N;
    } else {
      BlockReader::Read(bytes, static_cast<int>(N));
    }
  }
  // Refills the block when it is used up; only called while bytes remain.
  void Fill() {
    if (pos < have) return;
    const size_t n = std::min(kBlock, size - taken);
    Stream::Read(block.get(), static_cast<int>(n));
    taken += n;
    have = n;
    pos = 0;
  }

  size_t size;                     // of the file when it was opened
  std::unique_ptr<char[]> block;   // not cleared first: every byte is read over
  size_t have = 0, pos = 0;        // bytes in the block, and the next one to hand out
  size_t taken = 0;                // bytes taken from the file so far
  bool metEnd = false;
};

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
  const int count = ReadCount(stream, stream.Size(), MIN_PATH_BYTES);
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
    last = stored[k].get();
    directories.Append(std::move(stored[k]));
    loadDirectories[k] = last;
  }
}

bool mp3DataBase::Save() {
  CheckCategoryTree(mainCategories);  // before anything is written
  SafeSave temp(path);
  if (!WriteTo(temp, nullptr)) throw Exception(ERR_FILE_WRITE, "File: " + path + "\n\n" + temp.Failure());
  return true;
}

void mp3DataBase::SaveInto(const PathLinks& folderLinks) {
  CheckCategoryTree(mainCategories);
  SafeSave temp(path, folderLinks, SafeSave::AtLink::ReplaceEntry);
  if (!WriteTo(temp, nullptr)) throw Exception(ERR_FILE_WRITE, "File: " + path + "\n\n" + temp.Failure());
}

bool mp3DataBase::SaveOver(const FileVersion& expected) {
  CheckCategoryTree(mainCategories);
  SafeSave temp(path, fileLinks);
  if (!WriteTo(temp, &expected)) return false;
  fileLinks = temp.Links();
  return true;
}

std::string mp3DataBase::LinkChangeOfFile() const { return LinkChange(fileLinks, LinksOf(path)); }

bool mp3DataBase::WriteTo(SafeSave& temp, const FileVersion* expected) {
  if (!temp.IsOpen())
    throw Exception(temp.LinksChanged() ? ERR_FILE_WRITE : ERR_FILE_OPEN, "File: " + path + "\n\n" + temp.Failure());
  {
    BlockWriter stream(temp.Fd(), path);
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
      // After a rescan the records of neighbouring tags lie far apart in memory: ask for them
      // ahead, the tag itself first, then what it points to.
      if (i + 16 < tagCount) __builtin_prefetch(tags->GetAt(i + 16));
      if (i + 8 < tagCount) {
        const Cmp3Tag* ahead = tags->GetAt(i + 8);
        __builtin_prefetch(ahead->name.data());
        __builtin_prefetch(ahead->categories.items);
        __builtin_prefetch(ahead->file);
      }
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
    stream.Drain();
    stream.Sync();
    stream.Close();
  }
  if (!temp.Commit(std::nullopt, expected)) {
    if (temp.TargetChanged()) return false;
    throw Exception(ERR_FILE_WRITE, "File: " + path + "\n\n" + temp.Failure());
  }
  fileVersion = temp.Committed();
  return true;
}

bool mp3DataBase::Load() {
  PathLinks links = LinksOf(path);
  BlockReader stream(path);
  links = LinksOfOpened(std::move(links), stream.Descriptor());
  const long long fileSize = stream.Size();
  // The version opened, whatever path names by the end of the read.
  const FileVersion version = VersionOf(stream.Descriptor());

  if (stream.ReadStdString() != DATABASE_HEADER) throw Exception(ERR_DB_STRUCTURE, "");
  if (stream.ReadInt() != DATABASE_VERSION) throw Exception(ERR_DB_VERSION, "");
  pathSeparator = static_cast<uint8_t>(stream.ReadInt() & 0xFF);

  ReadCategories(stream);

  const int searchPathCount = ReadCount(stream, fileSize, MIN_PATH_BYTES);
  for (int i = 0; i < searchPathCount; ++i) {
    searchPaths->Append(std::make_unique<std::string>(ResolvedPath(stream.ReadStdString())));
  }
  if (!searchPaths->IsSorted()) searchPaths->SortUnique();

  ReadDirectoryList(stream);

  SetCurrentFilter(std::make_unique<CFilter>(stream));

  const int presetCount = ReadCount(stream, fileSize, MIN_FILTER_BYTES);
  for (int i = 0; i < presetCount; ++i) {
    presets.Append(std::make_unique<CFilter>(stream));
  }
  if (!presets.IsSorted()) presets.SortUnique();

  ReadTagList(stream, fileSize);
  loadDirectories.clear();
  loadDirectories.shrink_to_fit();
  fileVersion = version;
  fileLinks = std::move(links);
  return true;
}

void mp3DataBase::ReadTagList(Stream& stream, long long fileSize) {
  const int tagCount = ReadCount(stream, fileSize, MIN_TAG_BYTES);
  // File records by their stored index; a tag bears at most one file, so every valid index is
  // below the tag count.
  std::vector<std::unique_ptr<Cmp3File>> slots(static_cast<size_t>(tagCount));
  const int firstTag = tags->GetCount();
  bool sorted = tags->IsSorted();
  try {
    for (int i = 0; i < tagCount; ++i) {
      auto tag = std::make_unique<Cmp3Tag>(stream);
      auto file = std::make_unique<Cmp3File>(*this, stream);
      const int last = tags->GetCount() - 1;
      if (sorted && last >= 0 && CompareBytes(tags->GetAt(last)->name, tag->name) >= 0) sorted = false;
      Cmp3Tag* t = tag.get();
      tags->Append(std::move(tag));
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
  if (!sorted) {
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
      Cmp3File* file = slot.get();
      file->index = files->Add(std::move(slot));
    }
  } catch (...) {
    for (; k < slots.size(); ++k)
      if (slots[k] && slots[k]->tag) slots[k]->tag->file = nullptr;
    throw;
  }
}
