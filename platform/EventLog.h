#pragma once
// zubStation's event log: syslog(3) with the identity "zubStation", facility daemon. When the
// environment names a file in ZUB_EVENT_LOG_FILE, events are appended there instead, one line
// each: "<information|warning|error> <id> <text>".
#include <string>

enum EEventType { EVENT_INFORMATION, EVENT_WARNING, EVENT_ERROR };

enum EEventMessage {
  MSG_SERVICE_INSTALLED = 100,
  MSG_SERVICE_REMOVED = 101,
  MSG_SERVICE_NOT_REMOVED = 102,
  MSG_CONTROL_HANDLER_FAILED = 103,
  MSG_INIT_FAILED = 104,
  MSG_SERVICE_STARTED = 105,
  MSG_UNSUPPORTED_REQUEST = 106,
  MSG_DEBUG = 107,
  MSG_WARNING = 108,
  MSG_SERVICE_STOPPED = 109,
};

// The message table text of an id with "%1" still in it; null outside 100-109.
const char* EventMessageFormat(int id);
// The text of an id with its one insertion string in place of "%1".
std::string EventText(int id, const std::string& insertion);
// Reports one event; safe from any thread.
void ReportEvent(EEventType type, int id, const std::string& insertion = std::string());
