// The export dialog with both exporters: a folder chosen in the real GTK chooser, and a burner
// reached through the stand-in cdrecord with the real mkisofs building the image.
#include <dlfcn.h>
#include <sys/stat.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>

#include "gui/TextConvert.h"
#include "manager/Burner.h"
#include "manager/CDRecord.h"
#include "manager/CDlgExport.h"
#include "platform/Settings.h"
#include "tests/manager/ManagerGuiFixture.h"
#include "tests/support/FileRights.h"
#include "tests/support/TestProcess.h"

namespace zubtest {
namespace {

class ExportGuiTest : public ManagerGuiTest {
protected:
  ExportGuiTest()
      : path("PATH", std::string(ZUB_STAND_INS) + ":" + std::getenv("PATH")),
        drives("ZUB_CDRECORD_DIR", dir.File("drives")) {}
  void SetUp() override {
    std::filesystem::create_directory(dir.File("drives"));
    database = MakeDatabase({{"b.mp3", 2, {{0, 1}}, 0}, {"a.mp3", 1, {{0, 2}}, 0}, {"c.ogg", 0, {}, 0}});
    StartWith(database);
  }
  wxCheckBox* Box(CDlgExport& d, int id) { return static_cast<wxCheckBox*>(d.FindWindow(id)); }
  wxChoice* Choice(CDlgExport& d, int id) { return static_cast<wxChoice*>(d.FindWindow(id)); }
  void Tick(CDlgExport& d, int id) {
    Box(d, id)->SetValue(true);
    SendCommand(&d, wxEVT_CHECKBOX, id, 1);
  }
  void ChooseDevice(CDlgExport& d, const wxString& name) {
    Choice(d, ID_EXPORT_DEVICE)->SetStringSelection(name);
    SendCommand(&d, wxEVT_CHOICE, ID_EXPORT_DEVICE, Choice(d, ID_EXPORT_DEVICE)->GetSelection(), name);
  }
  std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  ScopedEnv path;
  ScopedEnv drives;
  std::string database;
};

TEST_F(ExportGuiTest, NumberedFilesGoToTheChosenFolderInListOrder) {
  const std::string out = MakeMusic({}, "out");
  CDlgExport dialog(frame, wxID_ANY, "Export Files");
  EXPECT_EQ(Choice(dialog, ID_EXPORT_DEVICE)->GetString(0), "File System");
  EXPECT_EQ(static_cast<wxTextCtrl*>(dialog.FindWindow(ID_EXPORT_AMOUNT_TEXT))->GetValue(), "650");
  Tick(dialog, ID_EXPORT_DATABASE);
  Tick(dialog, ID_EXPORT_NUMBER);  // the two are never ticked together
  EXPECT_FALSE(Box(dialog, ID_EXPORT_DATABASE)->GetValue());
  // The chooser cancelled first: nothing is copied and the dialog stays for another try.
  wxTEST_DIALOG(ClickButton(&dialog, wxID_OK), ExpectDialog<wxDirDialog>([](wxDirDialog*) { return wxID_CANCEL; }),
                ExpectMessage("There was an error during export:\n\nOperation aborted by user.", wxOK, "Error"));
  wxTEST_DIALOG(ClickButton(&dialog, wxID_OK), ExpectDirDialog(out),
                ExpectMessage("Export completed.", wxOK, "Note"));
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"1_a.mp3", "2_b.mp3", "3_c.ogg"}));
  EXPECT_EQ(ReadFile(out + "/1_a.mp3"), "a.mp3");
}

