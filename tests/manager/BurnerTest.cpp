// The burner's contract with cdrecord and mkisofs: the drive scan and the burn. cdrecord is a
// stand-in on PATH that answers as wodim's does for drives this machine lacks; mkisofs is the
// real one, and isoinfo reads the image it built.
#include "manager/Burner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/TempFolder.h"
#include "tests/support/TestProcess.h"

namespace {

using namespace zubtest;

// What wodim prints for -scanbus on a machine with a DVD writer on bus 1 and a reader on bus 2,
// then lines no drive of ours has: a drive whose id would reach a command line, and a second
// writer that is the same model as the first.
const char* const kScanbus =
    "scsibus1:\n"
    "\t1,0,0\t100) 'HL-DT-ST' 'DVDRAM GH24NSD1 ' 'LG00' Removable CD-ROM\n"
    "\t1,1,0\t101) *\n"
    "\t1,2,0\t102) *\n"
    "scsibus2:\n"
    "\t2,0,0\t200) 'ASUS    ' 'DVD-E818A9T     ' '1.00' Removable CD-ROM\n"
    "\t2,1,0\t201) *\n"
    "scsibus3:\n"
    "\t$(touch${IFS}x)\t300) 'EVIL    ' 'WRITER          ' '6.66' Removable CD-ROM\n"
    "\t3,1,0\t301) 'HL-DT-ST' 'DVDRAM GH24NSD1 ' 'LG00' Removable CD-ROM\n"
    "\t3,2,0\t302) 'ATA     ' 'ST2000DM008-2FR1' '0001' Disk\n";

std::string Capabilities(bool writes) {
  return std::string("Device type    : Removable CD-ROM\nVersion        : 5\n\nDrive capabilities, per MMC-3 page 2A:\n\n"
                     "  Does read CD-R media\n  Does ") +
         (writes ? "" : "not ") + "write CD-R media\n  Does read CD-RW media\n";
}

class BurnerTest : public ::testing::Test {
protected:
  BurnerTest()
      : path("PATH", std::string(ZUB_STAND_INS) + ":" + std::getenv("PATH")),
        drives("ZUB_CDRECORD_DIR", dir.File("drives")) {
    std::filesystem::create_directory(dir.File("drives"));
  }
  void Drive(const std::string& id, bool writes) {
    std::string name = id;
    for (char& c : name)
      if (c == '/' || c == ',' || c == ':') c = '_';
    WriteFile(dir.File("drives/prcap-" + name), Capabilities(writes));
  }
  std::string Calls() const { return ReadFile(dir.File("drives/calls")); }
  // The names in the image, as Rock Ridge (-R) or Joliet (-J) give them.
  std::string ImageNames(const char* extension) {
    const std::string listing = dir.File("listing");
    EXPECT_EQ(RunProgram({"isoinfo", extension, "-f", "-i", dir.File("drives/disc.iso")}, listing), 0);
    return ReadFile(listing);
  }

  TempFolder dir;
  ScopedEnv path;
  ScopedEnv drives;
};

TEST(BurnerIds, OnlyPlainDeviceIdsAreValid) {
  for (const char* id : {"1,0,0", "0,1,0", "/dev/sr0", "ATA:1,0,0", "dev_1.2-3"}) EXPECT_TRUE(IsValidDeviceId(id)) << id;
  for (const char* id : {"", "1,0,0 -eject", "$(reboot)", "a;b", "a'b", "a\"b", "x`y`", "0123456789abcdef", "a\nb"})
    EXPECT_FALSE(IsValidDeviceId(id)) << id;
}

TEST(BurnerIds, ScanLinesGiveIdAndNameAsCdrecordPrintsThem) {
  BurnerDevice d;
  ASSERT_TRUE(ParseScanbusLine("\t0,1,0\t1) 'ABC' 'WRITER X' 'R1' Removable CD-ROM", d));
  EXPECT_EQ(d.id, "0,1,0");
  EXPECT_EQ(d.name, "ABCWRITER X");
  ASSERT_TRUE(ParseScanbusLine("\t1,0,0\t100) 'HL-DT-ST' 'DVDRAM GH24NSD1 ' 'LG00' Removable CD-ROM", d));
  EXPECT_EQ(d.name, "HL-DT-STDVDRAM GH24NSD1 ");  // trailing blanks included
  for (const char* line : {"\t1,1,0\t101) *", "\t3,2,0\t302) 'ATA' 'DISK' '1' Disk", "scsibus1:",
                           "\t1,0,0 100) 'A' 'B' 'C' Removable CD-ROM",  // no tab after the id
                           "\t1,0,0\t100) 'A' 'B Removable CD-ROM",      // no closing quote
                           "\t1,0,0;rm\t100) 'A' 'B' 'C' Removable CD-ROM"})
    EXPECT_FALSE(ParseScanbusLine(line, d)) << line;
}

TEST_F(BurnerTest, ProbeOffersWritersOnlyAndNeverAsksAboutAHostileId) {
  WriteFile(dir.File("drives/scanbus"), kScanbus);
  Drive("1,0,0", true);
  Drive("2,0,0", false);
  Drive("3,1,0", true);
  const std::vector<BurnerDevice> found = ProbeBurners();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].id, "1,0,0");
  EXPECT_EQ(found[1].id, "3,1,0");
  EXPECT_EQ(Calls(), "-scanbus\n-prcap dev=1,0,0\n-prcap dev=2,0,0\n-prcap dev=3,1,0\n");
}

