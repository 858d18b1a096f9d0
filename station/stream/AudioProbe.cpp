/*
 * Detects playable audio by reading the open song with pread at explicit offsets. Mp3AudioStart
 * walks past chained ID3v2 tags. LooksLikeMp3 scans up to 256 KiB from that point for a frame
 * header whose computed length lands on a second, matching header. ProbeOggVorbis opens the
 * descriptor through VorbisFile and takes the rate and channels of the current link.
 */
#include "station/stream/AudioProbe.h"

#include <unistd.h>

#include <cstdint>
#include <vector>

#include "station/stream/TranscodePipe.h"
#include "station/stream/VorbisFile.h"

namespace {

// Only this much audio is searched, so a file whose first frames begin later counts as not MP3.
constexpr size_t SCAN_BYTES = 256 * 1024;

struct FrameHeader {
  int version;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int layer;    // 3 Layer I, 2 Layer II, 1 Layer III
  int sampleRate;
  size_t length;
};

// Reads four bytes at h, so the caller must make sure four are readable. It gives none when the
// sync pattern is missing, when the version, layer or rate is reserved, or when the bitrate index
// is 0 or 15.
std::optional<FrameHeader> ParseFrameHeader(const uint8_t* h) {
  static const int rates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000},
                                  {44100, 48000, 32000}};
  static const int kbps[2][3][15] = {
      // MPEG-1: Layer III, II, I
      {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
       {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}},
      // MPEG-2 and 2.5: Layer III, II, I
      {{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}}};
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
  int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;
  int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
  // Reserved values, and free-format frames whose length cannot be known from the header.
  if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
    return std::nullopt;
  int sampleRate = rates[version][rateIndex];
  // Version 3 (MPEG-1) uses the first table, and versions 2 and 0 share the second. layer - 1 maps
  // layer 1 (Layer III) to row 0, which matches the row order in the table comments.
  int bitrate = kbps[version == 3 ? 0 : 1][layer - 1][bitrateIndex] * 1000;
  size_t length;
  if (layer == 3)
    length = (12 * bitrate / sampleRate + padding) * 4;
  else if (layer == 1 && version != 3)
    length = 72 * bitrate / sampleRate + padding;
  else
    length = 144 * bitrate / sampleRate + padding;
  return FrameHeader{version, layer, sampleRate, length};
}

}  // namespace

off_t Mp3AudioStart(int fd) {
  off_t start = 0;
  for (;;) {
    uint8_t h[10];
    // A short read, whether from end of file or from an error, ends the walk at the current
    // offset.
    if (::pread(fd, h, sizeof h, start) != static_cast<ssize_t>(sizeof h)) return start;
    if (h[0] != 'I' || h[1] != 'D' || h[2] != '3') return start;
    // The size is stored as four 7-bit groups. Bytes 00 00 02 01 give (2 << 7) | 1 = 257, so the
    // next tag or the audio begins at 10 + 257 = 267, or 277 when the footer flag is set.
    const off_t size = (off_t(h[6] & 0x7F) << 21) | (off_t(h[7] & 0x7F) << 14) |
                       (off_t(h[8] & 0x7F) << 7) | off_t(h[9] & 0x7F);
    start += 10 + size + ((h[5] & 0x10) ? 10 : 0);  // header, frames, footer
  }
}

bool LooksLikeMp3(int fd) {
  std::vector<uint8_t> data(SCAN_BYTES);
  // A failed read leaves no bytes, so the scan below finds nothing and the result is false.
  const ssize_t got = ::pread(fd, data.data(), data.size(), Mp3AudioStart(fd));
  data.resize(got > 0 ? static_cast<size_t>(got) : 0);
  for (size_t i = 0; i + 4 <= data.size(); ++i) {
    auto first = ParseFrameHeader(&data[i]);
    // The second header must fit in the data too, so a frame that ends within four bytes of the
    // data's end is passed over.
    if (!first || i + first->length + 4 > data.size()) continue;
    auto second = ParseFrameHeader(&data[i + first->length]);
    if (second && second->version == first->version && second->layer == first->layer &&
        second->sampleRate == first->sampleRate)
      return true;
  }
  return false;
}

std::optional<PcmFormat> ProbeOggVorbis(int fd) {
  VorbisFile vf(fd);
  if (!vf.IsOpen()) return std::nullopt;
  // -1 asks for the current link of the bitstream. A null info, or a zero rate or channel count,
  // also gives none.
  vorbis_info* vi = ov_info(vf.Get(), -1);
  // A file cut off after its headers has no samples: the encoder would send headers only.
  if (vi && vi->rate > 0 && vi->channels > 0 && ov_pcm_total(vf.Get(), -1) != 0)
    return PcmFormat{static_cast<int>(vi->rate), vi->channels};
  return std::nullopt;
}
