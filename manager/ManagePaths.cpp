/*
 * Edits a working copy of the database's search paths. The constructor copies them into pathList
 * and shows one list-box line per path, Add and Remove change pathList and the list box together,
 * and OK copies pathList back over the database's paths. Each line carries its path's exact bytes
 * as client data, so removing a line never depends on how its text was shown. Remove and OK are
 * enabled only while the list has at least one line.
 */
#include "manager/ManagePaths.h"

#include <memory>

#include <wx/button.h>
#include <wx/clntdata.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "core/mp3DataBase.h"
#include "gui/DialogLayout.h"
#include "gui/TextConvert.h"
#include "manager/MainFrame.h"
#include "manager/ManagerIds.h"

namespace {
// The bytes of a line's path: its text shows them only as well as a window can.
struct PathData : wxClientData {
  explicit PathData(std::string path) : path(std::move(path)) {}
  std::string path;
};
// The list box owns each PathData and deletes it with its line, so deleting a line also frees its
// copy of the path.
void AppendLine(wxListBox* list, const std::string& path) { list->Append(ToWx(path), new PathData(path)); }
}  // namespace

wxBEGIN_EVENT_TABLE(ManagePaths, wxDialog)
  EVT_BUTTON(ID_PATH_ADD, ManagePaths::OnAdd)
  EVT_BUTTON(ID_PATH_REMOVE, ManagePaths::OnRemove)
  EVT_BUTTON(wxID_OK, ManagePaths::OnOK)
  EVT_CLOSE(ManagePaths::OnClose)
wxEND_EVENT_TABLE()

ManagePaths::ManagePaths(MainFrame* parent, wxWindowID id, const wxString& caption,
                         const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, caption, pos, size, style, "dialog"), frame(parent) {
  // The controls must exist before FindWindow can find the list and the buttons used below.
  CreateManagePathsLayout(this, true, true);
  // Without an open database, pathList and the list start empty and OK has nothing to write back.
  if (frame->database) {
    const SortedPtrArray<std::string>& paths = *frame->database->searchPaths;
    for (int i = 0; i < paths.GetCount(); ++i)
      pathList.Append(new std::string(*paths.GetAt(i)));
  }
  // The list box sorts its own lines (wxLB_SORT), so line positions need not match pathList's
  // indices; a line is tied to its path through its PathData, not its position.
  for (int i = 0; i < pathList.GetCount(); ++i) AppendLine(List(), *pathList.GetAt(i));
  EnableButtons();
}

wxListBox* ManagePaths::List() const { return static_cast<wxListBox*>(FindWindow(ID_PATH_LISTBOX)); }

// Called after every change to the list; with no line both Remove and OK are greyed out, so OK
// never empties the database's paths.
void ManagePaths::EnableButtons() {
  const bool any = List()->GetCount() > 0;
  FindWindow(ID_PATH_REMOVE)->Enable(any);
  FindWindow(wxID_OK)->Enable(any);
}

void ManagePaths::OnAdd(wxCommandEvent& /*event*/) {
  std::string chosen;
  // A cancelled choice or an empty path changes nothing, not even lastDirectory.
  if (!frame->ChooseSearchDirectory(this, lastDirectory, chosen) || chosen.empty()) return;
  lastDirectory = chosen;
  // A negative result from Insert adds no line, so pathList and the list box stay in step; the
  // buttons are refreshed either way.
  if (pathList.Insert(std::make_unique<std::string>(chosen)) >= 0) AppendLine(List(), chosen);
  EnableButtons();
}

void ManagePaths::OnRemove(wxCommandEvent& /*event*/) {
  wxListBox* list = List();
  const int selected = list->GetSelection();
  if (selected != wxNOT_FOUND) {
    // The path is copied out before Delete, because Delete frees the line's PathData.
    const std::string path = static_cast<PathData*>(list->GetClientObject(static_cast<unsigned>(selected)))->path;
    pathList.Remove(&path);
    list->Delete(static_cast<unsigned>(selected));
  }
  EnableButtons();
}

void ManagePaths::OnOK(wxCommandEvent& /*event*/) {
  // The return code is set first because Close below runs through OnClose.
  SetReturnCode(wxID_OK);
  if (frame->database) {
    SortedPtrArray<std::string>& paths = *frame->database->searchPaths;
    // The database's paths are replaced whole by fresh copies; pathList keeps its own strings.
    paths.Clear();
    for (int i = 0; i < pathList.GetCount(); ++i) paths.Append(new std::string(*pathList.GetAt(i)));
  }
  Close(false);
}

void ManagePaths::OnClose(wxCloseEvent& /*event*/) {
  // With at least one line the dialog ends; with none it stays open and shows the reason.
  if (List()->GetCount() > 0) {
    if (IsModal())
      EndModal(1);
    else
      SetReturnCode(1);
    return;
  }
  wxMessageBox("You must add at least one search path, or click the 'Cancel' button.", "Error",
               wxOK | wxICON_INFORMATION, this);
}

wxSizer* CreateManagePathsLayout(wxWindow* parent, bool callFit, bool setSizer) {
  // One column holds the explanation above a row with the list and the buttons; the growable row
  // and column give any extra size to the list.
  auto* top = new wxFlexGridSizer(1, 0, 0);
  top->AddGrowableCol(0);
  top->AddGrowableRow(0);
  top->Add(new wxStaticText(
               parent, ID_DIALOG_TEXT,
               "It is STRONGLY recommended that you have only ONE directory on a single harddrive, "
               "where all your mp3 files are located.\n\nzubStation can handle multiple databases, "
               "but all databases must be located within the same path.\nSo it is strongly "
               "recommended that ALL the databases are placed at the toplevel directory of your "
               "mp3 files hierarchy and that there is only ONE\ntoplevel directory with any number "
               "of sublevel directories for your mp3 files.\n\nExample:\nOn your harddrive D: you "
               "have a directory named 'mp3'.\nIn this directory are located ALL your mp3 files in "
               "any number of (nested) subdirectories.\nYour one and only path should then be "
               "'D:\\mp3'.\n",
               wxDefaultPosition, wxDefaultSize, 0, "staticText"),
           0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

  auto* row = new wxFlexGridSizer(2, 0, 0);
  row->AddGrowableCol(0);
  row->AddGrowableRow(0);
  top->Add(row, 0, wxGROW | wxALL, 5);
  row->Add(new wxListBox(parent, ID_PATH_LISTBOX, wxDefaultPosition, wxSize(80, 100), 0, nullptr,
                         wxLB_SORT | wxLB_SINGLE, wxDefaultValidator, "listBox"),
           0, wxGROW | wxALL, 5);

  auto* buttons = new wxFlexGridSizer(1, 0, 0);
  row->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP | wxALL, 5);
  buttons->Add(new wxButton(parent, ID_PATH_ADD, "&Add"), 0, wxALIGN_CENTER | wxALL, 5);
  buttons->Add(new wxButton(parent, ID_PATH_REMOVE, "&Remove"), 0, wxALIGN_CENTER | wxALL, 5);
  // An empty 20 by 20 gap separates Add and Remove from OK and Cancel.
  buttons->Add(20, 20, 0, wxALIGN_CENTER | wxALL, 5);
  auto* ok = new wxButton(parent, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxALIGN_CENTER | wxALL, 5);
  buttons->Add(new wxButton(parent, wxID_CANCEL, "&Cancel"), 0, wxALIGN_CENTER | wxALL, 5);

  return HandSizerToParent(parent, top, callFit, setSizer);
}