TEST_F(BurnerTest, ListFileKeepsNameAndIdPairs) {
  const std::string file = dir.File("CDRecord.devices");
  EXPECT_TRUE(ReadBurnerList(file).empty());  // before the first scan
  ASSERT_TRUE(WriteBurnerList(file, {{"B writer ", "1,0,0"}, {"A writer", "/dev/sr1"}}));
  EXPECT_EQ(ReadFile(file), "B writer \n1,0,0\nA writer\n/dev/sr1\n");
  const std::vector<BurnerDevice> back = ReadBurnerList(file);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, "B writer ");
  EXPECT_EQ(back[1].id, "/dev/sr1");
  WriteFile(file, "A\n1,0,0\nB\n");  // a name without its id line
  EXPECT_EQ(ReadBurnerList(file).size(), 1u);
}

TEST_F(BurnerTest, BurnBuildsAReadableImageOfTheFilesAndPipesItToTheDrive) {
  std::vector<std::string> paths;
  for (const char* name : {"plain.mp3", "quote\" $HOME `id` it's.mp3", "A rather long name of a song, longer than "
                                                                       "sixty-four characters in all.ogg"}) {
    paths.push_back(dir.File(std::string("music/") + name));
    WriteFile(paths.back(), name);
  }
  EXPECT_EQ(BurnFiles(paths, "1,0,0"), "");
  EXPECT_EQ(Calls(), "-pad dev=1,0,0 -\n");
  for (const char* extension : {"-R", "-J"}) {
    const std::string names = ImageNames(extension);
    EXPECT_NE(names.find("/plain.mp3"), std::string::npos) << names;
    EXPECT_NE(names.find("/quote\" $HOME `id` it's.mp3"), std::string::npos) << names;
    EXPECT_NE(names.find("/A rather long name of a song, longer than sixty-four characters in all.ogg"),
              std::string::npos)
        << names;
  }
}

TEST_F(BurnerTest, FailuresAreReportedAndNothingRunsForAnEmptySelection) {
  WriteFile(dir.File("music/a.mp3"), "a");
  EXPECT_EQ(BurnFiles({}, "1,0,0"), "There are no files to burn.");
  EXPECT_NE(BurnFiles({dir.File("music/a.mp3")}, "1,0,0;reboot").find("not valid"), std::string::npos);
  EXPECT_EQ(Calls(), "");
  // A drive that cannot be opened: cdrecord ends at once and mkisofs dies writing into the pipe.
  // cdrecord failed first, and its words say why.
  WriteFile(dir.File("drives/burn-status"), "255");
  const std::string failed = BurnFiles({dir.File("music/a.mp3")}, "1,0,0");
  EXPECT_EQ(failed.rfind("cdrecord could not write the disc (exit status 255).\n\ncdrecord says:\nwodim: No write mode "
                         "specified.\n", 0),
            0u)
      << failed;
  EXPECT_NE(failed.find("\nCannot open SCSI driver!\n"), std::string::npos) << failed;
  EXPECT_EQ(failed.find("mkisofs"), std::string::npos) << failed;
  std::filesystem::remove(dir.File("drives/burn-status"));
  // A file gone since it was chosen: named before the drive is touched.
  const std::string calls = Calls();
  EXPECT_NE(BurnFiles({dir.File("music/gone.mp3")}, "1,0,0").find("The file '" + dir.File("music/gone.mp3") + "'"),
            std::string::npos);
  EXPECT_EQ(Calls(), calls);
}

// mkisofs takes a FIFO for an empty entry, a folder for its contents and a device for nothing,
// and ends well: the disc would lack the song. Such files refuse the burn, by name, before
// anything is started.
TEST_F(BurnerTest, AnythingButARegularFileRefusesTheBurnByNameBeforeAnythingStarts) {
  WriteFile(dir.File("music/a.mp3"), "a");
  ASSERT_EQ(::mkfifo(dir.File("music/fifo.mp3").c_str(), 0644), 0);
  std::filesystem::create_symlink(dir.File("music/fifo.mp3"), dir.File("music/link.mp3"));
  WriteFile(dir.File("music/folder.mp3/inside.mp3"), "inside");
  EXPECT_EQ(BurnFiles({dir.File("music/a.mp3"), dir.File("music/fifo.mp3")}, "1,0,0"),
            "The file '" + dir.File("music/fifo.mp3") +
                "' cannot go on the disc: it is a FIFO, not a regular file.\n\nNothing was burned.");
  EXPECT_EQ(BurnFiles({dir.File("music/link.mp3"), dir.File("music/a.mp3"), dir.File("music/folder.mp3"), "/dev/null"},
                      "1,0,0"),
            "These files cannot go on the disc:\n'" + dir.File("music/link.mp3") +
                "': it is a FIFO, not a regular file\n'" + dir.File("music/folder.mp3") +
                "': it is a folder, not a regular file\n'/dev/null': it is a device, not a regular file\n\nNothing was "
                "burned.");
  EXPECT_EQ(Calls(), "");
}

