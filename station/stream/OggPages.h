#pragma once
// Cuts an Ogg byte stream into whole pages and keeps the header pages of the current logical
// bitstream, so that a new Icecast connection can begin with them instead of with pages from
// the middle of a bitstream, which no listener could decode.
#include <cstddef>
#include <cstdint>
#include <string>

// The same pages with their bitstream serial number replaced (and their checksums made anew): a
// stream sent once more right after itself must be a new logical bitstream of the chain.
std::string WithSerialNumber(const std::string& pages, uint32_t serial);

class OggPageKeeper {
public:
  // A new source begins: a partial page left from the previous one is dropped.
  void Reset() { partial.clear(); }

  // Appends data and returns the pages it completed (possibly none).
  std::string Push(const uint8_t* data, size_t size);

  // What a new connection needs in place of the pages last returned by Push: the header pages
  // that came before them, then those pages.
  std::string Resend() const {
    return lastHadBos ? lastPages.substr(lastBosOffset) : headersBeforeLast + lastPages;
  }

private:
  void TakePage(const std::string& page);

  std::string partial;
  std::string headers;
  bool headersDone = false;
  std::string lastPages;
  std::string headersBeforeLast;
  bool lastHadBos = false;
  size_t lastBosOffset = 0;  // where the last new bitstream begins in lastPages
};
