#pragma once
// What the preview tests need around a real mpv: quiet outputs, one-second songs, and a second
// client of mpv's IPC socket through which a test presses mpv's keys as a user would.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestAudio.h"

namespace zubtest {

// mpv as the tests run it: no user configuration, null audio and video, no window.
inline std::vector<std::string> QuietMpvOptions() {
  return {"--no-config", "--ao=null", "--vo=null", "--force-window=no"};
}

inline bool MakeSong(const std::string& path, double frequency = 440, double seconds = 1) {
  ToneSpec tone;
  tone.frequency = frequency;
  tone.seconds = seconds;
  tone.bitrate = 64;
  return MakeToneMp3(path, tone);
}

// The user at mpv's keyboard: key presses sent through mpv's IPC socket.
class MpvUser {
public:
  explicit MpvUser(std::string socketPath) : path(std::move(socketPath)) {}
  ~MpvUser() {
    if (fd >= 0) ::close(fd);
  }
  // Presses a key of mpv's input ("p", ">", "STOP", "q"); false when mpv cannot be reached.
  bool Press(const std::string& key) {
    return Send("{\"command\":[\"keypress\",\"" + key + "\"]}\n");
  }
  bool Send(const std::string& line) {
    if (fd < 0 && !Connect()) return false;
    return ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
  }

private:
  bool Connect() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
      ::close(fd);
      fd = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::string path;
  int fd = -1;
};

}  // namespace zubtest
