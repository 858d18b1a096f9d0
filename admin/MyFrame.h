#pragma once
// zubAdmin's main window: the menus, the three handlers and the set-up and uninstall flows.
#include <cstdint>
#include <string>

#include <wx/frame.h>

#include "admin/IcecastConfig.h"
#include "admin/ServerSettings.h"

// Set from the command line before the main window is built.
extern bool setupMode;
extern bool uninstallMode;
// Whether the last settings dialog was confirmed and its values written; read by the set-up.
extern bool configAccepted;

class MyFrame : public wxFrame {
public:
  // Runs the set-up or the uninstall flow when its mode is set; a flow that ends the program
  // closes the window (Ended() is then true).
  MyFrame(const wxString& title, const wxSize& size);

  void OnConfigureServer(wxCommandEvent& event);
  void OnConfigureIcecast(wxCommandEvent& event);
  void OnRestartServices(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);

  bool Ended() const { return ended; }

  CServerSettings serverSettings;
  CIcecastSettings icecastSettings;
  // The pause after each service's result, so it can be read (tests shorten it).
  static uint32_t resultPauseMs;

private:
  void RunSetup();
  void RunUninstall();
  void EndProgram();
  void OnExit(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnEraseBackground(wxEraseEvent& event);

  bool ended = false;
  // Why the last settings step the user confirmed could not write zubStation's settings; ""
  // when it could, or was cancelled. Read by the set-up: what was written before stays.
  std::string stationNotWritten;
  wxDECLARE_EVENT_TABLE();
};
