/*
 * Turns a ServiceRecord into the eight cell texts of a Services row, in the order of
 * SERVICE_COLUMN_HEADINGS. Also builds the message shown for a refused password.
 */
#include "client/ServiceRows.h"

#include "client/CommandConnection.h"
#include "protocol/Protocol.h"

// The order must match the cells ServiceRowTexts returns.
const std::array<const char*, SERVICE_COLUMN_COUNT> SERVICE_COLUMN_HEADINGS = {
    "Mountpoint", "Status", "Client", "Client Address", "Songs in Playlist", "Autofill", "Timer Status", "Time Left"};

namespace {
std::string TimerText(int32_t mode) {
  switch (mode) {
    case TIMER_OFF: return "off";
    case TIMER_STOP: return "on";
    case TIMER_SHUTDOWN: return "on, shutdown";
    // A timer mode not listed here shows an empty cell.
    default: return "";
  }
}
}  // namespace

std::array<std::string, SERVICE_COLUMN_COUNT> ServiceRowTexts(const ServiceRecord& record) {
  // Only idle == 1 reads "idle" and only autoFill == 1 reads "yes"; any other value counts as
  // running or no. An owner host or address that is empty shows a placeholder.
  return {record.name,
          record.idle == 1 ? "idle" : "running",
          record.ownerHost.empty() ? "<none>" : record.ownerHost,
          record.ownerAddress.empty() ? "<orphaned>" : record.ownerAddress,
          std::to_string(record.queueLength),
          record.autoFill == 1 ? "yes" : "no",
          TimerText(record.timerMode),
          record.minutesLeft == NO_TIMER_MINUTES ? "n/a" : std::to_string(record.minutesLeft)};
}

std::string ServicesPasswordRefusedText() {
  // The usual wrong-password text comes first, then a blank line and the hint.
  return std::string(TEXT_WRONG_PASSWORD) +
         "\n\nThe Services dialog needs the server's admin password (its user password when it has none): "
         "enter it as the password in Options | Settings.";
}
