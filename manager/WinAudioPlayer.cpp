#include "manager/WinAudioPlayer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace {

const char* const kNextMessage = "zubmanager-next";
// mpv's own "next" keys ask zubManager for the next row of its list.
const char* const kKeySection =
    "[\"define-section\",\"zubmanager\","
    "\"> script-message zubmanager-next\\nENTER script-message zubmanager-next\\n"
    "NEXT script-message zubmanager-next\\n\",\"default\"]";
constexpr int kSendWaitMs = 2000;
constexpr int kQuitWaitMs = 1000;
constexpr int kStartWaitMs = 10000;
constexpr size_t kLoadErrorLines = 3;

std::string BoolText(bool on) { return on ? "true" : "false"; }

}  // namespace

WinAudioPlayer::WinAudioPlayer(PlayerNotificationAdapter* adapter, DescriptorWatcher watcher,
                               std::vector<std::string> command)
    : Player(adapter), watcher(std::move(watcher)), command(std::move(command)) {}

WinAudioPlayer::~WinAudioPlayer() { Shutdown(true, true); }

std::vector<std::string> WinAudioPlayer::DefaultCommand() {
  return {"mpv", "--idle=yes", "--no-terminal", "--force-window=yes", "--audio-display=no",
          "--keep-open=no", "--geometry=480x120"};
}

std::string WinAudioPlayer::GetName() const {
  if (command.empty()) return "<unknown>";
  const std::string& program = command.front();
  const size_t slash = program.rfind('/');
  return slash == std::string::npos ? program : program.substr(slash + 1);
}

void WinAudioPlayer::SetFile(const char* path) {
  if (!path) return;
  Player::SetFile(path);
  fileChanged = true;
}

namespace {
// The user's runtime folder (private to the user), else the temporary folder.
std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return runtime;
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}
}  // namespace

bool WinAudioPlayer::Start() {
  // mkdtemp makes the folder with mode 0700: no other user can reach the socket inside.
  std::string folder = RuntimeFolder() + "/zubManager-mpv.XXXXXX";
  if (!::mkdtemp(folder.data())) return false;
  socketFolder = folder;
  socketPath = folder + "/ipc";
  sockaddr_un address{};
  if (socketPath.size() >= sizeof address.sun_path) {
    RemoveSocket();
    return false;
  }
  std::vector<std::string> argv = command;
  argv.push_back("--input-ipc-server=" + socketPath);
  try {
    process = ChildProcess(argv);
  } catch (const std::system_error&) {
    RemoveSocket();
    return false;
  }
  if (!Connect()) {
    process.Kill();
    RemoveSocket();
    return false;
  }
  ++generation;
  partialLine.clear();
  unanswered.clear();
  loaded = false;
  currentEntry = -1;
  loadRequest = 0;
  mpvPaused = false;
  mpvShuffle = shuffle;
  if (watcher) watch = watcher(channel, [this] { ProcessInput(); });
  // Our values first, so that the first reports of the observed properties echo them.
  Send("[\"set_property\",\"pause\",false]");
  Send("[\"set_property\",\"shuffle\"," + BoolText(shuffle) + "]");
  Send("[\"observe_property\",1,\"pause\"]");
  Send("[\"observe_property\",2,\"shuffle\"]");
  // mpv's own words for a failure (its terminal output is off).
  Send("[\"request_log_messages\",\"error\"]");
  Send(kKeySection);
  return Send("[\"enable-section\",\"zubmanager\"]") != 0;
}

