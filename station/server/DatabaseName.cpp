/*
 * Checks the database names clients send and turns them into file paths inside the database
 * folder, adding the extension only when it is missing.
 */
#include "station/server/DatabaseName.h"

namespace {
const std::string kExtension = ".zubdb";
}

bool IsSafeDatabaseName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  // The explicit length of 3 keeps the zero byte in the set; a plain literal would end before it.
  return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string DatabaseFilePath(const std::string& folder, const std::string& name) {
  const bool hasExtension = name.size() >= kExtension.size() &&
                            name.compare(name.size() - kExtension.size(), kExtension.size(),
                                         kExtension) == 0;
  return folder + name + (hasExtension ? "" : kExtension);
}
