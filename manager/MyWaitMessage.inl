#pragma once
#include <wx/app.h>

namespace zub_detail {
// Keeps the owner disabled and the box alive exactly while the work runs, also when it throws.
class WaitMessageScope {
public:
  WaitMessageScope(wxWindow* owner, const wxString& text)
      : owner(owner), box(new MyWaitMessage(owner, wxID_ANY, wxEmptyString)) {
    owner->Disable();
    box->Show();
    while (wxTheApp && wxTheApp->Pending()) wxTheApp->Dispatch();
    box->SetMessage(text);
  }
  ~WaitMessageScope() {
    box->mayClose = true;
    box->Close(false);
    owner->Enable();
    box->Destroy();
  }
  WaitMessageScope(const WaitMessageScope&) = delete;
  WaitMessageScope& operator=(const WaitMessageScope&) = delete;

private:
  wxWindow* owner;
  MyWaitMessage* box;
};
}  // namespace zub_detail

template <class Work>
void RunWithWaitMessage(wxWindow* owner, const wxString& text, Work&& work) {
  zub_detail::WaitMessageScope scope(owner, text);
  work();
}
