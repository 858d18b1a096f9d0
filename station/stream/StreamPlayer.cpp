#include "station/stream/StreamPlayer.h"

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <random>
#include <vector>

#include "station/stream/Icecast.h"
#include "station/stream/OggPages.h"
#include "station/stream/SongFile.h"
#include "station/stream/SongInfo.h"
#include "station/stream/SongSource.h"
#include "station/stream/StreamUrl.h"
#include "station/stream/TranscodePipe.h"
#include "util/Format.h"

namespace {

// shout_init and shout_shutdown are process-wide: the last player shuts libshout down.
std::mutex shoutLibMutex;
int shoutLibUsers = 0;

void AcquireShoutLib() {
  std::lock_guard<std::mutex> lock(shoutLibMutex);
  if (shoutLibUsers++ == 0) shout_init();
}

void ReleaseShoutLib() {
  std::lock_guard<std::mutex> lock(shoutLibMutex);
  if (--shoutLibUsers == 0) shout_shutdown();
}

// How often a wait for Icecast looks again: libshout, non-blocking, takes a step at each look.
constexpr std::chrono::milliseconds ICECAST_STEP{10};

// A listener or Icecast that goes away must give a send error, not end the server.
void IgnoreSigpipe() {
  static std::once_flag once;
  std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

// The extension of the file name (not of a folder): from its last "." on, or empty.
std::string Extension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return path.substr(dot);
}

// Why libshout refused rc. Its send path can fail a socket write without recording the error,
// and then its own text would say "No error": the code itself tells the reason.
std::string ShoutFailure(shout_t* shout, int rc) {
  if (shout_get_errno(shout) == rc) return shout_get_error(shout);
  switch (rc) {
    case SHOUTERR_SOCKET:
      return "Socket error";
    case SHOUTERR_UNCONNECTED:
      return "Not connected";
    case SHOUTERR_NOCONNECT:
      return "Couldn't connect";
    case SHOUTERR_NOLOGIN:
      return "Login failed";
    case SHOUTERR_MALLOC:
      return "Out of memory";
    default:
      return FormatText("libshout error %d", rc);
  }
}

std::string NoFreeSlotText(const std::string& path) {
  return "Cannot play " + path + ": " + std::to_string(PipeSlotLimit()) +
         " songs are being transcoded already";
}

std::string StalledText(const std::string& path, std::chrono::milliseconds limit) {
  return "Cannot play " + path + ": its decoder or encoder gave no data for " +
         FormatText("%g s", limit.count() / 1000.0);
}

// What a kept pause encoding was made from: the command (the stream options that matter, the
// title) and the file as it was then (replacing it makes a new one).
std::string PauseKey(const TranscodeCommand& command, int fd) {
  struct stat st = {};
  ::fstat(fd, &st);
  return command.text + FormatText("\n%llu:%llu:%lld:%lld.%09ld",
                                   static_cast<unsigned long long>(st.st_dev),
                                   static_cast<unsigned long long>(st.st_ino),
                                   static_cast<long long>(st.st_size),
                                   static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// libshout 2.4.6's shout_free returns early unless a connection is open, and after shout_close
// none is: every connection object leaks inside the library however it is used.
extern "C" const char* __lsan_default_suppressions() { return "leak:libshout.so\n"; }
#endif

StreamPlayer::StreamPlayer(const CStreamSettings& settings, PlayerNotificationAdapter* adapter,
                           const StreamTimings& timings,
                           std::shared_ptr<EncodedPauseStreams> pauseStreams)
    : Player(adapter), settings(settings), timings(timings),
      oggStream(settings.StreamFormat != "mp3"),
      pauseStreams(pauseStreams ? std::move(pauseStreams)
                                : std::make_shared<EncodedPauseStreams>(timings.errorWait)),
      pauseSerial(std::random_device()()) {
  IgnoreSigpipe();
  AcquireShoutLib();

  StreamUrlParts url;
  const char* failure = nullptr;
  if (!ParseStreamUrl(settings.StreamUrl, &url, GetAdapter()))
    failure = "Error in URL, check the Stream Configuration!";
  else if (url.host.empty())
    failure = "server is required, check the Stream Configuration!";
  else if (url.port == 0)
    failure = "port is required, check the Stream Configuration!";
  else if (settings.StreamPassword.empty())
    failure = "password is required, check the Stream Configuration!";
  else if (!(shout = shout_new()))
    failure = "Could not allocate shout!";
  if (failure) {
    Error(failure);
    connected = false;
    return;
  }
  icecastAddress = url.host + ":" + std::to_string(url.port);
  titleTarget = IcecastTitleTarget{url.host, url.port, url.mount, settings.StreamPassword};

  bool ok = true;
  auto set = [&ok](int rc) { ok = ok && rc == SHOUTERR_SUCCESS; };
  set(shout_set_host(shout, url.host.c_str()));
  set(shout_set_protocol(shout, SHOUT_PROTOCOL_HTTP));
  set(shout_set_tls(shout, SHOUT_TLS_DISABLED));  // the URL is http://
  // Blocking, libshout waits for Icecast's answer without end; the player bounds each wait.
  set(shout_set_nonblocking(shout, SHOUT_BLOCKING_NONE));
  set(shout_set_port(shout, static_cast<unsigned short>(url.port)));
  set(shout_set_password(shout, settings.StreamPassword.c_str()));
  set(shout_set_mount(shout, url.mount.c_str()));
  set(shout_set_user(shout, ICECAST_SOURCE_USER));
  set(shout_set_content_format(shout, oggStream ? SHOUT_FORMAT_OGG : SHOUT_FORMAT_MP3,
                               SHOUT_USAGE_AUDIO, nullptr));
  set(shout_set_meta(shout, SHOUT_META_NAME, settings.StreamSiName.c_str()));
  set(shout_set_meta(shout, SHOUT_META_URL, settings.StreamSiUrl.c_str()));
  set(shout_set_meta(shout, SHOUT_META_GENRE, settings.StreamSiGenre.c_str()));
  set(shout_set_meta(shout, SHOUT_META_DESCRIPTION, settings.StreamSiDescription.c_str()));
  set(shout_set_audio_info(shout, SHOUT_AI_BITRATE, settings.StreamBitrate.c_str()));
  set(shout_set_audio_info(shout, SHOUT_AI_CHANNELS,
                           settings.StreamAudioFormat == "Mono" ? "1" : "2"));
  set(shout_set_audio_info(shout, SHOUT_AI_SAMPLERATE, settings.StreamSampleRate.c_str()));
  set(shout_set_audio_info(shout, SHOUT_AI_QUALITY, settings.StreamOggQuality.c_str()));
  set(shout_set_public(shout, settings.StreamSiPublic ? 1 : 0));
  if (!ok) {
    connected = false;
    char text[128];
    snprintf(text, sizeof text, "Error setting shoutlib parameter, shoutlib return code: %d",
             shout_get_errno(shout));
    Error(text);
  }
  Connect();
}

StreamPlayer::~StreamPlayer() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    quit = true;
    interrupt = true;
  }
  wake.notify_all();
  if (streamThread.joinable()) {
    if (streamThread.get_id() == std::this_thread::get_id())
      streamThread.detach();
    else
      streamThread.join();
  }
  if (shout) {
    shout_close(shout);
    shout_free(shout);
  }
  ReleaseShoutLib();
}

void StreamPlayer::SetFile(const char* path) {
  std::lock_guard<std::mutex> lock(mutex);
  Player::SetFile(path);
}

EPlayerState StreamPlayer::GetState() const {
  std::lock_guard<std::mutex> lock(mutex);
  return Player::GetState();
}

void StreamPlayer::SetState(int newState) {
  std::lock_guard<std::mutex> lock(mutex);
  Player::SetState(newState);
}

bool StreamPlayer::IsConnected() {
  std::lock_guard<std::mutex> lock(mutex);
  return connected;
}

bool StreamPlayer::IsIdle() const {
  std::lock_guard<std::mutex> lock(mutex);
  return idle;
}

bool StreamPlayer::Play() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    const char* file = Player::GetFile();
    pendingFile = file ? file : "";
    paused = false;
    if (connected && !idle && threadActive) {
      interrupt = true;
      Player::SetState(PLAYER_PLAYING);
      wake.notify_all();
      return true;
    }
  }
  Connect();
  std::lock_guard<std::mutex> lock(mutex);
  if (!connected) return false;
  Player::SetState(PLAYER_PLAYING);
  return true;
}

