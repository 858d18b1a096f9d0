#pragma once
// The dialog in which the user picks the target of a move of sub category marks: a main category
// and one of its sub categories. It changes nothing; the caller reads selectedMain and
// selectedSub after OK. Cancel and the close box end it with wxID_CANCEL.
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

class mp3DataBase;

class CMoveCategory : public wxDialog {
public:
  CMoveCategory(wxWindow* parent, wxWindowID id, const wxString& title, mp3DataBase* database,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_DIALOG_STYLE);

  mp3DataBase* database;
  int selectedMain = -1;
  int selectedSub = -1;

private:
  void OnMainSelected(wxListEvent& event);
  void OnSubSelected(wxListEvent& event);
  void FillMainList();
  void FillSubList();

  wxDECLARE_EVENT_TABLE();
};

wxSizer* CreateMoveCategoryLayout(wxWindow* parent, bool callFit, bool setSizer);
