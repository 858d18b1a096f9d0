// The main window's own values, the toolbar pane and the clipboard.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "admin/ServerSettings.h"
#include "client/DlgStream.h"
#include "client/PanelFilter.h"
#include "client/StreamSettingsStore.h"
#include "tests/client/PlayerGuiFixture.h"
#include "tests/support/FileRights.h"

namespace zubtest {
namespace {

class MainWindowGuiTest : public PlayerGuiTest {};

TEST_F(MainWindowGuiTest, ClosingWritesTheWindowsValuesAndThePasswordOnlyScrambled) {
  OpenReply open;
  open.state.presets = {{"Best", "*"}, {"Rock", "*rock*"}};
  open.state.selectedPreset = 1;
  Start(open);
  frame->filterPanel->SetAllFiles(true);
  frame->Close(true);
  wxTheApp->ProcessIdle();
  EXPECT_FALSE(frame);  // destroyed

  const std::string file = dir.File("config/Quillomere/zubPlayer.conf");
  EXPECT_EQ(FileMode(file), 0600);
  const std::string text = ReadFile(file);
  EXPECT_EQ(text.find(kStationPassword), std::string::npos);
  const Settings settings("zubPlayer");
  EXPECT_EQ(settings.ReadLong("CurrentPreset", -1), 1);
  EXPECT_EQ(settings.ReadLong("AllFiles", -1), 1);
  EXPECT_NE(settings.ReadString("Perspective", "").find("name=toolbar"), std::string::npos);
  EXPECT_EQ(settings.ReadString("Password", ""), ScrambleToHex(kStationPassword, DefaultScrambleTable()));
  EXPECT_EQ(settings.ReadString("StreamFormat", ""), "mp3");
  for (const char* name : {"PosX", "PosY", "Width", "Height", "Maximized", "Timer", "AutoFillThreshold"})
    EXPECT_GE(settings.ReadLong(name, -1), 0) << name;

  // The release that frees the service for other clients.
  const auto served = station.WaitFor(2);
  ASSERT_EQ(served.size(), 2u);
  EXPECT_EQ(served[1].command, CMD_RELEASE_SERVICE);
}

// zubAdmin's server step writes the port, the password and the Stream URL into the settings of
// a zubPlayer that runs. Closing it keeps them, and writes what the user changed in it.
TEST_F(MainWindowGuiTest, ClosingKeepsWhatZubAdminWroteMeanwhile) {
  Start(OpenReply());
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_STREAM_OPTIONS), ExpectDialog<CDlgStream>([](CDlgStream* d) {
                  d->TransferDataToWindow();
                  static_cast<wxChoice*>(d->FindWindow(ID_STREAM_FORMAT))->SetStringSelection("ogg");
                  d->TransferDataFromWindow();
                  return wxID_OK;
                }));
  const ScrambleKey& key = DefaultScrambleTable();
  {
    ScopedEnv noSudo{"SUDO_UID", ""};
    ScopedEnv noPkexec{"PKEXEC_UID", ""};
    ASSERT_EQ(WriteClientSettings(9000, "admin's choice", "http://127.0.0.1:8100", key), "");
  }
  frame->Close(true);
  wxTheApp->ProcessIdle();
  ASSERT_FALSE(frame);

  const std::string file = dir.File("config/Quillomere/zubPlayer.conf");
  EXPECT_EQ(FileMode(file), 0600);
  EXPECT_EQ(ReadFile(file).find("admin's choice"), std::string::npos);
  CConnectionSettings connection;
  connection.Load(Settings("zubPlayer"), key);
  EXPECT_EQ(connection.Port, 9000);
  EXPECT_EQ(connection.Password, "admin's choice");
  EXPECT_EQ(connection.Mountpoint, "kitchen");
  CStreamSettings stream;
  LoadStreamSettings(stream, Settings("zubPlayer"));
  EXPECT_EQ(stream.StreamUrl, "http://127.0.0.1:8100");
  EXPECT_EQ(stream.StreamFormat, "ogg");
}

