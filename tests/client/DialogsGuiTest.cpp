// The Options and Stream Options dialogs, and what the Settings handler sends after them.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "client/DialogOptions.h"
#include "client/DlgStream.h"
#include "client/NotifyListener.h"
#include "tests/client/PlayerGuiFixture.h"

namespace zubtest {
namespace {

// Each helper looks up a control by its id among the dialog's children and casts it to the type
// that the tests use for that id.
wxTextCtrl* Text(wxWindow* dialog, int id) { return static_cast<wxTextCtrl*>(dialog->FindWindow(id)); }
wxChoice* Choice(wxWindow* dialog, int id) { return static_cast<wxChoice*>(dialog->FindWindow(id)); }
wxSpinCtrl* Spin(wxWindow* dialog, int id) { return static_cast<wxSpinCtrl*>(dialog->FindWindow(id)); }

// Has no members of its own; it exists for the window, station and dialog helpers of
// PlayerGuiTest.
class DialogsGuiTest : public PlayerGuiTest {};

TEST_F(DialogsGuiTest, APortThatCannotBeUsedIsRefusedAndTheDialogStays) {
  CConnectionSettings settings;
  CDialogOptions dialog(nullptr, &settings, wxID_ANY, "Options");
  dialog.TransferDataToWindow();
  // The server field is changed together with each bad port, yet settings stay equal to the
  // defaults: a refused port means that no field at all is written.
  for (const char* port : {"0", "x", "-1", "65535", "70000"}) {
    Text(&dialog, ID_OPTIONS_PORT)->SetValue(port);
    Text(&dialog, ID_OPTIONS_SERVER)->SetValue("elsewhere");
    bool accepted = true;
    wxTEST_DIALOG(accepted = dialog.TransferDataFromWindow(),
                  ExpectMessage("The port must be a number from 1 to 65534.", wxOK, "Error"));
    EXPECT_FALSE(accepted) << port;
    EXPECT_EQ(settings, CConnectionSettings()) << port;
  }
  // The trailing space is accepted because only the leading number counts, and the server change
  // held back by the refusals now lands as well.
  Text(&dialog, ID_OPTIONS_PORT)->SetValue("65534 ");
  EXPECT_TRUE(dialog.TransferDataFromWindow());
  EXPECT_EQ(settings.Port, 65534);
  EXPECT_EQ(settings.Server, "elsewhere");
}

// Values the controls cannot show as they are (a number beyond a spin control's range) come
// back unchanged from an untouched dialog.
TEST_F(DialogsGuiTest, OkOnAnUntouchedOptionsDialogChangesNothing) {
  CConnectionSettings settings;
  settings.AutoFillThreshold = 500;  // the spin control goes to 100
  settings.Timer = 0;                // and this one starts at 1
  settings.Password = "p\xE9";      // not UTF-8
  const CConnectionSettings before = settings;
  CDialogOptions dialog(nullptr, &settings, wxID_ANY, "Options");
  dialog.TransferDataToWindow();
  EXPECT_EQ(Spin(&dialog, ID_OPTIONS_AUTO_FILL)->GetValue(), 100);
  // Nothing was touched, so 500, 0 and the non-UTF-8 password are kept, not the 100 the spin shows
  // or the values the other controls can show.
  EXPECT_TRUE(dialog.TransferDataFromWindow());
  EXPECT_EQ(settings, before);
  // Once a control is actually changed, its value replaces the stored one.
  Spin(&dialog, ID_OPTIONS_AUTO_FILL)->SetValue(20);
  EXPECT_TRUE(dialog.TransferDataFromWindow());
  EXPECT_EQ(settings.AutoFillThreshold, 20);
}

TEST_F(DialogsGuiTest, StreamChoicesShowTheStoredValuesAndKeepOnesTheyLack) {
  CStreamSettings settings;
  settings.StreamFormat = "OGG";
  settings.StreamBitrate = "100";
  settings.StreamSiPublic = false;
  CDlgStream dialog(nullptr, &settings, wxID_ANY, "Stream Options");
  dialog.TransferDataToWindow();
  // The stored "OGG" is matched whatever its case and shown as the choice's own "ogg".
  EXPECT_EQ(Choice(&dialog, ID_STREAM_FORMAT)->GetStringSelection(), "ogg");
  // "100" is not among the bitrate choices, so nothing is selected.
  EXPECT_EQ(Choice(&dialog, ID_STREAM_BITRATE)->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(Choice(&dialog, ID_STREAM_SAMPLE_RATE)->GetStringSelection(), "44100");
  EXPECT_FALSE(static_cast<wxCheckBox*>(dialog.FindWindow(ID_STREAM_SI_PUBLIC))->GetValue());

  // The format comes back in the choice's spelling, "ogg", while the bitrate keeps "100" because
  // its choice has no selection.
  EXPECT_TRUE(dialog.TransferDataFromWindow());
  EXPECT_EQ(settings.StreamFormat, "ogg");
  EXPECT_EQ(settings.StreamBitrate, "100");

  Choice(&dialog, ID_STREAM_BITRATE)->SetStringSelection("128");
  Text(&dialog, ID_STREAM_SI_NAME)->SetValue("Kitchen Radio");
  EXPECT_TRUE(dialog.TransferDataFromWindow());
  EXPECT_EQ(settings.StreamBitrate, "128");
  EXPECT_EQ(settings.StreamSiName, "Kitchen Radio");
}

TEST_F(DialogsGuiTest, StreamOptionsFromTheMenuSendNothing) {
  Start(OpenReply());
  Mark();
  // The callback stands in for the person: it fills the dialog, picks ogg, takes the values back
  // and closes it with OK.
  wxTEST_DIALOG(SendMenu(frame, ID_MENU_STREAM_OPTIONS), ExpectDialog<CDlgStream>([](CDlgStream* d) {
                  d->TransferDataToWindow();
                  Choice(d, ID_STREAM_FORMAT)->SetStringSelection("ogg");
                  d->TransferDataFromWindow();
                  return wxID_OK;
                }));
  // The choice reaches the window's stream settings, but no connection is made.
  EXPECT_EQ(frame->streamSettings.StreamFormat, "ogg");
  EXPECT_EQ(station.Served().size(), marked);
}

class SettingsHandlerTest : public PlayerGuiTest {
protected:
  // Runs the Options dialog from the menu with change applied to its controls.
  void RunOptions(const std::function<void(CDialogOptions*)>& change) {
    // The callback runs the transfers itself, as the OK button would, and the handler then acts on
    // what changed in the settings.
    wxTEST_DIALOG(SendMenu(frame, ID_MENU_SETTINGS), ExpectDialog<CDialogOptions>([&](CDialogOptions* d) {
                    d->TransferDataToWindow();
                    change(d);
                    EXPECT_TRUE(d->TransferDataFromWindow());
                    return wxID_OK;
                  }));
  }
};

TEST_F(SettingsHandlerTest, AnUntouchedDialogSendsNothing) {
  Start(OpenReply());
  Mark();
  // An untouched Options dialog makes no connection at all.
  RunOptions([](CDialogOptions*) {});
  EXPECT_EQ(station.Served().size(), marked);
}

TEST_F(SettingsHandlerTest, ATimerChangeSendsTheMinutesAlone) {
  Start(OpenReply());
  Mark();
  // Only the timer changed, so exactly one connection follows, carrying the minutes.
  RunOptions([](CDialogOptions* d) { Spin(d, ID_OPTIONS_TIMER)->SetValue(20); });
  const auto served = SinceMark(1);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].command, CMD_SET_TIMER_MINUTES);
  EXPECT_EQ(served[0].bytes, Int(20));
  EXPECT_EQ(frame->connectionSettings.Timer, 20);
}

TEST_F(SettingsHandlerTest, AMountpointChangeReleasesTheOldServiceThenOpensTheNewOne) {
  Start(OpenReply());
  Mark();
  // Answers in order: an empty reply for the release, then a state for the open.
  station.Script({FakeStation::Answer::Reply(""), FakeStation::Answer::Reply(OpenReply().Bytes())});
  RunOptions([](CDialogOptions* d) { Text(d, ID_OPTIONS_MOUNTPOINT)->SetValue("den"); });
  const auto served = SinceMark(2);
  ASSERT_EQ(served.size(), 2u);
  // The old service, kitchen, is released before den is opened; the two are checked by their
  // position in the served list.
  EXPECT_EQ(served[0].command, CMD_RELEASE_SERVICE);
  EXPECT_EQ(served[0].service, "kitchen");
  EXPECT_EQ(served[1].command, CMD_OPEN_SERVICE);
  EXPECT_EQ(served[1].service, "den");
}

TEST_F(SettingsHandlerTest, ADatabaseChangeRestartsTheService) {
  Start(OpenReply());
  Mark();
  OpenReply reopened;
  reopened.hadPlayer = 0;
  // The restart is answered with Int(0), and the reopened service reports that it had no player.
  station.Script({FakeStation::Answer::Reply(Int(0)), FakeStation::Answer::Reply(reopened.Bytes())});
  RunOptions([](CDialogOptions* d) { Text(d, ID_OPTIONS_DATABASE)->SetValue("party"); });
  const auto served = SinceMark(2);
  ASSERT_EQ(served.size(), 2u);
  EXPECT_EQ(served[0].command, CMD_RESTART_SERVICE);
  EXPECT_EQ(served[1].command, CMD_OPEN_SERVICE);
  // The open that follows starts with the new database name.
  EXPECT_EQ(served[1].bytes.rfind(Str("party"), 0), 0u);
}

TEST_F(SettingsHandlerTest, APortChangeOpensOnTheNewPortAndListensOnItsNeighbour) {
  Start(OpenReply());
  const int oldPush = station.Port() + 1;
  // Up to 3000 waits of 10 ms for the listener to reach the station's port plus one.
  for (int i = 0; i < 3000 && frame->notifyListener->ListeningPort() != oldPush; ++i) wxMilliSleep(10);
  ASSERT_EQ(frame->notifyListener->ListeningPort(), oldPush);

  // A second station on a port of its own plays the server after the move.
  FakeStation moved(kStationPassword);
  moved.Script({FakeStation::Answer::Reply(OpenReply().Bytes())});
  RunOptions([&](CDialogOptions* d) { Text(d, ID_OPTIONS_PORT)->SetValue(std::to_string(moved.Port())); });
  const auto served = moved.WaitFor(1);
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].command, CMD_OPEN_SERVICE);

  const int newPush = moved.Port() + 1;
  for (int i = 0; i < 3000 && frame->notifyListener->ListeningPort() != newPush; ++i) wxMilliSleep(10);
  EXPECT_EQ(frame->notifyListener->ListeningPort(), newPush);
  // A push to the new neighbour port is acknowledged with 0.
  EXPECT_EQ(PushTo(newPush, kStationPassword, "kitchen", Int(NOTIFY_STOPPED)).ack, 0);
  Socket old;
  // The old push port no longer accepts connections.
  EXPECT_FALSE(ConnectTcp("127.0.0.1", oldPush, &old));
}

}  // namespace
}  // namespace zubtest
