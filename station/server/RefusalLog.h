#pragma once
// The log of connections refused before they proved a password. Anybody who reaches the port
// can cause these, as fast as they like and from as many addresses as they have, so they cannot
// each have a line: the first refusal of an address is logged in full; later ones are counted,
// by kind, and written as one line per address and interval at most, when that interval is over
// (the listener asks for it, see Flush), or at the end. Full lines are bounded in all too: past
// an allowance per interval, refusals from addresses without a line of their own are counted
// together and written as one line when that interval is over.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

class WakeEvent;

class RefusalLog {
public:
  using Clock = std::chrono::steady_clock;

  // wake is signalled when a count begins to wait for its line, so that the listener sees the
  // new deadline. fullLines: the first refusals logged in full per interval, of all addresses.
  RefusalLog(std::chrono::milliseconds interval, int fullLines, WakeEvent& wake);
  RefusalLog(const RefusalLog&) = delete;
  RefusalLog& operator=(const RefusalLog&) = delete;
  ~RefusalLog();  // writes what is still counted

  // A connection from address ("127.0.0.2") was refused; line is how it is logged when it is
  // the address's first refusal, kind how it is counted otherwise ("wrong password").
  void Refused(const std::string& address, const std::string& line, const std::string& kind,
               Clock::time_point now = Clock::now());
  // Writes the counts whose interval is over and forgets addresses quiet for a whole interval.
  // Returns the milliseconds until the next count is due, -1 when none waits.
  int Flush(Clock::time_point now = Clock::now());

private:
  struct Count {
    int pending = 0;
    std::map<std::string, int> kinds;
    // Counts one refusal; true when it is the first to wait for its line.
    bool Add(const std::string& kind);
  };
  struct Address {
    Clock::time_point lastLine;
    Count count;
  };
  static void WriteCount(const std::string& from, Count& counted);
  // The allowance's interval is over: what came past it is written, and a new one begins.
  void EndAllowanceIfOver(Clock::time_point now);

  const std::chrono::milliseconds interval;
  const int fullLines;
  WakeEvent& wake;
  std::mutex mutex;
  std::map<std::string, Address> addresses;  // those with a line of their own
  // The interval the full lines are counted in; it begins with the first refusal, not at the
  // clock's epoch (the machine's boot), so a fresh machine's first interval is a whole one.
  std::optional<Clock::time_point> allowanceSince;
  int fullLinesWritten = 0;            // in it
  Count beyond;                        // refusals past the allowance, of any address
};
