/*
 * Shows a core exception's text in a modal box titled Error.
 */
#include "manager/ShowError.h"

#include <wx/msgdlg.h>

#include "gui/TextConvert.h"

void ShowError(const Exception& error) {
  wxMessageBox(ToWx(error.GetText()), "Error", wxOK | wxICON_INFORMATION);
}
