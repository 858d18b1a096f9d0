#pragma once
// The two-column grid that the dialogs of zubPlayer and zubAdmin and zubPlayer's filter panel
// are built from: labels on the left (right-aligned), controls on the right (the column
// stretches), a border of 5 around every item.
#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

class wxFlexGridSizer;
class wxSizer;
class wxSpinCtrl;
class wxTextCtrl;
class wxWindow;

// The id of every label.
constexpr int ID_DIALOG_LABEL = 10000;

// What every layout builder ends with: with setSizer the parent takes top, with fit as well it
// is sized to top's minimum. Returns top.
wxSizer* HandSizerToParent(wxWindow* parent, wxSizer* top, bool fit, bool setSizer);

class DialogGrid {
public:
  explicit DialogGrid(wxWindow* parent);

  void AddLabel(const wxString& label);
  // An empty 20 x 20 cell in the label column.
  void AddSpacer();
  void AddText(const wxString& label, int id, int width, const wxString& tooltip, long style = 0);
  void AddSpin(const wxString& label, int id, int min, int max, int initial, const wxString& tooltip);
  void AddChoice(const wxString& label, int id, int width, const std::vector<std::string>& entries,
                 const wxString& tooltip = wxString());
  void AddCheck(const wxString& text, int id, const wxString& tooltip = wxString());
  // "OK" (the default button) and "Cancel" beside each other, under a spacer; with a helpId,
  // "Help" between them.
  void AddButtons(int helpId = -1);

  // Hands the grid to the parent as asked and returns it.
  wxSizer* Finish(bool fit, bool setSizer);

  wxWindow* parent;
  wxFlexGridSizer* grid;
};

// What a dialog showed, so that OK on a control the user did not touch keeps the stored value
// (a text shown through a conversion, or a number clipped to a spin control's range, would
// otherwise come back changed).
class ShownValues {
public:
  void Show(wxTextCtrl* control, const std::string& value);
  void Show(wxSpinCtrl* control, int value);
  // The control's value into value, unless the control still shows what Show put there.
  void Take(const wxTextCtrl* control, std::string& value) const;
  void Take(const wxSpinCtrl* control, int& value) const;

private:
  std::map<const wxWindow*, wxString> texts;
  std::map<const wxWindow*, int> numbers;
};
