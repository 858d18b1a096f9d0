#include "admin/AdminMessages.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {
const char* const HELP_PAGE = "file:///usr/share/doc/qorvindale/README.md";
}

void AdminMessage(wxWindow* parent, const wxString& text) {
  wxMessageBox(wxGetTranslation(text), wxGetTranslation("zubAdmin"), wxOK | wxICON_INFORMATION, parent);
}

void AdminError(wxWindow* parent, const wxString& text) {
  wxMessageBox(wxGetTranslation(text), wxGetTranslation("Error"), wxOK | wxICON_INFORMATION, parent);
}

void OpenHelpPage() { wxLaunchDefaultBrowser(HELP_PAGE); }
