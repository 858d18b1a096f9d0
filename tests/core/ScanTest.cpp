/*
 * Tests mp3DataBase's folder scan with a fixture that makes a private music folder as the only
 * search path and puts the database file beside it. Each test writes files with Make, runs Rescan
 * (which asserts success and then checks the invariants), and compares the file, tag, directory
 * and duplicate lists by full path or name. The invariants tie the lists together. Files and tags
 * point at each other and match in count, each file's index is its slot, and the sorted lists stay
 * sorted. Later tests cover errors, links, save and load, and a very deep tree walked on a small
 * stack.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/mp3DataBase.h"
#include "tests/support/FileRights.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using namespace zubtest;

class Scan : public ::testing::Test {
protected:
  // Creates the file (and its folders) below the music folder.
  void Make(const std::string& relative, const std::string& bytes = "x") {
    WriteFile(M(relative), bytes);
  }
  std::string M(const std::string& relative) const { return music + "/" + relative; }

  // ASSERT in a void helper only returns from the helper, so a failed Rescan skips CheckInvariants
  // but lets the calling test go on.
  void Rescan(bool discardTags = false) {
    ASSERT_TRUE(db.Rescan(discardTags));
    CheckInvariants();
  }

  void CheckInvariants() {
    // After a scan each file's index must equal its slot in files, so a file's position and its
    // index always agree.
    for (int i = 0; i < db.files->GetCount(); ++i) {
      const Cmp3File* file = db.files->GetAt(i);
      ASSERT_EQ(file->index, i);
      ASSERT_NE(file->tag, nullptr);
      EXPECT_EQ(file->tag->file, file);
      // The file's directory pointer must be the very string object stored in directories, not
      // just an equal text, which the pointer comparison below checks.
      EXPECT_GE(db.directories.Find(file->directory), 0);
      EXPECT_EQ(db.directories.GetAt(db.directories.Find(file->directory)), file->directory);
    }
    // Tags in the main list must each have a file, while tags set aside in unassignedTags must
    // have none; with the count check this makes exactly one tag per file.
    for (int i = 0; i < db.tags->GetCount(); ++i) EXPECT_NE(db.tags->GetAt(i)->file, nullptr);
    for (int i = 0; i < db.unassignedTags.GetCount(); ++i)
      EXPECT_EQ(db.unassignedTags.GetAt(i)->file, nullptr);
    EXPECT_EQ(db.tags->GetCount(), db.files->GetCount());
    // All three lists are searched by key, so each must still be in order after every scan.
    EXPECT_TRUE(db.tags->IsSorted());
    EXPECT_TRUE(db.unassignedTags.IsSorted());
    EXPECT_TRUE(db.directories.IsSorted());
  }

  std::vector<std::string> FilePaths() const {
    std::vector<std::string> paths;
    for (int i = 0; i < db.files->GetCount(); ++i) paths.push_back(db.files->GetAt(i)->GetFullPath());
    return paths;
  }
  std::vector<std::string> Names(const SortedPtrArray<Cmp3Tag>& list) const {
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i) names.push_back(list.GetAt(i)->name);
    return names;
  }
  std::vector<std::string> Duplicates() const {
    std::vector<std::string> paths;
    for (int i = 0; i < db.duplicates.GetCount(); ++i) paths.push_back(*db.duplicates.GetAt(i));
    return paths;
  }
  // Returns null when no tag in the main list has that name, so tests can check absence as well as
  // fetch a tag.
  Cmp3Tag* Tag(const std::string& name) {
    const int i = db.tags->FindKey(name);
    return i < 0 ? nullptr : db.tags->GetAt(i);
  }

  void SetUp() override {
    music = folder.File("music");
    fs::create_directories(music);
    db.searchPaths->Insert(new std::string(music));
  }

  TempFolder folder;
  std::string music;
  // Declared after folder, so folder is constructed first and its path already exists when the
  // database is built from it.
  mp3DataBase db{folder.File("x.zubdb")};
};

}  // namespace

// Only names ending in .mp3, .ogg, .wav or .mpc, in any letter case, are taken. Names with an
// extra trailing extension, no extension, or the bare word mp3 are skipped. So is anything under a
// leading dot, whether file or folder, while a folder whose name looks like a media file is still
// walked.
TEST_F(Scan, TakesMediaFilesByExtensionInAnyCase) {
  for (const char* name : {"a.MP3", "b.Ogg", "c.wav", "d.mpc", "readme.txt", "e.mp3.bak", "noext",
                           "mp3", ".hidden.mp3", ".h/in-hidden.mp3", "sub.mp3/inner.ogg"})
    Make(name);
  Rescan();
  EXPECT_EQ(FilePaths(), (std::vector<std::string>{M("a.MP3"), M("b.Ogg"), M("c.wav"), M("d.mpc"),
                                                    M("sub.mp3/inner.ogg")}));
  // The size is the byte count of the one-byte default content Make writes.
  EXPECT_EQ(db.files->GetAt(0)->size, 1u);
}

// Names compare bytewise, so B.mp3 sorts before a.mp3; within a folder its own files come first,
// then each subfolder in name order, as z/9.mp3 before z/a/1.mp3 shows.
TEST_F(Scan, OrderIsByNameWithFilesBeforeSubfolders) {
  // Created in reverse, so the file system's own order does not happen to be the right one.
  for (const char* name : {"z/b/2.mp3", "z/a/1.mp3", "z/9.mp3", "b.mp3", "B.mp3", "a.mp3"}) Make(name);
  Rescan();
  EXPECT_EQ(FilePaths(), (std::vector<std::string>{M("B.mp3"), M("a.mp3"), M("b.mp3"), M("z/9.mp3"),
                                                    M("z/a/1.mp3"), M("z/b/2.mp3")}));
  // Only folders that hold media files are directories.
  std::vector<std::string> dirs;
  for (int i = 0; i < db.directories.GetCount(); ++i) dirs.push_back(*db.directories.GetAt(i));
  EXPECT_EQ(dirs, (std::vector<std::string>{music, M("z"), M("z/a"), M("z/b")}));
  // A folder that holds only a subfolder is not listed as a directory, though the subfolder
  // holding the file is.
  Make("only/sub/c.mp3");
  Rescan();
  EXPECT_LT(db.directories.FindKey(M("only")), 0);
  EXPECT_GE(db.directories.FindKey(M("only/sub")), 0);
}

// Names compare with letter case, so Song.mp3 and song.mp3 make two tags and no duplicate. Adding
// c and d copies of Song.mp3 keeps two tags and two files, and all three Song.mp3 paths are then
// listed as duplicates.
TEST_F(Scan, SameNameTwiceIsADuplicateButLetterCaseMakesAnotherName) {
  Make("a/Song.mp3");
  Make("b/song.mp3");
  Rescan();
  EXPECT_EQ(Names(*db.tags), (std::vector<std::string>{"Song.mp3", "song.mp3"}));
  EXPECT_TRUE(Duplicates().empty());

  Make("c/Song.mp3");
  Make("d/Song.mp3");
  Rescan();
  EXPECT_EQ(db.tags->GetCount(), 2);
  EXPECT_EQ(db.files->GetCount(), 2);
  EXPECT_EQ(Tag("Song.mp3")->file->GetFullPath(), M("a/Song.mp3"));  // the first found keeps it
  EXPECT_EQ(Duplicates(), (std::vector<std::string>{M("c/Song.mp3"), M("a/Song.mp3"), M("d/Song.mp3")}));
}

// Tags are matched by file name alone, so keep.mp3 moved to another folder keeps its rating and
// categories. The deleted gone.mp3 and Case.mp3 renamed only in letter case leave their old tags
// in unassignedTags, and case.mp3 gets a new, untagged tag.
TEST_F(Scan, RescanKeepsTagsOfMovedFilesAndSetsAsideMissingOnes) {
  Make("a/keep.mp3");
  Make("a/gone.mp3");
  Make("a/Case.mp3");
  Rescan();
  for (const char* name : {"keep.mp3", "gone.mp3", "Case.mp3"}) {
    Tag(name)->rating = 2;
    Tag(name)->categories.SetSubMask(1, 0x4);
  }
  fs::create_directories(M("b"));
  fs::rename(M("a/keep.mp3"), M("b/keep.mp3"));
  fs::remove(M("a/gone.mp3"));
  fs::rename(M("a/Case.mp3"), M("a/case.mp3"));
  Rescan();

  EXPECT_EQ(Names(*db.tags), (std::vector<std::string>{"case.mp3", "keep.mp3"}));
  EXPECT_EQ(Tag("keep.mp3")->rating, 2);
  EXPECT_EQ(Tag("keep.mp3")->categories.GetSubMask(1), 0x4u);
  EXPECT_EQ(Tag("keep.mp3")->file->GetFullPath(), M("b/keep.mp3"));
  EXPECT_FALSE(Tag("case.mp3")->IsTagged());
  EXPECT_EQ(Names(db.unassignedTags), (std::vector<std::string>{"Case.mp3", "gone.mp3"}));
  // Slot 1 is gone.mp3, since uppercase C sorts before lowercase g; its rating survives while it
  // is set aside.
  EXPECT_EQ(db.unassignedTags.GetAt(1)->rating, 2);

  // Rescan(true) drops the set-aside tags and clears the kept ones, leaving every tag with rating
  // 0 and no categories.
  Rescan(true);
  EXPECT_EQ(db.unassignedTags.GetCount(), 0);
  EXPECT_EQ(db.tags->GetCount(), 2);
  for (int i = 0; i < db.tags->GetCount(); ++i) {
    EXPECT_EQ(db.tags->GetAt(i)->rating, 0);
    EXPECT_TRUE(db.tags->GetAt(i)->categories.IsEmpty());
  }
}

// Rescan is called directly, not through the helper, so its exception reaches the catch. After the
// failure the tags from the earlier scan remain as they were: one tag, still rated 3, nothing set
// aside.
TEST_F(Scan, MissingSearchPathStopsWithItsNameAndKeepsTheTags) {
  Make("a.mp3");
  Rescan();
  Tag("a.mp3")->rating = 3;
  const std::string missing = folder.File("gone");
  db.searchPaths->Insert(new std::string(missing));
  try {
    db.Rescan(false);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.code, ERR_DETAIL_ONLY);
    EXPECT_EQ(e.GetText(), "Can not find or open the directory '" + missing +
                               "'.\n\nCheck with 'File | Search Directories' or rename the directory!");
  }
  EXPECT_EQ(db.tags->GetCount(), 1);
  EXPECT_EQ(db.unassignedTags.GetCount(), 0);
  EXPECT_EQ(Tag("a.mp3")->rating, 3);
}

TEST_F(Scan, UnreadableSubfolderStopsTheRescan) {
  Make("locked/a.mp3");
  // Mode 0 makes the folder unreadable, and it is set back to 0755 afterwards so the temp folder
  // can be listed and removed.
  chmod(M("locked").c_str(), 0);
  {
    const OwnFileRightsOnly user;  // root would read it all the same
    EXPECT_THROW(db.Rescan(false), Exception);
  }
  chmod(M("locked").c_str(), 0755);
}

// Only regular files count, so the fifo, the broken link and the folder named dir.mp3 are skipped,
// while linked.mp3, a link to a regular file, is kept under its link name.
TEST_F(Scan, LinksAreFollowedWithoutLoopsAndOnlyRegularFilesCount) {
  Make("real/a.mp3");
  Make("target.ogg");
  fs::create_directory_symlink(music, M("real/loop"));          // back up to the search path
  fs::create_directory_symlink(M("real"), M("alias"));           // the same folder twice
  fs::create_symlink(M("target.ogg"), M("real/linked.mp3"));      // a link to a regular file
  fs::create_symlink(M("nowhere.mp3"), M("real/broken.mp3"));     // a broken link
  ASSERT_EQ(mkfifo(M("real/fifo.mp3").c_str(), 0600), 0);        // not a regular file
  fs::create_directory(M("real/dir.mp3"));
  Rescan();
  // real and alias are one folder, walked once under alias, which sorts first, and the loop link
  // back to music is not entered again. target.ogg leads because music's own files come before
  // subfolders. No duplicates arise since linked.mp3 and target.ogg have different names.
  EXPECT_EQ(FilePaths(), (std::vector<std::string>{M("target.ogg"), M("alias/a.mp3"), M("alias/linked.mp3")}));
  EXPECT_TRUE(Duplicates().empty());
}

// ScanDirectory on one folder, without a full Rescan, adds the folder's files and a new tag for
// a.mp3, while the tag b.mp3 inserted beforehand is reused with its rating of 4.
TEST_F(Scan, ScanDirectoryAloneAddsToTheLists) {
  Make("x/b.mp3");
  Make("x/a.mp3");
  db.tags->Insert(new Cmp3Tag("b.mp3", 4, 0, 0));
  db.ScanDirectory(M("x"));
  EXPECT_EQ(Names(*db.tags), (std::vector<std::string>{"a.mp3", "b.mp3"}));
  EXPECT_EQ(Tag("b.mp3")->rating, 4);
  EXPECT_EQ(FilePaths(), (std::vector<std::string>{M("x/a.mp3"), M("x/b.mp3")}));
}

// Twenty folders of ten files each, created out of name order: f*7%10 runs 0, 7, 4, 1, 8, 5, 2, 9,
// 6, 3. A second database loaded from the saved path must list the same full paths in the same
// order.
TEST_F(Scan, RescanThenSaveAndLoadGiveTheSameDatabase) {
  for (int d = 0; d < 20; ++d)
    for (int f = 0; f < 10; ++f) Make("d" + std::to_string(d) + "/s" + std::to_string(f * 7 % 10) + "-" + std::to_string(d) + ".mp3");
  Rescan();
  db.Save();
  mp3DataBase back(db.path);
  back.Load();
  ASSERT_EQ(back.files->GetCount(), db.files->GetCount());
  for (int i = 0; i < db.files->GetCount(); ++i)
    EXPECT_EQ(back.files->GetAt(i)->GetFullPath(), db.files->GetAt(i)->GetFullPath());
}

namespace {

// Runs work on a thread with a small stack, as a deep walk would meet a full one.
void OnSmallStack(size_t bytes, std::function<void()> work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  // A lambda with no captures converts to the plain function pointer pthread_create needs; work is
  // reached through the void pointer argument.
  auto run = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  // On failure ASSERT returns from this helper before pthread_join, which is right since no thread
  // was started; otherwise join keeps work alive until the thread ends.
  ASSERT_EQ(pthread_create(&thread, &attr, run, &work), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace

// Paths allow about 2,000 levels of one-letter folders; the walk keeps its own stack, so a
// thread with 256 KiB of stack walks them all (a call per level would need several MiB).
TEST_F(Scan, ATreeAsDeepAsPathsAllowIsWalked) {
  // Each level is made and opened relative to the previous level's descriptor, so only one
  // descriptor is open at a time while the chain is built.
  constexpr int kLevels = 2000;
  int fd = open(music.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < kLevels; ++level) {
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0) << level;
    const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  close(openat(fd, "deep.mp3", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));

  bool scanned = false;
  // The flag is written inside the thread and read only after the join in OnSmallStack, so no
  // extra synchronisation is needed.
  OnSmallStack(256 * 1024, [&] { scanned = db.Rescan(false); });
  EXPECT_TRUE(scanned);
  Cmp3Tag* deep = Tag("deep.mp3");
  ASSERT_NE(deep, nullptr);
  ASSERT_NE(deep->file, nullptr);
  // Each level adds "/d", two characters, so the directory is music plus 4,000 characters, which
  // shows the walk reached the bottom.
  EXPECT_EQ(deep->file->directory->size(), music.size() + 2 * kLevels);

  // Removed from the bottom up, one level at a time (a recursive removal would need 2,000
  // descriptors at once).
  unlinkat(fd, "deep.mp3", 0);
  // Each step opens the parent through "..", closes the child and removes it, so after 2,000 steps
  // fd is back on music.
  for (int level = 0; level < kLevels; ++level) {
    const int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = parent;
    unlinkat(fd, "d", AT_REMOVEDIR);
  }
  close(fd);
}
