#pragma once
// The pause file as the stream options encode it, kept in memory. A service loops the pause file
// for as long as nothing plays; transcoding it on every two-second pass would run a decoder and
// an encoder and hold a transcoding slot the whole time. It is encoded once for each encoding (the
// key names the command and the file) and the kept bytes are sent instead. One is shared by the
// streaming threads of all services.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

enum class PauseEncoding {
  Ready,        // bytes hold the whole encoded pause stream
  Failed,       // error says why
  NoFreeSlot,   // every transcoding slot is taken; error says so
  TooLarge,     // more than the limit: not kept, the pause file is transcoded on each pass
  Interrupted,  // the caller was stopped before it had the bytes
};

class EncodedPauseStreams {
public:
  struct Encoding {
    PauseEncoding status = PauseEncoding::Failed;
    std::shared_ptr<const std::string> bytes;
    std::string error;
  };
  // Encodes the pause file; beyond limit bytes it may give up with TooLarge.
  using Encoder = std::function<Encoding(size_t limit)>;

  static constexpr std::chrono::milliseconds RETRY_AFTER{1000};
  static constexpr size_t MAX_BYTES = 16 * 1024 * 1024;

  // A failed encoding is tried again no sooner than retryAfter. The kept bytes stay within
  // maxBytes. Up to maxEncodings encodings (one for each service the server may run) are kept
  // at once, each of at most maxBytes / maxEncodings bytes, so that those in use never push each
  // other out: each is made once, however many services ask in turn.
  explicit EncodedPauseStreams(std::chrono::milliseconds retryAfter = RETRY_AFTER,
                               size_t maxBytes = MAX_BYTES, size_t maxEncodings = 100);
  EncodedPauseStreams(const EncodedPauseStreams&) = delete;
  EncodedPauseStreams& operator=(const EncodedPauseStreams&) = delete;

  // The encoding kept for key. Without one, the first caller runs encode while later callers wait
  // for its outcome, asking stop every 100 ms (Interrupted once it holds); an interrupted encoding
  // passes to one of them. A failure is given to every caller without a new attempt until
  // retryAfter has passed; TooLarge stays.
  Encoding Get(const std::string& key, const Encoder& encode, const std::function<bool()>& stop);

  // The bytes kept now, over all keys.
  size_t KeptBytes() const;

private:
  enum class State { Encoding, Kept, Failed, TooLarge };
  struct Entry {
    State state = State::Encoding;
    Encoding outcome;
    std::chrono::steady_clock::time_point retryAt;
    uint64_t lastUse = 0;
  };
  // Drops the least recently used entries (never one being encoded) beyond the bounds.
  void Trim();  // lock held

  const std::chrono::milliseconds retryAfter;
  const size_t maxBytes;
  const size_t maxEntries;  // kept, failed or too large
  mutable std::mutex mutex;
  std::condition_variable settled;  // an encoding ended
  std::map<std::string, Entry> entries;
  size_t keptBytes = 0;
  uint64_t uses = 0;
};
