#pragma once
// Whose turn it is among the client commands of one service. They run one at a time; a command
// that finds too many waiting already, or waits too long, is given up (its client sees the
// connection close), so that a service held up in one command (an Icecast that does not answer,
// a client that reads its reply slowly) cannot collect a thread for every command sent to it,
// nor take every command slot of the server.
// The commands given up are counted and reported at most once per interval: the first at once,
// the ones after it when their interval is over (Report, asked periodically) or at the end
// (ReportAll), so that every one of them is reported, and soon.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

struct CommandTurnLimits {
  int waiting = 16;                                  // commands waiting at once
  std::chrono::milliseconds wait{10000};             // how long each may wait
  std::chrono::milliseconds reportInterval{60000};   // at most one report per interval
};

class CommandTurns {
public:
  using Clock = std::chrono::steady_clock;

  // report is given each count of commands given up; it is called without the turns' lock.
  CommandTurns(const CommandTurnLimits& limits, std::function<void(int givenUp)> report)
      : limits(limits), report(std::move(report)) {}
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

  // Waits for the turn. Given up, the command is counted (an empty turn).
  Turn Take();
  // Reports the commands counted when their interval is over. Returns the milliseconds until
  // those still counted are due, -1 when none are.
  int Report(Clock::time_point now = Clock::now());
  // Reports whatever is counted, due or not (the service ends).
  void ReportAll();

  const CommandTurnLimits limits;

private:
  void End();
  // Under the lock: the count to report now, 0 when none is due, and the count set back.
  int TakeDue(Clock::time_point now);

  const std::function<void(int)> report;
  std::mutex mutex;
  std::condition_variable ended;  // a turn ended
  bool busy = false;
  int waiting = 0;
  int givenUp = 0;  // since the last report
  Clock::time_point lastReport{};
  bool reported = false;
};
