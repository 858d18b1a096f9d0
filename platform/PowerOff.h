#pragma once
// Powers the machine off: "systemctl poweroff" where systemd runs, else "poweroff". The
// environment variable ZUB_POWEROFF_COMMAND names a program to run instead (tests).

// True when the power-off command was accepted (exit status 0).
bool PowerOff();