// A song that has become a FIFO since it was listed, and one that cannot be read: the export goes
// on with the rest and names both. (Opened as before, the FIFO holds the window for good: the
// test's time limit ends it.)
TEST_F(ExportGuiTest, FilesThatCannotBeCopiedAreNamedAndTheRestIsCopied) {
  const std::string out = MakeMusic({}, "out");
  const std::string fifo = dir.File("music/a.mp3");
  const std::string locked = dir.File("music/c.ogg");
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  const OwnFileRightsOnly user;
  CDlgExport dialog(frame, wxID_ANY, "Export Files");
  Tick(dialog, ID_EXPORT_DATABASE);
  wxTEST_DIALOG(ClickButton(&dialog, wxID_OK), ExpectDirDialog(out),
                ExpectMessage("There was an error during export:\n\nError during file copy.\n\nCheck your "
                              "permissions, or maybe the target device is full.\n\n2 of 3 files were not copied:\n'" +
                                  fifo + "': it is a FIFO, not a regular file\n'" + locked +
                                  "': it cannot be read: Permission denied\n",
                              wxOK, "Error"));
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"b.mp3", "db.zubdb"}));
  EXPECT_EQ(ReadFile(out + "/b.mp3"), "b.mp3");
  mp3DataBase copy(out + "/db.zubdb");  // the copy lists what was copied
  copy.Load();
  EXPECT_EQ(copy.tags->GetCount(), 1);
}

TEST_F(ExportGuiTest, TheDatabaseCopyListsTheFilesAndNeverReplacesTheDatabase) {
  const std::string out = MakeMusic({}, "out");
  const std::string before = ReadFile(database);
  CDlgExport dialog(frame, wxID_ANY, "Export Files");
  Tick(dialog, ID_EXPORT_DATABASE);
  wxTEST_DIALOG(ClickButton(&dialog, wxID_OK), ExpectDirDialog(dir.Path()),
                ExpectMessage("holds the open database itself", wxOK, "Error"));
  EXPECT_EQ(ReadFile(database), before);
  EXPECT_FALSE(std::filesystem::exists(dir.File("a.mp3")));  // refused before any copy

  wxTEST_DIALOG(ClickButton(&dialog, wxID_OK), ExpectDirDialog(out),
                ExpectMessage("Export completed.", wxOK, "Note"));
  mp3DataBase copy(out + "/db.zubdb");
  copy.Load();
  EXPECT_EQ(copy.tags->GetCount(), 3);
  EXPECT_EQ(FindTag(copy, "b.mp3")->rating, 2);
  EXPECT_EQ(*copy.searchPaths->GetAt(0), out);
  EXPECT_EQ(ReadFile(database), before);
}

// A name near the folder's limit on names is copied like any other: the copy's temporary name
// beside it must fit too.
TEST_F(ExportGuiTest, ASongWithANameOfMoreThan230BytesIsExported) {
  const std::string song = std::string(228, 's') + ".mp3";
  MakeMusic({song});
  SendMenu(frame, ID_MENU_RESYNC);
  Idle();
  ASSERT_EQ(frame->GetRowCount(), 4);
  const std::string out = MakeMusic({}, "out");
  CDlgExport dialog(frame, wxID_ANY, "Export Files");
  Tick(dialog, ID_EXPORT_DATABASE);
  wxTEST_DIALOG(ClickButton(&dialog, wxID_OK), ExpectDirDialog(out), ExpectMessage("Export completed.", wxOK, "Note"));
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"a.mp3", "b.mp3", "c.ogg", "db.zubdb", song}));
  EXPECT_EQ(ReadFile(out + "/" + song), song);
}

