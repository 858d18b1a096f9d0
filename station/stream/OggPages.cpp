#include "station/stream/OggPages.h"

#include <ogg/ogg.h>

#include "util/ByteOrder.h"

namespace {

constexpr size_t PAGE_HEADER_SIZE = 27;

int64_t GranulePosition(const std::string& page) {
  return static_cast<int64_t>(LoadLE64(page.data() + 6));
}

// The length of the whole page that begins at pos, or 0 when pages holds no whole page there.
size_t PageLength(const std::string& pages, size_t pos) {
  if (pages.compare(pos, 4, "OggS") != 0 || pages.size() - pos < PAGE_HEADER_SIZE) return 0;
  const size_t segments = static_cast<uint8_t>(pages[pos + 26]);
  if (pages.size() - pos < PAGE_HEADER_SIZE + segments) return 0;
  size_t body = 0;
  for (size_t i = 0; i < segments; ++i)
    body += static_cast<uint8_t>(pages[pos + PAGE_HEADER_SIZE + i]);
  const size_t total = PAGE_HEADER_SIZE + segments + body;
  return pages.size() - pos < total ? 0 : total;
}

}  // namespace

std::string WithSerialNumber(const std::string& pages, uint32_t serial) {
  std::string out = pages;
  size_t pos = 0;
  while (const size_t length = PageLength(out, pos)) {
    unsigned char* page = reinterpret_cast<unsigned char*>(&out[pos]);
    StoreLE32(page + 14, serial);
    const size_t headerLength = PAGE_HEADER_SIZE + page[26];
    ogg_page view = {page, static_cast<long>(headerLength), page + headerLength,
                     static_cast<long>(length - headerLength)};
    ogg_page_checksum_set(&view);
    pos += length;
  }
  return out;
}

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
    const size_t total = PageLength(partial, pos);
    if (total == 0) break;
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
