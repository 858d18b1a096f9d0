#pragma once
// Little-endian numbers in byte buffers: the database files and the wire both store them this
// way, whatever the processor's own order. Written byte by byte, never by copying a struct.
#include <cstdint>

inline uint16_t LoadLE16(const void* source) {
  const auto* b = static_cast<const unsigned char*>(source);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

inline uint32_t LoadLE32(const void* source) {
  const auto* b = static_cast<const unsigned char*>(source);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

inline uint64_t LoadLE64(const void* source) {
  const auto* b = static_cast<const unsigned char*>(source);
  return uint64_t(LoadLE32(b)) | uint64_t(LoadLE32(b + 4)) << 32;
}

inline void StoreLE16(void* target, uint16_t value) {
  auto* b = static_cast<unsigned char*>(target);
  b[0] = static_cast<unsigned char>(value);
  b[1] = static_cast<unsigned char>(value >> 8);
}

inline void StoreLE32(void* target, uint32_t value) {
  auto* b = static_cast<unsigned char*>(target);
  b[0] = static_cast<unsigned char>(value);
  b[1] = static_cast<unsigned char>(value >> 8);
  b[2] = static_cast<unsigned char>(value >> 16);
  b[3] = static_cast<unsigned char>(value >> 24);
}
