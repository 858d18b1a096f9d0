#pragma once
// The bytes a file name gets from a rename dialog. The dialogs show a name through ToWx, so a
// byte that is not part of a UTF-8 character shows as its Latin-1 letter; written back whole as
// UTF-8 the name would be another one that looks the same. So what the user left as it was keeps
// its bytes, letter by letter, in names of UTF-8, of stray bytes or of both: an unchanged name
// gives the old name itself, and in a changed one only the changed middle is new (with the
// letters at its seams, where old stray bytes would otherwise join the new ones into another
// letter).
#include <string>

#include <wx/string.h>

// The name shown as ToWx(oldName), edited by the user into edited.
std::string EditedName(const std::string& oldName, const wxString& edited);

// A group rename (MakeGroupName) whose pattern is found in the name as shown.
std::string GroupRenamedName(const std::string& oldName, const wxString& pattern, const wxString& replacement);
