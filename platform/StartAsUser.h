#pragma once
// Starting a program for the person at the desk while this program runs as root for them
// (through sudo or pkexec, see InvokingUser.h): as that user, never as root, with an environment
// of theirs that reaches their desktop, and detached, so that it outlives this program.
#include <string>
#include <vector>

#include "platform/InvokingUser.h"

// Only this, nothing of root's: HOME, USER and LOGNAME of the user; our PATH, locale, DISPLAY,
// WAYLAND_DISPLAY and XAUTHORITY (sudo keeps those of the user's session); XDG_RUNTIME_DIR and
// DBUS_SESSION_BUS_ADDRESS of the user's /run/user/<uid> where it exists.
std::vector<std::string> EnvironmentFor(const InvokingUser& user);

// Starts argv (argv[0] searched on PATH) as the user, with EnvironmentFor(user), in a session
// of its own that init reaps. Returns once it is started; false when the switch to the user
// failed. Throws std::system_error as ChildProcess does when the switch cannot be started.
bool StartDetachedAsUser(const InvokingUser& user, const std::vector<std::string>& argv);
