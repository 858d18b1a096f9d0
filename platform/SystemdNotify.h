#pragma once
// Tells systemd about the service's state through $NOTIFY_SOCKET ("READY=1", "STOPPING=1", ...).
#include <string>

// False when there is no notify socket or the message could not be sent.
bool NotifySystemd(const std::string& state);
