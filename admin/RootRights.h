#pragma once
// What needs root: each check says so before anything is asked or changed.
#include <initializer_list>
#include <string>

// "" when every file may be replaced; else a text that says that what needs root rights.
std::string RightsError(const std::string& what, std::initializer_list<std::string> files);
// "" when this process may start and stop the services ("Icecast", "zubStation"); else a text
// that says that what needs root rights, and what that means (consequence).
std::string ServiceRightsError(const std::string& what, std::initializer_list<std::string> services,
                               const std::string& consequence);
