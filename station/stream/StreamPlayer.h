#pragma once
// The jukebox server's player: sends the songs of one service to one Icecast mount through
// libshout, in real time, from its own streaming thread. While no song plays it streams the
// pause file; after a long unpaused pause it closes the connection (idle mode) until the next
// Play.
#include <shout/shout.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/Player.h"
#include "station/stream/EncodedPauseStreams.h"
#include "station/stream/IcecastTitle.h"
#include "station/stream/PauseFile.h"
#include "protocol/StreamSettings.h"

class SongSource;
class OggPageKeeper;
struct TranscodeCommand;

// The waits of the player. Tests shorten them; the service uses the defaults.
struct StreamTimings {
  std::chrono::milliseconds idleTimeout{900 * 1000};  // idle after strictly more than this
  std::chrono::milliseconds reconnectWait{5000};      // between failed reconnection attempts
  std::chrono::milliseconds errorWait{1000};          // after a source that cannot be played
  // A decoder or encoder that gives nothing for this long hangs: its song cannot be played.
  std::chrono::milliseconds pipeStallTimeout{10000};
  // Connecting and logging in to Icecast, and handing it one block, may take this long: an
  // Icecast that takes the connection and never answers must not hold the player (or the
  // service's command that opens or plays) for ever. Below the 10 seconds a stop may take.
  std::chrono::milliseconds icecastTimeout{5000};
};

class StreamPlayer : public Player {
public:
  // Opened by this bare name in the process's working directory.
  static constexpr const char* PAUSE_FILE = PAUSE_FILE_NAME;
  static constexpr size_t STREAM_BLOCK_SIZE = 4096;

  // Takes its own copy of the settings and owns the adapter. Connects at once; a failure is
  // reported through OnError and leaves the player usable but not connected. The pause file is
  // encoded once into pauseStreams (shared by the server's players), or into a store of the
  // player's own when none is given.
  StreamPlayer(const CStreamSettings& settings, PlayerNotificationAdapter* adapter,
               const StreamTimings& timings = StreamTimings(),
               std::shared_ptr<EncodedPauseStreams> pauseStreams = nullptr);
  // Ends the streaming thread (within one block or one wait) and closes the connection. Never
  // call it from inside the adapter's callbacks.
  ~StreamPlayer() override;

  std::string GetName() const override { return "Stream Player"; }
  void SetFile(const char* path) override;
  // True when the file of the last SetFile will be streamed.
  bool Play() override;
  // Toggles pause, in every state.
  void Pause() override;
  // Ends the current song without a finished report and drops a Play not yet taken up.
  void Stop() override;
  EPlayerState GetState() const override;
  void SetState(int newState) override;
  bool IsConnected() override;

  // Idle mode: the connection was closed after a long pause-file stretch.
  bool IsIdle() const;

  // The song's data, unchanged or through the transcoding pipe; the pause file's transcoded data
  // comes from the kept encoding. On none, error says why the song cannot be played (it cannot be
  // opened, is no regular file, holds no playable audio, has no decoder, a setting is bad, a
  // program cannot start, every transcoding slot is taken); the song then counts as finished.
  // noFreeSlot tells the last apart: it may pass. An empty error: the player was interrupted
  // while it waited for the pause file's encoding, and there is nothing to report.
  std::unique_ptr<SongSource> OpenSource(const std::string& path, std::string* error,
                                         bool* noFreeSlot = nullptr);

private:
  void Connect();
  void ThreadMain();
  // Streams one source. A song that ends by itself or cannot be played counts as finished (the
  // caller reports it unless it was interrupted).
  void StreamFile(const std::string& path);
  // Reports why a source cannot be played, then waits a little.
  void Unplayable(const std::string& path, const std::string& error);
  // Every transcoding slot is taken: reports it for each song that is skipped for it, and once
  // while it lasts for the pause file; closes the connection that has nothing to carry
  // meanwhile, then waits a little.
  void WaitForSlot(const std::string& path, const std::string& error);
  // Runs the pause file through the transcoding pipe into memory (for pauseStreams).
  EncodedPauseStreams::Encoding EncodePause(const TranscodeCommand& command, int fd, size_t limit);
  // Sends one block; on failure reconnects until it works or the song is interrupted.
  void SendBlock(const uint8_t* data, size_t size, OggPageKeeper* ogg, bool withHeaders);
  // Opens the connection again, every timings.reconnectWait, until it works (true) or the song
  // is interrupted.
  bool Reconnect();
  // Sets the title Icecast shows, within timings.icecastTimeout.
  void SendTitle(const std::string& title);
  // Opens the connection within timings.icecastTimeout, or until stop() holds; a libshout
  // result (SHOUTERR_BUSY when the time ran out or stop() held). A failed open is closed.
  int OpenConnection(const std::function<bool()>& stop);
  // Hands one block to libshout and waits until it has left for Icecast: a libshout result,
  // SHOUTERR_BUSY when Icecast took nothing for timings.icecastTimeout. An interrupted wait
  // leaves the rest queued for the next block.
  int Send(const uint8_t* data, size_t size);
  // Waits up to duration or until stop() holds (true then); the lock is held while stop() is
  // asked.
  bool WaitFor(std::chrono::milliseconds duration, const std::function<bool()>& stop);
  bool Interrupted() const;  // lock held
  void Info(const std::string& text);
  void Error(const std::string& text);

  const CStreamSettings settings;
  const StreamTimings timings;
  const bool oggStream;
  std::string icecastAddress;  // "host:port", for the log
  IcecastTitleTarget titleTarget;
  shout_t* shout = nullptr;
  const std::shared_ptr<EncodedPauseStreams> pauseStreams;

  mutable std::mutex mutex;  // guards everything below and the base's state and file
  std::condition_variable wake;
  bool connected = true;
  bool paused = false;
  bool interrupt = false;
  bool idle = false;
  bool quit = false;          // destruction
  bool threadActive = false;  // the streaming thread runs and has not begun to end
  std::string pendingFile;
  std::chrono::steady_clock::time_point idleSince{};  // epoch: idle timer off

  // Streaming thread only.
  std::string pauseFileError;  // the pause file's last failure
  bool slotRefused = false;    // the lack of a transcoding slot is reported, until a source opens
  bool closedForSlot = false;  // the connection was closed while no slot was free
  uint32_t pauseSerial;        // an Ogg stream's serial number for the next pass of kept pause

  std::mutex connectMutex;  // one Connect at a time
  std::thread streamThread;
};