TEST_F(ExportGuiTest, LinksInTheTargetFolderAreReplacedAndWhatTheyPointToStays) {
  namespace fs = std::filesystem;
  const std::string out = MakeMusic({}, "out");
  WriteFile(dir.File("elsewhere/precious.txt"), "the user's own file");
  fs::create_symlink(dir.File("elsewhere/precious.txt"), out + "/a.mp3");
  CDlgExport dialog(frame, wxID_ANY, "Export Files");
  wxTEST_DIALOG(ClickButton(&dialog, wxID_OK), ExpectDirDialog(out), ExpectMessage("Export completed.", wxOK, "Note"));
  EXPECT_EQ(ReadFile(dir.File("elsewhere/precious.txt")), "the user's own file");
  EXPECT_FALSE(fs::is_symlink(out + "/a.mp3"));
  EXPECT_EQ(ReadFile(out + "/a.mp3"), "a.mp3");

  // A link to the open database where its copy goes is no copy of it: replaced, the database kept.
  fs::create_symlink(database, out + "/db.zubdb");
  const std::string before = ReadFile(database);
  CDlgExport again(frame, wxID_ANY, "Export Files");
  Tick(again, ID_EXPORT_DATABASE);
  wxTEST_DIALOG(ClickButton(&again, wxID_OK), ExpectDirDialog(out), ExpectMessage("Export completed.", wxOK, "Note"));
  EXPECT_EQ(ReadFile(database), before);
  EXPECT_FALSE(fs::is_symlink(out + "/db.zubdb"));
  mp3DataBase copy(out + "/db.zubdb");
  copy.Load();
  EXPECT_EQ(copy.tags->GetCount(), 3);
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"a.mp3", "b.mp3", "c.ogg", "db.zubdb"}));
}

// The folder picked in the chooser is another user's link, in a folder others may write: no copy
// and no database copy goes to the folder it points to, and the box names the link for each file.
TEST_F(ExportGuiTest, NothingGoesThroughAnotherUsersLinkPickedAsTheFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string out = SharedFolder() + "/out";
  const std::string other = dir.File("private");
  WriteFile(other + "/a.mp3", "root's own song", 0600);
  ASSERT_EQ(::chmod(other.c_str(), 0700), 0);
  MakeLink(other, out, true);
  CDlgExport dialog(frame, wxID_ANY, "Export Files");
  Tick(dialog, ID_EXPORT_DATABASE);
  wxTEST_DIALOG(ClickButton(&dialog, wxID_OK), ExpectDirDialog(out),
                ExpectMessage("3 of 3 files were not copied:\n'" + dir.File("music/a.mp3") + "': '" + out +
                                  "' is a symbolic link to '" + other + "' that another user made.\n",
                              wxOK, "Error"));
  EXPECT_EQ(FilesIn(other), std::vector<std::string>{"a.mp3"});
  EXPECT_EQ(ReadFile(other + "/a.mp3"), "root's own song");
  EXPECT_EQ(FileMode(other + "/a.mp3"), 0600u);
  EXPECT_EQ(std::filesystem::read_symlink(out), other);
}

// The folder as the user picked it, bytes and all: nothing goes to the working folder, where an
// unreadable name would put the files.
TEST_F(ExportGuiTest, FilesGoToAChosenFolderWhoseNameIsNotUtf8) {
  const std::string out = MakeMusic({}, "caf\xe9");
  WriteFile(dir.File("work/a.mp3"), "the user's own file");
  const ScopedCurrentFolder here(dir.File("work"));
  CDlgExport dialog(frame, wxID_ANY, "Export Files");
  Tick(dialog, ID_EXPORT_DATABASE);
  wxTEST_DIALOG(ClickButton(&dialog, wxID_OK), ExpectDirDialog(out), ExpectMessage("Export completed.", wxOK, "Note"));
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"a.mp3", "b.mp3", "c.ogg", "db.zubdb"}));
  EXPECT_EQ(ReadFile(out + "/a.mp3"), "a.mp3");
  EXPECT_EQ(FilesIn(dir.File("work")), std::vector<std::string>{"a.mp3"});
  EXPECT_EQ(ReadFile(dir.File("work/a.mp3")), "the user's own file");
  mp3DataBase copy(out + "/db.zubdb");
  copy.Load();
  EXPECT_EQ(*copy.searchPaths->GetAt(0), out);
  EXPECT_EQ(copy.tags->GetCount(), 3);
}

