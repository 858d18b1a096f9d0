#pragma once
// The "Manage Categories" dialog: edits the category tree of the main window's database, or of a
// category file opened inside it. Edits of the database take effect at once; the main window
// reads changed when the dialog has ended.
#include <memory>
#include <string>

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

class MainFrame;
class mp3DataBase;

class CManageCategories : public wxDialog {
public:
  CManageCategories(MainFrame* parent, wxWindowID id, const wxString& title,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  ~CManageCategories() override;

  // Save File: true when the category file was written.
  bool SaveCategoryFile();
  // The question before a category file's unsaved changes are left: false for Cancel.
  bool AskSaveCategoryFile();

  mp3DataBase* workingSet = nullptr;
  mp3DataBase* database = nullptr;
  std::string categoryFilePath;
  wxString baseTitle;
  long mainFileCounts[256] = {};
  long subFileCounts[32] = {};
  int selectedMain = -1;
  int selectedSub = -1;
  bool changed = false;
  bool databaseChanged = false;

private:
  void OnMainSelected(wxListEvent& event);
  void OnSubSelected(wxListEvent& event);
  void OnMainUp(wxCommandEvent& event);
  void OnMainDown(wxCommandEvent& event);
  void OnNewMain(wxCommandEvent& event);
  void OnRenameMain(wxCommandEvent& event);
  void OnSortMain(wxCommandEvent& event);
  void OnDeleteMain(wxCommandEvent& event);
  void OnSubUp(wxCommandEvent& event);
  void OnSubDown(wxCommandEvent& event);
  void OnNewSub(wxCommandEvent& event);
  void OnRenameSub(wxCommandEvent& event);
  void OnSortSub(wxCommandEvent& event);
  void OnDeleteSub(wxCommandEvent& event);
  void OnMoveSub(wxCommandEvent& event);
  void OnOpenFile(wxCommandEvent& event);
  void OnSaveFile(wxCommandEvent& event);
  void OnEditDb(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnMainActivated(wxListEvent& event);
  void OnSubActivated(wxListEvent& event);

  void CountMainFiles();
  void CountSubFiles();
  void FillMainList();
  void FillSubList();
  void SelectMain(int row);
  void MoveMain(int step);
  void MoveSub(int step);
  void RenameMain();
  void RenameSub();
  // Back to the database (or to nothing without one), as Edit DB and a failed Open File end.
  void ShowDatabase();
  // Ends a modal run with the result (a dialog shown otherwise keeps it as its return code).
  void Finish(int result);
  bool EditingFile() const { return fileSet != nullptr; }
  // The file dialog of Open File or Save File; false when it was not confirmed.
  bool ChooseCategoryFile(bool save, std::string& path);
  // The name dialog; false unless OK with a name that a category file can carry.
  bool AskName(const wxString& title, const wxString& current, int id, bool isMain, std::string& name);
  void Stop(const wxString& text);
  bool Ask(const wxString& text);
  wxListCtrl* MainList() const;
  wxListCtrl* SubList() const;

  std::unique_ptr<mp3DataBase> fileSet;  // the category file's tree, when one is edited
  bool filling = false;                  // the lists are being refilled: their events are ours

  wxDECLARE_EVENT_TABLE();
};

wxSizer* CreateManageCategoriesLayout(wxWindow* parent, bool callFit, bool setSizer);
