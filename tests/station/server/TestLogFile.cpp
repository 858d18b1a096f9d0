// The server's log of the in-process tests goes nowhere rather than into the system log.
#include <cstdlib>

namespace {
struct QuietLog {
  QuietLog() { ::setenv("ZUB_EVENT_LOG_FILE", "/dev/null", 0); }
} quietLog;
}  // namespace