// A settings file that cannot be read when the window closes (zubPlayer once run through sudo
// left it root's) is not written over: it keeps the connection it holds, and stderr says why
// the window's values were not written.
TEST_F(MainWindowGuiTest, ClosingLeavesASettingsFileThatCanNotBeReadWhole) {
  Start(OpenReply());
  const std::string file = dir.File("config/Quillomere/zubPlayer.conf");
  const std::string held = ReadFile(file);
  ASSERT_NE(held.find("Password="), std::string::npos);
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  {
    const OwnFileRightsOnly user;  // root would read it all the same
    ::testing::internal::CaptureStderr();
    frame->Close(true);
    wxTheApp->ProcessIdle();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("zubPlayer: Can not read the settings file " + file + ": " + std::strerror(EACCES)),
              std::string::npos)
        << said;
  }
  EXPECT_FALSE(frame);
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  EXPECT_EQ(ReadFile(file), held);
}

TEST_F(MainWindowGuiTest, TheToolbarItemFollowsThePane) {
  Start(OpenReply());
  EXPECT_TRUE(Item(ID_MENU_TOOLBAR)->IsChecked());
  SendMenu(frame, ID_MENU_TOOLBAR);
  EXPECT_FALSE(frame->auiManager.GetPane("toolbar").IsShown());
  EXPECT_FALSE(Item(ID_MENU_TOOLBAR)->IsChecked());
  const wxString hidden = frame->auiManager.SavePerspective();
  SendMenu(frame, ID_MENU_TOOLBAR);
  EXPECT_TRUE(frame->auiManager.GetPane("toolbar").IsShown());
  EXPECT_TRUE(Item(ID_MENU_TOOLBAR)->IsChecked());

  // The close box of the floating toolbar.
  wxAuiManagerEvent close(wxEVT_AUI_PANE_CLOSE);
  close.SetPane(&frame->auiManager.GetPane("toolbar"));
  frame->GetEventHandler()->ProcessEvent(close);
  EXPECT_FALSE(Item(ID_MENU_TOOLBAR)->IsChecked());
  frame->Destroy();
  wxTheApp->ProcessIdle();

  // A stored layout without the toolbar starts with the item unchecked.
  {
    Settings settings("zubPlayer");
    settings.Write("Perspective", hidden.ToStdString());
  }
  Start(OpenReply());
  EXPECT_FALSE(frame->auiManager.GetPane("toolbar").IsShown());
  EXPECT_FALSE(Item(ID_MENU_TOOLBAR)->IsChecked());
}

std::string ClipboardText() {
  std::string text = "<unreadable>";
  if (wxTheClipboard->Open()) {
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) text = data.GetText().ToStdString();
    wxTheClipboard->Close();
  }
  return text;
}

TEST_F(MainWindowGuiTest, CopyFirstPlaylistItemPutsRowZeroOnTheClipboard) {
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject("before"));
  wxTheClipboard->Close();

  Start(OpenReply());
  SendMenu(frame, ID_MENU_COPY_FIRST_ITEM);  // an empty playlist leaves the clipboard alone
  EXPECT_EQ(ClipboardText(), "before");
  frame->Destroy();
  wxTheApp->ProcessIdle();

  OpenReply open;
  open.state.queue = {{"First Song.mp3", 3}, {"Second.mp3", 4}};
  Start(open);
  SendMenu(frame, ID_MENU_COPY_FIRST_ITEM);
  EXPECT_EQ(ClipboardText(), "First Song.mp3");
}

TEST_F(MainWindowGuiTest, SelectAllInThePlaylistThenDeleteEmptiesIt) {
  OpenReply open;
  open.state.queue = Songs(4);
  Start(open);
  frame->SelectAll(frame->playlist);
  Mark();
  SendMenu(frame, ID_MENU_DELETE_FROM_PLAYLIST);
  const auto served = SinceMark(1);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].bytes, Int(4) + Int(3) + Int(2) + Int(1) + Int(0));
  EXPECT_EQ(frame->playlist->GetItemCount(), 0);
  EXPECT_EQ(frame->playlistSelection.GetCount(), 0);
}

}  // namespace
}  // namespace zubtest
