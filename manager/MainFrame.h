#pragma once
// zubManager's main window: the database in use, the file list with its two views, the category
// pages, the presets and the database commands. Handlers only change state and raise
// refreshLevel; the list's update-UI event does the pending work once at idle time.
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/bookctrl.h>
#include <wx/panel.h>

#include "core/CCategoryContainer.h"
#include "core/MersenneTwister.h"
#include "core/Player.h"
#include "core/SortedArray.h"
#include "manager/FileListCtrl.h"
#include "manager/ManagerSettings.h"
#include "manager/ViewTypes.h"

class mp3DataBase;
class Cmp3Tag;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxNotebook;
class wxRadioBox;
class wxTextCtrl;

class MainFrame : public wxFrame, public FileRowSource {
public:
  MainFrame(wxWindow* parent, wxWindowID id, const wxString& title,
            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
            long style = wxDEFAULT_FRAME_STYLE);
  ~MainFrame() override;

  // Start-up and close.
  void LoadSettings();
  void SaveSettings();
  bool AskSave();
  void UpdateMenuState();
  // Window placement read by LoadSettings, applied by the application when it shows the frame.
  const ManagerSettings& GetStartSettings() const { return startSettings; }

  // File list and views.
  void RefillList();
  void UpdateStatusLine();
  void FillViewControls();
  void UpdateViewControls();

  // Category pages, rating and tagging.
  void BuildCategoryPages();
  void ShowCategoryStates();
  void UpdateRatingChoice();
  void ApplyCategoryBits(uint32_t bits, bool set);

  // Database lifecycle.
  void OpenDatabase(const std::string& path);
  bool CloseDatabase();  // false when the save question was cancelled
  void ReSync(bool dropTags);

  // Previews through the outside player.
  // Plays one file; false (after telling the user) when it is missing or the player refused.
  // The dialogs' previews pass skipNextEnd true, so that their song's end moves no list row.
  bool PlayFile(const std::string& path, bool skipNextEnd);
  bool PlayRow();
  void UpdatePlayerControls();
  // What the player reports: its own Play, Pause, Stop and Shuffle, and the end of a song.
  void OnPlayerPlay();
  void OnPlayerPause();
  void OnPlayerStopped();
  void OnPlayerShuffle();
  void PlayNext();
  // Stop, also for the dialogs' Stop buttons.
  void OnStop(wxCommandEvent& event);

  // The tag shown in a list row, null for a row that does not exist.
  Cmp3Tag* GetRowTag(long row) const;
  long GetRowCount() const { return static_cast<long>(rows.size()); }

  // The system's directory chooser, started at start; chosen gets the folder's bytes. False when
  // it was not confirmed, or when the pick names no folder (a box then says so).
  virtual bool ChooseSearchDirectory(wxWindow* parent, const std::string& start, std::string& chosen);
  // The same chooser with its own message.
  virtual bool ChooseDirectory(wxWindow* parent, const wxString& message, const std::string& start,
                               std::string& chosen);

  // FileRowSource
  wxString GetRowLabel(long row) const override;
  int GetRowImage(long row) const override;

  MersenneTwister random;  // draws of the shuffled previews
  std::unique_ptr<mp3DataBase> database;
  wxPanel* panel = nullptr;
  wxImageList* imageList = nullptr;
  SortedArray<long> selectedRows{256};  // file view only
  long untaggedCount = 0;
  long shownCount = 0;
  long shownMegabytes = 0;
  ERefreshLevel refreshLevel = REFRESH_NONE;
  std::string fileViewWildcard = "*";
  bool filterView = false;
  ESortMode fileViewSort = SORT_FILES;
  ESortMode filterViewSort = SORT_ALPHABETIC;
  bool modified = false;
  int lastSelectedRow = -1;
  ECategorySet categorySet = CATEGORY_SET_ALL;
  std::unique_ptr<Player> player;
  bool shuffle = false;
  int playingRow = -1;
  bool skipNextEnd = false;
  bool writable = true;
  std::string playingTitle;

protected:
  // Seams that tests replace.
  virtual std::unique_ptr<Player> CreatePlayer();
  virtual bool CanWriteDatabase(const std::string& path);
  // Runs the duplicates dialog: 0 Terminate; anything else scans again.
  virtual int RunDuplicatesDialog();

private:
  // Handlers.
  void OnAbout(wxCommandEvent& event);
  void OnExit(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnListItemSelected(wxListEvent& event);
  void OnListItemDeselected(wxListEvent& event);
  void OnListUpdateUI(wxUpdateUIEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnCategoryCheck(wxCommandEvent& event);
  void OnAllCategories(wxCommandEvent& event);
  void OnNoCategories(wxCommandEvent& event);
  void OnRating(wxCommandEvent& event);
  void OnCategorySet(wxCommandEvent& event);
  void OnPresetSelected(wxCommandEvent& event);
  void OnStorePreset(wxCommandEvent& event);
  void OnPageChanged(wxBookCtrlEvent& event);
  void OnNewDatabase(wxCommandEvent& event);
  void OnOpenDatabase(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnReSync(wxCommandEvent& event);
  void OnSearchDirectories(wxCommandEvent& event);
  void OnFileView(wxCommandEvent& event);
  void OnFilterView(wxCommandEvent& event);
  void OnSortByFiles(wxCommandEvent& event);
  void OnSortAlphabetically(wxCommandEvent& event);
  void OnSortByStatus(wxCommandEvent& event);
  void OnWildcardText(wxCommandEvent& event);
  void OnCloseDatabase(wxCommandEvent& event);
  void OnDeletePreset(wxCommandEvent& event);
  void OnPresetText(wxCommandEvent& event);
  void OnSelectAll(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);
  void OnManageCategories(wxCommandEvent& event);
  void OnExport(wxCommandEvent& event);
  void OnPlay(wxCommandEvent& event);
  void OnShuffle(wxCommandEvent& event);
  void OnPause(wxCommandEvent& event);
  void OnNext(wxCommandEvent& event);
  void OnCopyTitle(wxCommandEvent& event);
  void OnListItemActivated(wxListEvent& event);
  void OnRenameFiles(wxCommandEvent& event);

  void ShowFileView();
  void ShowFilterView();
  void SetSortMode(ESortMode mode);
  // Writes the database; on failure shows the error and keeps modified set. A file that another
  // program saved since this window read or wrote it is replaced only when the user agrees.
  bool SaveDatabase();
  bool AskReplaceOtherWork();
  void DropDatabase();
  void ClearListRows();
  // Takes the list's selection when events missed part of it; true when it differed.
  bool SyncSelectedRows();
  void MarkModified();
  void CountTaggedChange(long row, int change);
  std::vector<const Cmp3Tag*> SelectedTags() const;
  int CurrentPage() const;
  void FitCategoryPages();
  // Makes page p's boxes when it has none yet, and shows those with a sub category.
  void FillCategoryPage(int p);
  // The start row of Play, played.
  void PlayStartRow();

  FileListCtrl* List() const;
  wxNotebook* Notebook() const;
  wxTextCtrl* WildcardText() const;
  wxComboBox* PresetCombo() const;
  wxChoice* RatingChoice() const;
  wxRadioBox* CategorySetRadio() const;
  wxCheckBox* CategoryBox(int page, int position) const;

  std::vector<Cmp3Tag*> rows;  // the tag of each list row
  bool databaseOnDisk = false;  // the open database's file was read or written
  ManagerSettings startSettings;

  wxDECLARE_EVENT_TABLE();
};
