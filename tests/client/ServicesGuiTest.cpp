// The Services dialog: its rows, the refresh every five seconds, terminating a service, and the
// boxes of a server that cannot be reached.
#include <wx/listctrl.h>

#include "client/DlgServices.h"
#include "tests/client/PlayerGuiFixture.h"

namespace zubtest {
namespace {

using Answer = FakeStation::Answer;

const ServiceRecord kGarden{"garden", 1, "", "", 0, 0, TIMER_OFF, NO_TIMER_MINUTES};
const ServiceRecord kKitchen{"kitchen", 0, "den", "10.0.0.2 ", 2, 1, TIMER_SHUTDOWN, 25};
const ServiceRecord kAttic{"attic", 0, "pc", "10.0.0.3 ", 0, 0, TIMER_OFF, NO_TIMER_MINUTES};

std::string ListReply(const std::vector<ServiceRecord>& services) {
  WireBuffer out;
  out.AppendInt(static_cast<int32_t>(services.size()));
  for (const ServiceRecord& s : services) AppendServiceRecord(out, s);
  return out.Bytes();
}

std::vector<std::string> Cells(wxListCtrl* list, long row) {
  std::vector<std::string> cells;
  for (int column = 0; column < list->GetColumnCount(); ++column)
    cells.push_back(list->GetItemText(row, column).ToStdString());
  return cells;
}

// The refresh timer's tick, as the timer delivers it.
void Tick(CDlgServices* dialog) {
  wxTimerEvent tick(dialog->refreshTimer);
  dialog->GetEventHandler()->ProcessEvent(tick);
}

bool TerminateEnabled(CDlgServices* dialog) { return dialog->FindWindow(ID_SERVICES_TERMINATE)->IsEnabled(); }

// A port on which nothing listens.
int FreedPort() {
  Socket freed;
  ListenTcp(0, &freed);
  return LocalPort(freed.Fd());
}

class ServicesGuiTest : public PlayerGuiTest {
protected:
  // The window over four files and a playlist of two, playing.
  void StartPlaying() {
    OpenReply open;
    open.state.files = Songs(4);
    open.state.queue = Songs(2);
    open.state.playerState = PLAYER_PLAYING;
    Start(open);
  }
  // Opens the dialog (its first list is services) and runs drive in it.
  void WithDialog(const std::vector<ServiceRecord>& services, const std::function<void(CDlgServices*)>& drive) {
    station.Script({Answer::Reply(ListReply(services))});
    wxTEST_DIALOG(SendMenu(frame, ID_MENU_SERVICES), ExpectDialog<CDlgServices>([&](CDlgServices* dialog) {
                    drive(dialog);
                    return wxID_CANCEL;
                  }));
  }
};

TEST_F(ServicesGuiTest, EveryServiceIsARowAndTheSelectionOutlivesARefreshThatKeepsItsRow) {
  StartPlaying();
  WithDialog({kGarden, kKitchen}, [&](CDlgServices* dialog) {
    wxListCtrl* list = dialog->List();
    std::vector<std::string> headings;
    for (int column = 0; column < list->GetColumnCount(); ++column) {
      wxListItem item;
      item.SetMask(wxLIST_MASK_TEXT);
      list->GetColumn(column, item);
      headings.push_back(item.GetText().ToStdString());
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"Mountpoint", "Status", "Client", "Client Address",
                                                  "Songs in Playlist", "Autofill", "Timer Status", "Time Left"}));
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(Cells(list, 0),
              (std::vector<std::string>{"garden", "idle", "<none>", "<orphaned>", "0", "no", "off", "n/a"}));
    EXPECT_EQ(Cells(list, 1), (std::vector<std::string>{"kitchen", "running", "den", "10.0.0.2 ", "2", "yes",
                                                         "on, shutdown", "25"}));
    EXPECT_EQ(list->GetItemData(1), 1);
    EXPECT_EQ(dialog->GetClientSize(), wxSize(814, 300));
    EXPECT_TRUE(dialog->refreshTimer.IsRunning());
    EXPECT_EQ(dialog->refreshTimer.GetInterval(), 5000);
    EXPECT_FALSE(TerminateEnabled(dialog));

    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(dialog->SelectedRow(), 1);
    EXPECT_TRUE(TerminateEnabled(dialog));
    station.Script({Answer::Reply(ListReply({kAttic, kGarden, kKitchen}))});
    Tick(dialog);
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(dialog->SelectedRow(), 1);
    EXPECT_EQ(list->GetItemState(1, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
    EXPECT_TRUE(TerminateEnabled(dialog));
    // Fewer rows than the selected row number: nothing stays selected.
    station.Script({Answer::Reply(ListReply({kAttic}))});
    Tick(dialog);
    EXPECT_EQ(dialog->SelectedRow(), -1);
    EXPECT_EQ(list->GetSelectedItemCount(), 0);
    EXPECT_FALSE(TerminateEnabled(dialog));
    // No services: the headings alone.
    station.Script({Answer::Reply(ListReply({}))});
    Tick(dialog);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(list->GetColumnCount(), 8);
  });
}

TEST_F(ServicesGuiTest, TerminatingAServiceSendsItsRowAndOnlyTheOwnServiceEmptiesTheWindow) {
  StartPlaying();
  WithDialog({kGarden, kKitchen}, [&](CDlgServices* dialog) {
    wxListCtrl* list = dialog->List();
    // Another client's service: the window keeps what it shows.
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    station.Script({Answer::Reply(Int(0)), Answer::Reply(ListReply({kKitchen}))});
    Mark();
    ClickButton(dialog, ID_SERVICES_TERMINATE);
    auto served = SinceMark(2);
    ASSERT_EQ(served.size(), 2u);
    EXPECT_EQ(served[0].command, CMD_TERMINATE_SERVICE);
    EXPECT_EQ(served[0].bytes, Int(0));
    EXPECT_EQ(served[1].command, CMD_LIST_SERVICES);
    EXPECT_EQ(frame->databaseList->GetItemCount(), 4);
    EXPECT_EQ(frame->playlist->GetItemCount(), 2);
    EXPECT_FALSE(TerminateEnabled(dialog));

    // The own service.
    ASSERT_EQ(list->GetItemCount(), 1);
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    station.Script({Answer::Reply(Int(0)), Answer::Reply(ListReply({}))});
    Mark();
    ClickButton(dialog, ID_SERVICES_TERMINATE);
    served = SinceMark(2);
    ASSERT_EQ(served.size(), 2u);
    EXPECT_EQ(served[0].command, CMD_TERMINATE_SERVICE);
    EXPECT_EQ(served[0].bytes, Int(0));
    EXPECT_EQ(list->GetItemCount(), 0);
  });
  EXPECT_EQ(frame->databaseList->GetItemCount(), 0);
  EXPECT_EQ(frame->playlist->GetItemCount(), 0);
  EXPECT_EQ(frame->playerState, PLAYER_STOPPED);
  EXPECT_FALSE(Pressed(ID_TOOL_PLAY));
}

// A terminate that did not reach the server (wrong password, server down) leaves the own
// service on the server, so the window keeps showing it.
TEST_F(ServicesGuiTest, AFailedTerminateOfTheOwnServiceKeepsTheWindow) {
  StartPlaying();
  const struct {
    const char* name;
    std::function<void(CConnectionSettings&)> spoil;
    const char* box;
  } cases[] = {
      {"wrong password", [](CConnectionSettings& s) { s.Password = "wrong"; }, "Error: password authentication failed!"},
      {"server down", [](CConnectionSettings& s) { s.Port = FreedPort(); }, "Error: Can not connect to server!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CConnectionSettings good = frame->connectionSettings;
    station.Script({Answer::Reply(ListReply({kKitchen}))});
    wxTEST_DIALOG(SendMenu(frame, ID_MENU_SERVICES), ExpectDialog<CDlgServices>([&](CDlgServices* dialog) {
                    dialog->List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                    c.spoil(frame->connectionSettings);
                    ClickButton(dialog, ID_SERVICES_TERMINATE);
                    return wxID_CANCEL;
                  }),
                  ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {  // the terminate
                    EXPECT_EQ(box->GetMessage(), c.box);
                    // The timer ticks while the box is open: no second box on top of it.
                    Tick(dynamic_cast<CDlgServices*>(wxWindow::FindWindowByName("dialog")));
                    return wxID_OK;
                  }),
                  ExpectMessage(c.box, wxOK, "Error"));  // the refresh after it
    frame->connectionSettings = good;
    EXPECT_EQ(frame->databaseList->GetItemCount(), 4);
    EXPECT_EQ(frame->playlist->GetItemCount(), 2);
    EXPECT_EQ(frame->playerState, PLAYER_PLAYING);
  }
}

// While the server cannot be reached every refresh fails alike: its box shows once, and the
// timer's refreshes wait while it is open instead of stacking boxes on it. Once the server has
// answered again, a new failure shows once again.
TEST_F(ServicesGuiTest, WhileTheServerIsUnreachableItsBoxShowsOnceAndNoBoxStacksOnAnother) {
  StartPlaying();
  const int reachable = frame->connectionSettings.Port;
  frame->connectionSettings.Port = FreedPort();
  const char* const unreachable = "Error: Can not connect to server!";
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_SERVICES),
                ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
                  EXPECT_EQ(box->GetMessage(), unreachable);
                  auto* services = dynamic_cast<CDlgServices*>(wxWindow::FindWindowByName("dialog"));
                  EXPECT_NE(services, nullptr);
                  if (services) {
                    Tick(services);
                    Tick(services);
                  }
                  return wxID_OK;
                }),
                ExpectDialog<CDlgServices>([&](CDlgServices* dialog) {
                  Tick(dialog);
                  Tick(dialog);
                  frame->connectionSettings.Port = reachable;
                  station.Script({Answer::Reply(ListReply({kKitchen}))});
                  Tick(dialog);
                  EXPECT_EQ(dialog->List()->GetItemCount(), 1);
                  frame->connectionSettings.Port = FreedPort();
                  Tick(dialog);  // unreachable anew
                  Tick(dialog);
                  return wxID_CANCEL;
                }),
                ExpectMessage(unreachable, wxOK, "Error"));
}

}  // namespace
}  // namespace zubtest
