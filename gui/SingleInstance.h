#pragma once
// One instance of a GUI program per user: a lock named "<program>-<user id>" in the user's
// runtime folder (the home folder when there is none).
#include <memory>
#include <string>

#include <wx/defs.h>  // snglinst.h tests a wxUSE_ flag before it includes anything
#include <wx/snglinst.h>
#include <wx/string.h>

// The held lock, or null when the program must end: another instance of the same user holds
// the lock ("Another program instance is already running, aborting."), or the lock cannot be
// made (the folder and the system's reason). Either is reported through wxLogError.
std::unique_ptr<wxSingleInstanceChecker> ClaimSingleInstance(const std::string& program);

// The folder of the lock: the user's runtime folder, or "" for wx's default (the home folder).
wxString InstanceLockFolder();
