#pragma once
// A file written beside its target and put in place only once complete, so that a failed save
// never leaves the only copy half written.
#include <string>

class SafeSaveFile {
public:
  // Creates an empty temporary file in the target's folder, with the target's permissions when
  // the target exists. A target that is a symbolic link stays one: the file it points to is
  // replaced. Failure: ERR_FILE_OPEN.
  explicit SafeSaveFile(const std::string& target);
  SafeSaveFile(const SafeSaveFile&) = delete;
  SafeSaveFile& operator=(const SafeSaveFile&) = delete;
  // Removes the temporary file unless it was put in place.
  ~SafeSaveFile();

  const std::string& GetName() const { return name; }
  // Renames the (written, synced and closed) temporary file over the target. Failure:
  // ERR_FILE_WRITE, the target untouched.
  void Commit();

private:
  std::string target;       // the file that is replaced
  std::string shownTarget;  // the path as given, for messages
  std::string name;
};