TEST_F(ExportGuiTest, ScanFindsTheWriterAndABurnCarriesFilesAndDatabase) {
  WriteFile(dir.File("drives/scanbus"),
            "scsibus1:\n\t1,0,0\t100) 'HL-DT-ST' 'DVDRAM GH24NSD1 ' 'LG00' Removable CD-ROM\n\t1,1,0\t101) *\n");
  WriteFile(dir.File("drives/prcap-1_0_0"), "Drive capabilities, per MMC-3 page 2A:\n\n  Does write CD-R media\n");
  WriteFile(dir.File("exported_db.zubdb"), "the user's own file");  // beside the database
  CDlgExport dialog(frame, wxID_ANY, "Export Files");
  EXPECT_EQ(Choice(dialog, ID_EXPORT_DEVICE)->GetCount(), 1u);  // no scan yet
  Tick(dialog, ID_EXPORT_NUMBER);
  ClickButton(&dialog, ID_EXPORT_SCAN);
  EXPECT_EQ(ReadFile(CDRecord::DeviceListPath()), "HL-DT-STDVDRAM GH24NSD1 \n1,0,0\n");
  ASSERT_EQ(Choice(dialog, ID_EXPORT_DEVICE)->GetCount(), 2u);
  EXPECT_EQ(Choice(dialog, ID_EXPORT_DEVICE)->GetSelection(), 0);
  EXPECT_TRUE(Box(dialog, ID_EXPORT_NUMBER)->GetValue());  // kept until the device changes
  ChooseDevice(dialog, "HL-DT-STDVDRAM GH24NSD1 ");
  EXPECT_FALSE(Box(dialog, ID_EXPORT_NUMBER)->GetValue());
  EXPECT_FALSE(Box(dialog, ID_EXPORT_NUMBER)->IsEnabled());
  Tick(dialog, ID_EXPORT_DATABASE);

  wxTEST_DIALOG(ClickButton(&dialog, wxID_OK), ExpectMessage("Export completed.", wxOK, "Note"));
  EXPECT_NE(ReadFile(dir.File("drives/calls")).find("-pad dev=1,0,0 -"), std::string::npos);
  const std::string listing = dir.File("listing");
  ASSERT_EQ(RunProgram({"isoinfo", "-R", "-f", "-i", dir.File("drives/disc.iso")}, listing), 0);
  for (const char* name : {"/a.mp3", "/b.mp3", "/c.ogg", "/exported_db.zubdb"})
    EXPECT_NE(ReadFile(listing).find(name), std::string::npos) << name;
  EXPECT_EQ(ReadFile(dir.File("exported_db.zubdb")), "the user's own file");

  // The copy on the disc lists the burned files, in its own folder.
  const std::string onDisc = dir.File("disc");
  std::filesystem::create_directory(onDisc);
  for (const char* name : {"a.mp3", "b.mp3", "c.ogg", "exported_db.zubdb"}) {
    const std::string extracted = onDisc + "/" + name;
    ASSERT_EQ(RunProgram({"isoinfo", "-R", "-i", dir.File("drives/disc.iso"), "-x", std::string("/") + name}, extracted), 0);
  }
  mp3DataBase copy(onDisc + "/exported_db.zubdb");
  copy.Load();
  EXPECT_EQ(*copy.searchPaths->GetAt(0), onDisc);
  copy.Rescan(false);
  EXPECT_EQ(copy.unassignedTags.GetCount(), 0);
  EXPECT_EQ(copy.tags->GetCount(), 3);
  EXPECT_EQ(FindTag(copy, "a.mp3")->rating, 1);
}

// A desktop's UTF-8 locale: Joliet takes no name that is not UTF-8.
TEST_F(ExportGuiTest, ABurnThatMkisofsRefusesNamesTheFileAndNeverStartsTheDrive) {
  const ScopedEnv locale("LC_ALL", "C.UTF-8");
  const std::string latin1 = dir.File("music/caf\xe9.mp3");
  WriteFile(latin1, "song");
  SendMenu(frame, ID_MENU_RESYNC);
  Idle();
  ASSERT_EQ(frame->GetRowCount(), 4);
  std::filesystem::create_directories(Settings::UserFolder());
  WriteBurnerList(CDRecord::DeviceListPath(), {{"Writer", "1,0,0"}});
  CDlgExport dialog(frame, wxID_ANY, "Export Files");
  ChooseDevice(dialog, "Writer");
  wxTEST_DIALOG(ClickButton(&dialog, wxID_OK),
                ExpectMessage(ToWx("The file '" + latin1 + "' cannot go on the disc.\n\nmkisofs says:\nIncorrectly encoded "
                                   "string (caf\xe9.mp3)"),
                              wxOK, "Error"));
  EXPECT_EQ(ReadFile(dir.File("drives/calls")), "");
}

