// The windows disabled behind a long operation come back exactly as they were, a modal dialog
// with its hold on the input.
#include "gui/DisabledWindows.h"

#include <dlfcn.h>

#include <initializer_list>

#include <wx/dialog.h>
#include <wx/frame.h>

#include "tests/guitest/GuiTest.h"

namespace zubtest {
namespace {

// Looks up gtk_widget_has_grab at run time and returns false when the symbol is absent, so the
// grab checks then fail.
bool HoldsGrab(wxWindow* window) {
  const auto hasGrab = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_has_grab"));
  return hasGrab && hasGrab(window->GetHandle());
}

TEST(DisabledWindowsTest, EachWindowComesBackAsItWas) {
  auto* shown = new wxFrame(nullptr, wxID_ANY, "shown");
  auto* disabledBefore = new wxFrame(nullptr, wxID_ANY, "disabled before");
  auto* hidden = new wxFrame(nullptr, wxID_ANY, "hidden");
  auto* box = new wxDialog(shown, wxID_ANY, "box");
  shown->Show();
  disabledBefore->Show();
  disabledBefore->Disable();
  box->Show();
  wxDialog modal(shown, wxID_ANY, "modal");
  wxTEST_DIALOG(modal.ShowModal(), RunDialog<wxDialog>([&](wxDialog* d) {
                  ASSERT_TRUE(HoldsGrab(d));
                  {
                    // While disabled lives only box stays usable; the other windows, the modal d
                    // among them, are off.
                    const DisabledWindows disabled(hidden, box);
                    EXPECT_FALSE(shown->IsThisEnabled());
                    EXPECT_FALSE(d->IsThisEnabled());
                    EXPECT_FALSE(hidden->IsThisEnabled());  // the owner, shown or not
                    EXPECT_TRUE(box->IsThisEnabled());
                  }
                  EXPECT_TRUE(shown->IsThisEnabled());
                  EXPECT_TRUE(d->IsThisEnabled());
                  EXPECT_TRUE(hidden->IsThisEnabled());
                  // A window disabled before the scope stays disabled: each window gets back its
                  // own earlier state, not a blanket enable.
                  EXPECT_FALSE(disabledBefore->IsThisEnabled());
                  // Re-enabling must not cost the modal its grab on the input.
                  EXPECT_TRUE(HoldsGrab(d));
                  d->EndModal(wxID_OK);
                }));
  // Ending the modal loop releases the grab.
  EXPECT_FALSE(HoldsGrab(&modal));
  // The heap windows are destroyed through wx, while modal lives on the stack.
  for (wxWindow* window : std::initializer_list<wxWindow*>{box, shown, disabledBefore, hidden}) window->Destroy();
}

}  // namespace
}  // namespace zubtest
