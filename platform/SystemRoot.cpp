/*
 * Trailing slashes are trimmed from ZUB_SYSTEM_ROOT, so "/" gives "" and paths built as root +
 * "/run/..." never hold "//".
 */
#include "platform/SystemRoot.h"

#include <sys/stat.h>

#include <cstdlib>

std::string SystemRoot() {
  const char* root = std::getenv("ZUB_SYSTEM_ROOT");
  std::string r = root ? root : "";
  while (!r.empty() && r.back() == '/') r.pop_back();
  return r;
}

bool SystemdRuns() {
  struct stat st;
  return ::stat((SystemRoot() + "/run/systemd/system").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
