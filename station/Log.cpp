#include "station/Log.h"

#include <cstdarg>

#include "platform/EventLog.h"
#include "util/Format.h"

void LogMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatTextV(format, args);
  va_end(args);
  ReportEvent(EVENT_WARNING, MSG_WARNING, text);
}

void LogException(const Exception& e) { LogMessage("Exception: %s", e.GetText().c_str()); }
