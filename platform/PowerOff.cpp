#include "platform/PowerOff.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Process.h"
#include "platform/SystemRoot.h"

bool PowerOff() {
  const char* replacement = std::getenv("ZUB_POWEROFF_COMMAND");
  std::vector<std::string> command = {"poweroff"};
  if (replacement && *replacement)
    command = {replacement};
  else if (SystemdRuns())
    command = {"systemctl", "poweroff"};
  try {
    return RunProgram(command) == 0;
  } catch (const std::system_error&) {
    return false;  // no power-off program: the callers go on as after a refusal
  }
}