void StreamPlayer::Pause() {
  std::lock_guard<std::mutex> lock(mutex);
  paused = !paused;
  Player::SetState(paused ? PLAYER_PAUSED : PLAYER_PLAYING);
  wake.notify_all();
}

void StreamPlayer::Stop() {
  std::lock_guard<std::mutex> lock(mutex);
  idleSince = {};
  paused = false;
  Player::SetState(PLAYER_STOPPED);
  interrupt = true;
  // A Play that the thread has not taken up yet is cancelled too.
  pendingFile.clear();
  wake.notify_all();
}

void StreamPlayer::Connect() {
  std::lock_guard<std::mutex> connectLock(connectMutex);
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (threadActive && !idle) return;
  }
  // A thread that entered idle mode is ending: reclaim it before the connection is reused.
  if (streamThread.joinable()) {
    if (streamThread.get_id() == std::this_thread::get_id()) return;
    streamThread.join();
  }
  const int rc = shout ? OpenConnection([this] { return quit; }) : SHOUTERR_INSANE;
  {
    std::lock_guard<std::mutex> lock(mutex);
    connected = rc == SHOUTERR_SUCCESS;
    if (connected) {
      interrupt = false;
      idle = false;
      idleSince = {};
      threadActive = true;
      streamThread = std::thread(&StreamPlayer::ThreadMain, this);
      return;
    }
  }
  if (rc == SHOUTERR_BUSY)
    Error(FormatText("Icecast at %s did not answer the login within %g s", icecastAddress.c_str(),
                     timings.icecastTimeout.count() / 1000.0));
  else if (shout)  // nothing there, another server, a wrong password or a mount in use
    Error(FormatText("Could not log in to Icecast at %s: %s", icecastAddress.c_str(),
                     ShoutFailure(shout, rc).c_str()));
  Error("shout_open() failed! Is the Icecast server running?");
}

