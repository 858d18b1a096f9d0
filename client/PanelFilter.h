#pragma once
// The Filter pane: a preset of the server or "All Files", a name wildcard, and "Apply".
#include <wx/panel.h>

class wxCheckBox;
class wxChoice;
class wxSizer;
class wxTextCtrl;

wxSizer* CreatePanelFilterLayout(wxWindow* parent, bool fit, bool setSizer);

class CPanelFilter : public wxPanel {
public:
  CPanelFilter(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxNO_BORDER);

  wxChoice* PresetChoice() const;
  wxCheckBox* AllFiles() const;
  wxTextCtrl* Name() const;
  // Sets "All Files"; the preset choice is usable only without it, as after a click.
  void SetAllFiles(bool on);

private:
  void OnAllFiles(wxCommandEvent& event);
  void OnPreset(wxCommandEvent& event);
  void OnApply(wxCommandEvent& event);

  wxDECLARE_EVENT_TABLE();
};
