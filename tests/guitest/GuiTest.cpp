#include "tests/guitest/GuiTest.h"

#include <wx/app.h>
#include <wx/dialog.h>

namespace zubtest {

TestingModalHook::TestingModalHook(const char* file, int line, const char* func)
    : wxTestingModalHook(file, line, func), file(file ? file : __FILE__), line(line) {}

int TestingModalHook::Enter(wxDialog* dialog) {
  const int result = wxTestingModalHook::Enter(dialog);
  // The failure is reported already; never leave a real dialog waiting for a human.
  return result == wxID_NONE ? wxID_CANCEL : result;
}

void TestingModalHook::ReportFailure(const wxString& message) {
  ADD_FAILURE_AT(file, line) << message.ToStdString(wxConvUTF8);
}

ExpectMessage::ExpectMessage(const wxString& textPart, int answer, const wxString& caption)
    : textPart(textPart), answer(answer), caption(caption) {}

int ExpectMessage::OnInvoked(wxMessageDialog* dialog) const {
  EXPECT_NE(dialog->GetMessage().find(textPart), wxString::npos)
      << "message box \"" << dialog->GetMessage().ToStdString(wxConvUTF8) << "\" lacks \""
      << textPart.ToStdString(wxConvUTF8) << "\"";
  if (!caption.empty()) {
    EXPECT_EQ(dialog->GetTitle(), caption);
  }
  switch (answer) {
    case wxYES: return wxID_YES;
    case wxNO: return wxID_NO;
    case wxCANCEL: return wxID_CANCEL;
    case wxOK: return wxID_OK;
    default: return answer;
  }
}

wxString ExpectMessage::GetDefaultDescription() const {
  return "message box with \"" + textPart + "\"";
}

void SendCommand(wxWindow* target, wxEventType type, int id, int intValue, const wxString& text) {
  wxCommandEvent event(type, id);
  event.SetEventObject(target);
  event.SetInt(intValue);
  event.SetString(text);
  target->GetEventHandler()->ProcessEvent(event);
}

void SendMenu(wxWindow* frame, int id) { SendCommand(frame, wxEVT_MENU, id); }

void ClickButton(wxWindow* parent, int id) {
  wxWindow* button = parent->FindWindow(id);
  ASSERT_NE(button, nullptr) << "no button " << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

void ProcessIdle(wxWindow* top) {
  if (wxTheApp) wxTheApp->ProcessPendingEvents();
  top->UpdateWindowUI(wxUPDATE_UI_RECURSE);
}

}  // namespace zubtest