int StreamPlayer::OpenConnection(const std::function<bool()>& stop) {
  // A failed open leaves libshout's connection half made, and it refuses every later open until
  // it is closed; closing a closed connection does nothing.
  shout_close(shout);
  const auto deadline = std::chrono::steady_clock::now() + timings.icecastTimeout;
  int rc = shout_open(shout);
  // Busy until the connection is made and the login answered (an Icecast that took the
  // connection and answers nothing, or half a header, stays busy).
  while (rc == SHOUTERR_BUSY && std::chrono::steady_clock::now() < deadline) {
    if (WaitFor(ICECAST_STEP, stop)) break;
    rc = shout_get_connected(shout);
    if (rc == SHOUTERR_CONNECTED) rc = SHOUTERR_SUCCESS;
  }
  if (rc != SHOUTERR_SUCCESS) shout_close(shout);
  return rc;
}

int StreamPlayer::Send(const uint8_t* data, size_t size) {
  int rc = shout_send(shout, data, size);
  // What the socket did not take waits in libshout; it must leave before the next block, or the
  // queue would grow without end while Icecast takes nothing (stopped, say).
  const auto deadline = std::chrono::steady_clock::now() + timings.icecastTimeout;
  while (rc == SHOUTERR_SUCCESS || rc == SHOUTERR_BUSY) {
    if (shout_queuelen(shout) <= 0) return SHOUTERR_SUCCESS;
    if (std::chrono::steady_clock::now() >= deadline) return SHOUTERR_BUSY;
    if (WaitFor(ICECAST_STEP, [this] { return Interrupted(); })) return SHOUTERR_SUCCESS;
    rc = shout_send(shout, nullptr, 0);  // sends what waits
  }
  return rc;
}

