#include "station/Log.h"

#include <cstdarg>
#include <cstdio>

#include "platform/EventLog.h"

void LogMessage(const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ReportEvent(EVENT_WARNING, MSG_WARNING, text);
}

void LogException(const Exception& e) { LogMessage("Exception: %s", e.GetText().c_str()); }
