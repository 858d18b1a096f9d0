#pragma once
// The bytes of every push (zubStation to the owner of a service on Port + 1), after the push
// handshake: the code (ENotification), its data, then the client's acknowledgement (SendAck).
//   NOTIFY_ENTRIES_ADDED (0)  file list of the entries auto fill appended, in that order
//   NOTIFY_HEAD_REMOVED (1)   int: songs finished and removed from the head of the queue
//   NOTIFY_STOPPED (2)        nothing
//   NOTIFY_MINUTES_LEFT (3)   int: the sleep timer's minutes (NO_TIMER_MINUTES: none runs)
//   NOTIFY_AUTO_FILL_OFF (4)  nothing
// Failures throw CSockException as in protocol/Messages.h.
#include <cstdint>
#include <vector>

#include "protocol/Messages.h"

struct Notification {
  int32_t code = 0;                // ENotification
  std::vector<FileEntry> entries;  // NOTIFY_ENTRIES_ADDED
  int32_t value = 0;               // NOTIFY_HEAD_REMOVED, NOTIFY_MINUTES_LEFT
  bool operator==(const Notification&) const = default;
};

// The code and its data.
void AppendNotification(WireBuffer& out, const Notification& notification);
// Reads the code and the data that code carries; an unknown code carries none.
Notification ReceiveNotification(WireReader& in);
