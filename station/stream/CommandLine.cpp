/*
 * Turns a command text into an argument vector, and a vector back into a text for logs.
 * Placeholders are replaced in each argument only after splitting, so a value can neither add nor
 * split arguments.
 */
#include "station/stream/CommandLine.h"

namespace {

std::string ReplacePlaceholder(const std::string& arg, const std::string& value) {
  static const std::string placeholder = COMMAND_PLACEHOLDER;
  std::string out;
  size_t pos = 0;
  // The search resumes in arg, not in out, so a value that itself holds the placeholder is never
  // replaced again: "a@T@b@T@" with value "x" gives "axbx".
  for (size_t hit; (hit = arg.find(placeholder, pos)) != std::string::npos;
       pos = hit + placeholder.size()) {
    out.append(arg, pos, hit - pos);
    out += value;
  }
  out.append(arg, pos, std::string::npos);
  return out;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& text, const std::string& value) {
  std::vector<std::string> args;
  std::string current;
  bool inArg = false, quoted = false;
  for (char c : text) {
    // A quote inside a word joins both parts, so ab"c d"e gives the single argument abc de. An
    // unclosed quote runs to the end of the text.
    if (c == '"') {
      quoted = !quoted;
      inArg = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArg) args.push_back(ReplacePlaceholder(current, value));
      current.clear();
      inArg = false;
    } else {
      current += c;
      inArg = true;
    }
  }
  if (inArg) args.push_back(ReplacePlaceholder(current, value));
  return args;
}

std::string JoinCommandLine(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) {
    if (!text.empty()) text += ' ';
    if (arg.empty() || arg.find_first_of(" \t\"") != std::string::npos)
      text += '"' + arg + '"';
    else
      text += arg;
  }
  return text;
}
