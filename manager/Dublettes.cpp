/*
 * Shows the database's duplicates list as rows of a FileListDialog, one path per row in list
 * order. When the base dialog removes a row after a rename or delete, RowRemoved removes the entry
 * at the same index, keeping row i and entry i together. Terminate asks for confirmation and ends
 * the dialog with 0.
 */
#include "manager/Dublettes.h"

#include <wx/msgdlg.h>

#include "core/mp3DataBase.h"
#include "manager/MainFrame.h"
#include "manager/ManagerIds.h"

wxBEGIN_EVENT_TABLE(Dublettes, FileListDialog)
  EVT_BUTTON(ID_FILES_TERMINATE, Dublettes::OnTerminate)
wxEND_EVENT_TABLE()

Dublettes::Dublettes(MainFrame* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                     const wxSize& size, long style)
    : FileListDialog(parent, id, title, pos, size, style) {
  CreateDublettesLayout(this, false, true);
  // One column 32000 pixels wide, so long paths are not cut off.
  List()->InsertColumn(0, "Column 1", wxLIST_FORMAT_LEFT, 32000);
  // Without a database the list stays empty.
  if (frame->database) {
    const ExtPtrArray<std::string>& duplicates = frame->database->duplicates;
    for (int i = 0; i < duplicates.GetCount(); ++i) AppendRow(*duplicates.GetAt(i));
  }
}

void Dublettes::RowRemoved(long row) {
  // The rows are the duplicates list: the entry of a renamed or deleted file goes with its row.
  if (frame->database && row < frame->database->duplicates.GetCount())
    frame->database->duplicates.RemoveAt(static_cast<int>(row));
}

void Dublettes::OnTerminate(wxCommandEvent& /*event*/) {
  // Only Yes ends the dialog; No leaves it open.
  if (wxMessageBox("This will terminate the whole application,\nso you can manually fix the "
                   "problem with duplicate files later.\n\nDo you really want to do this?",
                   "WARNING", wxYES_NO | wxICON_QUESTION, this) == wxYES)
    Finish(0);
}

wxSizer* CreateDublettesLayout(wxWindow* parent, bool callFit, bool setSizer) {
  // Terminate is the one button this class handles itself, through its event table.
  return CreateFileListLayout(
      parent, callFit, setSizer,
      {{ID_FILES_PLAY, "&Play", "Play the selected file"},
       {ID_FILES_STOP, "&Stop", "Stop playing the file"},
       {ID_FILES_RENAME, "&Rename", "Rename the selected file"},
       {ID_FILES_GROUP_RENAME, "&Group Rename", "Rename all selected files"},
       {ID_FILES_DELETE, "&Delete", "Delete the selected file(s)"},
       {ID_FILES_TERMINATE, "&Terminate", "Terinnate the whole application"},
       {ID_FILES_DONE, "&Done", "Exit Dialog"}});
}
