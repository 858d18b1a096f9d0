#pragma once
// zubStation's free-text log: warnings with event id 108.
#include <string>

#include "core/Exception.h"

// printf-style; the formatted text is cut at 4095 characters. Control bytes in it are written
// as \xHH, so that no text can begin a line of its own. Safe from any thread.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text from outside (a client's names), ready for "%s": zero bytes and control bytes as \xHH,
// and a backslash doubled, so that the log shows exactly what came.
std::string Printable(const std::string& text);
// Logs "Exception: " and the exception's text.
void LogException(const Exception& e);
