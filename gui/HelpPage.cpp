/*
 * Finds the README first relative to the program's own folder, then under the configured
 * installation prefix, accepting a path only if access reports it readable. OpenHelpPage feeds in
 * the running executable's path and opens the result as a file URL.
 */
#include "gui/HelpPage.h"

#include <unistd.h>

#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "gui/TextConvert.h"

namespace {
const char* const kReadme = "/share/doc/qorvindale/README.md";

bool Readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }
}  // namespace

std::string FindHelpPage(const std::string& programPath) {
  const std::string::size_type slash = programPath.rfind('/');
  if (slash != std::string::npos) {
    // For example, "/opt/x/bin/prog" tries "/opt/x/bin/.." followed by kReadme; a path with no
    // slash skips straight to the installed one.
    const std::string beside = programPath.substr(0, slash) + "/.." + kReadme;
    if (Readable(beside)) return beside;
  }
  const std::string installed = std::string(ZUB_INSTALL_PREFIX) + kReadme;
  return Readable(installed) ? installed : std::string();
}

void OpenHelpPage() {
  const std::string page = FindHelpPage(FromWx(wxStandardPaths::Get().GetExecutablePath()));
  // An empty result opens nothing.
  if (!page.empty()) wxLaunchDefaultBrowser("file://" + ToWx(page), wxBROWSER_NEW_WINDOW);
}
