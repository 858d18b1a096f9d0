/*
 * Checks how an IcecastXml config is read and edited: the admin, source and relay settings in a
 * copy of Debian's installed file, what Get, Set and Holds reach over small texts, finding the
 * listen address, merging dialog edits into a file that changed meanwhile, error messages,
 * escaping, and what Icecast itself would read. Most tests write a file into a TempFolder, Load
 * it, apply Set, SetIcecastSettings or MergeIcecastSettings, and compare Text() or a fresh Load
 * with the expected result. Save writes the file back to disk. One test starts a real Icecast on
 * the edited file.
 */
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "admin/IcecastConfig.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestIcecast.h"

namespace {

using namespace zubtest;

// The file Debian's icecast2 package installs; the edits are tried on a copy of it.
const char* const DEBIAN_ICECAST_XML = "/etc/icecast2/icecast.xml";

// Each test gets its own copy of Debian's file, with mode 0640, in a fresh TempFolder. original
// keeps the text so results can be compared with it byte for byte.
class DebianIcecastXmlTest : public ::testing::Test {
protected:
  void SetUp() override {
    original = ReadFile(DEBIAN_ICECAST_XML);
    // An empty read is taken to mean the file is absent, so the test stops rather than work on an
    // empty copy.
    ASSERT_FALSE(original.empty()) << DEBIAN_ICECAST_XML << " is missing (package icecast2)";
    ASSERT_TRUE(WriteFile(path, original, 0640));
  }
  TempFolder dir;
  // Members are initialized in declaration order, so dir exists before path is named inside it.
  const std::string path = dir.File("icecast.xml");
  std::string original;
};

TEST_F(DebianIcecastXmlTest, ReadsTheFiveElementsAndWhereIcecastListens) {
  CIcecastSettings settings;
  const IcecastXml xml = IcecastXml::Load(path);
  // Only source-password is asserted with Holds. The other values are checked by what
  // ReadIcecastSettings fills in.
  ReadIcecastSettings(xml, &settings);
  EXPECT_TRUE(xml.Holds("source-password"));
  std::string why;
  const std::optional<IcecastListen> listen = xml.Listen(&why);
  ASSERT_TRUE(listen) << why;
  EXPECT_EQ(listen->address, "127.0.0.1");
  EXPECT_EQ(listen->port, 8000);
  EXPECT_EQ(settings.adminUser, "admin");
  EXPECT_EQ(settings.adminPassword, "hackme");
  EXPECT_EQ(settings.sourcePassword, "hackme");
  EXPECT_EQ(settings.relayUser, "") << "Debian's file has no relay-user";
  EXPECT_EQ(settings.relayPassword, "hackme");
}

TEST_F(DebianIcecastXmlTest, SetupRewritesOnlyTheActiveElementsAndKeepsEverythingElse) {
  // Only root can chown the file to another group. Without root the copy keeps the runner's group,
  // and the gid comparison at the end still holds.
  if (geteuid() == 0) {
    // Debian gives the file to the group icecast; the rewrite must keep that.
    const group* icecast = getgrnam("icecast");
    ASSERT_NE(icecast, nullptr);
    ASSERT_EQ(chown(path.c_str(), 0, icecast->gr_gid), 0);
  }
  // Recorded before the edit so that mode, owner, group and inode can be compared after Save.
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  IcecastXml xml = IcecastXml::Load(path);
  CIcecastSettings settings;
  ReadIcecastSettings(xml, &settings);
  settings.adminUser = "boss";
  // These values contain &, <, >, quotes and text that already looks escaped. They must come back
  // unchanged, so "&amp;" must be read back as five characters, not as &.
  settings.adminPassword = "a&b<c>d";
  settings.sourcePassword = "s\"o'u&r;ce";
  settings.relayPassword = "&amp;";
  // With true, SetIcecastSettings also rewrites the limits. The checks below expect clients 16,
  // sources 4 and loglevel 2, and the undo list restores 100, 2 and 3.
  SetIcecastSettings(xml, settings, true);
  xml.Save();

  const std::string written = ReadFile(path);
  EXPECT_TRUE(IsWellFormedXml(written));
  CIcecastSettings back;
  ReadIcecastSettings(IcecastXml::Load(path), &back);
  EXPECT_EQ(back.adminUser, "boss");
  EXPECT_EQ(back.adminPassword, "a&b<c>d");
  EXPECT_EQ(back.sourcePassword, "s\"o'u&r;ce");
  EXPECT_EQ(back.relayPassword, "&amp;");
  EXPECT_EQ(back.relayUser, "");
  EXPECT_EQ(written.find("<relay-user>"), std::string::npos) << "a missing element is not added";

  // Indentation, trailing comments and commented-out elements survive.
  EXPECT_NE(written.find("\n        <admin-password>a&amp;b&lt;c&gt;d</admin-password>\n"), std::string::npos);
  EXPECT_NE(written.find("\n        <loglevel>2</loglevel> <!-- 4 Debug, 3 Info, 2 Warn, 1 Error -->\n"),
            std::string::npos);
  EXPECT_NE(written.find("\n        <clients>16</clients>\n"), std::string::npos);
  EXPECT_NE(written.find("\n        <sources>4</sources>\n"), std::string::npos);
  EXPECT_NE(written.find("<!--<master-password>hackme</master-password>-->"), std::string::npos);
  EXPECT_NE(written.find("<password>hackmemore</password>"), std::string::npos) << "inside a comment block";

  // Nothing else changed: undoing the edits gives Debian's file back.
  IcecastXml undo = IcecastXml::Load(path);
  // The list names every element the setup changed, including the three limits. Leaving one out
  // would make the comparison with original fail.
  for (const auto& [element, value] : {std::pair{"admin-user", "admin"}, {"admin-password", "hackme"},
                                       {"source-password", "hackme"}, {"relay-password", "hackme"},
                                       {"clients", "100"}, {"sources", "2"}, {"loglevel", "3"}})
    undo.Set(element, value);
  EXPECT_EQ(undo.Text(), original);

  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits of st_mode.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced through a new file, not rewritten in place";
}

// With false the limits are left alone, and the settings are written back exactly as they were
// read, so the text must not change at all.
TEST_F(DebianIcecastXmlTest, WithoutSetupTheLimitsStay) {
  IcecastXml xml = IcecastXml::Load(path);
  CIcecastSettings settings;
  ReadIcecastSettings(xml, &settings);
  SetIcecastSettings(xml, settings, false);
  EXPECT_EQ(xml.Text(), original);
}

TEST_F(DebianIcecastXmlTest, AResultThatIsNoXmlIsRefusedAndTheFileStays) {
  IcecastXml xml = IcecastXml::Load(path);
  // Set accepts the control byte. The refusal comes from Save, which must throw and leave the file
  // on disk as it was.
  ASSERT_TRUE(xml.Set("source-password", std::string("bad\x01", 4)));  // no character XML allows
  EXPECT_THROW(xml.Save(), IcecastConfigError);
  EXPECT_EQ(ReadFile(path), original);
}

// The real Icecast, started on Debian's file as zubAdmin rewrote it, takes the new source
// password and no longer the old one.
TEST_F(DebianIcecastXmlTest, RealIcecastTakesTheNewSourcePasswordAndRefusesTheOld) {
  // The new source password contains & and <, so Icecast must see it unescaped. The last login
  // shows that the escaped text is not taken as the password.
  IcecastXml xml = IcecastXml::Load(path);
  CIcecastSettings settings;
  ReadIcecastSettings(xml, &settings);
  ASSERT_EQ(settings.sourcePassword, "hackme");
  settings.sourcePassword = "n3w&<source>";
  settings.adminPassword = "n3w-admin";
  SetIcecastSettings(xml, settings, true);
  xml.Save();

  // A login result of 200 means Icecast accepted the source and 401 means it refused it. Each
  // attempt uses a different mount.
  TestIcecast icecast(TestIcecast::GivenConfig{path});
  ASSERT_TRUE(icecast.Start()) << icecast.ErrorLog();
  EXPECT_EQ(icecast.SourceLogin("/zubtest", "n3w&<source>"), 200) << icecast.ErrorLog();
  EXPECT_EQ(icecast.SourceLogin("/zubtest2", "hackme"), 401);
  EXPECT_EQ(icecast.SourceLogin("/zubtest3", "n3w&amp;&lt;source&gt;"), 401) << "the escaped form is no password";
}

// One row of the table. It holds the input text, the expected Get and Holds for element x, and the
// text after Set writes N&, whose & must appear as &amp;.
struct LineCase {
  const char* name;
  const char* text;
  const char* read;     // what Get("x") gives
  const char* written;  // the text after Set("x", "N&")
  bool holds;           // whether Get and Set reach every x an XML parser sees
};

class IcecastLineCases : public ::testing::TestWithParam<LineCase> {};

// Each row gets its own TempFolder, so no file is left over from an earlier row.
TEST_P(IcecastLineCases, ReadAndRewrite) {
  const LineCase& c = GetParam();
  TempFolder dir;
  WriteFile(dir.File("i.xml"), c.text);
  IcecastXml xml = IcecastXml::Load(dir.File("i.xml"));
  EXPECT_EQ(xml.Get("x"), c.read);
  EXPECT_EQ(xml.Holds("x"), c.holds);
  xml.Set("x", "N&");
  EXPECT_EQ(xml.Text(), c.written);
}

// Taken together, the rows show the reach. Get returns the last x whose open and close tags sit on
// one line without attributes, and Set rewrites every such x. Holds is false when there is no x,
// or when an XML parser would see an x these rules miss: split tags, attributes, CDATA or an
// unknown entity. A block comment is skipped, and a comment on a line of its own does not hide the
// live x below it. Bytes are read in the declared encoding and returned as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, IcecastLineCases,
    ::testing::Values(
        LineCase{"Plain", "<a>\n  <x>old</x>\n</a>\n", "old", "<a>\n  <x>N&amp;</x>\n</a>\n", true},
        LineCase{"Missing", "<a>\n  <y>old</y>\n</a>\n", "", "<a>\n  <y>old</y>\n</a>\n", false},
        LineCase{"Empty", "<a><x></x></a>", "", "<a><x>N&amp;</x></a>", true},
        LineCase{"LastOfSeveralIsReadAllAreWritten", "<a>\n<x>1</x>\n<b><x>2</x></b>\n</a>", "2",
                 "<a>\n<x>N&amp;</x>\n<b><x>N&amp;</x></b>\n</a>", true},
        LineCase{"TwoOnOneLineAndTheRestOfTheLine", "<a><x>1</x><x>2</x><y>3</y> <!-- c --></a>", "2",
                 "<a><x>N&amp;</x><x>N&amp;</x><y>3</y> <!-- c --></a>", true},
        LineCase{"CommentedOutOnItsLine", "<a>\n<!-- <x>c</x> -->\n<x>live</x>\n</a>", "live",
                 "<a>\n<!-- <x>c</x> -->\n<x>N&amp;</x>\n</a>", true},
        LineCase{"InsideACommentBlock", "<a>\n<!--\n<x>c</x>\n-->\n</a>", "", "<a>\n<!--\n<x>c</x>\n-->\n</a>",
                 false},
        LineCase{"SplitOverLines", "<a><x>\nold</x></a>", "", "<a><x>\nold</x></a>", false},
        LineCase{"WithAttributes", "<a><x id=\"1\">old</x></a>", "", "<a><x id=\"1\">old</x></a>", false},
        LineCase{"OneOfTwoUnreachable", "<a><x>1</x>\n<x\n>2</x></a>", "1", "<a><x>N&amp;</x>\n<x\n>2</x></a>", false},
        LineCase{"InsideCdataIsText", "<a><![CDATA[<x>c</x>]]></a>", "c", "<a><![CDATA[<x>N&amp;</x>]]></a>", false},
        LineCase{"EntitiesAreUnescaped", "<a><x>&lt;&amp;&#65;&#x42;&gt;</x></a>", "<&AB>", "<a><x>N&amp;</x></a>", true},
        LineCase{"UnknownEntityIsNoXml", "<a><x>&bogus;</x></a>", "&bogus;", "<a><x>N&amp;</x></a>", false},
        // The file's own bytes are read in its declared encoding, as libxml2 reads them.
        LineCase{"RawLatin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a><x>p\xe9</x></a>", "p\xc3\xa9",
                 "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a><x>N&amp;</x></a>", true},
        LineCase{"RawWindows1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<a><x>\x80&#233;</x></a>",
                 "\xe2\x82\xac\xc3\xa9", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<a><x>N&amp;</x></a>", true},
        LineCase{"SimilarNamesDoNotMatch", "<a><xy>1</xy><x>2</x></a>", "2", "<a><xy>1</xy><x>N&amp;</x></a>", true}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Where Icecast listens, as zubStation must connect to it.
TEST(IcecastListenTest, TheFirstListenSocketsPortAndBindAddress) {
  const struct {
    const char* sockets;  // inside <icecast>
    const char* address;  // nullptr: nothing zubStation can follow
    int port;
    const char* why;
  } cases[] = {
      {"<listen-socket><port>8100</port><bind-address>127.0.0.2</bind-address></listen-socket>"
       "<listen-socket><port>9000</port></listen-socket>",
       "127.0.0.2", 8100, ""},
      {"<listen-socket>\n  <port> 8200 </port>\n  <!-- <bind-address>127.0.0.5</bind-address> -->\n</listen-socket>",
       "127.0.0.1", 8200, ""},
      {"<!-- <listen-socket><port>1</port></listen-socket> --><listen-socket><port>8300</port></listen-socket>",
       "127.0.0.1", 8300, ""},
      {"<listen-socket><port>8400</port><bind-address>0.0.0.0</bind-address></listen-socket>", "127.0.0.1", 8400, ""},
      {"<listen-socket><port>8500</port><bind-address>::</bind-address></listen-socket>", "127.0.0.1", 8500, ""},
      {"<listen-socket><port>\n8600</port></listen-socket>", "127.0.0.1", 8600, ""},
      {"<listen-socket><port>8700</port><bind-address>::1</bind-address></listen-socket>", nullptr, 0, "IPv4"},
      {"<listen-socket><port>8800</port><bind-address>localhost</bind-address></listen-socket>", nullptr, 0,
       "binds to localhost"},
      {"<paths><listen-socket><port>8900</port></listen-socket></paths>", nullptr, 0, "no <listen-socket>"},
      {"<listen-socket><port>80x</port></listen-socket>", nullptr, 0, "no <port>"},
      {"<listen-socket><port>65536</port></listen-socket>", nullptr, 0, "no <port>"},
      {"<listen-socket><bind-address>127.0.0.1</bind-address></listen-socket>", nullptr, 0, "no <port>"},
  };
  TempFolder dir;
  // Every row overwrites the same file. The row's text is added to each failure message to tell
  // the rows apart.
  for (const auto& c : cases) {
    WriteFile(dir.File("i.xml"), std::string("<icecast>") + c.sockets + "</icecast>");
    std::string why;
    const std::optional<IcecastListen> listen = IcecastXml::Load(dir.File("i.xml")).Listen(&why);
    if (c.address) {
      ASSERT_TRUE(listen) << c.sockets << ": " << why;
      EXPECT_EQ(listen->address, c.address) << c.sockets;
      EXPECT_EQ(listen->port, c.port) << c.sockets;
    } else {
      EXPECT_FALSE(listen) << c.sockets;
      EXPECT_NE(why.find(c.why), std::string::npos) << c.sockets << ": " << why;
    }
  }
}

// The dialog's edits go into the file as it is now; what changed there meanwhile stays.
TEST(IcecastMergeTest, OnlyTheUsersChangesGoIntoTheFileAsItIsNow) {
  // shown is what the dialog displayed when it opened. The rows' third value is the source
  // password, as the conflict message in the last row bears out.
  const CIcecastSettings shown{"admin", "a", "s", "relay", "r"};
  // A field left as shown is not written, so the file's current value stays. A changed field is
  // written unless the file meanwhile got a different value, which is refused. If both sides set
  // the same value, there is no conflict.
  const struct {
    const char* name;
    const char* now;  // the file when OK is pressed
    CIcecastSettings mine;
    const char* merged;  // nullptr: refused
  } cases[] = {
      {"NothingChangedMeanwhile", "<i><admin-user>admin</admin-user><source-password>s</source-password></i>",
       {"admin", "a", "new", "relay", "r"}, "<i><admin-user>admin</admin-user><source-password>new</source-password></i>"},
      {"OthersChangesStay", "<i><admin-user>root</admin-user><clients>5</clients><source-password>s</source-password></i>",
       {"admin", "a", "new", "relay", "r"},
       "<i><admin-user>root</admin-user><clients>5</clients><source-password>new</source-password></i>"},
      {"UntouchedFieldsKeepTheirNewValue", "<i><source-password>theirs</source-password><relay-user>x</relay-user></i>",
       shown, "<i><source-password>theirs</source-password><relay-user>x</relay-user></i>"},
      {"BothToTheSameValue", "<i><source-password>new</source-password></i>", {"admin", "a", "new", "relay", "r"},
       "<i><source-password>new</source-password></i>"},
      {"BothToDifferentValues", "<i><admin-user>admin</admin-user><source-password>theirs</source-password></i>",
       {"boss", "a", "new", "relay", "r"}, nullptr},
  };
  TempFolder dir;
  for (const auto& c : cases) {
    WriteFile(dir.File("i.xml"), c.now);
    IcecastXml xml = IcecastXml::Load(dir.File("i.xml"));
    if (c.merged) {
      MergeIcecastSettings(xml, shown, c.mine);
      EXPECT_EQ(xml.Text(), c.merged) << c.name;
    } else {
      // A try/catch is used instead of EXPECT_THROW so that the message can be checked and the
      // text inspected afterwards.
      try {
        MergeIcecastSettings(xml, shown, c.mine);
        ADD_FAILURE() << c.name;
      } catch (const IcecastConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("was changed while the dialog was open: its source-password"),
                  std::string::npos)
            << e.what();
      }
      EXPECT_EQ(xml.Text(), c.now) << c.name << ": nothing of the merge is left, not even admin-user";
    }
  }
}

// Both helpers must throw for a path in a folder that doesn't exist, and the read's message is
// compared word for word. WriteIcecastValue takes the element before the path, unlike
// ReadIcecastValue.
TEST(IcecastConfigTest, AFileThatCannotBeOpenedNamesItsPathAndTheRightsHint) {
  try {
    ReadIcecastValue("/nonexistent/icecast.xml", "source-password");
    FAIL();
  } catch (const IcecastConfigError& e) {
    EXPECT_STREQ(e.what(),
                 "Can not open icecast config file at location: /nonexistent/icecast.xml\n\n"
                 "Maybe you have no Administrator rights?");
  }
  EXPECT_THROW(WriteIcecastValue("source-password", "/nonexistent/icecast.xml", "x"), IcecastConfigError);
}

// The round trip covers markup characters, text that already looks escaped, a tab, a newline and
// multibyte UTF-8. With true, non-ASCII characters become numeric references. With false, the
// UTF-8 bytes pass through unchanged.
TEST(IcecastConfigTest, EscapedTextReadsBackUnchanged) {
  for (const std::string value : {"plain", "<&>\"'", "&lt;", "tab\there", "line\nbreak", "\xc3\xa4\xe2\x82\xac"})
    EXPECT_EQ(XmlUnescape(XmlEscape(value)), value);
  EXPECT_EQ(XmlEscape("a\nb"), "a&#10;b") << "the element stays on its line";
  EXPECT_EQ(XmlEscape("p\xc3\xa9<\xe2\x82\xac", true), "p&#233;&lt;&#8364;") << "any encoding reads these";
  EXPECT_EQ(XmlEscape("p\xc3\xa9", false), "p\xc3\xa9");
}

// Icecast takes the last of each <authentication> setting, of the root's <authentication>s and
// the root itself, never one of a <mount>; libxml2 reads the text in its declared encoding.
TEST(IcecastConfigTest, WhatIcecastReadsForAnAuthenticationSetting) {
  // reads is nullopt where Icecast would find no value: the setting appears only inside a mount or
  // only in a comment, or the text is not well-formed, as in the last row, which never closes
  // icecast.
  const struct {
    const char* text;
    std::optional<std::string> reads;
  } cases[] = {
      {"<icecast><authentication><x>1</x><x>2</x></authentication></icecast>", "2"},
      {"<icecast><authentication><x>1</x></authentication><authentication><x>2</x></authentication></icecast>", "2"},
      {"<icecast><authentication><x>1</x></authentication><x>2</x></icecast>", "2"},
      {"<icecast><authentication><x>1</x></authentication><mount><x>2</x></mount></icecast>", "1"},
      {"<icecast><mount><authentication><x>2</x></authentication></mount></icecast>", std::nullopt},
      {"<icecast><authentication><!-- <x>1</x> --></authentication></icecast>", std::nullopt},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><icecast><x>p\xe9</x></icecast>", "p\xc3\xa9"},
      {"<icecast><x>1</x>", std::nullopt},
  };
  // One TempFolder serves all rows, and each row rewrites i.xml before loading it.
  TempFolder dir;
  for (const auto& c : cases) {
    WriteFile(dir.File("i.xml"), c.text);
    EXPECT_EQ(IcecastXml::Load(dir.File("i.xml")).IcecastReads("x"), c.reads) << c.text;
  }
}

}  // namespace
