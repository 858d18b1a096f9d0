// The server's log goes to a file of the test run, not to the system log.
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {
struct LogToFile {
  LogToFile() {
    const std::string file = "/tmp/zub_server_test_" + std::to_string(::getpid()) + ".log";
    ::setenv("ZUB_EVENT_LOG_FILE", file.c_str(), 0);
  }
} logToFile;
}  // namespace
