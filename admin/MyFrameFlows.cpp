// The handlers of the File menu and the two flows of the command line.
#include <wx/intl.h>

#include "admin/AdminMessages.h"
#include "admin/CDlgIcecast.h"
#include "admin/CDlgWaitMessage.h"
#include "admin/CDlgzubStation.h"
#include "admin/IcecastStep.h"
#include "admin/IcecastSystem.h"
#include "admin/MyFrame.h"
#include "admin/RootRights.h"
#include "admin/ServiceWait.h"
#include "gui/TextConvert.h"
#include "platform/Settings.h"

#include <chrono>
#include <thread>

namespace {

// The set-up's boxes are shown in this order: SETUP_START before Icecast, SETUP_SERVER before
// zubStation, then SETUP_DONE, or SETUP_CANCELLED when nothing was written.
const char* const SETUP_START =
    "You will now be guided to configure the servers.\n\n"
    "You can re-configure the servers at any time by running zubAdmin again.\n\n"
    "In the first step you will configure Icecast,\n"
    "which is the server that pumps audio data as streams to the network.\n\n"
    "It is strongly recommended to overwrite the default passwords, otherwise anyone can HACK your servers!";
const char* const SETUP_SERVER =
    "In the next step you will configure zubStation,\n"
    "which is the server that works as a remote-controllable jukebox, selecting songs from a database and "
    "feeding them to icecast.";
const char* const SETUP_DONE =
    "The configuration of the servers is complete.\n\n"
    "You can re-configure the servers at any time by running zubAdmin again.\n\n";
// Appended to the closing text only when icecast.xml changed and zubStation's settings did not.
const char* const SETUP_DISAGREE =
    "Until the set-up is run again, zubStation and Icecast disagree on the source password, and zubStation can "
    "not stream to Icecast.\n\n";
const char* const SETUP_CANCELLED =
    "The configuration has been cancelled.\n\n"
    "Without configuration the servers are not properly usable.\n\n"
    "You can re-configure the servers at any time by running zubAdmin again.\n\n";

// The last box of a set-up that a step ended after part of it was written: no cancel, so it says
// what was written and what was not, and why.
wxString SetupIncomplete(const std::string& written, const std::string& why, const std::string& consequence) {
  // The written text ends with a colon and a newline so that why follows it directly; consequence,
  // when not empty, ends in its own blank line.
  std::string text = "The configuration is not complete.\n\n";
  text += written;
  text += why;
  text += "\n\n";
  text += consequence;
  text += "You can re-configure the servers at any time by running zubAdmin again.\n\n";
  return ToWx(text);
}

struct RestartStep {
  const char* service;
  const char* message;
};
// Icecast is restarted before zubStation, each one stopped and then started, in the array's order.
const RestartStep RESTART_STEPS[] = {
    {"Icecast", "Starting Icecast service. This saves you a reboot.\n\nPlease wait..."},
    {"zubStation", "Starting zubStation service.\n\nPlease wait..."},
};

}  // namespace

// Each step's outcome is read from configAccepted and stationNotWritten, which the two handlers
// set. Both handlers clear stationNotWritten first, so it only ever speaks of the last step.
void MyFrame::RunSetup() {
  AdminMessage(this, SETUP_START);
  wxCommandEvent none;
  OnConfigureIcecast(none);
  // Icecast's file was written but zubStation's password was not: the set-up stops here, with no
  // zubStation step and no restart.
  if (!configAccepted && !stationNotWritten.empty()) {
    AdminMessage(this, SetupIncomplete("Icecast's settings were written to " + IcecastConfigPath() +
                                           ", with the new source password; zubStation's settings were not:\n",
                                       stationNotWritten, SETUP_DISAGREE));
    return;
  }
  if (configAccepted) {
    AdminMessage(this, SETUP_SERVER);
    OnConfigureServer(none);
    // zubStation's own step failed after Icecast's step fully succeeded; no consequence text is
    // given, since the source passwords agree.
    if (!configAccepted && !stationNotWritten.empty()) {
      AdminMessage(this, SetupIncomplete("Icecast's settings were written, and zubStation's Icecast password with "
                                         "them; zubStation's passwords, database path and port were not:\n",
                                         stationNotWritten, ""));
      return;
    }
  }
  // Reached when a dialog was cancelled or a step failed without writing anything.
  if (!configAccepted) {
    AdminMessage(this, SETUP_CANCELLED);
    return;
  }
  AdminMessage(this, SETUP_DONE);
  // The services restart only after both steps were written, and the program then ends by closing
  // the window.
  OnRestartServices(none);
  EndProgram();
}

