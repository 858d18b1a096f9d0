/*
 * Builds zubManager's main window and runs its start, save and close paths. The constructor makes
 * the menus, toolbar, status line and panel, and makes this frame the file list's row source.
 * LoadSettings must follow it: it creates the player, reads the stored settings, opens the stored
 * database and picks the view. SaveDatabase checks links and the on-disk file version before each
 * write, and AskSave and OnClose chain that save into closing. UpdateMenuState derives every menu,
 * tool and panel enable from whether a database is open, writable and modified.
 */
#include "manager/MainFrame.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <cstdio>

#include "core/FileFunctions.h"
#include "core/mp3DataBase.h"
#include "gui/TextConvert.h"
#include "manager/AppBitmaps.h"
#include "gui/HelpPage.h"
#include "manager/Dublettes.h"
#include "manager/MainLayout.h"
#include "manager/ManagerIds.h"
#include "manager/MenuState.h"
#include "manager/PlayerFactory.h"
#include "manager/ShowError.h"
#include "platform/FileVersion.h"
#include "platform/Settings.h"

// Each category box, All button and None button of every page has its own id inside a range, so
// one handler per range serves all pages and works out the page and position from the id.
wxBEGIN_EVENT_TABLE(MainFrame, wxFrame)
  EVT_MENU(ID_MENU_ABOUT, MainFrame::OnAbout)
  EVT_MENU(ID_MENU_EXIT, MainFrame::OnExit)
  EVT_CLOSE(MainFrame::OnClose)
  EVT_LIST_ITEM_SELECTED(ID_FILE_LIST, MainFrame::OnListItemSelected)
  EVT_LIST_ITEM_DESELECTED(ID_FILE_LIST, MainFrame::OnListItemDeselected)
  EVT_UPDATE_UI(ID_FILE_LIST, MainFrame::OnListUpdateUI)
  EVT_SIZE(MainFrame::OnSize)
  EVT_COMMAND_RANGE(ID_CATEGORY_CHECK_FIRST, ID_CATEGORY_CHECK_LAST, wxEVT_CHECKBOX,
                    MainFrame::OnCategoryCheck)
  EVT_COMMAND_RANGE(ID_CATEGORY_ALL_FIRST, ID_CATEGORY_ALL_LAST, wxEVT_BUTTON,
                    MainFrame::OnAllCategories)
  EVT_COMMAND_RANGE(ID_CATEGORY_NONE_FIRST, ID_CATEGORY_NONE_LAST, wxEVT_BUTTON,
                    MainFrame::OnNoCategories)
  EVT_CHOICE(ID_RATING_CHOICE, MainFrame::OnRating)
  EVT_RADIOBOX(ID_CATEGORY_SET_RADIO, MainFrame::OnCategorySet)
  EVT_COMBOBOX(ID_PRESET_COMBO, MainFrame::OnPresetSelected)
  EVT_BUTTON(ID_STORE_PRESET, MainFrame::OnStorePreset)
  EVT_NOTEBOOK_PAGE_CHANGED(ID_CATEGORY_NOTEBOOK, MainFrame::OnPageChanged)
  EVT_MENU(ID_MENU_NEW, MainFrame::OnNewDatabase)
  EVT_MENU(ID_MENU_OPEN, MainFrame::OnOpenDatabase)
  EVT_MENU(ID_MENU_SAVE, MainFrame::OnSave)
  EVT_MENU(ID_MENU_RESYNC, MainFrame::OnReSync)
  EVT_MENU(ID_MENU_SEARCH_DIRECTORIES, MainFrame::OnSearchDirectories)
  EVT_MENU(ID_MENU_FILE_VIEW, MainFrame::OnFileView)
  EVT_MENU(ID_MENU_FILTER_VIEW, MainFrame::OnFilterView)
  EVT_MENU(ID_MENU_SORT_FILES, MainFrame::OnSortByFiles)
  EVT_MENU(ID_MENU_SORT_ALPHABETIC, MainFrame::OnSortAlphabetically)
  EVT_MENU(ID_MENU_SORT_STATUS, MainFrame::OnSortByStatus)
  EVT_TEXT(ID_NAME_WILDCARD, MainFrame::OnWildcardText)
  EVT_MENU(ID_MENU_CLOSE, MainFrame::OnCloseDatabase)
  EVT_BUTTON(ID_DELETE_PRESET, MainFrame::OnDeletePreset)
  EVT_TEXT(ID_PRESET_COMBO, MainFrame::OnPresetText)
  EVT_MENU(ID_MENU_SELECT_ALL, MainFrame::OnSelectAll)
  EVT_MENU(ID_MENU_HELP, MainFrame::OnHelp)
  EVT_MENU(ID_MENU_CATEGORIES, MainFrame::OnManageCategories)
  EVT_MENU(ID_MENU_EXPORT, MainFrame::OnExport)
  EVT_MENU(ID_MENU_PLAY, MainFrame::OnPlay)
  EVT_MENU(ID_MENU_PAUSE, MainFrame::OnPause)
  EVT_MENU(ID_MENU_STOP, MainFrame::OnStop)
  EVT_MENU(ID_MENU_SHUFFLE, MainFrame::OnShuffle)
  EVT_MENU(ID_MENU_NEXT, MainFrame::OnNext)
  EVT_MENU(ID_MENU_COPY_TITLE, MainFrame::OnCopyTitle)
  EVT_LIST_ITEM_ACTIVATED(ID_FILE_LIST, MainFrame::OnListItemActivated)
  EVT_MENU(ID_MENU_RENAME_FILES, MainFrame::OnRenameFiles)
