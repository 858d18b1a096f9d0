// zubPlayer's window against the real zubStation program, under a real (virtual) X display:
//   xvfb-run -a build/bench/client_bench [--small]
// Each figure is printed with a reference measured in the same run:
//   1. synchronising with a service of 100,000 files (the window's lists filled and drawn), new
//      and existing, against the bare CMD_OPEN_SERVICE exchange of a new service with no window
//      (zubStation opening the same database and sending it);
//   2. a pushed batch shown: from the updater's hand-over to the GUI thread to the rows drawn,
//      against the hand-over of an empty call; and from the push's acknowledgement to the rows
//      drawn (this includes the wait for the next 100 ms drain);
//   3. the longest stall of the GUI thread while a 10,000-entry playlist is pushed, against
//      filling a bare hidden list with the same 10,000 rows.
// --small: 5,000 files, 1,000 pushed entries and fewer rounds. It ends with 1 when the window did
// not show what the server sent or a box came up.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "bench/BenchSize.h"
#include "bench/BenchWindows.h"
#include "StationProcess.h"
#include "client/ClientCommands.h"
#include "client/MyFrame.h"
#include "client/NotifyListener.h"
#include "client/PlaylistUpdater.h"
#include "platform/Settings.h"
#include "protocol/Handshake.h"
#include "protocol/Notifications.h"
#include "protocol/WireBuffer.h"
#include "protocol/WireReader.h"
#include "tests/support/FreePort.h"
#include "tools/DemoDatabase.h"