// mkisofs would put a FIFO on the disc as an empty entry and end well: the burn is refused first.
TEST_F(ExportGuiTest, ABurnWithAFifoAmongTheSongsIsRefusedAndNeverStartsTheDrive) {
  const std::string fifo = dir.File("music/b.mp3");
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::filesystem::create_directories(Settings::UserFolder());
  WriteBurnerList(CDRecord::DeviceListPath(), {{"Writer", "1,0,0"}});
  CDlgExport dialog(frame, wxID_ANY, "Export Files");
  ChooseDevice(dialog, "Writer");
  wxTEST_DIALOG(ClickButton(&dialog, wxID_OK),
                ExpectMessage("There was an error during export:\n\nThe file '" + fifo +
                                  "' cannot go on the disc: it is a FIFO, not a regular file.\n\nNothing was burned.",
                              wxOK, "Error"));
  EXPECT_EQ(ReadFile(dir.File("drives/calls")), "");
}

TEST_F(ExportGuiTest, AFailedBurnAndAnAmountThatDoesNotFitAreReported) {
  std::filesystem::create_directories(Settings::UserFolder());
  WriteBurnerList(CDRecord::DeviceListPath(), {{"Writer", "1,0,0"}});
  WriteFile(dir.File("drives/burn-status"), "255");
  CDlgExport dialog(frame, wxID_ANY, "Export Files");
  ChooseDevice(dialog, "Writer");
  // The drive cannot be opened: cdrecord ends at once, and mkisofs dies writing into its pipe.
  wxTEST_DIALOG(ClickButton(&dialog, wxID_OK),
                ExpectMessage("There was an error during export:\n\ncdrecord could not write the disc (exit status "
                              "255).\n\ncdrecord says:\nwodim: No write mode specified.",
                              wxOK, "Error"));
  Choice(dialog, ID_EXPORT_AMOUNT)->SetSelection(4);  // "Enter Value"
  SendCommand(&dialog, wxEVT_CHOICE, ID_EXPORT_AMOUNT, 4);
  auto* amount = static_cast<wxTextCtrl*>(dialog.FindWindow(ID_EXPORT_AMOUNT_TEXT));
  EXPECT_TRUE(amount->IsEditable());
  amount->ChangeValue("4194304");
  wxTEST_DIALOG(ClickButton(&dialog, wxID_OK), ExpectMessage("The amount must be a number of megabytes", wxOK, "Error"));
  // A limit of 0 selects nothing, and a burner refuses to burn nothing.
  amount->ChangeValue("0");
  wxTEST_DIALOG(ClickButton(&dialog, wxID_OK), ExpectMessage("There are no files to burn.", wxOK, "Error"));
}

// The main window's Open tool on the screen, where GTK has laid it out.
wxPoint OpenToolOnScreen(wxToolBar* tools) {
  using Widget = void*;
  auto gtk = [](const char* name) { return dlsym(RTLD_DEFAULT, name); };
  const auto child = reinterpret_cast<Widget (*)(Widget)>(gtk("gtk_bin_get_child"));
  const auto item = reinterpret_cast<Widget (*)(Widget, int)>(gtk("gtk_toolbar_get_nth_item"));
  const auto width = reinterpret_cast<int (*)(Widget)>(gtk("gtk_widget_get_allocated_width"));
  const auto height = reinterpret_cast<int (*)(Widget)>(gtk("gtk_widget_get_allocated_height"));
  const auto translate =
      reinterpret_cast<int (*)(Widget, Widget, int, int, int*, int*)>(gtk("gtk_widget_translate_coordinates"));
  if (!child || !item || !width || !height || !translate) return wxDefaultPosition;
  const Widget open = item(child(tools->GetHandle()), tools->GetToolPos(ID_MENU_OPEN));
  int x = -1, y = -1;
  if (!open || !translate(open, tools->GetHandle(), width(open) / 2, height(open) / 2, &x, &y)) return wxDefaultPosition;
  return tools->ClientToScreen(wxPoint(x, y));
}

