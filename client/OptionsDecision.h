#pragma once
// What the Settings handler does after the Options dialog ended with OK, as a function of the
// values before and after.
#include <cstdint>

#include "client/ConnectionSettings.h"

struct OptionsDecision {
  // The push listener must listen on the new Port + 1.
  bool closeNotificationSocket = false;
  enum Step {
    NOTHING,
    RELEASE_OLD_THEN_SYNC,  // the old service is freed with the old values first
    RESTART_THEN_SYNC,      // the service is made again on the new database
    SYNC,
    SEND_VALUES,            // the service stays; changed values are sent to it
  } step = NOTHING;
  bool sendAutoFill = false;
  int32_t autoFillWord = 0;
  bool sendTimer = false;
  int32_t timer = 0;
};

// autoFillToolPressed: the toolbar's "Auto Fill" tool; autoFill: the service's switch.
OptionsDecision DecideOptions(const CConnectionSettings& before, const CConnectionSettings& after,
                              bool autoFillToolPressed, bool autoFill);
