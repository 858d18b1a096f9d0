/*
 * Lets the user add directories whose files are then listed one path per row in the dialog's
 * single column. Only the Add Directory button is handled in this file.
 */
#include "manager/CFileRename.h"

#include <wx/msgdlg.h>

#include "manager/FileOperations.h"
#include "manager/MainFrame.h"
#include "manager/ManagerIds.h"
#include "gui/TextConvert.h"

wxBEGIN_EVENT_TABLE(CFileRename, FileListDialog)
  EVT_BUTTON(ID_FILES_ADD_DIRECTORY, CFileRename::OnAddDirectory)
wxEND_EVENT_TABLE()

CFileRename::CFileRename(MainFrame* parent, wxWindowID id, const wxString& title,
                         const wxPoint& pos, const wxSize& size, long style)
    : FileListDialog(parent, id, title, pos, size, style) {
  CreateFileRenameLayout(this, false, true);
  // The very wide column keeps long paths from being cut off.
  List()->InsertColumn(0, "Column 1", wxLIST_FORMAT_LEFT, 32000);
}

void CFileRename::OnAddDirectory(wxCommandEvent& /*event*/) {
  std::string chosen;
  // The last directory chosen is the starting point, and it changes only when the user confirms a
  // choice.
  if (!frame->ChooseDirectory(this, "Add a directory", lastDirectory, chosen)) return;
  lastDirectory = chosen;
  ListDirectory(chosen);
}

void CFileRename::ListDirectory(const std::string& path) {
  for (const ListedEntry& entry : ListFilesBelow(path)) {
    // A folder that cannot be read gets its own message box, and the listing goes on with the
    // other entries.
    if (entry.unreadableFolder) {
      wxMessageBox("Can not find or open the directory '" + ToWx(entry.path) +
                       "'.\n\nCheck your permissions.",
                   "Error", wxOK | wxICON_INFORMATION);
      continue;
    }
    AppendRow(entry.path);
    // rowCount grows only for rows actually appended.
    ++rowCount;
  }
}

wxSizer* CreateFileRenameLayout(wxWindow* parent, bool callFit, bool setSizer) {
  return CreateFileListLayout(parent, callFit, setSizer,
                              {{ID_FILES_ADD_DIRECTORY, "&Add Directory", nullptr},
                               {ID_FILES_PLAY, "&Play", "Play the selected file"},
                               {ID_FILES_STOP, "&Stop", "Stop playing the file"},
                               {ID_FILES_RENAME, "&Rename", "Rename the selected file"},
                               {ID_FILES_GROUP_RENAME, "&Group Rename", "Rename all selected files"},
                               {ID_FILES_DELETE, "&Delete", "Delete the selected file(s)"},
                               {ID_FILES_DONE, "&Done", "Exit Dialog"}});
}
