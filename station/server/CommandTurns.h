#pragma once
// Whose turn it is among the client commands of one service. They run one at a time; a command
// that finds too many waiting already, or waits too long, is given up (its client sees the
// connection close), so that a service held up in one command (an Icecast that does not answer,
// a client that reads its reply slowly) cannot collect a thread for every command sent to it,
// nor take every command slot of the server.
#include <chrono>
#include <condition_variable>
#include <mutex>

struct CommandTurnLimits {
  int waiting = 16;                                  // commands waiting at once
  std::chrono::milliseconds wait{10000};             // how long each may wait
  std::chrono::milliseconds reportInterval{60000};   // at most one log line per interval
};

class CommandTurns {
public:
  using Clock = std::chrono::steady_clock;

  explicit CommandTurns(const CommandTurnLimits& limits) : limits(limits) {}
  CommandTurns(const CommandTurns&) = delete;
  CommandTurns& operator=(const CommandTurns&) = delete;

  // The turn while it lives; empty when none was had.
  class Turn {
  public:
    Turn() = default;
    Turn(Turn&& other) noexcept : owner(other.owner) { other.owner = nullptr; }
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
      if (owner) owner->End();
    }
    explicit operator bool() const { return owner != nullptr; }

  private:
    friend class CommandTurns;
    explicit Turn(CommandTurns* owner) : owner(owner) {}
    CommandTurns* owner = nullptr;
  };

  // Waits for the turn. Given up (an empty turn), the command is counted, and *report becomes
  // the number given up since the last report when one is due (at most once per interval), else
  // 0.
  Turn Take(int* report);

  const CommandTurnLimits limits;

private:
  void End();

  std::mutex mutex;
  std::condition_variable ended;  // a turn ended
  bool busy = false;
  int waiting = 0;
  int givenUp = 0;  // since the last report
  Clock::time_point lastReport{};
  bool reported = false;
};
