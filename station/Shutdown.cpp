/*
 * Powers the machine off and hands back PowerOff's result.
 */
#include "station/Shutdown.h"

#include "platform/PowerOff.h"

bool ShutdownWindows() { return PowerOff(); }
