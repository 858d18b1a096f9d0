#pragma once
// A private Icecast for one test, and a listener that connects to it like a media player.
//
//   zubtest::TestIcecast icecast;              // writes icecast.xml into a temp folder
//   ASSERT_TRUE(icecast.Start());              // free loopback port, waits until it answers
//   settings.StreamUrl = icecast.Url() + "/mymount";   // "http://127.0.0.1:<port>/mymount"
//   settings.StreamPassword = icecast.SourcePassword();
//   zubtest::TestListener listener(icecast.Port(), "/mymount");
//   ASSERT_TRUE(listener.Start());             // retries until the mount exists
//   listener.WaitForBytes(20000, 10s); listener.Titles(); listener.Audio();
//
// Icecast refuses to run as root: as root it is run with <changeowner> as Debian's icecast2
// user (the folder is handed to that user); otherwise as the current user. Stop() kills it,
// Start() brings it back on the same port. The destructor kills it and removes the folder.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "protocol/StreamSettings.h"
#include "tests/support/TestProcess.h"

namespace zubtest {

class TestIcecast {
public:
  explicit TestIcecast(const std::string& sourcePassword = "zub-source-secret");
  // Runs Icecast on a given icecast.xml (Debian's, say, as zubAdmin left it). A copy of it is
  // used, in which only what a test run needs is changed: the first listen port, a loopback
  // bind, the log folder and, as root, the user Icecast becomes. Passwords stay as they are.
  struct GivenConfig {
    std::string path;
  };
  explicit TestIcecast(const GivenConfig& config);
  ~TestIcecast();
  TestIcecast(const TestIcecast&) = delete;
  TestIcecast& operator=(const TestIcecast&) = delete;

  // Starts (or restarts) Icecast and waits up to 15 s until it answers HTTP. The first start
  // moves to another free port if its port was taken meanwhile; restarts keep the port.
  bool Start();
  // Kills Icecast and waits for its end; its sources and listeners lose their connections.
  void Stop();
  // Stops Icecast (SIGSTOP) and lets it go on (SIGCONT). Stopped, it answers nothing, while the
  // kernel still takes its new connections and the data sent on its open ones.
  void Freeze();
  void Thaw();

  int Port() const { return port; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
  const std::string& SourcePassword() const { return sourcePassword; }
  // Stream settings that send songs to this Icecast as they are, without re-encoding.
  CStreamSettings PassThroughStream() const;
  // Icecast's error log, for failure messages.
  std::string ErrorLog() const;
  // The body of GET path (for instance "/status-json.xsl"), or "" on failure.
  std::string HttpGet(const std::string& path) const;
  // How many sources stream to it now; -1 when it does not say.
  int SourceCount() const;
  // The HTTP status with which Icecast answers a source login ("SOURCE mount" as user
  // "source"): 200 accepted, 401 refused; 0 when there is no answer.
  int SourceLogin(const std::string& mount, const std::string& password) const;

private:
  void WriteConfig();
  // Told in icecast.xml's <location>, which Icecast's status shows: this Icecast's and no
  // other's.
  std::string Identity() const;
  bool StartOnce();

  TempFolder dir;
  std::string sourcePassword;
  std::string givenConfig;  // the text of a given icecast.xml, or empty for our own
  int port = 0;
  pid_t pid = -1;
  bool started = false;  // once started, the port stays for restarts
};

// Connects to a mount with "Icy-MetaData: 1" and collects, on its own thread, the response
// headers, the audio bytes (ICY metadata blocks removed) and the StreamTitle of each block.
class TestListener {
public:
  TestListener(int port, const std::string& mount);
  ~TestListener();
  TestListener(const TestListener&) = delete;
  TestListener& operator=(const TestListener&) = delete;

  // Connects, retrying while the mount does not exist yet; false after timeout.
  bool Start(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void Stop();

  // A response header by name (case-insensitive), "" when absent.
  std::string Header(const std::string& name) const;
  std::string Audio() const;
  size_t AudioBytes() const;
  std::vector<std::string> Titles() const;
  // (seconds since Start succeeded, audio bytes received so far) after each read.
  std::vector<std::pair<double, size_t>> Arrivals() const;
  // True once Icecast closed the connection.
  bool Ended() const;

  bool WaitForBytes(size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForTitle(const std::string& title, std::chrono::milliseconds timeout) const;

private:
  void Run();
  template <class Pred>
  bool WaitUntil(std::chrono::milliseconds timeout, Pred pred) const;

  int port;
  std::string mount;
  int fd = -1;
  std::thread thread;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool stop = false;
  bool ended = false;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string audio;
  std::vector<std::string> titles;
  std::vector<std::pair<double, size_t>> arrivals;
  std::chrono::steady_clock::time_point started;
  size_t metaInterval = 0;
  std::string pendingBody;  // bytes that came with the headers
};

}  // namespace zubtest
