/*
 * Gives tests a unique folder made with mkdtemp and removed recursively on destruction, whole-file
 * binary read and write helpers, and a permission-bit reader. ScopedEnv sets an environment
 * variable and, on destruction, restores the old value or its absence.
 */
#pragma once
// A temporary folder removed with everything in it, and small file helpers for tests.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zubtest.XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place; on failure path stays empty and the destructor removes
    // nothing.
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    // Errors are collected in ignored, so cleanup never throws from the destructor.
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string operator/(const std::string& name) const { return path + "/" + name; }

  std::string path;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Parent folders are made first. chmod runs after the write, so the mode is set on an existing
// file too, and mode 0 leaves the file unreadable. No failure is reported.
inline void WriteWholeFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  ::chmod(path.c_str(), mode);
}

inline mode_t FileMode(const std::string& path) {
  struct stat st;
  // 07777 keeps the permission, setuid, setgid and sticky bits; a failed stat gives 0, the same as
  // a file with no permissions.
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const std::string& value) : name(name) {
    const char* old = std::getenv(name);
    had = old != nullptr;
    // Copied because setenv may invalidate the pointer that getenv returned.
    if (had) previous = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had) ::setenv(name, previous.c_str(), 1);
    else ::unsetenv(name);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  // Only the pointer is kept, so the name must outlive the object; string literals do.
  const char* name;
  bool had = false;
  std::string previous;
};
