/*
 * Maps error codes to fixed message texts and builds an exception's full text from its code and
 * detail.
 */
#include "core/Exception.h"

namespace {
const char* const kMessages[] = {
    "",
    "General Failure",
    "Out of Memory",
    "Could not open or create the file",
    "Error reading from file",
    "Error writing to file",
    "No categories defined",
    "Category File Structure Invalid",
    "INI file corrupt",
    "Structure of mp3 database file corrupted",
    "mp3 database version incompatible",
};
}  // namespace

const char* ErrorMessage(int code) {
  // The table has 11 entries, so a negative code or one of 11 and above gives the empty text.
  if (code < 0 || code >= static_cast<int>(sizeof kMessages / sizeof kMessages[0])) return "";
  return kMessages[code];
}

std::string Exception::GetText() const {
  // Code 0 skips the table and the separator, so the text has no leading blank lines.
  if (code == ERR_DETAIL_ONLY) return detail;
  // For example, code 3 with detail "x.db" gives "Could not open or create the file", two line
  // breaks, then "x.db".
  return std::string(ErrorMessage(code)) + "\n\n" + detail;
}
