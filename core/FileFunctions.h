#pragma once
// Small file and text functions shared by the core and the manager.
#include <cstdint>

// False when the file is not found; else the low 32 bits of its size.
bool QueryFileSize(const char* path, uint32_t& size);
// Whether the file exists and a save may write it: the file may be written, and a safe save may
// replace it in its folder.
bool CanWrite(const char* path);
// Removes every trailing CR and LF in place.
void StripLineEnd(char* text);
// Removes trailing, then leading blanks in place; only the blank counts (tabs stay).
void TrimSpaces(char* text);
// The whole size, for callers that must not take a file over 4 GiB for a small one.
bool QueryFileSize64(const char* path, uint64_t& size);
