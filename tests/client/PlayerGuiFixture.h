#pragma once
// zubPlayer's main window under test, talking to a scripted stand-in of zubStation.
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include "client/ClientIds.h"
#include "client/MyFrame.h"
#include "platform/Settings.h"
#include "protocol/Messages.h"
#include "tests/client/FakeStation.h"
#include "tests/guitest/GuiTest.h"

namespace zubtest {

inline const char* const kStationPassword = "user secret";

// The server's answer to CMD_OPEN_SERVICE: 1 when the service has its player, then its state.
struct OpenReply {
  int32_t hadPlayer = 1;
  ServiceState state{0, {}, {}, {}, 0, PLAYER_STOPPED, 10, 0, 0, 45, NO_TIMER_MINUTES};

  std::string Bytes() const {
    const ServiceStateParts parts = EncodeServiceState(state);
    return Int(hadPlayer) + parts.files.Bytes() + parts.queue.Bytes() + parts.rest.Bytes();
  }
};

// n files "song<i>.mp3" with file ids 100 + i.
inline std::vector<FileEntry> Songs(int n) {
  std::vector<FileEntry> songs;
  for (int i = 0; i < n; ++i) songs.push_back({"song" + std::to_string(i) + ".mp3", 100 + i});
  return songs;
}

class PlayerGuiTest : public ::testing::Test, public PrivateSettings {
protected:
  void TearDown() override {
    if (frame) frame->Destroy();
    wxTheApp->ProcessIdle();
  }

  // Stored connection settings that point at the stand-in (or at port, when given).
  void StoreConnection(const std::string& password = kStationPassword, int port = 0) {
    Settings settings("zubPlayer");
    settings.Write("Server", "127.0.0.1");
    settings.Write("Port", port ? port : station.Port());
    settings.Write("Mountpoint", "kitchen");
    settings.Write("Password", ScrambleToHex(password, DefaultScrambleTable()));
  }

  // A window started with stored settings; the stand-in answers its synchronisation with open.
  void Start(const OpenReply& open) {
    StoreConnection();
    station.Script({FakeStation::Answer::Reply(open.Bytes())});
    frame = new MyFrame(nullptr, wxID_ANY, "zubPlayer");
    frame->Show();
    ProcessIdle(frame);
  }

  // The connections served after the ones counted by Mark().
  void Mark() {
    station.WaitIdle();
    marked = station.Served().size();
  }
  std::vector<FakeStation::Connection> SinceMark(size_t count) {
    auto all = station.WaitFor(marked + count);
    return std::vector<FakeStation::Connection>(all.begin() + static_cast<long>(std::min(marked, all.size())),
                                                all.end());
  }

  std::vector<std::string> Rows(wxListCtrl* list) const {
    std::vector<std::string> rows;
    for (long r = 0; r < list->GetItemCount(); ++r) rows.push_back(list->GetItemText(r).ToStdString());
    return rows;
  }
  void Select(wxListCtrl* list, std::initializer_list<long> rows) {
    for (long r : rows) list->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  bool Pressed(int tool) const { return frame->toolBar->GetToolState(tool); }
  wxMenuItem* Item(int id) const { return frame->GetMenuBar()->FindItem(id); }

  FakeStation station{kStationPassword};
  wxWeakRef<MyFrame> frame;
  size_t marked = 0;
};

}  // namespace zubtest
