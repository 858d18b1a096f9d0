#pragma once
// The "Duplicate Files" dialog of Re-Sync: the files whose name occurs more than once, to play,
// rename or delete until the names are unique. Its rows are the database's duplicates, in
// order. It ends with 0 for Terminate and 1 for Done.
#include "manager/FileListDialog.h"

class Dublettes : public FileListDialog {
public:
  Dublettes(MainFrame* parent, wxWindowID id, const wxString& title,
            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
            long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

protected:
  void RowRemoved(long row) override;

private:
  void OnTerminate(wxCommandEvent& event);

  wxDECLARE_EVENT_TABLE();
};

wxSizer* CreateDublettesLayout(wxWindow* parent, bool callFit, bool setSizer);