// A song reached through a link is burned with its data, not as a link to a file the disc lacks.
TEST_F(BurnerTest, ASongThatIsALinkIsBurnedWithItsData) {
  WriteFile(dir.File("elsewhere/song.mp3"), "the song");
  std::filesystem::create_directory(dir.File("music"));
  std::filesystem::create_symlink(dir.File("elsewhere/song.mp3"), dir.File("music/link.mp3"));
  ASSERT_EQ(BurnFiles({dir.File("music/link.mp3")}, "1,0,0"), "");
  for (const char* extension : {"-R", "-J"}) {
    const std::string extracted = dir.File(std::string("extracted") + extension);
    ASSERT_EQ(RunProgram({"isoinfo", extension, "-i", dir.File("drives/disc.iso"), "-x", "/link.mp3"}, extracted), 0);
    EXPECT_EQ(ReadFile(extracted), "the song") << extension;
  }
}

// Names the real mkisofs refuses (under a UTF-8 locale, as on a desktop): the image is checked
// before the drive is touched, and the refusal names the files in mkisofs's own words.
TEST_F(BurnerTest, AnImageMkisofsRefusesNamesItsFilesAndNeverReachesTheDrive) {
  const ScopedEnv locale("LC_ALL", "C.UTF-8");
  const std::string prefix(103, 'x');
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> refused;  // the names the text must give
    const char* said;                  // part of mkisofs's words
  } cases[] = {
      {"a name that is not UTF-8", {"plain.mp3", "caf\xe9.mp3"}, {"caf\xe9.mp3"}, "Incorrectly encoded string"},
      // mkisofs's words show only "(f\xe9.mp3)" here.
      {"two such names alike", {"caf\xe9.mp3", "plain.mp3", "caf\xe9 (2).mp3"}, {"caf\xe9.mp3", "caf\xe9 (2).mp3"},
       "Incorrectly encoded string"},
      {"names alike in their first 103 characters", {prefix + "A.mp3", "plain.mp3", prefix + "B.mp3"},
       {prefix + "A.mp3", prefix + "B.mp3"}, "have the same Joliet name"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir.File("music"));
    std::vector<std::string> paths;
    for (const std::string& name : c.names) {
      paths.push_back(dir.File("music/" + name));
      WriteFile(paths.back(), name);
    }
    const std::string text = BurnFiles(paths, "1,0,0");
    EXPECT_NE(text.find("mkisofs cannot make the disc image, so nothing was burned."), std::string::npos) << text;
    for (const std::string& name : c.refused)
      EXPECT_NE(text.find("'" + dir.File("music/" + name) + "'"), std::string::npos) << c.what << "\n" << text;
    EXPECT_EQ(text.find("'" + dir.File("music/plain.mp3") + "'"), std::string::npos) << text;
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
    EXPECT_EQ(Calls(), "") << c.what;  // cdrecord was never started
  }
}

// The real cdrecord on this machine, which has no drive: nothing is offered.
TEST(BurnerReal, ScanWithoutADriveFindsNothing) { EXPECT_TRUE(ProbeBurners().empty()); }

// The real mkisofs and cdrecord, and a drive that is not there: cdrecord ends at once, mkisofs
// dies writing into the pipe, and the report names cdrecord in its own words. (Without root,
// wodim may stop earlier, at the memory it locks for its buffer: its words say that instead.)
TEST(BurnerReal, ABurnerThatCannotBeOpenedIsNamedInCdrecordsOwnWords) {
  TempFolder dir;
  WriteFile(dir.File("a.mp3"), "a");
  for (const char* device : {"9,9,9", "/dev/sr9"}) {
    const std::string text = BurnFiles({dir.File("a.mp3")}, device);
    EXPECT_EQ(text.rfind("cdrecord could not write the disc (exit status ", 0), 0u) << device << "\n" << text;
    EXPECT_NE(text.find(".\n\ncdrecord says:\nwodim: "), std::string::npos) << device << "\n" << text;
    if (::geteuid() == 0) {
      EXPECT_NE(text.find("\nCannot open SCSI driver!\n"), std::string::npos) << device << "\n" << text;
    }
    EXPECT_EQ(text.find("mkisofs"), std::string::npos) << device << "\n" << text;
  }
}

}  // namespace
