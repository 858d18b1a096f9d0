// Opening, creating, saving, closing and re-synchronising the database.
#include <memory>

#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "core/mp3DataBase.h"
#include "gui/PathConvert.h"
#include "gui/TextConvert.h"
#include "manager/CFileRename.h"
#include "manager/FileWildcards.h"
#include "manager/MainFrame.h"
#include "manager/ManagePaths.h"
#include "manager/ManagerIds.h"
#include "manager/MyWaitMessage.h"
#include "manager/ShowError.h"
#include "manager/Unassigned.h"
#include "platform/FileVersion.h"
#include "platform/PathLinks.h"

namespace {
const char* const kChooseFile = "Choose a directory and file name";
const char* const kDatabaseExtension = ".zubdb";
// A pick that names no path: nothing is done with it.
const char* const kUnreadableFile = "The name of the chosen file could not be read.";
const char* const kUnreadableFolder = "The name of the chosen directory could not be read.";

void Note(wxWindow* parent, const wxString& text) {
  wxMessageBox(text, "Note", wxOK | wxICON_INFORMATION, parent);
}
void Error(wxWindow* parent, const wxString& text) {
  wxMessageBox(text, "Error", wxOK | wxICON_INFORMATION, parent);
}

// zubStation looks for <name>.zubdb: a database file always carries the extension.
std::string WithDatabaseExtension(std::string path) {
  const std::string ext = kDatabaseExtension;
  if (path.empty()) return path;
  if (path.size() < ext.size() || path.compare(path.size() - ext.size(), ext.size(), ext) != 0)
    path += ext;
  return path;
}
// Whether path names a file; wx's own test takes the path in its file-name form.
bool FileExists(const std::string& path) { return wxFileName::FileExists(PathToWx(path)); }
}  // namespace

void MainFrame::DropDatabase() {
  ClearListRows();
  database.reset();
  databaseOnDisk = false;
  wxComboBox* combo = PresetCombo();
  combo->Clear();
  combo->ChangeValue(wxString());
}

void MainFrame::OpenDatabase(const std::string& path) {
  // No path is no file: the open database stays.
  if (path.empty()) {
    Error(this, kUnreadableFile);
    return;
  }
  if (database) DropDatabase();
  database = std::make_unique<mp3DataBase>(path);
  try {
    database->Load();
    databaseOnDisk = true;
    writable = CanWriteDatabase(path);
    modified = false;
    if (!writable) {
      ShowFilterView();
      Note(this,
           "No write permissions for the database.\n\nOnly the filter view will be enabled for "
           "selective playback,\nyou will not be able to make changes to the database.");
    }
    BuildCategoryPages();
    wxComboBox* combo = PresetCombo();
    for (int i = 0; i < database->presets.GetCount(); ++i)
      combo->Append(ToWx(database->presets.GetAt(i)->presetName));
    FillViewControls();
    refreshLevel = REFRESH_LIST;
  } catch (const Exception& error) {
    ShowError(error);
    DropDatabase();
    writable = true;
    BuildCategoryPages();
    UpdateMenuState();
    // The refresh empties the first page, the path label and the list of the dropped database.
    refreshLevel = REFRESH_CONTROLS;
  }
}

bool MainFrame::CloseDatabase() {
  if (!AskSave()) return false;
  DropDatabase();
  modified = false;
  ShowFileView();
  ClearListRows();
  BuildCategoryPages();
  UpdateMenuState();
  FindWindow(ID_PATH_LABEL)->SetLabel(wxString());
  writable = true;
  return true;
}

void MainFrame::OnCloseDatabase(wxCommandEvent& /*event*/) { CloseDatabase(); }

void MainFrame::OnOpenDatabase(wxCommandEvent& /*event*/) {
  if (!AskSave()) return;
  wxFileDialog dialog(this, kChooseFile, wxEmptyString, "zubManager.zubdb", kOpenDatabaseWildcard,
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize,
                      "filedlg");
  if (dialog.ShowModal() != wxID_OK) return;
  // The chosen file as the dialog reports it whole. GTK's directory is the folder the chooser
  // showed, not the file's: a typed "sub/x.zubdb", a typed full path or a Recent pick lie elsewhere.
  OpenDatabase(ChosenPath(dialog));
}

void MainFrame::OnSave(wxCommandEvent& /*event*/) {
  if (!database) return;
  if (SaveDatabase()) SaveSettings();
  UpdateMenuState();
}

