// Start-up: one instance per user, the first-run guide, the stored window placement.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <wx/textctrl.h>

#include "client/DialogOptions.h"
#include "client/DlgStream.h"
#include "client/MyApp.h"
#include "tests/client/PlayerGuiFixture.h"
#include "tests/support/FileRights.h"

namespace zubtest {
namespace {

const char* const kFirstRunText = "This seems to be a fresh installation of zubPlayer. You will now be guided to "
                                  "setup server and stream options.";

// Keeps the frame that MyApp::CreateMainFrame returns, so a test can tell whether OnInit got as
// far as building the window: created stays nullptr when it did not.
class TestApp : public MyApp {
public:
  MyFrame* created = nullptr;

protected:
  // Every first-run test passes this exact text to ExpectMessage, so any change to the note's
  // wording has to be made here as well.
  MyFrame* CreateMainFrame() override { return created = MyApp::CreateMainFrame(); }
};

// Another application object replaces the running one as wx's instance; put the test's back.
class AppGuiTest : public PlayerGuiTest {
protected:
  // The instance is restored before the base TearDown runs, so the base fixture's clean-up sees
  // the test's own application again.
  void TearDown() override {
    wxApp::SetInstance(running);
    PlayerGuiTest::TearDown();
  }
  // Read when the fixture is constructed, which is before any TestApp in the test body has taken
  // wx's instance over.
  wxAppConsole* const running = wxApp::GetInstance();
};

wxTextCtrl* Text(wxWindow* dialog, int id) { return static_cast<wxTextCtrl*>(dialog->FindWindow(id)); }

TEST_F(AppGuiTest, ASecondInstanceOfTheSameUserEndsAtOnce) {
  EXPECT_NE(InstanceLockFolder(), "");  // the runtime folder of the test
  // Holds zubPlayer's instance lock for this user, so OnInit must return false before any frame is
  // made.
  ForeignInstance other("zubPlayer");
  TestApp app;
  EXPECT_FALSE(app.OnInit());
  EXPECT_EQ(app.created, nullptr);
  app.OnExit();
}

TEST_F(AppGuiTest, StartPlacesTheWindowAsStored) {
  StoreConnection();
  {
    Settings settings("zubPlayer");
    settings.Write("Maximized", 0L);
    settings.Write("Width", 640L);
    settings.Write("Height", 480L);
  }
  // One scripted open reply, for the synchronisation the start runs.
  station.Script({FakeStation::Answer::Reply(OpenReply().Bytes())});
  TestApp app;
  ASSERT_TRUE(app.OnInit());
  ASSERT_NE(app.created, nullptr);
  // Handed to the fixture's frame, as the first-run tests also do with theirs.
  frame = app.created;
  EXPECT_TRUE(frame->IsShown());
  EXPECT_FALSE(frame->IsMaximized());
  // The stored Width and Height are expected as the client size, not the outer size.
  EXPECT_EQ(frame->GetClientSize(), wxSize(640, 480));
  app.OnExit();
}

// Without settings: the note, then the Options and the Stream Options dialog, all before the
// window shows; then the first synchronisation with what was entered.
TEST_F(AppGuiTest, AFirstRunGuidesThroughBothDialogsThenSynchronises) {
  OpenReply open;
  // A hadPlayer of 0 answers as for a new service; the fake serves two songs and queues the
  // second.
  open.hadPlayer = 0;
  open.state.files = Songs(2);
  open.state.queue = {Songs(2)[1]};
  station.Script({FakeStation::Answer::Reply(open.Bytes())});
  MyFrame* created = nullptr;
  // wxTEST_DIALOG builds the frame and answers each modal in the listed order: the note, the
  // Options, then the Stream Options.
  wxTEST_DIALOG(created = new MyFrame(nullptr, wxID_ANY, "zubPlayer"),
                ExpectMessage(kFirstRunText, wxOK, "Note"),
                ExpectDialog<CDialogOptions>([&](CDialogOptions* d) {
                  EXPECT_EQ(d->GetTitle(), "Options");
                  // The parent is not shown yet, because the guide runs before the window appears.
                  EXPECT_FALSE(d->GetParent()->IsShown());
                  // The defaults are loaded into the fields so they can be checked and
                  // overwritten; TransferDataFromWindow then writes the edits back and must accept
                  // them.
                  d->TransferDataToWindow();
                  EXPECT_EQ(Text(d, ID_OPTIONS_SERVER)->GetValue(), "localhost");
                  EXPECT_EQ(Text(d, ID_OPTIONS_PORT)->GetValue(), "9898");
                  EXPECT_EQ(Text(d, ID_OPTIONS_MOUNTPOINT)->GetValue(), "stream");
                  EXPECT_EQ(Text(d, ID_OPTIONS_DATABASE)->GetValue(), "zubManager");
                  EXPECT_EQ(Text(d, ID_OPTIONS_PASSWORD)->GetValue(), "");
                  Text(d, ID_OPTIONS_SERVER)->SetValue("127.0.0.1");
                  Text(d, ID_OPTIONS_PORT)->SetValue(wxString::Format("%d", station.Port()));
                  Text(d, ID_OPTIONS_PASSWORD)->SetValue(kStationPassword);
                  EXPECT_TRUE(d->TransferDataFromWindow());
                  return wxID_OK;
                }),
                ExpectDialog<CDlgStream>([&](CDlgStream* d) {
                  EXPECT_EQ(d->GetTitle(), "Stream Options");
                  d->TransferDataToWindow();
                  Text(d, ID_STREAM_URL)->SetValue("http://127.0.0.1:8123");
                  EXPECT_TRUE(d->TransferDataFromWindow());
                  return wxID_OK;
                }));
  frame = created;
  const auto served = station.WaitFor(1);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].command, CMD_OPEN_SERVICE);
  EXPECT_EQ(served[0].service, "stream");
  // A new service gets the database name, the two values and the stream settings first.
  EXPECT_EQ(served[0].bytes.rfind(Str("zubManager") + Int(10) + Int(45) + Str("http://127.0.0.1:8123"), 0), 0u);
  EXPECT_EQ(Rows(frame->databaseList), (std::vector<std::string>{"song0.mp3", "song1.mp3"}));
  EXPECT_EQ(Rows(frame->playlist), (std::vector<std::string>{"song1.mp3"}));
  // The row's item data is the number expected for the queued entry, Songs(2)[1].
  EXPECT_EQ(frame->playlist->GetItemData(0), 101);
}

