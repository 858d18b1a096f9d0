#pragma once
// Command texts become argument vectors here; no shell ever sees them.
#include <string>
#include <vector>

// The placeholder that stands for one whole argument's content (a path, a song title).
inline constexpr const char* COMMAND_PLACEHOLDER = "@T@";

// Splits at blanks and tabs outside double quotes; the quotes group and are dropped, so ""
// gives an empty argument. Then every "@T@" inside an argument is replaced by value, which
// thus stays inside that one argument whatever it holds.
std::vector<std::string> SplitCommandLine(const std::string& text, const std::string& value);

// A text for logs: the vector with each argument that needs it in double quotes.
std::string JoinCommandLine(const std::vector<std::string>& args);
