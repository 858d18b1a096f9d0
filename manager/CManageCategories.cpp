/*
 * Edits the main and sub categories of either the open database or a category file, in a dialog of
 * two lists with buttons. workingSet points at whichever set is edited: the main window's
 * database, or fileSet, which is owned here and filled by Open File. Each edit changes workingSet,
 * sets changed and refills the lists. FillMainList reselects the main row and, through SelectMain,
 * recounts and refills the sub list, while filling keeps the list events raised by the refill from
 * moving the selection. While a file is edited, the database's mark waits in databaseChanged and
 * goes back into changed on Edit DB, OK or close.
 */
#include "manager/CManageCategories.h"

#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "core/CategoryText.h"
#include "core/mp3DataBase.h"
#include "gui/DialogLayout.h"
#include "gui/PathConvert.h"
#include "gui/TextConvert.h"
#include "manager/AppBitmaps.h"
#include "manager/CMoveCategory.h"
#include "manager/CRename.h"
#include "manager/CategoryLists.h"
#include "manager/CategoryTree.h"
#include "manager/FileOperations.h"
#include "manager/FileWildcards.h"
#include "manager/MainFrame.h"
#include "manager/ManagerIds.h"
#include "manager/ShowError.h"
#include "platform/PathLinks.h"
#include "util/Ascii.h"

// A click on a row only selects it, while a double click or Enter on it renames. The char hook
// catches Escape before the dialog's own handling of it.
wxBEGIN_EVENT_TABLE(CManageCategories, wxDialog)
  EVT_LIST_ITEM_SELECTED(ID_CATEGORY_MAIN_LIST, CManageCategories::OnMainSelected)
  EVT_LIST_ITEM_ACTIVATED(ID_CATEGORY_MAIN_LIST, CManageCategories::OnMainActivated)
  EVT_BUTTON(ID_MAIN_UP, CManageCategories::OnMainUp)
  EVT_BUTTON(ID_MAIN_DOWN, CManageCategories::OnMainDown)
  EVT_BUTTON(ID_MAIN_NEW, CManageCategories::OnNewMain)
  EVT_BUTTON(ID_MAIN_RENAME, CManageCategories::OnRenameMain)
  EVT_BUTTON(ID_MAIN_SORT, CManageCategories::OnSortMain)
  EVT_BUTTON(ID_MAIN_DELETE, CManageCategories::OnDeleteMain)
  EVT_LIST_ITEM_SELECTED(ID_CATEGORY_SUB_LIST, CManageCategories::OnSubSelected)
  EVT_LIST_ITEM_ACTIVATED(ID_CATEGORY_SUB_LIST, CManageCategories::OnSubActivated)
  EVT_BUTTON(ID_SUB_UP, CManageCategories::OnSubUp)
  EVT_BUTTON(ID_SUB_DOWN, CManageCategories::OnSubDown)
  EVT_BUTTON(ID_SUB_NEW, CManageCategories::OnNewSub)
  EVT_BUTTON(ID_SUB_RENAME, CManageCategories::OnRenameSub)
  EVT_BUTTON(ID_SUB_SORT, CManageCategories::OnSortSub)
  EVT_BUTTON(ID_SUB_DELETE, CManageCategories::OnDeleteSub)
  EVT_BUTTON(ID_SUB_MOVE, CManageCategories::OnMoveSub)
  EVT_BUTTON(ID_CATEGORY_OPEN_FILE, CManageCategories::OnOpenFile)
  EVT_BUTTON(ID_CATEGORY_SAVE_FILE, CManageCategories::OnSaveFile)
  EVT_BUTTON(ID_CATEGORY_EDIT_DB, CManageCategories::OnEditDb)
  EVT_BUTTON(wxID_OK, CManageCategories::OnOK)
  EVT_CLOSE(CManageCategories::OnClose)
  EVT_CHAR_HOOK(CManageCategories::OnCharHook)
