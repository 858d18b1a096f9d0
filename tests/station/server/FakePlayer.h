#pragma once
// A player that plays nothing: it records what it was asked to do, and a test ends its songs.
// Like the stream player, it may be called from several threads at once.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Player.h"
#include "station/server/ServerContext.h"

class FakePlayer : public Player {
public:
  explicit FakePlayer(PlayerNotificationAdapter* adapter) : Player(adapter) {}

  void SetFile(const char* path) override {
    std::lock_guard<std::mutex> lock(mutex);
    Player::SetFile(path);
  }
  bool Play() override {
    std::lock_guard<std::mutex> lock(mutex);
    played.push_back(GetFile() ? GetFile() : "");
    state = PLAYER_PLAYING;
    return true;
  }
  void Pause() override {
    std::lock_guard<std::mutex> lock(mutex);
    state = state == PLAYER_PAUSED ? PLAYER_PLAYING : PLAYER_PAUSED;
  }
  void Stop() override {
    std::lock_guard<std::mutex> lock(mutex);
    state = PLAYER_STOPPED;
    ++stops;
  }
  EPlayerState GetState() const override {
    std::lock_guard<std::mutex> lock(mutex);
    return Player::GetState();
  }
  void SetState(int newState) override {
    std::lock_guard<std::mutex> lock(mutex);
    Player::SetState(newState);
  }
  // What the streaming thread does when the song ends by itself.
  void FinishSong() { GetAdapter()->OnSongFinished(); }

  std::vector<std::string> Played() {
    std::lock_guard<std::mutex> lock(mutex);
    return played;
  }

  std::atomic<int> stops{0};

private:
  mutable std::mutex mutex;
  std::vector<std::string> played;
};

// made, when given, is told the player made last.
inline PlayerFactory FakePlayerFactory(std::atomic<FakePlayer*>* made = nullptr) {
  return [made](const CStreamSettings&, PlayerNotificationAdapter* adapter) {
    auto player = std::make_unique<FakePlayer>(adapter);
    if (made) *made = player.get();
    return std::unique_ptr<Player>(std::move(player));
  };
}
