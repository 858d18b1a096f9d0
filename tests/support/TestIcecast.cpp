/*
 * Runs a private Icecast for tests and listens to its streams. TestIcecast writes icecast.xml into
 * its temporary folder, either generated or adapted from a given file, with the folder's own name
 * as the server's location. Start launches icecast2 and waits until the status page shows that
 * location, retrying on a new port as long as the server never started. TestListener connects as a
 * listener and parses the response headers. A reader thread then splits the stream into audio and
 * ICY titles, publishes them under a mutex, and wakes waiters on each chunk and at the end.
 */
#include "tests/support/TestIcecast.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "protocol/Wire.h"
#include "tests/support/FreePort.h"
#include "util/Ascii.h"
#include "util/HttpEncoding.h"

namespace zubtest {

namespace {

// The caller closes the descriptor; -1 when nothing listens.
int ConnectLoopback(int port) {
  Socket socket;
  return ConnectTcp("127.0.0.1", port, &socket) ? socket.Release() : -1;
}

// Loops because send may take only part of the text. MSG_NOSIGNAL turns a closed peer into a
// failed send instead of SIGPIPE.
bool SendText(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads what arrives within timeout; returns "" on nothing.
std::string ReceiveSome(int fd, int timeoutMs) {
  pollfd p = {fd, POLLIN, 0};
  // One recv at most, so a reply may arrive in parts; callers loop until this returns empty.
  if (poll(&p, 1, timeoutMs) <= 0) return std::string();
  char buffer[16384];
  ssize_t n = recv(fd, buffer, sizeof buffer, 0);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string XmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

// Replaces the first element name (opening tag without attributes, up to its closing tag) whole.
void ReplaceFirstElement(std::string* xml, const std::string& name, const std::string& replacement) {
  // When the opening tag is missing, begin is npos, the search for the closing tag from npos fails
  // too, and xml stays unchanged.
  const size_t begin = xml->find("<" + name + ">");
  const std::string close = "</" + name + ">";
  const size_t end = xml->find(close, begin);
  if (begin != std::string::npos && end != std::string::npos) xml->replace(begin, end + close.size() - begin, replacement);
}

std::string AdaptGivenConfig(std::string xml, int port, const std::string& logdir, const std::string& owner,
                             const std::string& location) {
  const std::string mark = "<location>" + location + "</location>";
  if (xml.find("<location>") != std::string::npos) ReplaceFirstElement(&xml, "location", mark);
  else if (const size_t root = xml.find("<icecast>"); root != std::string::npos) xml.insert(root + 9, mark);
  ReplaceFirstElement(&xml, "port", "<port>" + std::to_string(port) + "</port><bind-address>127.0.0.1</bind-address>");
  ReplaceFirstElement(&xml, "logdir", "<logdir>" + logdir + "</logdir>");
  // The security element is replaced whole, turning chroot off and adding the owner change when
  // running as root.
  ReplaceFirstElement(&xml, "security", "<security><chroot>0</chroot>" + owner + "</security>");
  return xml;
}

}  // namespace

// The port is chosen and the config written at once, so Start can run straight away.
TestIcecast::TestIcecast(const std::string& sourcePassword)
    : sourcePassword(sourcePassword), port(FreeLoopbackPort()) {
  WriteConfig();
}

CStreamSettings TestIcecast::PassThroughStream() const {
  CStreamSettings stream;
  stream.StreamUrl = Url();
  stream.StreamBitrate = STREAM_UNCHANGED;
  stream.StreamSampleRate = STREAM_UNCHANGED;
  stream.StreamAudioFormat = STREAM_UNCHANGED;
  return stream;
}

// An unreadable file gives an empty text, and WriteConfig then writes the generated config
// instead.
TestIcecast::TestIcecast(const GivenConfig& config) : givenConfig(ReadFile(config.path)), port(FreeLoopbackPort()) {
  WriteConfig();
}

void TestIcecast::WriteConfig() {
  bool asRoot = geteuid() == 0;
  std::string d = dir.Path();
  // A failure because log already exists is harmless; WriteConfig runs again for every new port.
  mkdir((d + "/log").c_str(), 0755);
  std::string owner;
  if (asRoot) {
    // Icecast drops root itself; its folder must then belong to the user it becomes.
    passwd* user = getpwnam("icecast2");
    group* grp = getgrnam("icecast");
    // When either the user or the group is missing, nothing is chowned and no changeowner is
    // written.
    if (user && grp) {
      chown(d.c_str(), user->pw_uid, grp->gr_gid);
      chown((d + "/log").c_str(), user->pw_uid, grp->gr_gid);
      owner = "<changeowner><user>icecast2</user><group>icecast</group></changeowner>";
    }
  }
  if (!givenConfig.empty()) {
    WriteFile(d + "/icecast.xml", AdaptGivenConfig(givenConfig, port, d + "/log", owner, Identity()));
    return;
  }
  // The location holds the folder's name, which StartOnce looks for on the status page to tell
  // this server from others.
  std::string xml =
      "<icecast>\n"
      "  <location>" + Identity() + "</location><admin>test@localhost</admin>\n"
      "  <limits><clients>300</clients><sources>120</sources><queue-size>1048576</queue-size>"
      "<client-timeout>30</client-timeout><header-timeout>15</header-timeout>"
      "<source-timeout>10</source-timeout><burst-on-connect>0</burst-on-connect>"
      "<burst-size>0</burst-size></limits>\n"
      "  <authentication><source-password>" + XmlEscape(sourcePassword) +
      "</source-password><relay-password>zub-relay-secret</relay-password>"
      "<admin-user>admin</admin-user><admin-password>zub-admin-secret</admin-password>"
      "</authentication>\n"
      "  <hostname>127.0.0.1</hostname>\n"
      "  <listen-socket><port>" + std::to_string(port) +
      "</port><bind-address>127.0.0.1</bind-address></listen-socket>\n"
      "  <fileserve>1</fileserve>\n"
      "  <paths><basedir>/usr/share/icecast2</basedir><logdir>" + d +
      "/log</logdir><webroot>/usr/share/icecast2/web</webroot>"
      "<adminroot>/usr/share/icecast2/admin</adminroot><pidfile>" + d +
      "/icecast.pid</pidfile></paths>\n"
      "  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>"
      "<loglevel>3</loglevel><logsize>10000</logsize></logging>\n"
      "  <security><chroot>0</chroot>" + owner + "</security>\n"
      "</icecast>\n";
  WriteFile(d + "/icecast.xml", xml);
}

TestIcecast::~TestIcecast() { Stop(); }

bool TestIcecast::Start() {
  // The port was free when chosen, but another test running in parallel may take it before
  // Icecast binds it: then a new one is chosen, unless this is a restart, which must keep its
  // port.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (StartOnce()) {
      started = true;
      return true;
    }
    if (!started) {
      // A new port needs a new config, because the port is written into it.
      port = FreeLoopbackPort();
      WriteConfig();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  return false;
}

bool TestIcecast::StartOnce() {
  // Kills any earlier run first, so at most one icecast2 belongs to this object at a time. Its
  // output goes to output.log, which ErrorLog reads.
  Stop();
  pid = StartProgram({"icecast2", "-c", dir.File("icecast.xml")}, dir.File("output.log"));
  if (pid < 0) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    int status;
    // The process has ended, for instance because it could not bind the port. It is reaped here so
    // that it leaves no zombie.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return false;
    }
    // Ours, not another test's Icecast (or other server) that took the port first: ours then
    // fails to bind and ends, but may answer nothing yet.
    if (HttpGet("/status-json.xsl").find("\"location\":\"" + Identity() + "\"") != std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void TestIcecast::Stop() {
  if (pid < 0) return;
  // SIGKILL cannot be caught, and it also ends a process stopped by Freeze, so the wait below
  // returns. The wait is retried when a signal interrupts it.
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid = -1;
}

void TestIcecast::Freeze() {
  // SIGSTOP leaves connections open but unanswered until Thaw sends SIGCONT.
  if (pid > 0) kill(pid, SIGSTOP);
}

void TestIcecast::Thaw() {
  if (pid > 0) kill(pid, SIGCONT);
}

std::string TestIcecast::Identity() const {
  // mkdtemp makes the folder's name unique, so two tests' servers never share it; for
  // /tmp/zubtest.ab12Cd this gives zubtest.ab12Cd.
  const std::string& path = dir.Path();
  return path.substr(path.rfind('/') + 1);
}

std::string TestIcecast::ErrorLog() const {
  return ReadFile(dir.File("log/error.log")) + ReadFile(dir.File("output.log"));
}

std::string TestIcecast::HttpGet(const std::string& path) const {
  int fd = ConnectLoopback(port);
  if (fd < 0) return std::string();
  std::string response;
  // HTTP/1.0 makes the server close after its answer, so reading stops at that close or after 2 s
  // without data. The headers are then cut off, and a reply without a header end gives an empty
  // result.
  if (SendText(fd, "GET " + path + " HTTP/1.0\r\n\r\n")) {
    for (std::string part; !(part = ReceiveSome(fd, 2000)).empty();) response += part;
  }
  close(fd);
  size_t body = response.find("\r\n\r\n");
  return body == std::string::npos ? std::string() : response.substr(body + 4);
}

int TestIcecast::SourceCount() const {
  const std::string status = HttpGet("/status-json.xsl");
  // -1 when no status page answered. Otherwise each source is counted by its listenurl field,
  // giving 0 with none.
  if (status.find("\"icestats\"") == std::string::npos) return -1;
  int count = 0;
  for (size_t at = status.find("\"listenurl\""); at != std::string::npos;
       at = status.find("\"listenurl\"", at + 1))
    ++count;
  return count;
}

int TestIcecast::SourceLogin(const std::string& mount, const std::string& password) const {
  int fd = ConnectLoopback(port);
  if (fd < 0) return 0;
  std::string response;
  // Sends a source request with Basic credentials for the user source, then takes the first reply
  // that arrives within 5 s.
  if (SendText(fd, "SOURCE " + mount + " HTTP/1.0\r\nAuthorization: Basic " + EncodeBase64("source:" + password) +
                       "\r\nContent-Type: audio/mpeg\r\n\r\n"))
    response = ReceiveSome(fd, 5000);
  // The result is the number after the first space of a reply starting with HTTP/. It is 0 when
  // there was no connection, no reply or no status line.
  close(fd);
  // "HTTP/1.0 200 OK"
  if (response.rfind("HTTP/", 0) != 0 || response.find(' ') == std::string::npos) return 0;
  return std::atoi(response.c_str() + response.find(' ') + 1);
}

TestListener::TestListener(int port, const std::string& mount) : port(port), mount(mount) {}

TestListener::~TestListener() { Stop(); }

bool TestListener::Start(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Retries every 100 ms until the deadline, since the mount may not exist yet. A reply other than
  // HTTP/1.0 200 closes the connection and tries again.
  while (std::chrono::steady_clock::now() < deadline) {
    int s = ConnectLoopback(port);
    if (s >= 0) {
      std::string response;
      if (SendText(s, "GET " + mount +
                          " HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: zubtest\r\n"
                          "Icy-MetaData: 1\r\n\r\n")) {
        // Reads until the blank line that ends the headers; body bytes may arrive in the same
        // read.
        while (response.find("\r\n\r\n") == std::string::npos) {
          std::string part = ReceiveSome(s, 3000);
          if (part.empty()) break;
          response += part;
        }
      }
      size_t end = response.find("\r\n\r\n");
      if (end != std::string::npos && response.compare(0, 12, "HTTP/1.0 200") == 0) {
        std::lock_guard<std::mutex> lock(mutex);
        // line points at each CRLF, and the header is the text up to the next one. The status line
        // is skipped, and the loop ends at the blank line's CRLF, which is end.
        size_t line = response.find("\r\n");
        while (line < end) {
          size_t next = response.find("\r\n", line + 2);
          std::string h = response.substr(line + 2, next - line - 2);
          size_t colon = h.find(':');
          if (colon != std::string::npos) {
            std::string value = h.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            headers.emplace_back(h.substr(0, colon), value);
          }
          line = next;
        }
        for (const auto& [name, value] : headers)
          if (EqualsNoCaseAscii(name, "icy-metaint")) metaInterval = std::stoul(value);
        // Body bytes read together with the headers are handed to Run, which parses them before
        // any new data.
        pendingBody = response.substr(end + 4);
        fd = s;
        started = std::chrono::steady_clock::now();
        // The thread starts last, after fd and started are set, because Run reads them without the
        // lock.
        thread = std::thread(&TestListener::Run, this);
        return true;
      }
      close(s);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

void TestListener::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
  }
  // Run sees the stop flag within its 100 ms poll. The socket is closed only after the join, so
  // Run never reads a closed descriptor.
  if (thread.joinable()) thread.join();
  if (fd >= 0) close(fd);
  fd = -1;
}

void TestListener::Run() {
  // A state machine over the ICY stream, kept across reads: untilMeta audio bytes, then one length
  // byte, then length × 16 bytes of metadata. With metaint 16000 and length byte 2, that is 16000
  // audio bytes, 32 metadata bytes, then 16000 audio bytes again.
  size_t untilMeta = metaInterval;
  std::string metaBuffer;
  size_t metaLength = 0;
  bool inMeta = false, haveLength = false;
  std::string data = pendingBody;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (stop) break;
    }
    if (data.empty()) {
      pollfd p = {fd, POLLIN, 0};
      int ready = poll(&p, 1, 100);
      if (ready <= 0) continue;
      char buffer[16384];
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      // A closed connection or a read error ends the stream; waiters wake and see ended.
      if (n <= 0) {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        changed.notify_all();
        break;
      }
      data.assign(buffer, static_cast<size_t>(n));
    }
    std::string gotAudio;
    std::vector<std::string> gotTitles;
    for (size_t i = 0; i < data.size();) {
      if (metaInterval == 0) {
        gotAudio.append(data, i, std::string::npos);
        break;
      }
      if (!inMeta) {
        size_t take = std::min(untilMeta, data.size() - i);
        gotAudio.append(data, i, take);
        i += take;
        untilMeta -= take;
        if (untilMeta == 0) {
          inMeta = true;
          haveLength = false;
        }
      } else if (!haveLength) {
        metaLength = static_cast<uint8_t>(data[i++]) * 16u;
        haveLength = true;
        metaBuffer.clear();
        // A length of 0 means no metadata this time, so the next audio block begins at once.
        if (metaLength == 0) {
          inMeta = false;
          untilMeta = metaInterval;
        }
      } else {
        size_t take = std::min(metaLength - metaBuffer.size(), data.size() - i);
        metaBuffer.append(data, i, take);
        i += take;
        if (metaBuffer.size() == metaLength) {
          // The title runs from just after StreamTitle=' (13 characters) to the next ';, or to the
          // end of the block when none follows.
          size_t start = metaBuffer.find("StreamTitle='");
          if (start != std::string::npos) {
            start += 13;
            size_t end = metaBuffer.find("';", start);
            gotTitles.push_back(metaBuffer.substr(start, end - start));
          }
          inMeta = false;
          untilMeta = metaInterval;
        }
      }
    }
    data.clear();
    // Results are published in one step under the lock. Each read adds an arrival holding the
    // seconds since Start and the total audio bytes, even a read with no audio.
    std::lock_guard<std::mutex> lock(mutex);
    audio += gotAudio;
    for (std::string& t : gotTitles) titles.push_back(std::move(t));
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    arrivals.emplace_back(seconds, audio.size());
    changed.notify_all();
  }
}

std::string TestListener::Header(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex);
  for (const auto& [n, v] : headers)
    if (EqualsNoCaseAscii(n, name)) return v;
  return std::string();
}

std::string TestListener::Audio() const {
  std::lock_guard<std::mutex> lock(mutex);
  return audio;
}

size_t TestListener::AudioBytes() const {
  std::lock_guard<std::mutex> lock(mutex);
  return audio.size();
}

std::vector<std::string> TestListener::Titles() const {
  std::lock_guard<std::mutex> lock(mutex);
  return titles;
}

std::vector<std::pair<double, size_t>> TestListener::Arrivals() const {
  std::lock_guard<std::mutex> lock(mutex);
  return arrivals;
}

bool TestListener::Ended() const {
  std::lock_guard<std::mutex> lock(mutex);
  return ended;
}

template <class Pred>
bool TestListener::WaitUntil(std::chrono::milliseconds timeout, Pred pred) const {
  std::unique_lock<std::mutex> lock(mutex);
  // The end of the stream stops the wait early, but only pred decides the result, so a stream that
  // ended without meeting it gives false.
  return changed.wait_for(lock, timeout, [&] { return pred() || ended; }) && pred();
}

bool TestListener::WaitForBytes(size_t count, std::chrono::milliseconds timeout) const {
  return WaitUntil(timeout, [&] { return audio.size() >= count; });
}

bool TestListener::WaitForTitle(const std::string& title, std::chrono::milliseconds timeout) const {
  return WaitUntil(timeout, [&] {
    for (const std::string& t : titles)
      if (t == title) return true;
    return false;
  });
}

}  // namespace zubtest
