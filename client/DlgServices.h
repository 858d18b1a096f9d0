#pragma once
// The Services dialog: every service of the server, refreshed every five seconds, and the
// termination of one of them.
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/timer.h>

#include <string>

class MyFrame;
class wxSizer;

wxSizer* CreateDlgServicesLayout(wxWindow* parent, bool fit, bool setSizer);

class CDlgServices : public wxDialog {
public:
  // frame: the main window, whose connection settings the dialog uses.
  CDlgServices(MyFrame* frame, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

  // Lists the server's services anew; a failure is shown in a box (a lasting one once) and keeps
  // the rows so far.
  void FillList();
  wxListCtrl* List() const;
  int SelectedRow() const { return selectedRow; }

  wxTimer refreshTimer;

private:
  void OnTerminate(wxCommandEvent& event);
  void OnItemSelected(wxListEvent& event);
  void OnItemDeselected(wxListEvent& event);
  void OnRefreshTimer(wxTimerEvent& event);
  void EnableTerminate(bool on);

  MyFrame* frame;
  int selectedRow = -1;
  // An error box of a refresh or a terminate may be open: the timer's refreshes wait, so no
  // box stacks on it.
  bool reportingFailure = false;
  // A refusal of the password, or a server that cannot be reached, lasts: every refresh meets
  // it again, and one box is enough. The failure of the last box, until the server answers.
  enum class Lasting { NONE, PASSWORD_REFUSED, CANNOT_CONNECT };
  Lasting failureShown = Lasting::NONE;
  // Shows the box of failure unless it is the one shown last.
  void ShowLasting(Lasting failure, const std::string& text);

  wxDECLARE_EVENT_TABLE();
};
