/*
 * Claims a lock named "<program>-<user id>", kept in XDG_RUNTIME_DIR when that is set and
 * non-empty, else where wxWidgets places it; returns null when another instance holds it or the
 * lock cannot be made.
 */
#include "platform/SingleInstance.h"

#include <wx/utils.h>

wxString InstanceLockFolder() {
  wxString folder;
  if (wxGetEnv("XDG_RUNTIME_DIR", &folder) && !folder.empty()) return folder;
  return wxString();
}

std::unique_ptr<wxSingleInstanceChecker> ClaimSingleInstance(const std::string& program) {
  const wxString name = wxString::Format("%s-%s", program, wxGetUserId());
  auto checker = std::make_unique<wxSingleInstanceChecker>();
  if (!checker->Create(name, InstanceLockFolder()) || checker->IsAnotherRunning()) return nullptr;
  return checker;
}
