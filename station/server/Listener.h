#pragma once
// What zubStation's service shell calls to start and stop the protocol server.
#include "station/server/ServerContext.h"

// Starts the listener thread with the options the shell read. False (logged as "Error: can not
// create server socket") when the port cannot be opened; the service then runs without clients.
bool StartListener(const ServerOptions& options);
// Stops accepting, ends the open connections and every service. Safe to call when not started.
void StopListener();
