#pragma once
// The bytes a file name gets from a rename dialog. The dialogs show a name through ToWx, so a
// name that is not UTF-8 shows one character per byte; written back whole as UTF-8 it would be
// another name that looks the same. So what the user left as it was keeps its bytes: an
// unchanged name gives the old name itself, and in a changed one only the changed middle is new,
// as long as the name then still shows as the user wrote it (else the whole name is UTF-8).
#include <string>

#include <wx/string.h>

// The name shown as ToWx(oldName), edited by the user into edited.
std::string EditedName(const std::string& oldName, const wxString& edited);

// A group rename (MakeGroupName) whose pattern is found in the name as shown.
std::string GroupRenamedName(const std::string& oldName, const wxString& pattern, const wxString& replacement);
