#pragma once
// Message boxes of zubAdmin.
#include <wx/string.h>
#include <wx/window.h>

// A box captioned "zubAdmin" with the information icon (text passes translation).
void AdminMessage(wxWindow* parent, const wxString& text);
// A failure: captioned "Error".
void AdminError(wxWindow* parent, const wxString& text);
