#pragma once
// What the open dialogs offer. GTK matches a pattern against the name it shows, which for a name
// that is not UTF-8 ends in " (invalid encoding)": "All files" still reaches such a file. Save
// dialogs offer the pattern alone: a file clicked in their list gives its shown name, not its own.
inline constexpr const char* kOpenDatabaseWildcard = "*.zubdb|*.zubdb|All files|*";
inline constexpr const char* kOpenCategoryWildcard = "*.zubcat|*.zubcat|All files|*";
