#pragma once
// The one exception of the database core: a code selecting a fixed message plus a detail text.
#include <string>

enum EErrorCode {
  ERR_DETAIL_ONLY = 0,
  ERR_GENERAL_FAILURE = 1,
  ERR_OUT_OF_MEMORY = 2,
  ERR_FILE_OPEN = 3,
  ERR_FILE_READ = 4,
  ERR_FILE_WRITE = 5,
  ERR_NO_CATEGORIES = 6,
  ERR_CATEGORY_STRUCTURE = 7,
  ERR_INI_CORRUPT = 8,
  ERR_DB_STRUCTURE = 9,
  ERR_DB_VERSION = 10,
};

class Exception {
public:
  Exception(int code, const std::string& detail) : code(code), detail(detail) {}
  explicit Exception(const std::string& detail) : code(ERR_DETAIL_ONLY), detail(detail) {}
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  // Code 0: the detail alone; otherwise the table message, two line breaks, then the detail.
  std::string GetText() const;

  int code;
  std::string detail;
};

// Thrown when memory runs out; always code ERR_OUT_OF_MEMORY with an empty detail.
class CriticalException : public Exception {
public:
  explicit CriticalException(int code = ERR_OUT_OF_MEMORY) : Exception(code, std::string()) {}
};

// The fixed message of a code; empty for code 0 and for codes outside the table.
const char* ErrorMessage(int code);
