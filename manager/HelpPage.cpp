/*
 * Finds the README help page: first under the directory above the one holding the program, then
 * under the install prefix; returns an empty string when neither can be read.
 */
#include "manager/HelpPage.h"

#include <unistd.h>

namespace {
const char* const kReadme = "/share/doc/qorvindale/README.md";

bool Readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }
}  // namespace

std::string FindHelpPage(const std::string& programPath) {
  const std::string::size_type slash = programPath.rfind('/');
  if (slash != std::string::npos) {
    const std::string beside = programPath.substr(0, slash) + "/.." + kReadme;
    if (Readable(beside)) return beside;
  }
  const std::string installed = std::string(ZUB_INSTALL_PREFIX) + kReadme;
  return Readable(installed) ? installed : std::string();
}
