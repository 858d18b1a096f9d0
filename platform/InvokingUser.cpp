/*
 * Finds, while the process is root, the user named by SUDO_UID or else PKEXEC_UID, and looks them
 * up in the password database. ActAsUser saves the effective user, group and supplementary groups,
 * then sets the user's groups, group and user in that order, because the group calls need root and
 * must come before the user changes. Each failed step undoes the earlier ones and leaves switched
 * false. The destructor restores the saved ids in the reverse order.
 */
#include "platform/InvokingUser.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Unset, empty, non-decimal or trailing text, 0 and values above 0xFFFFFFFE all give nullopt:
// "1000" gives 1000, while "1000x" and "0" give none.
std::optional<uid_t> UidFrom(const char* variable) {
  const char* text = std::getenv(variable);
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != '\0' || value == 0 || value > 0xFFFFFFFEul) return std::nullopt;
  return static_cast<uid_t>(value);
}

std::vector<gid_t> GroupsOf(const InvokingUser& user) {
  // When 32 entries are too few, getgrouplist returns -1 and sets count to the size it needs. The
  // vector grows to that size and the call is retried, then the vector is trimmed to the count
  // actually filled.
  int count = 32;
  std::vector<gid_t> groups(count);
  while (::getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) < 0) groups.resize(count);
  groups.resize(count);
  return groups;
}

}  // namespace

std::optional<InvokingUser> FindInvokingUser() {
  if (::geteuid() != 0) return std::nullopt;
  std::optional<uid_t> uid = UidFrom("SUDO_UID");
  if (!uid) uid = UidFrom("PKEXEC_UID");
  if (!uid) return std::nullopt;
  const passwd* pw = ::getpwuid(*uid);
  if (!pw) return std::nullopt;
  return InvokingUser{pw->pw_uid, pw->pw_gid, pw->pw_name, pw->pw_dir ? pw->pw_dir : "/"};
}

std::string UserSettingsFolder(const InvokingUser& user) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : user.home + "/.config";
  return base + "/Quillomere";
}

ActAsUser::ActAsUser(const InvokingUser& user) : savedUid(::geteuid()), savedGid(::getegid()) {
  const int count = ::getgroups(0, nullptr);
  if (count < 0) return;
  savedGroups.resize(count);
  if (::getgroups(count, savedGroups.data()) != count) return;
  const std::vector<gid_t> groups = GroupsOf(user);
  if (::setgroups(groups.size(), groups.data()) != 0) return;
  if (::setegid(user.gid) != 0) {
    ::setgroups(savedGroups.size(), savedGroups.data());
    return;
  }
  if (::seteuid(user.uid) != 0) {
    ::setegid(savedGid);
    ::setgroups(savedGroups.size(), savedGroups.data());
    return;
  }
  switched = true;
}

ActAsUser::~ActAsUser() {
  if (!switched) return;
  // Back to root first: only root may set the group and the groups again.
  if (::seteuid(savedUid) != 0) std::abort();  // carrying on as the wrong user is worse
  if (::setegid(savedGid) != 0 || ::setgroups(savedGroups.size(), savedGroups.data()) != 0) std::abort();
}