namespace {

using bench::Median;
using bench::StartWindows;

using Clock = std::chrono::steady_clock;
const char* const kPassword = "bench secret";

// A box would stop the run: it is answered at once, and counted.
class AnswerAll : public wxModalDialogHook {
public:
  int boxes = 0;

protected:
  int Enter(wxDialog*) override {
    ++boxes;
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// One push as zubStation sends it; returns when the client acknowledged it.
bool Push(int port, const std::string& service, const Notification& notification) {
  Socket socket;
  if (!ConnectTcp("127.0.0.1", port, &socket)) return false;
  try {
    if (SendPushHandshake(socket.Fd(), "bench", kPassword, service) != AUTH_OK) return false;
    WireBuffer message;
    AppendNotification(message, notification);
    message.Send(socket.Fd());
    WireReader in(socket.Fd());
    ReceiveAck(in);
    return true;
  } catch (const CSockException&) {
    return false;
  }
}

// Runs the GUI thread's events (as its main loop would) until done holds.
void RunUntil(const std::function<bool()>& done) {
  while (!done()) {
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

std::vector<FileEntry> Entries(int n, int first) {
  std::vector<FileEntry> entries;
  for (int i = 0; i < n; ++i) entries.push_back({"pushed" + std::to_string(first + i) + ".mp3", first + i});
  return entries;
}

// The window's push listener, wired as the window wires its own, that also notes when the updater
// hands each batch over: the batches come out of the window's real listener and updater, so they
// are current exactly when the window's own would be.
void ListenNotingHandOvers(MyFrame* frame, std::atomic<Clock::time_point>* handedOver) {
  frame->notifyListener.reset();  // frees Port + 1 first
  CNotifyListener::Hooks hooks;
  hooks.settings = [frame] {
    std::lock_guard<std::recursive_mutex> lock(frame->frameMutex);
    return frame->connectionSettings;
  };
  hooks.playlistBatch = [frame, handedOver](PlaylistBatch batch) {
    *handedOver = Clock::now();
    frame->CallAfter([frame, batch = std::move(batch)] { frame->ApplyPlaylistBatch(batch); });
  };
  hooks.playerChange = [frame](const Notification& notification) {
    frame->CallAfter([frame, notification] { frame->ApplyPlayerChange(notification); });
  };
  hooks.cannotListen = [] { std::fprintf(stderr, "the push port cannot be listened on\n"); };
  frame->notifyListener = std::make_unique<CNotifyListener>(std::move(hooks));
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const bool small = bench::SmallRun(argc, argv);
  const int kFiles = small ? 5000 : 100000;
  const int kRounds = small ? 2 : 5;
  const int kHandOvers = small ? 10 : 50;
  const int kPushed = small ? 1000 : 10000;
  int errors = 0;
  char pattern[] = "/tmp/zub-client-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("ZUB_MACHINE_CONFIG_DIR", (folder + "/machine").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);

  std::filesystem::create_directories(folder + "/db");
  WriteLargeDatabase(folder + "/db/large.zubdb", kFiles);
  StationConfig config;
  config.userPassword = kPassword;
  config.databaseFolder = folder + "/db";
  config.port = zubtest::FreeLoopbackPort(true) - 1;
  config.icecastPort = 1;  // no Icecast needed: the streams' connections simply fail
  StationProcess station(folder + "/station", config);

  if (!StartWindows(argc, argv)) return 2;
  AnswerAll answers;
  answers.Register();

  CConnectionSettings settings;
  settings.Server = "127.0.0.1";
  settings.Port = config.port;
  settings.Password = kPassword;
  settings.Database = "large";
  CStreamSettings stream;
  stream.StreamUrl = "http://127.0.0.1:1";  // no Icecast needed
  {
    Settings stored("zubPlayer");
    stored.Write("Server", settings.Server);
    stored.Write("Port", settings.Port);
    stored.Write("Mountpoint", "bench");
    stored.Write("Database", settings.Database);
    stored.Write("Password", ScrambleToHex(kPassword, DefaultScrambleTable()));
    stored.Write("StreamUrl", stream.StreamUrl);
    stored.Flush();
  }
  // 1. Synchronisation.
  std::vector<double> reference, fresh, joined;
  auto* frame = new MyFrame(nullptr, wxID_ANY, "zubPlayer", wxDefaultPosition, wxSize(1200, 900));
  frame->Show();
  std::atomic<Clock::time_point> handedOver{Clock::time_point()};
  ListenNotingHandOvers(frame, &handedOver);
  RunUntil([&] { return frame->notifyListener->ListeningPort() == config.port + 1; });
  for (int round = 0; round < kRounds; ++round) {
    settings.Mountpoint = "reference" + std::to_string(round);
    size_t files = 0;
    auto start = Clock::now();
    OpenService(settings, stream, -1,
                {[&](const std::vector<FileEntry>& f) { files = f.size(); }, [](auto&) {}, [](auto&) {}});
    reference.push_back(Ms(Clock::now() - start));
    ExchangeCommand(settings, CMD_RESTART_SERVICE, true);  // frees the service again
    if (files != static_cast<size_t>(kFiles)) {
      std::fprintf(stderr, "reference got %zu files\n", files);
      ++errors;
    }

    // A new service: zubStation opens the database, the window shows it.
    frame->connectionSettings.Mountpoint = "window" + std::to_string(round);
    start = Clock::now();
    frame->SyncWithServer();
    frame->Update();
    fresh.push_back(Ms(Clock::now() - start));
    if (frame->databaseList->GetItemCount() != kFiles) {
      std::fprintf(stderr, "window shows %d files\n", frame->databaseList->GetItemCount());
      ++errors;
    }
    // The same service again ("Reconnect").
    start = Clock::now();
    frame->SyncWithServer();
    frame->Update();
    joined.push_back(Ms(Clock::now() - start));
    ExchangeCommand(frame->connectionSettings, CMD_RESTART_SERVICE, true);
  }
  frame->connectionSettings.Mountpoint = "bench";
  frame->SyncWithServer();
  std::printf("synchronise %d files, new service: %.0f ms (%.2fx the bare open, %.0f ms)\n", kFiles,
              Median(fresh), Median(fresh) / Median(reference), Median(reference));
  std::printf("synchronise %d files, existing service: %.0f ms (%.2fx)\n", kFiles, Median(joined),
              Median(joined) / Median(reference));

  // 2. A push end to end, and its batch from the updater's hand-over to the GUI thread.
  const int pushPort = config.port + 1;
  std::vector<double> bare, handOver, endToEnd;
  for (int i = 0; i < kHandOvers; ++i) {
    std::atomic<bool> ran{false};
    Clock::time_point posted;
    std::thread worker([&] {
      posted = Clock::now();
      frame->CallAfter([&] { ran = true; });
    });
    worker.join();
    RunUntil([&] { return ran.load(); });
    bare.push_back(Ms(Clock::now() - posted));

    const long before = frame->playlist->GetItemCount();
    Clock::time_point acknowledged;
    std::atomic<bool> failed{false};
    std::thread pusher([&] {
      failed = !Push(pushPort, "bench", Notification{NOTIFY_ENTRIES_ADDED, Entries(3, 100000 + i * 3), 0});
      acknowledged = Clock::now();
    });
    RunUntil([&] { return frame->playlist->GetItemCount() == before + 3 || failed; });
    frame->playlist->Update();
    const Clock::time_point shown = Clock::now();
    pusher.join();
    if (frame->playlist->GetItemCount() != before + 3) {
      std::fprintf(stderr, "a push failed\n");
      return 1;
    }
    handOver.push_back(Ms(shown - handedOver.load()));
    endToEnd.push_back(Ms(shown - acknowledged));
  }
  std::printf("batch handed over -> shown: median %.2f ms, max %.2f ms (bare hand-over %.2f ms, %.1fx)\n",
              Median(handOver), Max(handOver), Median(bare), Median(handOver) / Median(bare));
  std::printf("push acknowledged -> shown: median %.1f ms, max %.1f ms (%.2fx the 100 ms drain period)\n",
              Median(endToEnd), Max(endToEnd), Max(endToEnd) / 100.0);

  // 3. A 10,000-entry playlist pushed while the GUI thread runs.
  std::vector<double> fillBare;
  for (int round = 0; round < kRounds; ++round) {
    auto* list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 100), wxLC_REPORT | wxLC_NO_HEADER);
    list->InsertColumn(0, "Column 1", wxLIST_FORMAT_LEFT, 2000);
    const std::vector<FileEntry> entries = Entries(kPushed, 0);
    const auto start = Clock::now();
    list->Freeze();
    for (int i = 0; i < kPushed; ++i) list->SetItemData(list->InsertItem(i, wxString::FromUTF8(entries[i].name)), i);
    list->Thaw();
    list->Update();
    fillBare.push_back(Ms(Clock::now() - start));
    list->Destroy();
  }
  std::vector<double> stalls;
  for (int round = 0; round < kRounds; ++round) {
    const long before = frame->playlist->GetItemCount();
    std::thread pusher(
        [&] { Push(pushPort, "bench", Notification{NOTIFY_ENTRIES_ADDED, Entries(kPushed, 200000), 0}); });
    double longest = 0;
    Clock::time_point last = Clock::now();
    while (frame->playlist->GetItemCount() != before + kPushed) {
      wxTheApp->Yield(true);
      const Clock::time_point now = Clock::now();
      longest = std::max(longest, Ms(now - last));
      last = now;
    }
    frame->playlist->Update();
    longest = std::max(longest, Ms(Clock::now() - last));
    pusher.join();
    stalls.push_back(longest);
    // Back to an empty playlist for the next round.
    Push(pushPort, "bench", Notification{NOTIFY_HEAD_REMOVED, {}, static_cast<int32_t>(before + kPushed)});
    RunUntil([&] { return frame->playlist->GetItemCount() == 0; });
  }
  std::printf("longest GUI stall while %d entries are pushed: median %.1f ms, max %.1f ms "
              "(%.2fx a bare fill of %d rows, %.1f ms; %.2fx the 100 ms bound)\n",
              kPushed, Median(stalls), Max(stalls), Median(stalls) / Median(fillBare), kPushed,
              Median(fillBare), Max(stalls) / 100.0);
  if (answers.boxes) {
    std::printf("(%d boxes were answered: look at the station's log)\n", answers.boxes);
    ++errors;
  }

  frame->Destroy();
  wxTheApp->ProcessIdle();
  wxEntryCleanup();
  std::filesystem::remove_all(folder);
  return errors ? 1 : 0;
}
