#pragma once
#include <optional>

#include <wx/app.h>

#include "gui/DisabledWindows.h"

namespace zub_detail {
// Keeps the owner (and every other window but the box) disabled and the box alive exactly while
// the work runs, also when it throws; a modal owner stays modal after.
class WaitMessageScope {
public:
  WaitMessageScope(wxWindow* owner, const wxString& text)
      : box(new MyWaitMessage(owner, wxID_ANY, wxEmptyString)) {
    disabled.emplace(owner, box);
    box->Show();
    while (wxTheApp && wxTheApp->Pending()) wxTheApp->Dispatch();
    box->SetMessage(text);
  }
  ~WaitMessageScope() {
    box->mayClose = true;
    box->Close(false);
    disabled.reset();
    box->Destroy();
  }
  WaitMessageScope(const WaitMessageScope&) = delete;
  WaitMessageScope& operator=(const WaitMessageScope&) = delete;

private:
  MyWaitMessage* box;
  std::optional<DisabledWindows> disabled;
};
}  // namespace zub_detail

template <class Work>
void RunWithWaitMessage(wxWindow* owner, const wxString& text, Work&& work) {
  zub_detail::WaitMessageScope scope(owner, text);
  work();
}