bool WinAudioPlayer::Connect() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, socketPath.size());
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      channel = fd;
      return true;
    }
    ::close(fd);
    // mpv makes its socket early in its start; one that ended instead will never make it.
    if (process.TryWait().has_value() || std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void WinAudioPlayer::RemoveSocket() {
  if (!socketPath.empty()) ::unlink(socketPath.c_str());
  if (!socketFolder.empty()) ::rmdir(socketFolder.c_str());
  socketPath.clear();
  socketFolder.clear();
}

void WinAudioPlayer::Shutdown(bool askToQuit, bool wait) {
  if (channel < 0) return;
  if (askToQuit) Send("[\"quit\"]");
  watch.reset();
  ::close(channel);
  channel = -1;
  loaded = false;
  currentEntry = -1;
  unanswered.clear();
  // Asked to quit, or closed its end itself: mpv ends on its own in a moment.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kQuitWaitMs);
  while (wait && !process.TryWait().has_value() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  process.Kill();
  RemoveSocket();
}

void WinAudioPlayer::Lost() {
  Shutdown(false, false);
  inbox.push_back(Message{generation, true, {}});
  ProcessInput();
}

long long WinAudioPlayer::Send(const std::string& commandArray) {
  if (channel < 0) return 0;
  const long long id = nextRequestId++;
  const std::string line =
      "{\"command\":" + commandArray + ",\"request_id\":" + std::to_string(id) + "}\n";
  size_t sent = 0;
  while (sent < line.size()) {
    const ssize_t n =
        ::send(channel, line.data() + sent, line.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    pollfd p{channel, POLLOUT, 0};
    // A full channel: mpv is busy; it gets a moment, not the GUI thread for ever.
    if (n < 0 && errno == EAGAIN && ::poll(&p, 1, kSendWaitMs) > 0) continue;
    return 0;
  }
  unanswered.insert(id);
  return id;
}

bool WinAudioPlayer::SendLoad(const std::string& path) {
  // mpv reads "-" and names with a protocol prefix as other sources: a relative name is made
  // plainly local.
  const std::string local = !path.empty() && path[0] != '/' ? "./" + path : path;
  if (Send("[\"set_property\",\"pause\",false]") == 0) return false;
  mpvPaused = false;
  loadRequest = Send("[\"loadfile\"," + JsonQuote(local) + ",\"replace\"]");
  if (loadRequest == 0) return false;
  currentEntry = -1;  // known when mpv answers
  loadedPath = path;
  loadErrors.clear();
  loaded = true;
  fileChanged = false;
  return true;
}

bool WinAudioPlayer::Play() {
  const char* file = GetFile();
  const std::string path = file ? file : "";
  if (path.empty()) {
    if (adapter) adapter->OnError("There is no file to play.");
    return false;
  }
  nextRequested = false;
  if (state == PLAYER_PAUSED && loaded && !fileChanged && IsRunning()) {
    if (Send("[\"set_property\",\"pause\",false]") != 0) {
      mpvPaused = false;
      state = PLAYER_PLAYING;
      return true;
    }
  }
  // A channel that fails (mpv was closed meanwhile) gets one new mpv.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!IsRunning() && !Start()) return false;
    if (SendLoad(path)) {
      state = PLAYER_PLAYING;
      return true;
    }
    Shutdown(false, false);
  }
  return false;
}

void WinAudioPlayer::Pause() {
  if (!IsRunning()) return;
  state = PLAYER_PAUSED;
  mpvPaused = true;
  if (Send("[\"set_property\",\"pause\",true]") == 0) Lost();
}

void WinAudioPlayer::Stop() {
  nextRequested = false;
  state = PLAYER_STOPPED;
  if (!IsRunning()) return;
  // Our own stop: the end of the entry that it causes is not reported.
  loaded = false;
  currentEntry = -1;
  loadRequest = 0;
  if (Send("[\"stop\"]") == 0) Lost();
}

void WinAudioPlayer::SetShuffle(bool on) {
  shuffle = on;
  if (!IsRunning() || mpvShuffle == on) return;
  mpvShuffle = on;
  if (Send("[\"set_property\",\"shuffle\"," + BoolText(on) + "]") == 0) Lost();
}

void WinAudioPlayer::ProcessInput() {
  if (channel >= 0) {
    const unsigned from = generation;
    bool closed = false;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::recv(channel, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        partialLine.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      closed = n == 0 || errno != EAGAIN;
      break;
    }
    size_t start = 0;
    for (size_t end; (end = partialLine.find('\n', start)) != std::string::npos; start = end + 1) {
      Message message{from, false, {}};
      if (ParseJson(std::string_view(partialLine).substr(start, end - start), message.value))
        inbox.push_back(std::move(message));
    }
    partialLine.erase(0, start);
    if (closed) {
      // mpv has gone (closed by the user, or it failed): no watch may keep firing on it.
      Shutdown(false, true);
      inbox.push_back(Message{from, true, {}});
    }
  }
  // A report may open a modal box whose loop reads more: the outer pass delivers it, in order.
  if (dispatching) return;
  dispatching = true;
  while (!inbox.empty()) {
    const Message message = std::move(inbox.front());
    inbox.pop_front();
    Handle(message);
  }
  dispatching = false;
}

void WinAudioPlayer::Handle(const Message& message) {
  if (message.closed) {
    // Only the run that is current may change the state; a new mpv may be playing already.
    if (message.generation != generation || IsRunning()) return;
    if (state == PLAYER_STOPPED) return;
    state = PLAYER_STOPPED;
    if (adapter) adapter->OnStop();
    return;
  }
  if (message.generation != generation) return;
  const JsonValue& value = message.value;
  if (value.Get("request_id")) {
    const long long id = value.Integer("request_id", 0);
    unanswered.erase(id);
    if (id != loadRequest || loadRequest == 0) return;
    if (value.Text("error") != "success") {
      loaded = false;
      state = PLAYER_STOPPED;
      if (adapter) adapter->OnStop();
      if (adapter) adapter->OnError(FailureText(value.Text("error")));
      return;
    }
    const JsonValue* data = value.Get("data");
    currentEntry = data ? data->Integer("playlist_entry_id", -1) : -1;
    return;
  }
  const std::string event = value.Text("event");
  if (event == "end-file") {
    HandleEndOfFile(value);
  } else if (event == "property-change") {
    const JsonValue* data = value.Get("data");
    if (!data || data->kind != JsonValue::Bool) return;
    const std::string name = value.Text("name");
    if (name == "pause" && data->boolean != mpvPaused) {
      // Paused or continued in mpv itself.
      mpvPaused = data->boolean;
      if (state == PLAYER_PLAYING)
        state = PLAYER_PAUSED;
      else if (state == PLAYER_PAUSED)
        state = PLAYER_PLAYING;
      if (adapter) adapter->OnPause();
    } else if (name == "shuffle" && data->boolean != mpvShuffle) {
      mpvShuffle = data->boolean;
      if (adapter) adapter->OnShuffle();
    }
  } else if (event == "log-message") {
    // What mpv says while a preview loads and plays, for the report of its failure.
    if (!loaded) return;
    std::string line = "[" + value.Text("prefix") + "] " + value.Text("text");
    while (!line.empty() && line.back() == '\n') line.pop_back();
    loadErrors.push_back(std::move(line));
    if (loadErrors.size() > kLoadErrorLines) loadErrors.pop_front();
  } else if (event == "client-message") {
    const JsonValue* args = value.Get("args");
    if (args && args->kind == JsonValue::Array && !args->items.empty() &&
        args->items[0].text == kNextMessage) {
      nextRequested = true;
      if (adapter) adapter->OnSongFinished();
    }
  }
}

void WinAudioPlayer::HandleEndOfFile(const JsonValue& event) {
  // Entries that we replaced or stopped ourselves end without a report.
  if (!loaded || currentEntry < 0 || event.Integer("playlist_entry_id", -2) != currentEntry) return;
  loaded = false;
  currentEntry = -1;
  const std::string reason = event.Text("reason");
  if (reason == "eof") {
    if (state != PLAYER_PLAYING) return;
    state = PLAYER_STOPPED;  // mpv is idle now, until the owner plays the next song
    if (adapter) adapter->OnSongFinished();
  } else if (reason == "error") {
    state = PLAYER_STOPPED;
    if (adapter) adapter->OnStop();
    if (adapter) adapter->OnError(FailureText(event.Text("file_error")));
  } else if (reason != "redirect") {
    // Stopped in mpv itself.
    if (state == PLAYER_STOPPED) return;
    state = PLAYER_STOPPED;
    if (adapter) adapter->OnStop();
  }
}

std::string WinAudioPlayer::FailureText(const std::string& reason) const {
  // The reason may be the sound output rather than the file: mpv's words say which.
  std::string text = "mpv could not play the file '" + loadedPath + "'.";
  if (!reason.empty()) text += "\n\nmpv: " + reason;
  if (!loadErrors.empty()) text += "\n";
  for (const std::string& line : loadErrors) text += "\n" + line;
  return text;
}
