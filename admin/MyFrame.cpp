/*
 * Builds zubAdmin's main window and defines the globals that the command line and the settings
 * flows share. The constructor builds the File and Help menus and the status line, then, as its
 * last step, runs the set-up or uninstall flow when that mode is set, so a flow starts from a
 * finished window. EndProgram marks the window as ended before closing it, and MyApp reads that
 * mark to decide whether to show the window.
 */
#include "admin/MyFrame.h"

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "admin/AdminHelp.h"
#include "admin/AdminIds.h"
#include "admin/AdminMessages.h"
#include "admin/AppIcon.h"

bool setupMode = false;
bool uninstallMode = false;
bool configAccepted = false;

// Each service's restart result stays on screen 3000 ms, three seconds, before the next service.
uint32_t MyFrame::resultPauseMs = 3000;

wxBEGIN_EVENT_TABLE(MyFrame, wxFrame)
  EVT_CLOSE(MyFrame::OnClose)
  EVT_SIZE(MyFrame::OnSize)
  EVT_ERASE_BACKGROUND(MyFrame::OnEraseBackground)
  EVT_MENU(ID_CONFIGURE_SERVER, MyFrame::OnConfigureServer)
  EVT_MENU(ID_CONFIGURE_ICECAST, MyFrame::OnConfigureIcecast)
  EVT_MENU(ID_RESTART_SERVICES, MyFrame::OnRestartServices)
  EVT_MENU(wxID_EXIT, MyFrame::OnExit)
  EVT_MENU(ID_HELP, MyFrame::OnHelp)
  EVT_MENU(wxID_ABOUT, MyFrame::OnAbout)
wxEND_EVENT_TABLE()

MyFrame::MyFrame(const wxString& title, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, size, wxDEFAULT_FRAME_STYLE | wxSUNKEN_BORDER, "frame") {
  SetIcons(GetAdminIcons());

  auto* file = new wxMenu;
  file->Append(ID_CONFIGURE_SERVER, _("Configure zubStation"));
  file->Append(ID_CONFIGURE_ICECAST, _("Configure Icecast"));
  file->AppendSeparator();
  file->Append(ID_RESTART_SERVICES, _("Restart the Services"));
  file->AppendSeparator();
  file->Append(wxID_EXIT, _("E&xit"));
  auto* help = new wxMenu;
  help->Append(ID_HELP, _("Help"));
  help->AppendSeparator();
  help->Append(wxID_ABOUT, _("About"));
  auto* bar = new wxMenuBar;
  bar->Append(file, _("File"));
  bar->Append(help, _("Help"));
  SetMenuBar(bar);

  CreateStatusBar(1, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");
  SetStatusText(_("Ready"));
  SetMinSize(wxSize(400, 300));

  // This runs inside the constructor, before MyApp shows the frame, so the flow's modal boxes
  // appear over a window that is not yet shown.
  if (setupMode) RunSetup();
  else if (uninstallMode) RunUninstall();
}

void MyFrame::EndProgram() {
  ended = true;
  // Close(false) allows a veto, but OnClose destroys the window in every case.
  Close(false);
}

void MyFrame::OnExit(wxCommandEvent& /*event*/) { Close(true); }

// Destroys the window at once, whatever the event says; nothing is asked first.
void MyFrame::OnClose(wxCloseEvent& /*event*/) { Destroy(); }

// Skip leaves sizing, like background erasing below, to wxWidgets' default handling.
void MyFrame::OnSize(wxSizeEvent& event) { event.Skip(); }

void MyFrame::OnEraseBackground(wxEraseEvent& event) { event.Skip(); }

void MyFrame::OnHelp(wxCommandEvent& /*event*/) { OpenAdminHelp(this); }

void MyFrame::OnAbout(wxCommandEvent& /*event*/) {
  wxMessageBox(_("zubAdmin 1.0\n\nSets up the jukebox server zubStation and the Icecast streaming server, "
                 "and restarts both services.\n\nPart of Qorvindale, by the Qorvindale developers."),
               _("About zubAdmin"), wxOK, this);
}
