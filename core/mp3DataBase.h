#pragma once
// The music database: search paths, directories, files, tags, category tree, presets and the
// filter in use, bound to one .zubdb file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CCategoryContainer.h"
#include "core/CFilter.h"
#include "core/Cmp3Category.h"
#include "core/Cmp3File.h"
#include "core/Cmp3Tag.h"
#include "core/Exception.h"
#include "core/ExtPtrArray.h"
#include "core/PtrArray.h"
#include "core/SortedPtrArray.h"
#include "platform/SafeSave.h"

class Stream;

inline constexpr const char* DATABASE_HEADER = "Qorvindale";
inline constexpr int DATABASE_VERSION = 1;
inline constexpr int MAX_MAIN_CATEGORIES = 256;
inline constexpr int MAX_SUB_CATEGORIES = 32;

// The separator this build writes into field 3 of a database file.
inline constexpr char NATIVE_PATH_SEPARATOR = '/';

// "+<number> <name>": sets id from the number and returns the name; any other text is returned
// unchanged with id untouched. Without a blank after the number the name starts right after it.
const char* ParseIdPrefix(const char* text, int& id);

class mp3DataBase {
public:
  explicit mp3DataBase(std::string path);
  mp3DataBase(const mp3DataBase&) = delete;
  mp3DataBase& operator=(const mp3DataBase&) = delete;
  virtual ~mp3DataBase();

  // The database file named by path. Load fills a fresh database; damaged input throws
  // ERR_DB_STRUCTURE (or the reader's own error), and the lists come out sorted and unique.
  // Save writes a temporary file beside the database and renames it over the old one only once
  // it is complete and synced; a symbolic link at path stays, and the file it points to is
  // replaced. True, or an exception. Both remember the file's version in fileVersion.
  bool Load();
  bool Save();
  // A copy saved into a folder the user picked (an export): a link at path's name is replaced, and
  // the folder is reached only through folderLinks (LinksOf it when picked); a link on its way
  // that is new, points elsewhere or is another user's throws, with nothing written.
  void SaveInto(const PathLinks& folderLinks);
  // The save in place: as Save, but only in place of the file version expected (exists false: no
  // file): false, with nothing written, when path names another by the time the new file would
  // take its place. It goes only through the links of fileLinks; a link that is new or points
  // elsewhere throws, with nothing written.
  bool SaveOver(const FileVersion& expected);
  // Why SaveOver would be refused for a link now on the way to path; empty when it would not.
  std::string LinkChangeOfFile() const;

  // Category text files (.zubcat); Write/Read work on an open stream. A text-mode stream gives
  // CR LF line ends, the binary block inside a database file LF alone; LF, CR LF and a lone CR
  // all read as line ends. A tree that would not read back the same (ids or counts out of range,
  // a name with a line break or a trailing blank, a line over 4095 characters) is refused on
  // write before anything is written, and on read: ERR_CATEGORY_STRUCTURE saying what is wrong.
  // SaveCategories goes only through known links: over the file that LoadCategories read, those of
  // that read or of the last such save; under any other name, those that stood on its way when the
  // user picked it (LinksOf then; none: no link is followed). A link that is new, points elsewhere
  // or was made by another user throws, with nothing written.
  void LoadCategories(const std::string& file);
  void SaveCategories(const std::string& file, const PathLinks& picked = PathLinks());
  // Why SaveCategories(file, picked) would be refused for a link now on the way; empty when it
  // would not.
  std::string LinkChangeOfCategoryFile(const std::string& file, const PathLinks& picked) const;
  void ReadCategories(Stream& stream);
  void WriteCategories(Stream& stream);

  // Rebuilds files, directories, duplicates and unassignedTags from the search paths.
  bool Rescan(bool discardTags);
  void ScanDirectory(const std::string& directory);
  // The interned directory string equal to directory, inserted when absent.
  const std::string* AddDirectory(const std::string& directory);

  void ReadDirectoryList(Stream& stream);
  void WriteDirectoryList(Stream& stream);

  // The filter in use from now on; the current one is deleted.
  void SetCurrentFilter(std::unique_ptr<CFilter> filter);
  // A copy of preset n becomes the current filter; n out of range changes nothing.
  void SelectPreset(int n);

  std::string path;
  uint8_t pathSeparator = NATIVE_PATH_SEPARATOR;  // of the file being loaded
  SortedPtrArray<const std::string> directories;
  PtrArray<Cmp3MainCategory> mainCategories;
  std::unique_ptr<PtrArray<Cmp3File>> files;
  std::unique_ptr<SortedPtrArray<Cmp3Tag>> tags;
  std::unique_ptr<SortedPtrArray<std::string>> searchPaths;
  ExtPtrArray<std::string> duplicates;
  SortedPtrArray<Cmp3Tag> unassignedTags;
  SortedPtrArray<CFilter> presets;
  std::unique_ptr<CFilter> currentFilter;  // never null
  int currentPreset = -1;
  FileVersion fileVersion;  // the file at path as this database last read or wrote it
  PathLinks fileLinks;      // the links on the way to it then
  std::string categoryFile;     // the file LoadCategories read
  PathLinks categoryFileLinks;  // the links on the way to it when last read or saved

private:
  friend class Cmp3File;
  struct ScanState;

  // Whether file is the one LoadCategories read: a save there is a save in place.
  bool IsCategoryFile(const std::string& file) const { return !categoryFile.empty() && file == categoryFile; }
  std::string StoredPath(const std::string& fullPath) const;
  std::string ResolvedPath(const std::string& stored) const;
  // Writes the database into temp and commits it; false when the file changed (temp.TargetChanged).
  bool WriteTo(SafeSave& temp, const FileVersion* expected);
  void ReadTagList(Stream& stream, long long fileSize);
  void ScanTree(ScanState& state, const std::string& root);
  // Takes the media files of one folder and appends its subfolders, in name order.
  void ScanFolder(ScanState& state, const std::string& directory, std::vector<std::string>& subfolders);
  void FinishScan(ScanState& state);

  // While loading: directory by stored position. While saving: position by directory.
  std::vector<const std::string*> loadDirectories;
  std::vector<std::pair<const std::string*, int>> saveDirectories;
  ScanState* scan = nullptr;
};