// The export dialog stays modal after each of its long operations, which disable it behind a wait
// box or a progress dialog (GTK drops a modal dialog's hold on the input when it is disabled): a
// person's click on the main window's Open tool does nothing while it is up.
TEST_F(ExportGuiTest, TheMainWindowTakesNoClickWhileExportIsUpAfterItsOperations) {
  WriteFile(dir.File("drives/scanbus"), "scsibus1:\n");
  WriteFile(dir.File("drives/burn-status"), "255");
  std::filesystem::create_directories(Settings::UserFolder());
  const std::string out = MakeMusic({}, "out");
  const std::string locked = dir.File("music/c.ogg");
  const struct {
    const char* what;
    std::function<void(CDlgExport*)> operation;
  } cases[] = {
      {"Scan", [](CDlgExport* d) { ClickButton(d, ID_EXPORT_SCAN); }},
      {"a copy that fails",
       [&](CDlgExport* d) {
         ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
         const OwnFileRightsOnly user;
         wxTEST_DIALOG(ClickButton(d, wxID_OK), ExpectDirDialog(out),
                       ExpectMessage("Error during file copy.", wxOK, "Error"));
         ::chmod(locked.c_str(), 0644);
       }},
      {"a burn with the database that fails",
       [&](CDlgExport* d) {
         WriteBurnerList(CDRecord::DeviceListPath(), {{"Writer", "1,0,0"}});
         d->FillTargets();
         ChooseDevice(*d, "Writer");
         Tick(*d, ID_EXPORT_DATABASE);
         wxTEST_DIALOG(ClickButton(d, wxID_OK), ExpectMessage("cdrecord could not write the disc", wxOK, "Error"));
       }},
  };
  const wxPoint openTool = OpenToolOnScreen(frame->GetToolBar());
  ASSERT_NE(openTool, wxDefaultPosition);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An Open that acts shows its file dialog, which no one expects here.
    wxTEST_DIALOG(SendMenu(frame, ID_MENU_EXPORT), RunDialog<CDlgExport>([&](CDlgExport* d) {
                    c.operation(d);
                    ASSERT_TRUE(d->IsModal());
                    d->Move(openTool.x + 100, openTool.y + 100);  // the tool in sight
                    wxTheApp->Yield(true);
                    // Then a click on the dialog's Shuffle: once that has acted, so has the first.
                    wxCheckBox* shuffle = Box(*d, ID_EXPORT_SHUFFLE);
                    const bool shuffled = shuffle->GetValue();
                    const wxPoint box = shuffle->ClientToScreen(wxPoint(8, shuffle->GetSize().y / 2));
                    const pid_t person =
                        StartProgram({"xdotool", "mousemove", std::to_string(openTool.x), std::to_string(openTool.y),
                                      "click", "1", "mousemove", std::to_string(box.x), std::to_string(box.y),
                                      "click", "1"});
                    ASSERT_GT(person, 0);
                    wxStopWatch clock;
                    while (shuffle->GetValue() == shuffled && clock.Time() < 10000) {
                      wxTheApp->Yield(true);
                      wxMilliSleep(5);
                    }
                    EXPECT_EQ(WaitForExit(person, std::chrono::seconds(10)), 0);
                    EXPECT_NE(shuffle->GetValue(), shuffled) << "the click on the dialog never came";
                    d->EndModal(wxID_CANCEL);
                  }));
    EXPECT_EQ(frame->database->path, database);
    EXPECT_TRUE(frame->IsThisEnabled());
  }
}

}  // namespace
}  // namespace zubtest