void MyFrame::RunUninstall() {
  // Nothing is stopped unless this user may control both services, and the program ends either
  // way; the uninstall flow never shows the main window.
  if (const std::string denied = ServiceRightsError("Stopping the services", {"Icecast", "zubStation"},
                                                    "Icecast and zubStation were not stopped.");
      !denied.empty()) {
    AdminError(this, ToWx(denied));
    EndProgram();
    return;
  }
  // Icecast is stopped first, then zubStation; neither result is checked.
  StopServiceAndWait("Icecast");
  StopServiceAndWait("zubStation");
  AdminMessage(this, "Please uninstall Icecast manually afterwards.");
  EndProgram();
}

void MyFrame::OnConfigureServer(wxCommandEvent& /*event*/) {
  stationNotWritten.clear();
  const ScrambleKey key = ReadScrambleKey();
  // The current settings are read so the dialog starts from them.
  ReadServerSettings(Settings("zubStation"), key, &serverSettings);
  // Nothing is asked that could not be written.
  if (const std::string denied = MachineRightsError(); !denied.empty()) {
    AdminError(this, ToWx(denied));
    configAccepted = false;
    return;
  }
  CDlgzubStation dialog(this, &serverSettings, _("zubStation Settings"));
  // A cancel leaves stationNotWritten empty, so the set-up treats it as a plain cancel.
  if (dialog.ShowModal() != wxID_OK) {
    configAccepted = false;
    return;
  }
  std::string done;
  const std::string error = SaveServerStep(serverSettings, key, &done);
  // stationNotWritten is set only when nothing of zubStation's was written. An error reported
  // alongside a non-empty done still leaves configAccepted true.
  if (done.empty()) stationNotWritten = error;
  // zubStation's settings, once written, are worth the set-up's restart even when zubPlayer's
  // are not.
  configAccepted = !done.empty();
  if (!done.empty()) AdminMessage(this, ToWx(done));
  if (!error.empty()) AdminError(this, ToWx(error));
}

void MyFrame::OnConfigureIcecast(wxCommandEvent& /*event*/) {
  stationNotWritten.clear();
  // The path is read once and used for the rights check, the read and the save, so all three
  // concern the same file.
  const std::string path = IcecastConfigPath();
  try {
    std::string denied = RightsError("Changing the Icecast settings", {path, StationMachineFile()});
    if (!denied.empty()) throw IcecastConfigError(denied);
    // Decided before anything is written, because this step itself writes the IcecastPassword that
    // IsFirstSetup looks for.
    const bool firstSetup = setupMode && IsFirstSetup();
    icecastSettings = ReadIcecastStep(path);
    // Keeps the values the dialog showed, so SaveIcecastStep writes only the fields the user
    // changed.
    const CIcecastSettings shown = icecastSettings;
    CDlgIcecast dialog(this, &icecastSettings, _("Icecast Settings"));
    if (dialog.ShowModal() != wxID_OK) {
      configAccepted = false;
      return;
    }
    const IcecastStepResult result = SaveIcecastStep(path, shown, icecastSettings, firstSetup, ReadScrambleKey());
    configAccepted = true;
    std::string said = result.done;
    std::string enableError;
    // Only the set-up enables Icecast at boot; the menu item leaves that alone.
    if (setupMode) {
      const std::string enabled = EnableIcecastAtBoot(&enableError);
      if (!enabled.empty()) said += "\n\n" + enabled;
    }
    // The success text comes first, then each warning or failure in a box of its own.
    AdminMessage(this, ToWx(said));
    if (!result.warning.empty()) AdminError(this, ToWx(result.warning));
    if (!enableError.empty()) AdminError(this, ToWx(enableError));
  } catch (const StationSettingsNotWritten& e) {
    stationNotWritten = e.Reason();
    AdminError(this, ToWx(e.what()));
  } catch (const std::exception& e) {
    AdminError(this, ToWx(e.what()));
  }
}

void MyFrame::OnRestartServices(wxCommandEvent& /*event*/) {
  if (const std::string denied = ServiceRightsError("Restarting the services", {"Icecast", "zubStation"},
                                                    "Nothing was changed.");
      !denied.empty()) {
    AdminError(this, ToWx(denied));
    return;
  }
  // The wait box is modeless. The frame is disabled so that no menu item can run while the
  // services restart, and pending events are dispatched so the box gets drawn.
  auto* wait = new CDlgWaitMessage(this, wxEmptyString);
  Disable();
  wait->Show();
  DispatchPendingEvents();
  for (const RestartStep& step : RESTART_STEPS) {
    ShowWaitMessage(wait, step.message);
    // DispatchPendingEvents keeps the window painting during each wait; only the start's result is
    // shown.
    StopServiceAndWait(step.service, DispatchPendingEvents);
    const bool started = StartServiceAndWait(step.service, DispatchPendingEvents);
    ShowWaitMessage(wait, started ? "Success!" : "Failure!");
    // The sleep blocks the event loop, holding each result on screen for resultPauseMs.
    std::this_thread::sleep_for(std::chrono::milliseconds(resultPauseMs));
  }
  // Destroy rather than delete, because wxWidgets frees its windows itself.
  wait->Destroy();
  Enable();
}
