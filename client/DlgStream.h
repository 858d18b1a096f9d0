#pragma once
// The Stream Options dialog: where the service streams to, the stream's format and encoder
// options, and what is announced to Icecast, edited on the caller's record. Nothing is sent:
// the server takes the record when it creates the service.
#include <wx/dialog.h>

#include "gui/DialogLayout.h"
#include "protocol/StreamSettings.h"

class wxSizer;

wxSizer* CreateDlgStreamLayout(wxWindow* parent, bool fit, bool setSizer);

class CDlgStream : public wxDialog {
public:
  CDlgStream(wxWindow* parent, CStreamSettings* settings, wxWindowID id, const wxString& caption,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
             long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

  // A choice whose stored value is none of its entries shows no selection.
  bool TransferDataToWindow() override;
  // A choice without a selection keeps the stored value.
  bool TransferDataFromWindow() override;

private:
  CStreamSettings* settings;
  ShownValues shown;

  wxDECLARE_EVENT_TABLE();
};
