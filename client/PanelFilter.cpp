/*
 * Builds the Filter pane and routes its events. The panel lays itself out through
 * CreatePanelFilterLayout, then finds its controls again by id with FindWindow instead of keeping
 * pointers. Preset selection and Apply are passed to the parent frame, but only when that parent
 * is a MyFrame. The preset choice is disabled while "All Files" is checked, whether the box
 * changes by click or through SetAllFiles.
 */
#include "client/PanelFilter.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "client/ClientIds.h"
#include "gui/DialogLayout.h"
#include "client/MyFrame.h"

// Handlers are bound by id, so these ids must be the ones the grid gives its controls in
// CreatePanelFilterLayout.
wxBEGIN_EVENT_TABLE(CPanelFilter, wxPanel)
  EVT_CHECKBOX(ID_FILTER_ALL_FILES, CPanelFilter::OnAllFiles)
  EVT_CHOICE(ID_FILTER_PRESET, CPanelFilter::OnPreset)
  EVT_BUTTON(wxID_OK, CPanelFilter::OnApply)
wxEND_EVENT_TABLE()

wxSizer* CreatePanelFilterLayout(wxWindow* parent, bool fit, bool setSizer) {
  DialogGrid grid(parent);
  grid.AddChoice("Preset", ID_FILTER_PRESET, 100, {}, "Select a preset");
  grid.AddCheck("All Files", ID_FILTER_ALL_FILES, "If checked, all files of the database are searched");
  grid.AddText("Name", ID_FILTER_NAME, 80, "The name filter. Use '*' and '?' as wildcards");
  grid.AddSpacer();
  // The button takes wxID_OK because the event table catches Apply under that id.
  auto* apply = new wxButton(parent, wxID_OK, "Apply");
  apply->SetDefault();
  grid.grid->Add(apply, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  return grid.Finish(fit, setSizer);
}

CPanelFilter::CPanelFilter(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style, "panel") {
  CreatePanelFilterLayout(this, true, true);
}

// The cast relies on each id belonging to a control of that exact type; FindWindow finds the
// control by id among the panel's children.
wxChoice* CPanelFilter::PresetChoice() const { return static_cast<wxChoice*>(FindWindow(ID_FILTER_PRESET)); }
wxCheckBox* CPanelFilter::AllFiles() const { return static_cast<wxCheckBox*>(FindWindow(ID_FILTER_ALL_FILES)); }
wxTextCtrl* CPanelFilter::Name() const { return static_cast<wxTextCtrl*>(FindWindow(ID_FILTER_NAME)); }

void CPanelFilter::SetAllFiles(bool on) {
  AllFiles()->SetValue(on);
  PresetChoice()->Enable(!on);
}

// This is the same rule SetAllFiles keeps: the preset can be used only while "All Files" is off.
void CPanelFilter::OnAllFiles(wxCommandEvent& /*event*/) { PresetChoice()->Enable(!AllFiles()->GetValue()); }

void CPanelFilter::OnPreset(wxCommandEvent& /*event*/) {
  // With a parent other than a MyFrame, the event is ignored.
  if (auto* frame = dynamic_cast<MyFrame*>(GetParent())) frame->ShowPresetSearch();
}

void CPanelFilter::OnApply(wxCommandEvent& /*event*/) {
  if (auto* frame = dynamic_cast<MyFrame*>(GetParent())) frame->ApplyFilter();
}
