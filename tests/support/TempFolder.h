#pragma once
// Scratch folders, whole-file reads and writes, and environment changes for tests. Header-only,
// so any test program can use it without linking anything.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace zubtest {

// A private temporary folder, removed with everything in it when the object goes.
class TempFolder {
public:
  // parent: where to create it (e.g. /dev/shm); empty for the system's temporary folder.
  explicit TempFolder(const std::string& parent = std::string()) {
    const std::filesystem::path base =
        parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent);
    std::string pattern = (base / "zubtest.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + base.string());
    path = pattern;
  }
  ~TempFolder() {
    // Tests may leave folders without write or search rights; give them back so all goes.
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      if (ignored) break;
    }
    fs::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path; }
  // A name (or relative path) inside the folder.
  std::string File(const std::string& name) const { return path + "/" + name; }

private:
  std::string path;
};

// The whole file; "" when it cannot be read.
inline std::string ReadFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces the file with bytes, creating missing parent folders, and gives it mode.
inline bool WriteFile(const std::string& file, const std::string& bytes, mode_t mode = 0644) {
  std::error_code ignored;
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return out && ::chmod(file.c_str(), mode) == 0;
}

// The permission bits of a file, or 0 when it does not exist.
inline mode_t FileMode(const std::string& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const std::string& value) : name(name) {
    const char* old = std::getenv(name);
    had = old != nullptr;
    if (had) previous = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had)
      ::setenv(name.c_str(), previous.c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string name;
  bool had = false;
  std::string previous;
};

// The working folder for the life of the object, then the old one again.
class ScopedCurrentFolder {
public:
  explicit ScopedCurrentFolder(const std::string& folder) : old(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedCurrentFolder() { std::filesystem::current_path(old); }
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
  std::filesystem::path old;
};

// Both settings scopes of the settings layer in a fresh folder: the user's below "config", the
// machine's in "machine".
struct PrivateSettings {
  TempFolder dir;
  ScopedEnv config{"XDG_CONFIG_HOME", dir.File("config")};
  ScopedEnv machine{"ZUB_MACHINE_CONFIG_DIR", dir.File("machine")};
};

}  // namespace zubtest