wxEND_EVENT_TABLE()

namespace {
const char* const kProgram = "zubManager";
}  // namespace

MainFrame::MainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                     const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "frame") {
  SetMenuBar(CreateMainMenuBar());
  wxToolBar* toolBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxNO_BORDER, wxID_ANY, "toolbar");
  CreateMainToolBar(toolBar);
  CreateStatusBar(1, wxSTB_SIZEGRIP | wxFULL_REPAINT_ON_RESIZE, 0, "status_line");

  panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                      wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  CreateMainPanelLayout(panel, true, true);

  // Bitmaps are added in this order, so image index 0 is the tagged bitmap and index 1 the
  // untagged one.
  imageList = new wxImageList(16, 16, true);
  imageList->Add(GetAppBitmap(BMP_TAGGED));
  imageList->Add(GetAppBitmap(BMP_UNTAGGED));
  // SetImageList does not hand ownership to the list, so the destructor deletes imageList itself.
  List()->SetImageList(imageList, wxIMAGE_LIST_SMALL);
  // The list asks this frame for each row's label and image through FileRowSource.
  List()->SetRowSource(this);

  SetIcons(GetAppIcons());
}

// Rows are cleared and the list detached before the database goes, since the rows point at its
// tags; the panel holding the list is deleted before the image list that the list uses.
MainFrame::~MainFrame() {
  // The list must not paint rows of a database that is gone.
  ClearListRows();
  List()->SetRowSource(nullptr);
  database.reset();
  delete panel;
  panel = nullptr;
  delete imageList;
  imageList = nullptr;
  player.reset();
}

// Virtual so tests can put in their own player; the real one is the preview player bound to this
// frame.
std::unique_ptr<Player> MainFrame::CreatePlayer() { return CreatePreviewPlayer(*this); }

bool MainFrame::CanWriteDatabase(const std::string& path) { return CanWrite(path.c_str()); }

int MainFrame::RunDuplicatesDialog() {
  Dublettes dialog(this, wxID_ANY, "Duplicate Files", wxDefaultPosition, wxSize(780, 580));
  return dialog.ShowModal();
}

// Each accessor looks its control up by id on every call; the static_cast relies on the layout
// having given that id to a control of that type.
FileListCtrl* MainFrame::List() const {
  return static_cast<FileListCtrl*>(FindWindow(ID_FILE_LIST));
}
wxNotebook* MainFrame::Notebook() const {
  return static_cast<wxNotebook*>(FindWindow(ID_CATEGORY_NOTEBOOK));
}
wxTextCtrl* MainFrame::WildcardText() const {
  return static_cast<wxTextCtrl*>(FindWindow(ID_NAME_WILDCARD));
}
wxComboBox* MainFrame::PresetCombo() const {
  return static_cast<wxComboBox*>(FindWindow(ID_PRESET_COMBO));
}
wxChoice* MainFrame::RatingChoice() const {
  return static_cast<wxChoice*>(FindWindow(ID_RATING_CHOICE));
}
wxRadioBox* MainFrame::CategorySetRadio() const {
  return static_cast<wxRadioBox*>(FindWindow(ID_CATEGORY_SET_RADIO));
}
wxCheckBox* MainFrame::CategoryBox(int page, int position) const {
  return static_cast<wxCheckBox*>(FindWindow(CategoryCheckId(page, position)));
}