wxEND_EVENT_TABLE()

namespace {
const char* const kChooseFile = "Choose a directory and file name";
// The title suffix used while the database's own categories are edited.
const char* const kInternal = " - [internal DB]";
}  // namespace

// workingSet and database both start at the parent's database. Without a parent both are null,
// every handler returns early and the lists stay empty.
CManageCategories::CManageCategories(MainFrame* parent, wxWindowID id, const wxString& title,
                                     const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog"), baseTitle(title) {
  CreateManageCategoriesLayout(this, true, true);
  workingSet = database = parent ? parent->database.get() : nullptr;
  if (database) SetTitle(baseTitle + kInternal);
  CountMainFiles();
}

// A category set still being edited goes with the dialog; the database never does.
CManageCategories::~CManageCategories() = default;

// The cast holds because the layout creates these ids with NewCategoryList.
wxListCtrl* CManageCategories::MainList() const {
  return static_cast<wxListCtrl*>(FindWindow(ID_CATEGORY_MAIN_LIST));
}
wxListCtrl* CManageCategories::SubList() const {
  return static_cast<wxListCtrl*>(FindWindow(ID_CATEGORY_SUB_LIST));
}

void CManageCategories::Stop(const wxString& text) {
  wxMessageBox(text, "Stop", wxOK | wxICON_INFORMATION, this);
}