TEST_F(AppGuiTest, CancellingTheOptionsEndsTheFirstRunWithEmptyLists) {
  MyFrame* created = nullptr;
  wxTEST_DIALOG(created = new MyFrame(nullptr, wxID_ANY, "zubPlayer"),
                ExpectMessage(kFirstRunText, wxOK, "Note"),
                ExpectDialog<CDialogOptions>([](CDialogOptions*) { return wxID_CANCEL; }));
  frame = created;
  EXPECT_EQ(frame->databaseList->GetItemCount(), 0);
  EXPECT_EQ(frame->playlist->GetItemCount(), 0);
  EXPECT_EQ(frame->connectionSettings.Password, "");
  EXPECT_TRUE(station.Served().empty());
}

TEST_F(AppGuiTest, CancellingTheStreamOptionsSkipsTheSynchronisation) {
  MyFrame* created = nullptr;
  wxTEST_DIALOG(created = new MyFrame(nullptr, wxID_ANY, "zubPlayer"),
                ExpectMessage(kFirstRunText, wxOK, "Note"),
                ExpectDialog<CDialogOptions>([&](CDialogOptions* d) {
                  d->TransferDataToWindow();
                  Text(d, ID_OPTIONS_PORT)->SetValue(wxString::Format("%d", station.Port()));
                  Text(d, ID_OPTIONS_PASSWORD)->SetValue(kStationPassword);
                  d->TransferDataFromWindow();
                  return wxID_OK;
                }),
                ExpectDialog<CDlgStream>([](CDlgStream*) { return wxID_CANCEL; }));
  frame = created;
  // The Options already entered are kept even though the stream step was cancelled; only the
  // synchronisation is skipped.
  EXPECT_EQ(frame->connectionSettings.Password, kStationPassword);
  EXPECT_TRUE(station.Served().empty());
}

// A settings file that is there but cannot be read (zubPlayer once run through sudo left it
// root's) is named, with why, before the first-run guide asks again for what it holds.
TEST_F(AppGuiTest, ASettingsFileThatCanNotBeReadIsSaidBeforeTheFirstRunGuide) {
  StoreConnection();
  const std::string file = Settings("zubPlayer").FilePath(Settings::USER);
  // Mode 0 leaves the file present but unreadable. The error must name the file and
  // strerror(EACCES), and it must come before the note.
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  {
    const OwnFileRightsOnly user;  // root would read it all the same
    MyFrame* created = nullptr;
    wxTEST_DIALOG(created = new MyFrame(nullptr, wxID_ANY, "zubPlayer"),
                  ExpectMessage("Can not read the settings file " + file + ": " + std::strerror(EACCES) + ".",
                                wxOK, "Error"),
                  ExpectMessage(kFirstRunText, wxOK, "Note"),
                  ExpectDialog<CDialogOptions>([](CDialogOptions*) { return wxID_CANCEL; }));
    frame = created;
  }
  EXPECT_TRUE(station.Served().empty());
  // The read right is given back so the file can be read and removed after the test.
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
}

}  // namespace
}  // namespace zubtest
