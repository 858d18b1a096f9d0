#include "platform/PowerOff.h"

#include <cstdlib>

#include "platform/Process.h"
#include "platform/SystemRoot.h"

bool PowerOff() {
  const char* replacement = std::getenv("ZUB_POWEROFF_COMMAND");
  if (replacement && *replacement) return RunProgram({replacement}) == 0;
  if (SystemdRuns()) return RunProgram({"systemctl", "poweroff"}) == 0;
  return RunProgram({"poweroff"}) == 0;
}
