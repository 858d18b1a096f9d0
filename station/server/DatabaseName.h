#pragma once
// Database names as clients send them, and the files they stand for.
#include <string>

// A plain file name inside the database folder: not empty, no '/', '\\' or zero byte, not
// beginning with '.' (so neither "..", nor a hidden file, nor a path elsewhere).
bool IsSafeDatabaseName(const std::string& name);

// folder (ending with '/') + name, with ".zubdb" appended unless the name already ends with it
// (compared case-sensitively).
std::string DatabaseFilePath(const std::string& folder, const std::string& name);
