#pragma once
// The user who started this program through sudo or pkexec. Run that way, the program is root,
// but what belongs to the person at the desk (their own settings) must be written as that user:
// owned by them, and through no link that they could point at a file of the system.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

struct InvokingUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name;
  std::string home;
};

// While running as root: the user named by SUDO_UID or PKEXEC_UID (when not root themselves
// and known to the system). nullopt otherwise, and then the program's own user is meant.
std::optional<InvokingUser> FindInvokingUser();

// That user's settings folder: XDG_CONFIG_HOME when set (sudo -E keeps the user's), else
// <home>/.config; then "/Quillomere".
std::string UserSettingsFolder(const InvokingUser& user);

// While it lives, the process acts as the user: effective user, group and supplementary groups
// are theirs, so files are created as theirs and checked against their rights. The destructor
// returns to root. Ok() is false when the switch failed (nothing is then changed).
class ActAsUser {
public:
  explicit ActAsUser(const InvokingUser& user);
  ~ActAsUser();
  ActAsUser(const ActAsUser&) = delete;
  ActAsUser& operator=(const ActAsUser&) = delete;

  bool Ok() const { return switched; }

private:
  uid_t savedUid;
  gid_t savedGid;
  std::vector<gid_t> savedGroups;
  bool switched = false;
};
