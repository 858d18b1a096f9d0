#pragma once
// Help in zubAdmin: the README in the desktop's browser. zubAdmin runs as root, and no browser is
// ever started as root.
#include <string>

class wxWindow;

// The help page found beside the program (see gui/HelpPage.h); as root, as below.
void OpenAdminHelp(wxWindow* parent);
// For root: through sudo or pkexec the page opens as the user who started zubAdmin so; for root
// alone a box names the file.
void OpenHelpAsInvokingUser(wxWindow* parent, const std::string& page);
