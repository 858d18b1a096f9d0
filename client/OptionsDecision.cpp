/*
 * Chooses one step for the Settings handler from the settings before and after OK. A changed
 * Mountpoint outranks a changed Database, which outranks Server, Port or Password; only when none
 * of these changed are the threshold and timer compared.
 */
#include "client/OptionsDecision.h"

#include "client/PlayerTools.h"

OptionsDecision DecideOptions(const CConnectionSettings& before, const CConnectionSettings& after,
                              bool autoFillToolPressed, bool autoFill) {
  OptionsDecision d;
  d.closeNotificationSocket = after.Port != before.Port;
  if (after.Mountpoint != before.Mountpoint) {
    d.step = OptionsDecision::RELEASE_OLD_THEN_SYNC;
  } else if (after.Database != before.Database) {
    d.step = OptionsDecision::RESTART_THEN_SYNC;
  } else if (after.Server != before.Server || after.Port != before.Port || after.Password != before.Password) {
    d.step = OptionsDecision::SYNC;
  } else {
    // A changed threshold is sent only while the Auto Fill tool is pressed; without a send, the
    // step stays NOTHING.
    d.sendAutoFill = after.AutoFillThreshold != before.AutoFillThreshold && autoFillToolPressed;
    d.autoFillWord = AutoFillWord(autoFill, after.AutoFillThreshold);
    d.sendTimer = after.Timer != before.Timer;
    d.timer = after.Timer;
    if (d.sendAutoFill || d.sendTimer) d.step = OptionsDecision::SEND_VALUES;
  }
  return d;
}
