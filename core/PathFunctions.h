#pragma once
// Paths inside a database file are stored relative to the database file's folder, so that a
// database and its music can move together. Paths in memory are POSIX paths with '/'.
#include <string>

// The one way to put a name below a folder: exactly one '/' between them. An empty folder
// (none known) gives the name alone.
std::string JoinPath(const std::string& folder, const std::string& name);

// The stored form of the absolute path `path` for the database file `baseFile`:
//   "."            the database file's own folder;
//   "../" groups   one per level up from that folder, then the rest of the path;
//   "name/..."     a path below that folder.
// Whole path components are compared (case-sensitive), so every stored form reads back through
// MakeAbsolutePath to the folder it came from. A relative baseFile counts from the current
// folder. False (out untouched) when either path is empty or path is not absolute.
bool MakeRelativePath(const std::string& baseFile, const std::string& path, std::string& out);

// Resolves a stored form against the database file `baseFile`. A whole path (beginning with
// '/', or a Windows drive or network path from a file written on Windows) stays as it is.
// False (out untouched) for an empty text, or more "../" groups than the folder has levels.
bool MakeAbsolutePath(const std::string& baseFile, const std::string& text, std::string& out);

// A stored path as read from a file whose writer used `separator` (field 3): that separator
// becomes '/', except in a whole Windows path (drive letter or two leading separators), which
// stays as text.
std::string ConvertStoredSeparator(const std::string& stored, unsigned char separator);
