/*
 * Thin wrappers over wxMessageBox that translate both the text and the caption before showing an
 * OK-only box.
 */
#include "admin/AdminMessages.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

void AdminMessage(wxWindow* parent, const wxString& text) {
  wxMessageBox(wxGetTranslation(text), wxGetTranslation("zubAdmin"), wxOK | wxICON_INFORMATION, parent);
}

void AdminError(wxWindow* parent, const wxString& text) {
  wxMessageBox(wxGetTranslation(text), wxGetTranslation("Error"), wxOK | wxICON_INFORMATION, parent);
}

