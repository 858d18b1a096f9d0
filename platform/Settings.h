#pragma once
// The settings of one program in two files: the user's ($XDG_CONFIG_HOME/Quillomere/<program>.conf,
// default ~/.config) and the machine's ($ZUB_MACHINE_CONFIG_DIR/<program>.conf, default
// /etc/Quillomere). Reads look in the user file first, then the machine file. Names may hold
// '/' for groups. Values are kept literally (no environment-variable expansion). A file that
// holds a name containing "Password" is written with mode 0600 (user) or 0640 (machine);
// callers store passwords only in their hexadecimal form.
#include <memory>
#include <optional>
#include <string>

class wxFileConfig;

class Settings {
public:
  enum Scope { USER, MACHINE };

  explicit Settings(const std::string& program);  // e.g. "zubStation"
  // With another user's folder in place of UserFolder() (see platform/InvokingUser.h).
  Settings(const std::string& program, const std::string& userFolder);
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;
  // Writes what is still unsaved (see Flush).
  ~Settings();

  bool Read(const std::string& name, std::string* value) const;  // user, else machine
  bool Read(const std::string& name, long* value) const;
  std::string ReadString(const std::string& name, const std::string& def) const;
  long ReadLong(const std::string& name, long def) const;
  // One scope only (for values only the machine may set).
  bool ReadFrom(Scope scope, const std::string& name, std::string* value) const;
  bool ReadFrom(Scope scope, const std::string& name, long* value) const;
  std::optional<std::string> ReadFrom(Scope scope, const std::string& name) const;

  void Write(const std::string& name, const std::string& value, Scope scope = USER);
  void Write(const std::string& name, long value, Scope scope = USER);
  void Write(const std::string& name, int value, Scope scope = USER) { Write(name, static_cast<long>(value), scope); }
  void Write(const std::string& name, const char* value, Scope scope = USER) { Write(name, std::string(value), scope); }
  void Delete(const std::string& name, Scope scope = USER);
  // Writes the changed files, each through a temporary file renamed over the old one; false on
  // failure, leaving the old file whole and the changes pending. A file that is there but could
  // not be read when this object was made (no read permission, an I/O error) is never written:
  // it would lose what it holds. A file that is not there is made.
  bool Flush();
  // Why the last Flush failed, for a message: each file not written and the system's reason;
  // "" after a Flush that wrote all.
  const std::string& Failure() const { return failure; }
  // Why the file of this scope, which is there, could not be read when this object was made
  // (its values then read as absent); "" when it was read or is not there.
  std::string ReadFailure(Scope scope) const;

  std::string FilePath(Scope scope) const;
  static std::string UserFolder();     // honours XDG_CONFIG_HOME
  static std::string MachineFolder();  // honours ZUB_MACHINE_CONFIG_DIR

private:
  struct File;
  bool Save(Scope scope);

  std::unique_ptr<File> files[2];
  std::string failure;
};