// True only on Yes; closing the box counts as No.
bool CManageCategories::Ask(const wxString& text) {
  return wxMessageBox(text, "Note", wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

// Without a set there is nothing to count, but the list is still emptied.
void CManageCategories::CountMainFiles() {
  if (!workingSet) {
    FillMainList();
    return;
  }
  ::CountMainFiles(*workingSet, mainFileCounts);
  FillMainList();
}

// Counts only for a main row that exists; otherwise the old counts stay, but FillSubList shows
// nothing under the same range check.
void CManageCategories::CountSubFiles() {
  if (workingSet && selectedMain >= 0 && selectedMain < workingSet->mainCategories.GetCount())
    ::CountSubFiles(*workingSet, *workingSet->mainCategories.GetAt(selectedMain), subFileCounts);
  FillSubList();
}

void CManageCategories::FillMainList() {
  wxListCtrl* list = MainList();
  // InsertItem and SetItemState raise selection events, and filling makes OnMainSelected ignore
  // them.
  filling = true;
  ResetCategoryList(list, true);
  if (workingSet) {
    for (int i = 0; i < workingSet->mainCategories.GetCount(); ++i) {
      const Cmp3MainCategory& main = *workingSet->mainCategories.GetAt(i);
      list->InsertItem(i, ToWx(main.name));
      // Counts are kept by category id, not by row: a category with id 3 in row 0 shows
      // mainFileCounts[3].
      list->SetItem(i, 1, wxString::Format("%ld", mainFileCounts[static_cast<unsigned>(main.id) % 256u]));
    }
  }
  // A selection that no longer fits the list is not restored, and the sub list is then not
  // refilled here.
  const bool reselect = workingSet && selectedMain >= 0 && selectedMain < list->GetItemCount();
  if (reselect) list->SetItemState(selectedMain, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  filling = false;
  // Selecting the row again is as if the user had: the sub list follows.
  if (reselect) SelectMain(selectedMain);
}

// Unlike the main list, a refill keeps the sub selection, since nothing here clears selectedSub.
void CManageCategories::FillSubList() {
  wxListCtrl* list = SubList();
  filling = true;
  ResetCategoryList(list, true);
  if (workingSet && selectedMain >= 0 && selectedMain < workingSet->mainCategories.GetCount()) {
    const Cmp3MainCategory& main = *workingSet->mainCategories.GetAt(selectedMain);
    for (int i = 0; i < main.subCategories.GetCount(); ++i) {
      const Cmp3SubCategory& sub = *main.subCategories.GetAt(i);
      list->InsertItem(i, ToWx(sub.name));
      // Indexed by id modulo 32, as the main counts are by id modulo 256.
      list->SetItem(i, 1, wxString::Format("%ld", subFileCounts[static_cast<unsigned>(sub.id) % 32u]));
    }
    if (selectedSub >= 0 && selectedSub < list->GetItemCount())
      list->SetItemState(selectedSub, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  filling = false;
}

// A new main row clears the sub selection, since sub rows belong to one main category.
void CManageCategories::SelectMain(int row) {
  selectedMain = row;
  selectedSub = -1;
  CountSubFiles();
}

// Events raised during a refill are ignored; FillMainList calls SelectMain itself.
void CManageCategories::OnMainSelected(wxListEvent& event) {
  if (!filling) SelectMain(static_cast<int>(event.GetIndex()));
}

void CManageCategories::OnSubSelected(wxListEvent& event) {
  if (!filling) selectedSub = static_cast<int>(event.GetIndex());
}

void CManageCategories::OnMainActivated(wxListEvent& /*event*/) { RenameMain(); }
void CManageCategories::OnSubActivated(wxListEvent& /*event*/) { RenameSub(); }

// Step -1 moves the row up, 1 down. From row 0 with step -1, other is -1 and nothing happens. The
// selection follows the moved row; the refill then clears the sub selection through SelectMain.
void CManageCategories::MoveMain(int step) {
  if (!workingSet || selectedMain < 0) return;
  const int other = selectedMain + step;
  if (other < 0 || other >= workingSet->mainCategories.GetCount()) return;
  workingSet->mainCategories.Swap(selectedMain, other);
  selectedMain = other;
  changed = true;
  FillMainList();
}

// Swaps only inside the selected main category; the sub selection follows the moved row and
// survives the refill.
void CManageCategories::MoveSub(int step) {
  if (!workingSet || selectedMain < 0 || selectedSub < 0) return;
  PtrArray<Cmp3SubCategory>& subs = workingSet->mainCategories.GetAt(selectedMain)->subCategories;
  const int other = selectedSub + step;
  if (other < 0 || other >= subs.GetCount()) return;
  subs.Swap(selectedSub, other);
  selectedSub = other;
  changed = true;
  FillSubList();
}

void CManageCategories::OnMainUp(wxCommandEvent& /*event*/) { MoveMain(-1); }
void CManageCategories::OnMainDown(wxCommandEvent& /*event*/) { MoveMain(1); }
void CManageCategories::OnSubUp(wxCommandEvent& /*event*/) { MoveSub(-1); }
void CManageCategories::OnSubDown(wxCommandEvent& /*event*/) { MoveSub(1); }

// Returns false without a message on Cancel or an empty name. name is written before the checks,
// so callers use it only on true.
bool CManageCategories::AskName(const wxString& title, const wxString& current, int id, bool isMain,
                                std::string& name) {
  CRename dialog(this, wxID_ANY, title, current, wxDefaultPosition, wxSize(320, 100), wxDEFAULT_DIALOG_STYLE);
  if (dialog.ShowModal() != wxID_OK || dialog.name.empty()) return false;
  name = FromWx(dialog.name);
  // Only what a category file keeps as it is: the tree must always save.
  const std::string problem = CategoryNameProblem(name, id, isMain);
  if (!problem.empty()) {
    Stop(ToWx(problem));
    return false;
  }
  return true;
}

void CManageCategories::OnNewMain(wxCommandEvent& /*event*/) {
  if (!workingSet) return;
  // A negative id means no id is free; both that and the count limit are checked before the user
  // is asked for a name.
  const int id = SmallestFreeMainId(*workingSet);
  if (workingSet->mainCategories.GetCount() >= MAX_MAIN_CATEGORIES || id < 0) {
    Stop("Maximum number of Main Categories reached.\n\n");
    return;
  }
  std::string name;
  if (!AskName("Create New Main Category", wxEmptyString, id, true, name)) return;
  // Checked without regard to case, so "END" and "End" are refused as well. The check is made for
  // main categories only.
  if (CompareNoCaseAscii(name, "end") == 0) {
    Stop("This name is reserved and may not be used!\n\n");
    return;
  }
  // The new category goes to the end of the list, unselected, with no tagged files yet.
  workingSet->mainCategories.Add(std::make_unique<Cmp3MainCategory>(name.c_str(), id));
  mainFileCounts[id] = 0;
  changed = true;
  FillMainList();
}

void CManageCategories::OnNewSub(wxCommandEvent& /*event*/) {
  if (!workingSet || selectedMain < 0) return;
  Cmp3MainCategory& main = *workingSet->mainCategories.GetAt(selectedMain);
  // Sub ids are free or taken within the selected main category only.
  const int id = SmallestFreeSubId(main);
  if (main.subCategories.GetCount() >= MAX_SUB_CATEGORIES || id < 0) {
    Stop("Maximum number of Sub Categories reached.\n\n");
    return;
  }
  std::string name;
  if (!AskName("Create New Sub Category", wxEmptyString, id, false, name)) return;
  main.subCategories.Add(std::make_unique<Cmp3SubCategory>(name.c_str(), id));
  subFileCounts[id] = 0;
  changed = true;
  FillSubList();
}

void CManageCategories::RenameMain() {
  if (!workingSet || selectedMain < 0) return;
  Cmp3MainCategory& main = *workingSet->mainCategories.GetAt(selectedMain);
  std::string name;
  // The current name is offered for editing; the id stays, so the counts still match.
  if (!AskName("Rename", ToWx(main.name), main.id, true, name)) return;
  main.name = name;
  changed = true;
  FillMainList();
}

void CManageCategories::RenameSub() {
  if (!workingSet || selectedMain < 0 || selectedSub < 0) return;
  Cmp3SubCategory& sub = *workingSet->mainCategories.GetAt(selectedMain)->subCategories.GetAt(selectedSub);
  std::string name;
  if (!AskName("Rename", ToWx(sub.name), sub.id, false, name)) return;
  sub.name = name;
  changed = true;
  FillSubList();
}

void CManageCategories::OnRenameMain(wxCommandEvent& /*event*/) { RenameMain(); }
void CManageCategories::OnRenameSub(wxCommandEvent& /*event*/) { RenameSub(); }

void CManageCategories::OnSortMain(wxCommandEvent& /*event*/) {
  if (!workingSet) return;
  // Rows change places, so both selections are cleared rather than pointing at other categories.
  SortMainCategories(workingSet->mainCategories);
  selectedMain = selectedSub = -1;
  changed = true;
  FillMainList();
}

void CManageCategories::OnSortSub(wxCommandEvent& /*event*/) {
  if (!workingSet || selectedMain < 0) return;
  SortSubCategories(workingSet->mainCategories.GetAt(selectedMain)->subCategories);
  selectedSub = -1;
  changed = true;
  FillSubList();
}

void CManageCategories::OnDeleteMain(wxCommandEvent& /*event*/) {
  if (!workingSet || selectedMain < 0) return;
  const Cmp3MainCategory& main = *workingSet->mainCategories.GetAt(selectedMain);
  wxString question = "Really delete the selected Main Category?";
  // The warning only adds to the question; the delete goes ahead on Yes either way.
  if (mainFileCounts[static_cast<unsigned>(main.id) % 256u] != 0)
    question = "WARNING: the selected Main Category has tagged files!\n\n" + question;
  if (!Ask(question)) return;
  DeleteMainCategory(*workingSet, selectedMain);
  selectedMain = selectedSub = -1;
  changed = true;
  // With no main row selected, the second refill empties the sub list.
  FillMainList();
  FillSubList();
}

void CManageCategories::OnDeleteSub(wxCommandEvent& /*event*/) {
  if (!workingSet || selectedMain < 0 || selectedSub < 0) return;
  const Cmp3SubCategory& sub = *workingSet->mainCategories.GetAt(selectedMain)->subCategories.GetAt(selectedSub);
  wxString question = "Really delete the selected Sub Category?";
  if (subFileCounts[static_cast<unsigned>(sub.id) % 32u] != 0)
    question = "WARNING: the selected Sub Category has tagged files!\n\n" + question;
  if (!Ask(question)) return;
  DeleteSubCategory(*workingSet, selectedMain, selectedSub);
  selectedSub = -1;
  changed = true;
  // Main counts are made again after the delete. The refill reselects the main row, which recounts
  // and refills the sub list.
  CountMainFiles();
  FillSubList();
}

void CManageCategories::OnMoveSub(wxCommandEvent& /*event*/) {
  if (!workingSet || selectedMain < 0 || selectedSub < 0) return;
  const Cmp3MainCategory& source = *workingSet->mainCategories.GetAt(selectedMain);
  const int sourceSub = source.subCategories.GetAt(selectedSub)->id;
  // With no file tagged there is nothing to move, and the user is not asked.
  if (subFileCounts[static_cast<unsigned>(sourceSub) % 32u] == 0) {
    wxMessageBox("There are no files tagged, nothing to move.", "Note", wxOK | wxICON_INFORMATION, this);
    return;
  }
  if (!Ask("WARNING: for all files which have checked this Sub Category,\nthe checkmark will be removed "
           "and moved to the new Sub Category.\n\nDo you want to proceed?"))
    return;
  // The chosen target comes back as row numbers, which are checked against the set before use; any
  // that do not fit end the move silently.
  CMoveCategory dialog(this, wxID_ANY, "Move Category", workingSet);
  if (dialog.ShowModal() != wxID_OK) return;
  if (dialog.selectedMain < 0 || dialog.selectedMain >= workingSet->mainCategories.GetCount()) return;
  const Cmp3MainCategory& target = *workingSet->mainCategories.GetAt(dialog.selectedMain);
  if (dialog.selectedSub < 0 || dialog.selectedSub >= target.subCategories.GetCount()) return;
  MoveSubCategoryMarks(*workingSet, static_cast<uint8_t>(source.id), sourceSub,
                       static_cast<uint8_t>(target.id), target.subCategories.GetAt(dialog.selectedSub)->id);
  changed = true;
  // Both levels are recounted, since tags may have gone to another main category.
  CountMainFiles();
  CountSubFiles();
}

bool CManageCategories::ChooseCategoryFile(bool save, std::string& path) {
  wxString directory;
  // Opening starts at a default name. Saving starts empty, unless a file is edited: then it starts
  // at that file's folder and name.
  wxString name = save ? wxString() : wxString("detailed.zubcat");
  if (save && EditingFile()) {
    directory = PathToWx(FolderOf(categoryFilePath));
    // The name field holds text (GTK takes it as UTF-8): the name goes there as it shows.
    name = ToWx(FileNameOf(categoryFilePath));
  }
  wxFileDialog dialog(this, kChooseFile, directory, name, save ? "*.zubcat" : kOpenCategoryWildcard,
                      save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN, wxDefaultPosition,
                      wxDefaultSize, "filedlg");
  // Cancel returns false. An unreadable name, or a file to open that does not exist, shows the
  // dialog again. The overwrite question for saving comes from the dialog's own style.
  for (;;) {
    if (dialog.ShowModal() != wxID_OK) return false;
    // The dialog's own full path, never its directory and name put together anew.
    path = ChosenPath(dialog);
    if (path.empty()) {
      wxMessageBox("The name of the chosen file could not be read.", "Error", wxOK | wxICON_INFORMATION, this);
      continue;
    }
    if (save || wxFileName::FileExists(PathToWx(path))) return true;
    wxMessageBox("The file '" + ToWx(path) + "' does not exist!", "Error", wxOK | wxICON_INFORMATION, this);
  }
}

void CManageCategories::OnOpenFile(wxCommandEvent& /*event*/) {
  // Another file takes the place of the one edited: its changes are asked for first, as OK and
  // Edit DB do. Cancel keeps it open with them.
  if (!AskSaveCategoryFile()) return;
  std::string path;
  if (!ChooseCategoryFile(false, path)) return;
  // The database's mark is kept only on first leaving it. Once true it stays true, so later files
  // cannot clear it.
  if (workingSet == database && database && !databaseChanged) databaseChanged = changed;
  changed = false;
  // Any file open before is dropped here: its changes were settled by the question above.
  fileSet.reset(new mp3DataBase(std::string()));
  workingSet = fileSet.get();
  categoryFilePath = path;
  try {
    fileSet->LoadCategories(path);
  } catch (const Exception& error) {
    ShowError(error);
    wxMessageBox("The category file could not be read.\nIt may be corrupt or you have no access rights.",
                 "Error", wxOK | wxICON_INFORMATION, this);
    // A file that fails to load is not kept; editing returns to the database, or to nothing
    // without one.
    ShowDatabase();
    return;
  }
  SetTitle(baseTitle + " - [" + ToWx(path) + "]");
  // Edit DB is only useful with a database to go back to.
  FindWindow(ID_CATEGORY_EDIT_DB)->Enable(database != nullptr);
  // Row numbers referred to the previous set, so both selections are cleared.
  selectedMain = selectedSub = -1;
  changed = false;
  CountMainFiles();
  FillSubList();
}

// The file set is dropped, and changed takes back the database's mark, so edits made to the file
// no longer count.
void CManageCategories::ShowDatabase() {
  fileSet.reset();
  workingSet = database;
  changed = databaseChanged;
  FindWindow(ID_CATEGORY_EDIT_DB)->Disable();
  selectedMain = selectedSub = -1;
  // Without a database the title is the bare one and, with workingSet null, the lists are emptied.
  SetTitle(database ? baseTitle + kInternal : baseTitle);
  CountMainFiles();
  FillSubList();
}

bool CManageCategories::SaveCategoryFile() {
  if (!workingSet) return false;
  std::string path;
  // A cancelled choice keeps the dialog open with its changes.
  if (!ChooseCategoryFile(true, path)) return false;
  // Over the file opened, only along the links it was opened through; under another name, only
  // along those that stood there when it was picked, and were the user's own.
  const PathLinks picked = LinksOf(path);
  // A non-empty answer says what link changed; it is shown and nothing is written.
  const std::string linkChange = workingSet->LinkChangeOfCategoryFile(path, picked);
  if (!linkChange.empty()) {
    wxMessageBox("The category file was not saved, and nothing was written:\n" + ToWx(linkChange) +
                     "\n\nRemove the link or put back what was there, then save again, or save under another "
                     "name.",
                 "Error", wxOK | wxICON_INFORMATION, this);
    return false;
  }
  try {
    // The links picked go along, so the write follows the same way that was checked.
    workingSet->SaveCategories(path, picked);
  } catch (const Exception& error) {
    ShowError(error);
    wxMessageBox("The category file could not be written.\nMaybe you have no access rights, or the disk is full.",
                 "Error", wxOK | wxICON_INFORMATION, this);
    return false;
  }
  // Only a file's mark is cleared. Saving the database's categories to a file leaves the database
  // itself changed, since the database is not written here.
  if (EditingFile()) changed = false;
  return true;
}

void CManageCategories::OnSaveFile(wxCommandEvent& /*event*/) { SaveCategoryFile(); }

bool CManageCategories::AskSaveCategoryFile() {
  // Database edits are not asked about; they reach the main window through changed. Yes saves, and
  // returns false if that save fails or is cancelled. No drops the file's changes, and Cancel
  // keeps the dialog as it is.
  if (!changed || workingSet == database) return true;
  const int answer = wxMessageBox("Save current changes?", "Note", wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
  if (answer == wxYES) return SaveCategoryFile();
  return answer == wxNO;
}

void CManageCategories::OnEditDb(wxCommandEvent& /*event*/) {
  // Only from a file, and only with a database to go back to.
  if (!EditingFile() || !database) return;
  if (!AskSaveCategoryFile()) return;
  ShowDatabase();
}

void CManageCategories::OnOK(wxCommandEvent& /*event*/) {
  if (!AskSaveCategoryFile()) return;
  // After a file, changed is given back the database's mark, so a file's edits never count as
  // database changes.
  if (EditingFile()) changed = databaseChanged;
  Finish(wxID_OK);
}

// Works whether the dialog was shown modal or not.
void CManageCategories::Finish(int result) {
  if (IsModal())
    EndModal(result);
  else
    SetReturnCode(result);
}

// The close box and Escape end the dialog without a question; what the main window learns is
// the database's own mark, as after OK.
void CManageCategories::OnClose(wxCloseEvent& /*event*/) {
  if (EditingFile()) changed = databaseChanged;
  Finish(wxID_CANCEL);
}

// Escape goes through Close so that OnClose runs; other keys are passed on.
void CManageCategories::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE) {
    Close();
    return;
  }
  event.Skip();
}

// One column holds three rows: the two category blocks, a horizontal line, and the file buttons
// beside OK. The middle row of three columns holds the main block, a vertical line and the sub
// block, and its outer columns grow.
wxSizer* CreateManageCategoriesLayout(wxWindow* parent, bool callFit, bool setSizer) {
  const int centred = wxALIGN_CENTER | wxALL;
  const int centredVertically = wxALIGN_CENTER_VERTICAL | wxALL;
  const int expanding = wxGROW | wxALL;  // a vertical alignment with wxGROW trips a wx check
  auto* top = new wxFlexGridSizer(1, 0, 0);
  top->AddGrowableCol(0);
  top->AddGrowableRow(0);

  auto* categories = new wxFlexGridSizer(3, 0, 0);
  categories->AddGrowableCol(0);
  categories->AddGrowableCol(2);
  categories->AddGrowableRow(0);
  top->Add(categories, 0, expanding, 5);

  // One side of the dialog: its label, the ids of its list and arrow buttons, the arrow tips, and
  // the other buttons with their text and tips.
  struct Block {
    const char* label;
    int list, up, down;
    const char* upTip;
    const char* downTip;
    std::vector<std::pair<int, std::pair<const char*, const char*>>> buttons;
  };
  const Block blocks[2] = {
      {"Main Categories", ID_CATEGORY_MAIN_LIST, ID_MAIN_UP, ID_MAIN_DOWN,
       "Move selected Main Category up one row", "Move selected Main Category down one row",
       {{ID_MAIN_NEW, {"New", "Create a new Main Category"}},
        {ID_MAIN_RENAME, {"Rename", "Change the name of the selected Main Category"}},
        {ID_MAIN_SORT, {"Sort", "Sort the Main Categories alphabetically"}},
        {ID_MAIN_DELETE, {"Delete", "Delete the selected Main Category"}}}},
      {"Sub Categories", ID_CATEGORY_SUB_LIST, ID_SUB_UP, ID_SUB_DOWN,
       "Move selected Sub Category up one row", "Move selected Sub Category down one row",
       {{ID_SUB_NEW, {"New", "Create a new Sub Category"}},
        {ID_SUB_RENAME, {"Rename", "Change the name of the selected SubCategory"}},
        {ID_SUB_SORT, {"Sort", "Sort the Sub Categories alphabetically"}},
        {ID_SUB_DELETE, {"Delete", "Delete the selected Sub Category"}},
        {ID_SUB_MOVE,
         {"Move", "For all files where the selected Sub Category is checked, the marking is moved to a "
                  "different category"}}}},
  };
  for (int side = 0; side < 2; ++side) {
    const Block& b = blocks[side];
    auto* block = new wxFlexGridSizer(1, 0, 0);
    block->AddGrowableCol(0);
    // Row 1 is the list row, so only the list grows in height.
    block->AddGrowableRow(1);
    categories->Add(block, 0, expanding, 5);
    block->Add(new wxStaticText(parent, ID_DIALOG_TEXT, b.label), 0, centredVertically, 5);
    auto* listRow = new wxFlexGridSizer(2, 0, 0);
    listRow->AddGrowableCol(0);
    listRow->AddGrowableRow(0);
    block->Add(listRow, 0, expanding, 5);
    listRow->Add(NewCategoryList(parent, b.list), 0, expanding, 5);
    auto* arrows = new wxFlexGridSizer(1, 0, 0);
    listRow->Add(arrows, 0, centredVertically, 5);
    auto* up = new wxBitmapButton(parent, b.up, GetAppBitmap(BMP_UP), wxDefaultPosition, wxDefaultSize,
                                  wxBU_AUTODRAW);
    up->SetToolTip(b.upTip);
    arrows->Add(up, 0, centred, 5);
    auto* down = new wxBitmapButton(parent, b.down, GetAppBitmap(BMP_DOWN), wxDefaultPosition,
                                    wxDefaultSize, wxBU_AUTODRAW);
    down->SetToolTip(b.downTip);
    arrows->Add(down, 0, centred, 5);
    // The other buttons wrap three to a row, so the sub block's five take two rows.
    auto* buttons = new wxFlexGridSizer(3, 0, 0);
    block->Add(buttons, 0, centredVertically, 5);
    for (const auto& [id, text] : b.buttons) {
      auto* button = new wxButton(parent, id, text.first);
      button->SetToolTip(text.second);
      buttons->Add(button, 0, centred, 5);
    }
    // The vertical line is added after the first block only, so it lands in the middle column.
    if (side == 0)
      categories->Add(new wxStaticLine(parent, ID_DIALOG_LINE, wxDefaultPosition, wxSize(-1, 20), wxLI_VERTICAL),
                      0, expanding, 5);
  }
  top->Add(new wxStaticLine(parent, ID_DIALOG_LINE, wxDefaultPosition, wxSize(20, -1), wxLI_HORIZONTAL), 0,
           expanding, 5);

  auto* bottom = new wxFlexGridSizer(2, 0, 0);
  bottom->AddGrowableCol(1);
  bottom->AddGrowableRow(0);
  top->Add(bottom, 0, expanding, 5);
  auto* files = new wxFlexGridSizer(3, 0, 0);
  bottom->Add(files, 0, centredVertically, 5);
  const std::pair<int, std::pair<const char*, const char*>> fileButtons[] = {
      {ID_CATEGORY_OPEN_FILE, {"Open File", "Open an external .zubcat file"}},
      {ID_CATEGORY_SAVE_FILE, {"Save File", "Save to an external .zubcat file"}},
      {ID_CATEGORY_EDIT_DB, {"Edit DB", "Edit the category definitions of the currently open database"}},
  };
  for (const auto& [id, text] : fileButtons) {
    auto* button = new wxButton(parent, id, text.first);
    button->SetToolTip(text.second);
    // Edit DB starts disabled while the database is edited; opening a file enables it.
    if (id == ID_CATEGORY_EDIT_DB) button->Disable();
    files->Add(button, 0, centred, 5);
  }
  auto* okCell = new wxFlexGridSizer(2, 0, 0);
  // The growable column pushes OK to the right edge of its cell.
  okCell->AddGrowableCol(0);
  okCell->AddGrowableRow(0);
  bottom->Add(okCell, 0, expanding, 5);
  auto* ok = new wxButton(parent, wxID_OK, "OK");
  ok->SetDefault();
  okCell->Add(ok, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);

  return HandSizerToParent(parent, top, callFit, setSizer);
}
