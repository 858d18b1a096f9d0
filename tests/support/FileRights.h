#pragma once
// Files that cannot be read, for tests that run as root too. Header-only.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zubtest {

// While it lives, the calling thread opens files by their modes alone, as a user without root's
// rights does: root's overriding of read, write and search rights is dropped from this thread's
// effective set, and given back afterwards. Nothing changes for a user who never had it.
class OwnFileRightsOnly {
public:
  OwnFileRightsOnly() {
    if (syscall(SYS_capget, &header, saved) != 0) return;
    __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    dropped = syscall(SYS_capset, &header, reduced) == 0;
    EXPECT_TRUE(dropped) << "root's file rights could not be dropped";
  }
  ~OwnFileRightsOnly() {
    if (dropped) {
      EXPECT_EQ(syscall(SYS_capset, &header, saved), 0);
    }
  }
  OwnFileRightsOnly(const OwnFileRightsOnly&) = delete;
  OwnFileRightsOnly& operator=(const OwnFileRightsOnly&) = delete;

private:
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};  // pid 0: this thread
  __user_cap_data_struct saved[2]{};
  bool dropped = false;
};

// The argument vector that starts a program with the file rights OwnFileRightsOnly leaves: as
// root, through util-linux's setpriv, which takes root's overriding of file rights out of the
// bounding set (a program started as root would get them back otherwise); for any other user the
// program itself.
inline std::vector<std::string> WithOwnFileRightsOnly(std::vector<std::string> args) {
  if (::geteuid() == 0)
    args.insert(args.begin(), {"setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"});
  return args;
}

// The argument vector that runs a program as another user, one that owns nothing of the test's:
// nobody, with nobody's group alone, through util-linux's setpriv. Only root may start it so.
inline std::vector<std::string> AsAnotherUser(std::vector<std::string> args) {
  args.insert(args.begin(), {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
  return args;
}

}  // namespace zubtest
