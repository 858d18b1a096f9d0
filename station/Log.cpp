#include "station/Log.h"

#include <cstdarg>

#include "platform/EventLog.h"
#include "util/Format.h"

namespace {

// Control bytes as \xHH; backslashes doubled too when the text must read back unambiguously.
std::string Escape(const std::string& text, bool backslashes) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      AppendByteEscape(out, c);
    } else if (c == '\\' && backslashes) {
      out += "\\\\";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::string Printable(const std::string& text) { return Escape(text, true); }

void LogMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatTextV(format, args);
  va_end(args);
  ReportEvent(EVENT_WARNING, MSG_WARNING, Escape(text, false));
}

// The text may name a file after what a client sent.
void LogException(const Exception& e) { LogMessage("Exception: %s", Printable(e.GetText()).c_str()); }
