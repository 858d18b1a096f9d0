#pragma once
// The preview player. mpv takes the place of the Windows desktop player: it is started with the
// first preview, waits idle between songs and is driven through its JSON IPC channel, a socket in
// a folder that only this user can open. What the user does in mpv itself (pause, stop, next, closing it) and the end of
// each song reach the adapter on the thread that runs the owner's event loop, which watches the
// channel.
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Player.h"
#include "manager/MpvJson.h"
#include "platform/Process.h"

// A descriptor watched in the owner's event loop; destroying it ends the watch (also from
// inside its own callback).
class DescriptorWatch {
public:
  virtual ~DescriptorWatch() = default;
};
// Starts watching: readable is called on the loop's thread whenever the descriptor can be read.
using DescriptorWatcher =
    std::function<std::unique_ptr<DescriptorWatch>(int descriptor, std::function<void()> readable)>;

class WinAudioPlayer : public Player {
public:
  // Ownership of the adapter passes to the player. command: the program and its options, to
  // which the channel's option is added.
  WinAudioPlayer(PlayerNotificationAdapter* adapter, DescriptorWatcher watcher,
                 std::vector<std::string> command = DefaultCommand());
  ~WinAudioPlayer() override;

  // mpv with a small window of its own, so that the user can pause, stop or skip there too.
  static std::vector<std::string> DefaultCommand();

  std::string GetName() const override;
  void SetFile(const char* path) override;
  // Starts mpv when it is not running. A paused preview of the same file continues; any other
  // file starts from its beginning. False when mpv cannot be started or reached.
  bool Play() override;
  void Pause() override;
  void Stop() override;
  void SetShuffle(bool on) override;

  bool IsSending() const { return !unanswered.empty(); }  // own commands not yet answered
  bool IsNextRequested() const { return nextRequested; }
  void SetNextRequested(bool on) { nextRequested = on; }
  bool IsRunning() const { return channel >= 0; }
  pid_t GetProcessId() const { return process.Pid(); }
  // The socket of mpv's IPC channel while it runs; mpv takes further clients there too.
  const std::string& GetChannelPath() const { return socketPath; }

  // Reads what mpv sent and reports it; the watch calls it when the channel can be read.
  void ProcessInput();

private:
  struct Message {
    unsigned generation;  // the mpv run it came from
    bool closed;          // the channel of that run closed
    JsonValue value;
  };

  bool Start();
  // Connects to mpv's socket once mpv has made it; false when mpv ended or took too long.
  bool Connect();
  void RemoveSocket();
  // Forgets the channel and ends mpv: asked to quit, or given a moment to end by itself (wait),
  // else killed.
  void Shutdown(bool askToQuit, bool wait);
  // The channel failed: mpv is ended and its loss reported as a stop.
  void Lost();
  // Sends one command (a JSON array); its request id, or 0 when the channel failed.
  long long Send(const std::string& commandArray);
  bool SendLoad(const std::string& path);
  void Handle(const Message& message);
  void HandleEndOfFile(const JsonValue& event);
  // The report of a preview that failed, with mpv's reason and what it logged meanwhile.
  std::string FailureText(const std::string& reason) const;

  DescriptorWatcher watcher;
  std::vector<std::string> command;
  ChildProcess process;
  std::string socketFolder;  // private to this user, made for each mpv run
  std::string socketPath;
  int channel = -1;
  std::unique_ptr<DescriptorWatch> watch;
  unsigned generation = 0;
  std::string partialLine;
  std::deque<Message> inbox;
  bool dispatching = false;

  long long nextRequestId = 1;
  std::set<long long> unanswered;
  long long loadRequest = 0;   // the loadfile of the current preview
  long long currentEntry = -1;  // mpv's playlist entry of the current preview, -1 when none
  std::string loadedPath;       // the file of the current preview
  std::deque<std::string> loadErrors;  // mpv's last few error messages since that preview started
  bool loaded = false;          // a preview is loaded and has not ended
  bool fileChanged = false;     // SetFile gave another file since the last load
  bool mpvPaused = false;       // mpv's pause as last set or reported
  bool mpvShuffle = false;
  bool shuffle = false;         // what the owner asked for
  bool nextRequested = false;
};
