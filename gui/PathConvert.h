#pragma once
// Paths between the file system and wxWidgets. A path is bytes, UTF-8 or not; ToWx is for
// showing one. wx's file functions and its dialogs take a path in wx's file-name form (each
// stray byte as a private character), and its GTK choosers hand the pick back decoded as
// strict UTF-8: an empty text for a name that is not UTF-8. ChosenPath gets the pick's bytes.
#include <string>

#include <wx/string.h>

class wxDirDialog;
class wxFileDialog;

// path in wx's file-name form, for wx's file functions and a dialog's start folder; empty when
// that form would not give the same bytes back (wx would reach another file).
wxString PathToWx(const std::string& path);
// The bytes of a path in wx's file-name form; empty when the text names no path byte for byte.
std::string PathFromWx(const wxString& path);

// The path picked in a confirmed chooser, as its bytes; empty when the pick names no path
// (the caller says so and does nothing with it).
std::string ChosenPath(const wxDirDialog& dialog);
std::string ChosenPath(const wxFileDialog& dialog);
