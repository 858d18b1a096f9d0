#pragma once
// The abstract audio player and the callback interface through which it reports back.
#include <string>

enum EPlayerState { PLAYER_STOPPED = 0, PLAYER_PLAYING = 1, PLAYER_PAUSED = 2 };

class PlayerNotificationAdapter {
public:
  virtual ~PlayerNotificationAdapter() = default;
  virtual void OnPlay() {}
  virtual void OnPause() {}
  virtual void OnStop() {}
  virtual void OnShuffle() {}
  virtual void OnSongFinished() {}
  virtual void OnError(const std::string& /*text*/) {}
  virtual void OnInfo(const std::string& /*text*/) {}
};

class Player {
public:
  // Takes ownership of the adapter (which may be null).
  explicit Player(PlayerNotificationAdapter* adapter = nullptr) : adapter(adapter) {}
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  virtual ~Player();

  virtual std::string GetName() const { return "<unknown>"; }
  // A null path is ignored; otherwise the player keeps its own copy.
  virtual void SetFile(const char* path);
  virtual bool Play() { return false; }
  virtual void Pause() {}
  virtual void Stop() {}
  virtual void SetShuffle(bool /*on*/) {}
  virtual EPlayerState GetState() const { return static_cast<EPlayerState>(state); }
  virtual void SetState(int newState) { state = newState; }
  virtual bool IsConnected() { return true; }
  virtual PlayerNotificationAdapter* GetAdapter() { return adapter; }

  // The current file, or null before the first SetFile.
  const char* GetFile() const { return hasFile ? file.c_str() : nullptr; }

protected:
  PlayerNotificationAdapter* adapter;
  int state = PLAYER_STOPPED;

private:
  std::string file;
  bool hasFile = false;
};