void MainFrame::OnNewDatabase(wxCommandEvent& /*event*/) {
  if (!AskSave()) return;
  Note(this,
       "A new database is created in three simple steps.\n\nStep 1:\n\nSelect the directory and "
       "file name of the new database.\n\nIt is STRONGLY RECOMMENDED that you place all your mp3 "
       "files below a single top-level directory\n(with any number of subdirectories) on a single "
       "drive. It is no good practice to spread your mp3\nfiles over multiple drives or top-level "
       "directories.\n\nThe one and only one top-level directory should be used for the database.");
  const wxString startDirectory = wxGetCwd();
  wxFileDialog databaseDialog(this, kChooseFile, startDirectory, "zubManager.zubdb", "*.zubdb",
                              wxFD_SAVE, wxDefaultPosition, wxDefaultSize, "filedlg");
  if (databaseDialog.ShowModal() != wxID_OK) return;
  const std::string chosenPath = ChosenPath(databaseDialog);
  if (chosenPath.empty()) {
    Error(this, kUnreadableFile);
    return;
  }
  const std::string databasePath = WithDatabaseExtension(chosenPath);
  // What stands at the name as it is picked: the save goes through no link put there later, and
  // replaces only this file without asking again.
  const PathLinks pickedLinks = LinksOf(databasePath);
  const FileVersion pickedVersion = VersionOf(databasePath);
  // Asked here, about the file that will be written: GTK's own question concerns the name as
  // typed, and wx may still add the extension after it.
  if (FileExists(databasePath) &&
      wxMessageBox("The file '" + ToWx(databasePath) + "' exists already.\nDo you want to replace it?",
                   "Note", wxYES_NO | wxICON_QUESTION, this) != wxYES)
    return;

  Note(this,
       "Step 2:\n\nNow please pick a category file, which will be used to categorize your mp3 "
       "files.\n\nYou can edit the categories at any time to fit your requirements.");
  wxFileDialog categoryDialog(this, kChooseFile, startDirectory, "detailed.zubcat", kOpenCategoryWildcard,
                              wxFD_OPEN, wxDefaultPosition, wxDefaultSize, "filedlg");
  if (categoryDialog.ShowModal() != wxID_OK) return;
  std::string categoryPath = ChosenPath(categoryDialog);
  while (!FileExists(categoryPath)) {
    Error(this, categoryPath.empty() ? wxString(kUnreadableFile)
                                     : "The file '" + ToWx(categoryPath) + "' does not exist!");
    if (categoryDialog.ShowModal() != wxID_OK) return;
    categoryPath = ChosenPath(categoryDialog);
  }

  // Cancelling the second save question keeps the old database and ends the guide.
  if (!CloseDatabase()) return;
  database = std::make_unique<mp3DataBase>(databasePath);
  database->fileVersion = pickedVersion;
  database->fileLinks = pickedLinks;
  databaseOnDisk = false;
  writable = true;
  modified = false;
  try {
    database->LoadCategories(categoryPath);
  } catch (const Exception& error) {
    ShowError(error);
    Error(this, "The category file could not be read.\nIt may be corrupt or you have no access "
                "rights.");
    CloseDatabase();
    return;
  }
  BuildCategoryPages();

  Note(this,
       "Step 3:\n\nSelect the directories where your mp3 files are located.\nYou can select as "
       "many directories as you like.");
  int result;
  {
    ManagePaths paths(this, wxID_ANY, "Manage Search Directories For Media Files",
                      wxDefaultPosition, wxSize(500, 300));
    result = paths.ShowModal();
  }
  if (result == wxID_CANCEL) {
    CloseDatabase();
    return;
  }
  ReSync(true);
}

void MainFrame::ReSync(bool dropTags) {
  for (;;) {
    bool scanned = false;
    // The rescan may delete the tags the rows show: no row may be painted meanwhile.
    ClearListRows();
    RunWithWaitMessage(this, "     Re-Sync in progress, please wait...     ", [&] {
      try {
        database->Rescan(dropTags);
        scanned = true;
      } catch (const Exception& error) {
        ShowError(error);
      }
      RefillList();
    });
    // A scan that stopped half way leaves the file as it was: nothing to save.
    if (writable && scanned) modified = true;

    if (database->unassignedTags.GetCount() > 0) {
      Note(this,
           "The database contains tags without corresponding files on the data medium.\nThis "
           "means you have once categorized a least one file, but the file has been deleted or "
           "moved to a location which is not included in the search directories.\n\nIn the "
           "following dialog these tags are shown.\nYou can chose which tags to delete, or cancel "
           "the dialog and add with 'File | Search Directories' the appropriate directories.\nIn "
           "the latter case run 'File | Re-Sync' afterwards.\n");
      Unassigned dialog(this, wxID_ANY, "Unassigned Tags", wxDefaultPosition, wxSize(780, 580));
      dialog.ShowModal();
      // However the dialog ended, no tag stays behind where no save would write it.
      ReturnUnassignedTags(*database);
    }

    if (database->duplicates.GetCount() == 0) return;
    Error(this,
          "Two or more files have identical file names.\nThis is not allowed.\n\nIn the following "
          "dialog these files are shown.\nYou can chose which files to delete or rename, or "
          "terminate this application to fix the problem manually.");
    const int result = RunDuplicatesDialog();
    if (result == 0) {
      modified = false;
      Close(false);
      return;
    }
  }
}

void MainFrame::OnReSync(wxCommandEvent& /*event*/) {
  if (database) ReSync(false);
}

void MainFrame::OnSearchDirectories(wxCommandEvent& /*event*/) {
  if (!database) return;
  ManagePaths dialog(this, wxID_ANY, "Manage Search Directories For Media Files",
                     wxDefaultPosition, wxSize(500, 300));
  dialog.ShowModal();
}

void MainFrame::OnRenameFiles(wxCommandEvent& /*event*/) {
  CFileRename dialog(this, wxID_ANY, "Rename Files", wxDefaultPosition, wxSize(780, 580));
  dialog.ShowModal();
}

bool MainFrame::ChooseSearchDirectory(wxWindow* parent, const std::string& start, std::string& chosen) {
  return ChooseDirectory(parent, "Add an MP3 directory", start, chosen);
}

bool MainFrame::ChooseDirectory(wxWindow* parent, const wxString& message, const std::string& start,
                                std::string& chosen) {
  wxDirDialog dialog(parent, message, PathToWx(start), wxDD_DEFAULT_STYLE | wxRESIZE_BORDER);
  if (dialog.ShowModal() != wxID_OK) return false;
  chosen = ChosenPath(dialog);
  if (!chosen.empty()) return true;
  Error(parent, kUnreadableFolder);
  return false;
}
