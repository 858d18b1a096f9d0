#include "manager/FileListCtrl.h"

#include <wx/frame.h>
#include <wx/menu.h>

FileListCtrl::FileListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style)
    : wxListCtrl(parent, id, pos, size, style | wxLC_VIRTUAL) {
  Bind(wxEVT_CHAR, &FileListCtrl::OnChar, this);
}

void FileListCtrl::OnChar(wxKeyEvent& event) {
  // A control letter that is also a control character (Ctrl+I is Tab, Ctrl+M Return) goes to
  // the menu item that has it as its accelerator, as it does wherever else the focus is.
  const int code = event.GetKeyCode();
  auto* frame = wxDynamicCast(wxGetTopLevelParent(this), wxFrame);
  wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
  if (bar && event.GetModifiers() == wxMOD_CONTROL && code >= 1 && code <= 26) {
    const int letter = 'A' + code - 1;
    for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
      for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems()) {
        wxAcceleratorEntry* accel = item->GetAccel();
        const bool match = accel && accel->GetFlags() == wxACCEL_CTRL && accel->GetKeyCode() == letter;
        delete accel;
        if (!match) continue;
        if (item->IsEnabled()) {
          wxCommandEvent command(wxEVT_MENU, item->GetId());
          command.SetEventObject(frame);
          frame->GetEventHandler()->ProcessEvent(command);
        }
        return;
      }
    }
  }
  event.Skip();
}

wxString FileListCtrl::OnGetItemText(long item, long /*column*/) const {
  return rowSource ? rowSource->GetRowLabel(item) : wxString();
}

int FileListCtrl::OnGetItemImage(long item) const {
  return rowSource ? rowSource->GetRowImage(item) : -1;
}
