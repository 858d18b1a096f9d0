/*
 * Tells, before anything changes, whether zubAdmin may write the files or control the services a
 * step needs, and turns a refusal into the user's message. A refusal counts as a matter of root
 * rights only when the process is not root and the error is EACCES or EPERM; other errors are
 * reported with their own text.
 */
#include "admin/RootRights.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/SafeSave.h"
#include "platform/ServiceControl.h"

namespace {

const char* const START_AS_ROOT = "Start zubAdmin as root, for example with \"sudo zubAdmin\" or \"pkexec zubAdmin\".";

}  // namespace

bool NeedsRootRights(int error, uid_t euid) { return euid != 0 && (error == EACCES || error == EPERM); }

std::string RightsError(const std::string& what, std::initializer_list<std::string> files) {
  for (const std::string& file : files) {
    const int error = CheckCanReplace(file);
    // The first file that fails decides the message, and the files after it are not checked.
    if (error == 0) continue;
    const std::string reason = file + " can not be written (" + std::strerror(error) + ").";
    if (!NeedsRootRights(error, ::geteuid())) return what + " is not possible: " + reason + "\n\nNothing was changed.";
    return what + " needs root rights: " + reason + "\n\n" + START_AS_ROOT + "\nNothing was changed.";
  }
  return "";
}

std::string ServiceRightsError(const std::string& what, std::initializer_list<std::string> services,
                               const std::string& consequence) {
  // Root passes at once, without any definition being checked.
  if (::geteuid() == 0) return "";
  // Only root controls the system's services; where their definitions are this user's own (a
  // test's system root), so are the services.
  for (const std::string& service : services)
    if (CheckCanReplace(ServiceControl(service).DefinitionPath()) != 0)
      return what + " needs root rights.\n\n" + START_AS_ROOT + "\n" + consequence;
  return "";
}
