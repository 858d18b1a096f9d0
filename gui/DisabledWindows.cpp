#include "gui/DisabledWindows.h"

#include <dlfcn.h>

#include <wx/toplevel.h>

namespace {

// GTK's grab calls, asked for at run time in the toolkit wx itself uses.
template <class Function>
Function Gtk(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

bool HoldsGrab(const wxWindow& window) {
#ifdef __WXGTK__
  static const auto hasGrab = Gtk<int (*)(void*)>("gtk_widget_has_grab");
  return hasGrab && window.GetHandle() && hasGrab(window.GetHandle());
#else
  (void)window;
  return false;
#endif
}

void GiveGrabBack(wxWindow& window) {
#ifdef __WXGTK__
  static const auto grabAdd = Gtk<void (*)(void*)>("gtk_grab_add");
  if (grabAdd && window.GetHandle() && !HoldsGrab(window)) grabAdd(window.GetHandle());
#else
  (void)window;
#endif
}

}  // namespace

DisabledWindows::DisabledWindows(wxWindow* owner, const wxWindow* except) {
  // In the order the program made them: the grabs go back in that order, the last one on top.
  for (wxWindow* window : wxTopLevelWindows) {
    if (window == except || !window->IsThisEnabled()) continue;
    if (window == owner || window->IsShown()) disabled.push_back({window, HoldsGrab(*window)});
  }
  if (owner && !owner->IsTopLevel() && owner->IsThisEnabled()) disabled.push_back({owner, false});
  for (Disabled& entry : disabled) entry.window->Disable();
}

DisabledWindows::~DisabledWindows() {
  for (Disabled& entry : disabled)
    if (entry.window) entry.window->Enable();
  for (Disabled& entry : disabled)
    if (entry.window && entry.grabbed && entry.window->IsShown()) GiveGrabBack(*entry.window);
}
