#pragma once
// Powers the server machine off (sleep timer, CMD_SHUTDOWN_MACHINE). Failures are silent:
// the caller goes on.
bool ShutdownWindows();
