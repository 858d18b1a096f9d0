#pragma once
// Which rows of the file list an export takes: in list order or at random, until a size limit.
// Sizes are counted in KB of 1024 bytes, in 64 bits, so a file over 4 GiB is never small.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MersenneTwister;

// "<unlimited>": 0x7FFFFFFF KB.
inline constexpr uint64_t EXPORT_UNLIMITED_KB = 0x7FFFFFFF;
// The largest number of megabytes whose KB still fit 32 bits.
inline constexpr uint64_t EXPORT_MAX_MEGABYTES = 4194303;

// The limit in KB for the amount text: "<unlimited>", or the decimal number at its start (leading
// blanks allowed, 0 without a number, the rest ignored) times 1024. False for a number with a
// minus sign or above EXPORT_MAX_MEGABYTES, which do not fit.
bool ParseExportLimit(const std::string& text, uint64_t& limitKb);

// What a file of that many bytes takes: size / 1024 + 4 KB.
inline uint64_t ExportCost(uint64_t bytes) { return bytes / 1024 + 4; }

// The rows to export, in the order taken. sizeOf(row, bytes) gives false for a file whose size
// cannot be read (it is skipped). A row that would pass the limit is a miss; 50 misses in a row
// end the selection, as do reaching the limit and running out of rows. With shuffle, rows are
// drawn by random.NextReal and never twice.
std::vector<long> SelectExportRows(long rowCount, uint64_t limitKb, bool shuffle, MersenneTwister& random,
                                   const std::function<bool(long row, uint64_t& bytes)>& sizeOf);
