#include "station/stream/OggPages.h"

#include "util/ByteOrder.h"

namespace {

constexpr size_t PAGE_HEADER_SIZE = 27;

int64_t GranulePosition(const std::string& page) {
  return static_cast<int64_t>(LoadLE64(page.data() + 6));
}

}  // namespace

std::string OggPageKeeper::Push(const uint8_t* data, size_t size) {
  headersBeforeLast = headers;
  lastHadBos = false;
  lastPages.clear();
  partial.append(reinterpret_cast<const char*>(data), size);
  size_t pos = 0;
  for (;;) {
    size_t sync = partial.find("OggS", pos);
    if (sync == std::string::npos) {
      // Keep a tail that may be the start of the capture pattern.
      pos = partial.size() > 3 ? partial.size() - 3 : 0;
      break;
    }
    pos = sync;
    if (partial.size() - pos < PAGE_HEADER_SIZE) break;
    size_t segments = static_cast<uint8_t>(partial[pos + 26]);
    if (partial.size() - pos < PAGE_HEADER_SIZE + segments) break;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i)
      body += static_cast<uint8_t>(partial[pos + PAGE_HEADER_SIZE + i]);
    size_t total = PAGE_HEADER_SIZE + segments + body;
    if (partial.size() - pos < total) break;
    TakePage(partial.substr(pos, total));
    pos += total;
  }
  partial.erase(0, pos);
  return lastPages;
}

void OggPageKeeper::TakePage(const std::string& page) {
  bool bos = (static_cast<uint8_t>(page[5]) & 0x02) != 0;
  if (bos) {
    headers = page;
    headersDone = false;
    lastHadBos = true;
    lastBosOffset = lastPages.size();
  } else if (!headersDone) {
    // Header pages carry granule position 0 (or -1 when no packet ends on them); the first
    // audio page ends the headers.
    int64_t granule = GranulePosition(page);
    if (granule == 0 || granule == -1)
      headers += page;
    else
      headersDone = true;
  }
  lastPages += page;
}