// Must run once after construction. The player is made here and kept unshuffled while the database
// and view are set up; the stored shuffle flag is applied only at the end.
void MainFrame::LoadSettings() {
  player = CreatePlayer();
  player->SetShuffle(false);

  const Settings settings(kProgram);
  startSettings = ReadManagerSettings(settings);
  // Said before the start goes on as if nothing had been stored.
  const std::string unread = settings.ReadFailure(Settings::USER);
  if (!unread.empty())
    wxMessageBox(ToWx(unread + "\n\nzubManager starts without the settings it holds, and what is set now is not kept."),
                 "Error", wxOK | wxICON_INFORMATION, this);
  const ManagerSettings& s = startSettings;
  filterView = s.currentView;
  fileViewSort = static_cast<ESortMode>(s.fileViewSort);
  fileViewWildcard = s.fileViewWildcard;
  filterViewSort = static_cast<ESortMode>(s.filterViewSort);
  shuffle = s.shuffle;

  // OpenDatabase reports its own errors and leaves database null when it fails, which the check
  // below handles.
  if (!s.database.empty()) {
    OpenDatabase(s.database);
  } else {
    wxMessageBox(
        "No database in use.\nSelect from the menu 'File | New' to create a new database,\n"
        "or 'File | Open' to open an existing database",
        "Note", wxOK | wxICON_INFORMATION);
  }

  if (database) {
    // The stored filter-view wildcard goes into the current filter's name, the same field
    // SaveSettings reads back, so it survives a restart.
    database->SelectPreset(static_cast<int>(s.currentPreset));
    PresetCombo()->SetValue(ToWx(database->currentFilter->presetName));
    database->currentFilter->name = s.filterViewWildcard;
  }

  // A read-only database offers the filter view only, whatever view was stored.
  if (filterView || !writable)
    ShowFilterView();
  else
    ShowFileView();

  player->SetShuffle(shuffle);
  // Controls and menus are updated after the view is chosen, so their enables match the view and
  // the writable flag set by OpenDatabase.
  UpdateViewControls();
  UpdateMenuState();
}

// With no database nothing is written, so the settings already stored stay as they were. The size
// kept is the client area, not the outer frame.
void MainFrame::SaveSettings() {
  if (!database) return;
  ManagerSettings s;
  s.database = database->path;
  s.currentView = filterView;
  s.currentPreset = database->currentPreset;
  s.fileViewSort = fileViewSort;
  s.fileViewWildcard = fileViewWildcard;
  s.filterViewWildcard = database->currentFilter->name;
  s.filterViewSort = filterViewSort;
  s.shuffle = shuffle;
  const wxPoint position = GetPosition();
  const wxSize client = GetClientSize();
  s.posX = position.x;
  s.posY = position.y;
  s.width = client.GetWidth();
  s.height = client.GetHeight();
  s.maximized = IsMaximized();
  Settings settings(kProgram);
  // Never point the next start at a file that does not exist.
  if (!WriteManagerSettings(settings, s, databaseOnDisk))  // written unasked: no box, and the file stays
    std::fprintf(stderr, "zubManager: %s\n", settings.Failure().c_str());
}

// No database counts as saved. Each round checks for a changed link, reads the file's current
// version, asks before replacing another program's save and writes with SaveOver; a false from
// SaveOver starts another round. An Exception is shown and gives false with modified still set.
bool MainFrame::SaveDatabase() {
  if (!database) return true;
  try {
    // Another program's save since ours (another zubManager on the same file, say) is replaced
    // only when the user says so; and asked again when it comes while ours is written.
    for (;;) {
      // A link put on the way since (whoever may write the folder could) is never written through.
      const std::string linkChange = database->LinkChangeOfFile();
      if (!linkChange.empty()) {
        wxMessageBox("The database was not saved, and nothing was written:\n" + ToWx(linkChange) +
                         "\n\nRemove the link or put back what was there, then save again. The changes stay "
                         "open.",
                     "Error", wxOK | wxICON_INFORMATION, this);
        return false;
      }
      const FileVersion onDisk = VersionOf(database->path);
      // Refusing ends the save with false; the changes stay in memory and modified stays set.
      if (OverwritesOtherWork(database->fileVersion, onDisk) && !AskReplaceOtherWork()) return false;
      if (database->SaveOver(onDisk)) break;
    }
  } catch (const Exception& error) {
    ShowError(error);
    return false;
  }
  // Only a finished write clears modified and records that the database now has a file on disk.
  modified = false;
  databaseOnDisk = true;
  return true;
}