void StreamPlayer::ThreadMain() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    idle = false;
    interrupt = true;
  }
  closedForSlot = false;  // Connect has just opened it
  for (;;) {
    std::string current;
    bool hasCurrent = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (quit || idle) break;
      if (interrupt) {
        if (!pendingFile.empty()) {
          current.swap(pendingFile);
          hasCurrent = true;
        }
        interrupt = false;
      }
    }
    StreamFile(hasCurrent ? current : PAUSE_FILE);
    if (!hasCurrent) continue;
    bool finished;
    {
      std::lock_guard<std::mutex> lock(mutex);
      finished = !interrupt && !quit;
    }
    if (finished && GetAdapter()) GetAdapter()->OnSongFinished();
  }
  std::lock_guard<std::mutex> lock(mutex);
  threadActive = false;
}

bool StreamPlayer::Interrupted() const { return interrupt || quit; }

bool StreamPlayer::WaitFor(std::chrono::milliseconds duration, const std::function<bool()>& stop) {
  std::unique_lock<std::mutex> lock(mutex);
  return wake.wait_for(lock, duration, stop);
}

void StreamPlayer::StreamFile(const std::string& path) {
  Info("Streaming " + path);
  const bool isPauseFile = path == PAUSE_FILE;
  // A pass of the pause file ends when pause is switched over, so that the next pass runs in the
  // new state (the idle timer runs only unpaused). A song never ends for it: while paused it
  // runs pause-file passes, and goes on where it was, however long its opening took.
  bool pausedPass = false;
  {
    std::unique_lock<std::mutex> lock(mutex);
    pausedPass = isPauseFile && paused;
    auto now = std::chrono::steady_clock::now();
    if (paused) {
      idleSince = {};
    } else if (isPauseFile) {
      if (idleSince == std::chrono::steady_clock::time_point{}) {
        idleSince = now;
      } else if (now - idleSince > timings.idleTimeout) {
        idle = true;
        interrupt = true;
        lock.unlock();
        shout_close(shout);
        Info("entering idle mode, stopping stream");
        return;
      }
    } else {
      idleSince = {};
    }
  }

  std::string error;
  bool noFreeSlot = false;
  std::unique_ptr<SongSource> source = OpenSource(path, &error, &noFreeSlot);
  if (!source && error.empty()) return;  // interrupted
  if (!source) return noFreeSlot ? WaitForSlot(path, error) : Unplayable(path, error);
  slotRefused = false;

  std::unique_ptr<OggPageKeeper> ogg(oggStream ? new OggPageKeeper : nullptr);
  std::vector<uint8_t> block(STREAM_BLOCK_SIZE);
  size_t total = 0;
  bool endOfData = false;
  bool stalled = false;
  bool resumed = false;
  for (;;) {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (!paused || Interrupted() || isPauseFile) break;
      }
      StreamFile(PAUSE_FILE);
      resumed = true;
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (Interrupted()) break;
      if (paused != pausedPass) {
        if (isPauseFile) break;
        continue;  // paused again just now: back to the pause file
      }
    }
    size_t n = source->Read(block.data(), block.size(), [this] {
      std::lock_guard<std::mutex> lock(mutex);
      return Interrupted();
    });
    if (n == 0) {
      stalled = source->Stalled();
      // A pipe cut short before its first block is no fault of the song.
      std::lock_guard<std::mutex> lock(mutex);
      endOfData = !stalled && !Interrupted();
      break;
    }
    total += n;
    // After the pause file played in between, an Ogg stream needs this song's headers again.
    SendBlock(block.data(), n, ogg.get(), resumed);
    resumed = false;
    int delay = shout_delay(shout);
    if (delay > 0)
      WaitFor(std::chrono::milliseconds(delay),
              [this, pausedPass] { return Interrupted() || paused != pausedPass; });
  }
  if (source->IsPipe()) Info("Closing via pclose()");
  source.reset();
  if (stalled) return Unplayable(path, StalledText(path, timings.pipeStallTimeout));
  if (endOfData && total == 0) return Unplayable(path, "No data to stream from " + path);
  if (isPauseFile && total > 0) pauseFileError.clear();
}

