#pragma once
// Replaces a file whole: the bytes go to a temporary file in the same folder, which is synced
// and renamed over the old one, so a failure never leaves a half-written file behind.
#include <sys/types.h>

#include <string>

// Creates missing folders (the last one with folderMode). When the file exists, its owner and
// group are kept where possible. False on any failure, with the old file untouched.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode, mode_t folderMode = 0755);
// Creates every missing folder of path, the last one with mode leaf.
bool MakeFolders(const std::string& path, mode_t leaf = 0755);
