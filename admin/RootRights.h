#pragma once
// What needs root: each check says so before anything is asked or changed.
#include <sys/types.h>

#include <initializer_list>
#include <string>

// Whether a write that failed with error would work as root: only a user's missing permission
// (EACCES, EPERM) does, and only for a user who is not root already. A read-only file system,
// a missing folder and the like stop root too.
bool NeedsRootRights(int error, uid_t euid);

// "" when every file may be replaced; else a text that says why what cannot be done: that it
// needs root rights, or the real reason when root would fail too.
std::string RightsError(const std::string& what, std::initializer_list<std::string> files);
// "" when this process may start and stop the services ("Icecast", "zubStation"); else a text
// that says that what needs root rights, and what that means (consequence).
std::string ServiceRightsError(const std::string& what, std::initializer_list<std::string> services,
                               const std::string& consequence);