void StreamPlayer::Unplayable(const std::string& path, const std::string& error) {
  // The pause file is tried again on every pass: its failure is reported when it changes.
  if (path != PAUSE_FILE || error != pauseFileError) Error(error);
  if (path == PAUSE_FILE) pauseFileError = error;
  // Not at once: a queue of songs that all fail must not spin.
  WaitFor(timings.errorWait, [this] { return Interrupted(); });
}

void StreamPlayer::WaitForSlot(const std::string& path, const std::string& error) {
  // A song is skipped for it: each one is named. The pause file asks again on every pass: one
  // line while the lack lasts.
  if (path != PAUSE_FILE || !slotRefused) Error(error);
  slotRefused = true;
  // Icecast would drop a source that sends nothing after its own time-out, and the next block
  // would fail on the dead connection; it is opened again before that block instead.
  if (!closedForSlot) {
    shout_close(shout);
    closedForSlot = true;
  }
  WaitFor(timings.errorWait, [this] { return Interrupted(); });
}

void StreamPlayer::SendBlock(const uint8_t* data, size_t size, OggPageKeeper* ogg,
                             bool withHeaders) {
  std::string pages;
  if (ogg) {
    // Only whole pages go out, so that a new connection can start at a page boundary.
    pages = ogg->Push(data, size);
    if (withHeaders) pages = ogg->Resend();
    if (pages.empty()) return;
    data = reinterpret_cast<const uint8_t*>(pages.data());
    size = pages.size();
  }
  if (closedForSlot && !Reconnect()) return;
  const int rc = Send(data, size);
  if (rc == SHOUTERR_SUCCESS) return;
  Error("Send error: " + (rc == SHOUTERR_BUSY ? FormatText("Icecast at %s took nothing for %g s",
                                                          icecastAddress.c_str(),
                                                          timings.icecastTimeout.count() / 1000.0)
                                              : ShoutFailure(shout, rc)));
  std::string resend = ogg ? ogg->Resend() : std::string(reinterpret_cast<const char*>(data), size);
  if (!Reconnect()) return;
  // As after any send, a failure here shows at the next block.
  [[maybe_unused]] int resent =
      Send(reinterpret_cast<const uint8_t*>(resend.data()), resend.size());
}

bool StreamPlayer::Reconnect() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (Interrupted()) return false;
    }
    Info("Disconnected from server, reconnecting...");
    if (OpenConnection([this] { return Interrupted(); }) == SHOUTERR_SUCCESS) {
      Info("Successful reconnection...");
      closedForSlot = false;
      return true;
    }
    Info("Reconnect failed... waiting 5 seconds.");
    WaitFor(timings.reconnectWait, [this] { return Interrupted(); });
  }
}

void StreamPlayer::SendTitle(const std::string& title) {
  if (!shout) return;  // the settings were refused: nothing to send to
  const TitleOutcome outcome = SendIcecastTitle(titleTarget, title, timings.icecastTimeout, [this] {
    std::lock_guard<std::mutex> lock(mutex);
    return Interrupted();
  });
  // Icecast may refuse a title (for instance before the mount exists); the stream goes on.
  if (outcome == TitleOutcome::NoAnswer)
    Error(FormatText("Icecast at %s did not answer the title update within %g s",
                     icecastAddress.c_str(), timings.icecastTimeout.count() / 1000.0));
}

