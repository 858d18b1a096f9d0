#include "manager/ShowError.h"

#include <wx/msgdlg.h>

void ShowError(const Exception& error) {
  wxMessageBox(wxString::FromUTF8(error.GetText()), "Error", wxOK | wxICON_INFORMATION);
}
