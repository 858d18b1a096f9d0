#pragma once
// How one service's songs reach Icecast: where the server is, how the stream is encoded and how
// it is announced. The client keeps it in its settings and sends it when the server creates a
// service; the server completes it with its Icecast password and the service's mount.
#include <string>

class WireBuffer;
class WireReader;

// The value that keeps the song's own bit rate, quality, sample rate or channel layout.
inline constexpr const char* STREAM_UNCHANGED = "<unchanged>";

// Icecast's own default port, the one of the default StreamUrl.
inline constexpr int DEFAULT_ICECAST_PORT = 8000;
// The address of this machine's Icecast that the server connects to (the one the default
// StreamUrl's "localhost" resolves to); the source password goes nowhere else.
inline constexpr const char* DEFAULT_ICECAST_ADDRESS = "127.0.0.1";

// "http://<address>:<port>": the StreamUrl of this machine's Icecast at that address and port.
std::string IcecastUrl(const std::string& icecastAddress, int icecastPort);

struct CStreamSettings {
  std::string StreamUrl = "http://localhost:8000";
  std::string StreamPassword;  // never stored or sent by the client
  std::string StreamFormat = "mp3";
  std::string StreamBitrate = "192";
  std::string StreamOggQuality = STREAM_UNCHANGED;
  std::string StreamSampleRate = "44100";
  std::string StreamAudioFormat = "Stereo";
  std::string StreamSiName = "Music Server";
  std::string StreamSiUrl = "http://localhost/";
  std::string StreamSiGenre = "Rock";
  std::string StreamSiDescription = "Good Music";
  bool StreamSiPublic = true;

  // The wire form: ten strings (no password), then the public flag as int32 1 or 0.
  void Append(WireBuffer& out) const;
  void Send(int fd) const;
  // Reads the wire form into this record; the password is left as it is. Any flag but 0 is true.
  void Receive(WireReader& in);

  bool operator==(const CStreamSettings&) const = default;
};

// The server's completion of a received record: its own Icecast password, and the mount
// "/" + service name appended to the URL.
CStreamSettings CompleteStreamSettings(CStreamSettings received, const std::string& icecastPassword,
                                       const std::string& serviceName);