std::unique_ptr<SongSource> StreamPlayer::OpenSource(const std::string& path, std::string* error,
                                                     bool* noFreeSlot) {
  error->clear();
  if (noFreeSlot) *noFreeSlot = false;
  Info("Opening file " + path);
  // Everything below reads this one descriptor, never the name again.
  UniqueFd song = OpenSongFile(path, error);
  if (!song) return nullptr;
  const std::string ext = Extension(path);
  const std::string songText = ReadSongInfo(
      song.Get(), path, [this](const std::string& title) { SendTitle(title); }, ext, GetAdapter());
  const bool unchanged = !NeedsTranscoding(settings) && FitsStreamUnchanged(ext, settings);
  if (ext.empty() && !unchanged) {
    Info("Cannot determine extension, don't know how to deal with (" + path + ")");
    *error = "Cannot play " + path + ": without an extension it has no decoder";
    return nullptr;
  }
  std::optional<PcmFormat> format = DecodedFormat(ext, song.Get(), path, error);
  if (!format) {
    if (error->empty()) *error = "Cannot play " + path + ": no decoder for " + ext + " files";
    return nullptr;
  }
  if (unchanged) return SongSource::FromFile(std::move(song), settings.StreamFormat == "mp3");
  std::optional<TranscodeCommand> command = BuildTranscodeCommand(
      songText, ext, settings, DECODER_STANDARD_INPUT, *format, error);
  if (!command) {
    if (error->empty())
      *error = "Cannot play " + path + ": no encoder for the stream format \"" +
               settings.StreamFormat + "\"";
    return nullptr;
  }
  Info(command->text);
  if (path == PAUSE_FILE) {
    const EncodedPauseStreams::Encoding kept = pauseStreams->Get(
        PauseKey(*command, song.Get()),
        [&](size_t limit) { return EncodePause(*command, song.Get(), limit); },
        [this] {
          std::lock_guard<std::mutex> lock(mutex);
          return Interrupted();
        });
    switch (kept.status) {
      case PauseEncoding::Ready:
        if (!oggStream) return SongSource::FromMemory(kept.bytes);
        // Each pass is a new bitstream of the Ogg chain, as a new encoding would be.
        return SongSource::FromMemory(
            std::make_shared<const std::string>(WithSerialNumber(*kept.bytes, pauseSerial++)));
      case PauseEncoding::Interrupted:
        return nullptr;
      case PauseEncoding::NoFreeSlot:
        if (noFreeSlot) *noFreeSlot = true;
        *error = kept.error;
        return nullptr;
      case PauseEncoding::Failed:
        *error = kept.error;
        return nullptr;
      case PauseEncoding::TooLarge:
        break;  // transcoded on every pass, like a song
    }
  }
  const int fd = PipeOpen(*command, song.Get(), error);
  if (fd < 0) {
    if (error->empty()) {
      *error = NoFreeSlotText(path);
      if (noFreeSlot) *noFreeSlot = true;
    }
    return nullptr;
  }
  return SongSource::FromPipe(fd, timings.pipeStallTimeout);
}

EncodedPauseStreams::Encoding StreamPlayer::EncodePause(const TranscodeCommand& command, int fd,
                                                        size_t limit) {
  EncodedPauseStreams::Encoding result;
  std::string error;
  const int out = PipeOpen(command, fd, &error);
  if (out < 0) {
    result.status = error.empty() ? PauseEncoding::NoFreeSlot : PauseEncoding::Failed;
    result.error = error.empty() ? NoFreeSlotText(PAUSE_FILE) : error;
    return result;
  }
  std::unique_ptr<SongSource> pipe = SongSource::FromPipe(out, timings.pipeStallTimeout);
  auto bytes = std::make_shared<std::string>();
  std::vector<uint8_t> block(64 * 1024);
  size_t got;
  do {
    got = pipe->Read(block.data(), block.size(), [this] {
      std::lock_guard<std::mutex> lock(mutex);
      return Interrupted();
    });
    bytes->append(reinterpret_cast<const char*>(block.data()), got);
    if (bytes->size() > limit) {
      result.status = PauseEncoding::TooLarge;
      return result;
    }
  } while (got == block.size());
  if (pipe->Stalled()) {
    result.error = StalledText(PAUSE_FILE, timings.pipeStallTimeout);
    return result;
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (Interrupted()) {
      result.status = PauseEncoding::Interrupted;
      return result;
    }
  }
  if (bytes->empty()) {
    result.error = std::string("No data to stream from ") + PAUSE_FILE;
    return result;
  }
  result.status = PauseEncoding::Ready;
  result.bytes = std::move(bytes);
  return result;
}

void StreamPlayer::Info(const std::string& text) {
  if (PlayerNotificationAdapter* a = GetAdapter()) a->OnInfo(text);
}

void StreamPlayer::Error(const std::string& text) {
  if (PlayerNotificationAdapter* a = GetAdapter()) a->OnError(text);
}
