#pragma once
// The windows of a program disabled while a long operation runs on the GUI thread, and each given
// back exactly the state it had. GTK takes a modal dialog's hold on the input (its grab) away
// when the dialog is disabled and does not give it back when it is enabled again: without it the
// windows behind the dialog would take clicks while the dialog is still up.
#include <vector>

#include <wx/weakref.h>
#include <wx/window.h>

class DisabledWindows {
public:
  // Disables owner (shown or not) and every other shown top-level window but except.
  explicit DisabledWindows(wxWindow* owner, const wxWindow* except = nullptr);
  ~DisabledWindows();
  DisabledWindows(const DisabledWindows&) = delete;
  DisabledWindows& operator=(const DisabledWindows&) = delete;

private:
  struct Disabled {
    wxWeakRef<wxWindow> window;
    bool grabbed;  // it held the input as a modal dialog does
  };
  std::vector<Disabled> disabled;  // in the order the program made them
};
