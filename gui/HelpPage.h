#pragma once
// Where Help finds the README that the build and the installation put beside the programs.
#include <string>

class wxWindow;

// The README below the folder above the program (<prefix>/bin/zubManager reads
// <prefix>/share/doc/qorvindale/README.md; the build tree has the same layout), else the one of
// the configured installation; empty when neither exists.
std::string FindHelpPage(const std::string& programPath);

// Opens the running program's help page in the desktop's browser; nothing when none is found.
void OpenHelpPage();
