// zubPlayer's window against the real zubStation program and a real Icecast, under Xvfb.
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/toolbar.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "client/ClientIds.h"
#include "client/DlgServices.h"
#include "client/MyFrame.h"
#include "client/StreamSettingsStore.h"
#include "platform/Settings.h"
#include "tests/client/RealStation.h"
#include "tests/guitest/GuiTest.h"
#include "tests/support/TestIcecast.h"

namespace zubtest {
namespace {

using namespace std::chrono_literals;

// Two 4-second songs in the database "demo", zubStation serving it, and zubPlayer's window
// synchronised with its service "restart".
class StationGuiTest : public ::testing::Test, public PrivateSettings {
protected:
  void SetUp() override {
    ASSERT_TRUE(icecast.Start()) << icecast.ErrorLog();
    const std::string databases = MakeTwoToneLibrary(temp.Path());
    ASSERT_FALSE(databases.empty());
    station = std::make_unique<RealStation>(StationFolder(), databases, icecast);
    {
      Settings stored("zubPlayer");
      const CConnectionSettings reach = station->Settings("restart", "demo");
      reach.Save(stored, DefaultScrambleTable());
      SaveStreamSettings(icecast.PassThroughStream(), stored);
      stored.Write("AllFiles", 1L);  // every file of the database, not a preset's
    }
    frame = new MyFrame(nullptr, wxID_ANY, "zubPlayer");
    frame->Show();
    wxTheApp->ProcessPendingEvents();
  }
  void TearDown() override {
    if (frame) frame->Destroy();
    wxTheApp->ProcessIdle();
  }
  std::string StationFolder() const { return temp.Path() + "/station"; }
  // zubStation stopped and started again on the same port: it knows no service any more.
  void RestartStation() {
    station->process.reset();
    station->process = std::make_unique<StationProcess>(StationFolder(), station->config);
  }
  long Row(const std::string& name) const { return frame->databaseList->FindItem(-1, name); }
  std::vector<std::string> Rows(wxListCtrl* list) const {
    std::vector<std::string> rows;
    for (long r = 0; r < list->GetItemCount(); ++r) rows.push_back(list->GetItemText(r).ToStdString());
    return rows;
  }

  TestIcecast icecast{"station gui source secret"};
  TempFolder temp;
  std::unique_ptr<RealStation> station;
  wxWeakRef<MyFrame> frame;
};

// zubStation restarts under the running window. A double-clicked song then appears once, in the
// playlist the server holds, and Play plays it: the window notices that the service is gone,
// opens it again and repeats what the user asked for, without a box.
TEST_F(StationGuiTest, AfterZubStationRestartsADoubleClickedSongIsQueuedAndPlayed) {
  ASSERT_EQ(frame->databaseList->GetItemCount(), 2) << station->process->Log();
  ASSERT_EQ(frame->playlist->GetItemCount(), 0);
  RestartStation();

  const long row = Row("tone880.mp3");
  ASSERT_GE(row, 0);
  frame->databaseList->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, ID_DATABASE_LIST);
  activated.SetEventObject(frame->databaseList);
  frame->databaseList->GetEventHandler()->ProcessEvent(activated);
  EXPECT_EQ(Rows(frame->playlist), std::vector<std::string>{"tone880.mp3"});

  SendMenu(frame, ID_TOOL_PLAY);
  EXPECT_TRUE(frame->toolBar->GetToolState(ID_TOOL_PLAY));
  TestListener listener(icecast.Port(), "/restart");
  ASSERT_TRUE(listener.Start());
  EXPECT_TRUE(listener.WaitForTitle("Qorvindale - Tone 880", 20s)) << station->process->Log();

  // The server holds the song once: a reconnect shows what it has.
  SendMenu(frame, ID_MENU_RECONNECT);
  EXPECT_EQ(Rows(frame->playlist), std::vector<std::string>{"tone880.mp3"});
  EXPECT_TRUE(frame->toolBar->GetToolState(ID_TOOL_PLAY));
}

// A server with an admin password lists its services only for that password, and the dialog
// asks the server again every five seconds. The refusal is shown once while it lasts, with the
// password the dialog needs; after a list that succeeded, a new refusal is shown again.
TEST_F(StationGuiTest, TheServicesDialogShowsARefusedPasswordOnceAndWhichPasswordItNeeds) {
  station->config.adminPassword = "e2e admin";
  RestartStation();
  SendMenu(frame, ID_MENU_RECONNECT);  // the service again, under the user password
  ASSERT_GT(frame->databaseList->GetItemCount(), 0) << station->process->Log();
  const std::string userPassword = frame->connectionSettings.Password;
  const auto tick = [](CDlgServices* dialog) {
    wxTimerEvent tick(dialog->refreshTimer);
    dialog->GetEventHandler()->ProcessEvent(tick);
  };
  const wxString refused =
      "Error: password authentication failed!\n\nThe Services dialog needs the server's admin password (its user "
      "password when it has none): enter it as the password in Options | Settings.";
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_SERVICES),
                ExpectMessage(refused, wxOK, "Error"),  // as it opens
                ExpectDialog<CDlgServices>([&](CDlgServices* dialog) {
                  tick(dialog);
                  tick(dialog);
                  EXPECT_EQ(dialog->List()->GetItemCount(), 0);
                  frame->connectionSettings.Password = station->config.adminPassword;
                  tick(dialog);
                  EXPECT_EQ(Rows(dialog->List()), std::vector<std::string>{"restart"});
                  frame->connectionSettings.Password = userPassword;
                  tick(dialog);  // refused anew
                  tick(dialog);
                  return wxID_CANCEL;
                }),
                ExpectMessage(refused, wxOK, "Error"));
}

}  // namespace
}  // namespace zubtest
