#pragma once
// Loopback ports for the tests' servers. Chosen below the range the system hands out for
// outgoing connections: tests run in parallel and connect out all the time, and a port taken
// from that range can be handed to one of their connections between the choice and the bind.
#include "protocol/Wire.h"

namespace zubtest {

// Listens on such a port. With pairBelow, the port below it was free too when chosen (a
// server's port, with its clients' push port above). False when none was found.
bool ListenOnFreeLoopbackPort(Socket* listener, bool pairBelow = false);

// The number of such a port, free for the caller to bind (its pair below free too with
// pairBelow); 0 when none was found.
int FreeLoopbackPort(bool pairBelow = false);

}  // namespace zubtest