// fileVersion.exists tells which case applies: a file was there when the database was read or last
// saved, or the path was empty when the database was made. Only Yes returns true.
bool MainFrame::AskReplaceOtherWork() {
  const wxString file = "The file '" + ToWx(database->path) + "' ";
  const wxString text = database->fileVersion.exists
                            ? file + "was changed by another program since it was opened or saved here."
                            : file + "was created by another program since this database was made.";
  return wxMessageBox(text + "\nDo you want to replace it?", "Note", wxYES_NO | wxICON_QUESTION, this) ==
         wxYES;
}

// True means the caller may go on: nothing to save, the user chose No and the caller drops the
// changes, or the save succeeded. Cancel gives false.
bool MainFrame::AskSave() {
  if (!database || !modified) return true;
  const int answer = wxMessageBox("Save current changes?", "Note",
                                  wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
  if (answer == wxCANCEL) return false;
  if (answer == wxYES) {
    // A failed save keeps the changes and the window: the caller must not drop them.
    if (!SaveDatabase()) return false;
    SaveSettings();
  }
  return true;
}

// Destroys the window itself rather than passing the event on; a refused save question keeps the
// frame open.
void MainFrame::OnClose(wxCloseEvent& event) {
  if (!AskSave()) {
    // Whoever asked (the window manager, the end of the session) learns that it stays open.
    if (event.CanVeto()) event.Veto();
    return;
  }
  SaveSettings();
  Destroy();
}

void MainFrame::OnExit(wxCommandEvent& /*event*/) { Close(true); }

void MainFrame::OnAbout(wxCommandEvent& /*event*/) {
  wxMessageBox(
      "Welcome to zubManager 1.0\n\nBuild music databases for zubStation: rate and categorise "
      "your songs, store filter presets and keep the database in step with your files.",
      "About", wxOK | wxICON_INFORMATION, this);
}

void MainFrame::OnHelp(wxCommandEvent& /*event*/) { OpenHelpPage(); }

// The panel is sized by hand to the whole client area; panel is null until the constructor has
// made it. Skip lets wx's default size handling run as well.
void MainFrame::OnSize(wxSizeEvent& event) {
  if (panel) panel->SetSize(0, 0, GetClientSize().GetWidth(), GetClientSize().GetHeight());
  event.Skip();
}

// ComputeMenuState turns the three flags into enables. The lambda enables the menu item and, for
// ids marked as tools, the toolbar button too, skipping the button when there is no toolbar.
void MainFrame::UpdateMenuState() {
  const MenuState s = ComputeMenuState(database != nullptr, writable, modified);
  wxMenuBar* bar = GetMenuBar();
  wxToolBar* tools = GetToolBar();
  auto set = [bar, tools](int id, bool enable, bool tool) {
    bar->Enable(id, enable);
    if (tool && tools) tools->EnableTool(id, enable);
  };
  set(ID_MENU_SAVE, s.save, true);
  set(ID_MENU_CLOSE, s.close, false);
  set(ID_MENU_SEARCH_DIRECTORIES, s.searchDirectories, false);
  set(ID_MENU_RESYNC, s.reSync, false);
  set(ID_MENU_EXPORT, s.exportFiles, true);
  set(ID_MENU_FILE_VIEW, s.fileView, true);
  set(ID_MENU_FILTER_VIEW, s.filterView, true);
  for (int id : {ID_MENU_SORT_FILES, ID_MENU_SORT_ALPHABETIC, ID_MENU_SORT_STATUS})
    set(id, s.sortModes, false);
  for (int id : {ID_MENU_PLAY, ID_MENU_SHUFFLE, ID_MENU_PAUSE, ID_MENU_STOP, ID_MENU_NEXT})
    set(id, s.player, true);
  for (int id : {ID_RATING_LABEL, ID_RATING_CHOICE, ID_NAME_LABEL, ID_NAME_WILDCARD,
                 ID_CATEGORY_NOTEBOOK})
    if (wxWindow* w = FindWindow(id)) w->Enable(s.panel);
}
