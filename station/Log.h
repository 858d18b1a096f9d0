#pragma once
// zubStation's free-text log: warnings with event id 108.
#include "core/Exception.h"

// printf-style; the formatted text is cut at 4095 characters. Safe from any thread.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logs "Exception: " and the exception's text.
void LogException(const Exception& e);
