#include "gui/SingleInstance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <wx/log.h>
#include <wx/utils.h>

#include "gui/TextConvert.h"

namespace {

// Why no lock file can be made in folder, in the system's words; empty when one can. wx would
// take a folder it cannot write for one where another instance runs.
wxString FolderProblem(const wxString& folder) {
  const std::string path(folder.fn_str());
  struct stat st;
  int error = 0;
  if (::stat(path.c_str(), &st) != 0)
    error = errno;
  else if (!S_ISDIR(st.st_mode))
    error = ENOTDIR;
  else if (::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    error = errno;
  return error ? wxSysErrorMsgStr(error) : wxString();
}

}  // namespace

wxString InstanceLockFolder() {
  wxString folder;
  if (wxGetEnv("XDG_RUNTIME_DIR", &folder) && !folder.empty()) return folder;
  return wxString();
}

std::unique_ptr<wxSingleInstanceChecker> ClaimSingleInstance(const std::string& program) {
  const wxString folder = InstanceLockFolder().empty() ? wxGetHomeDir() : InstanceLockFolder();
  const wxString problem = FolderProblem(folder);
  const wxString cannot = "Cannot check for another running instance: the lock file cannot be created in " + folder;
  if (!problem.empty()) {
    wxLogError("%s (%s).", cannot, problem);
    return nullptr;
  }
  auto checker = std::make_unique<wxSingleInstanceChecker>();
  if (!checker->Create(ToWx(program) + "-" + wxGetUserId(), folder)) {
    wxLogError("%s.", cannot);  // after wx's own words on why
    return nullptr;
  }
  if (checker->IsAnotherRunning()) {
    wxLogError("Another program instance is already running, aborting.");
    return nullptr;
  }
  return checker;
}
