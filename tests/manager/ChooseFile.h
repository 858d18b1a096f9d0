#pragma once
// A file dialog answered through the real GTK file chooser: the path is set, the chooser is shown
// until it reports that path as its own, then hidden, as if the user had picked the file. A
// dialog that is never shown reports no path through GetPath, so a stand-in that only calls
// SetPath would hide a program that reads the path in another way than the real dialog gives it.
#include <dlfcn.h>

#include <functional>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/testing.h>
#include <wx/utils.h>

#include "tests/guitest/GuiTest.h"

namespace zubtest {

class ChooseFile : public wxExpectModalBase<wxFileDialog, ChooseFile> {
public:
  explicit ChooseFile(const wxString& path, int answer = wxID_OK) : path(path), answer(answer) {}
  // then runs once the file is chosen, before the program reads the choice (a file that goes
  // away in between, say).
  ChooseFile(const wxString& path, std::function<void()> then) : path(path), answer(wxID_OK), then(std::move(then)) {}

protected:
  int OnInvoked(wxFileDialog* dialog) const override {
    if (answer != wxID_OK) return answer;
    dialog->SetPath(path);
    dialog->Show();
    for (int i = 0; i < 400 && dialog->GetPath() != path; ++i) {
      wxYield();
      wxMilliSleep(5);
    }
    EXPECT_EQ(dialog->GetPath(), path) << "the file chooser did not take the path";
    dialog->Hide();
    if (then) then();
    return answer;
  }
  wxString GetDefaultDescription() const override { return "file dialog choosing \"" + path + "\""; }

private:
  wxString path;
  int answer;
  std::function<void()> then;
};

// A directory dialog answered through the real GTK chooser: the folder is set and the chooser
// accepts it as its OK button would, so the dialog reports the path the way it does for a user.
class ChooseDirectory : public wxExpectModalBase<wxDirDialog, ChooseDirectory> {
public:
  explicit ChooseDirectory(const wxString& path) : path(path) {}

protected:
  int OnInvoked(wxDirDialog* dialog) const override {
    dialog->SetPath(path);
    dialog->Show();
    for (int i = 0; i < 20; ++i) {
      wxYield();
      wxMilliSleep(5);
    }
    // The chooser's own accept (GTK_RESPONSE_ACCEPT), found at run time in the toolkit wx uses.
    using Respond = void (*)(void*, int);
    auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    EXPECT_NE(respond, nullptr);
    if (respond) respond(dialog->GetHandle(), -3);
    for (int i = 0; i < 400 && dialog->GetPath() != path; ++i) {
      wxYield();
      wxMilliSleep(5);
    }
    EXPECT_EQ(dialog->GetPath(), path) << "the directory chooser did not take the path";
    dialog->Hide();
    return wxID_OK;
  }
  wxString GetDefaultDescription() const override { return "directory dialog choosing \"" + path + "\""; }

private:
  wxString path;
};

}  // namespace zubtest
