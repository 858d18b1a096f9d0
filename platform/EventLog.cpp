/*
 * Builds event texts from a fixed table of ids, each with at most one "%1" insertion. Bytes that
 * are not UTF-8 are escaped. Each event goes to the file named in ZUB_EVENT_LOG_FILE when that is
 * set, else to syslog. The file is opened, appended to and closed for every event under one
 * process-wide mutex; syslog is opened only once, on first use.
 */
#include "platform/EventLog.h"

#include "platform/UniqueFd.h"
#include "util/Format.h"
#include "util/Utf8.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace {

struct Message {
  int id;
  const char* text;
};

// EventMessageFormat searches this table in order, so ids need not be contiguous.
const Message MESSAGES[] = {
    {100, "The %1 service was installed."},
    {101, "The %1 service was removed."},
    {102, "The %1 service could not be removed."},
    {103, "The control handler could not be installed."},
    {104, "The initialization process failed."},
    {105, "The service was started."},
    {106, "The service received an unsupported request."},
    {107, "Debug: %1"},
    {108, "%1"},
    {109, "The service was stopped."},
};

std::mutex& FileMutex() {
  static std::mutex* m = new std::mutex;  // never destroyed: threads may log during exit
  return *m;
}

// Any other type counts as information, here and in Priority.
const char* TypeName(EEventType type) {
  switch (type) {
    case EVENT_WARNING: return "warning";
    case EVENT_ERROR: return "error";
    default: return "information";
  }
}

int Priority(EEventType type) {
  switch (type) {
    case EVENT_WARNING: return LOG_WARNING;
    case EVENT_ERROR: return LOG_ERR;
    default: return LOG_INFO;
  }
}

// journalctl shows a message that is not UTF-8 only as "[blob data]": each byte that forms no
// character (a file name in Latin-1) is written as \xHH instead.
std::string Utf8Only(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    // A length of 0 means no valid character starts at this byte: only that byte is escaped, and
    // decoding resumes at the next one.
    const std::size_t length = DecodeUtf8(text, at).length;
    if (length) {
      out.append(text, at, length);
      at += length;
      continue;
    }
    AppendByteEscape(out, static_cast<unsigned char>(text[at++]));
  }
  return out;
}

}  // namespace

const char* EventMessageFormat(int id) {
  for (const Message& m : MESSAGES)
    if (m.id == id) return m.text;
  return nullptr;
}

std::string EventText(int id, const std::string& insertion) {
  const char* format = EventMessageFormat(id);
  // An id not in the table gives the insertion alone: id 42 with "x" gives "x".
  if (!format) return insertion;
  std::string text(format);
  // Only the first "%1" is replaced: id 100 with "zub" gives "The zub service was installed."
  const size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, insertion);
  return text;
}

void ReportEvent(EEventType type, int id, const std::string& insertion) {
  const std::string text = Utf8Only(EventText(id, insertion));
  const char* file = std::getenv("ZUB_EVENT_LOG_FILE");
  if (file && *file) {
    const std::string line = std::string(TypeName(type)) + " " + std::to_string(id) + " " + text + "\n";
    // The mutex keeps lines from different threads from interleaving in the file.
    std::lock_guard<std::mutex> lock(FileMutex());
    // The file is created with mode 0600 when absent; a failed open or write drops the event
    // silently.
    const UniqueFd fd(::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (fd && ::write(fd.Get(), line.data(), line.size()) < 0) {
      // Nowhere else to report it.
    }
    return;
  }
  static std::once_flag opened;
  // call_once opens the log once even when threads race. LOG_NDELAY connects at once. The text is
  // passed through "%s", so a "%" in it is never read as a format.
  std::call_once(opened, [] { ::openlog("zubStation", LOG_PID | LOG_NDELAY, LOG_DAEMON); });
  ::syslog(Priority(type), "%s", text.c_str());
}
