/*
 * Builds the main window's menu bar, toolbar and panel layout. Each toolbar button reuses the
 * ID_MENU_* id of its menu item, so the frame checks and toggles both by the same id, and one
 * handler can serve both. The panel is a set of nested wxFlexGridSizers. On the left are the
 * rating choice, a notebook with one page of category check boxes, and the filter fields. On the
 * right is the path label above the file list. The preset controls and the category-set radio box
 * start disabled; the frame's UpdateViewControls enables them only in the filter view. Each layout
 * function returns its sizer, and ApplySizer's flags decide whether that sizer is also attached to
 * the parent.
 */
#include "manager/MainLayout.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/TextConvert.h"
#include "manager/AppBitmaps.h"
#include "manager/FileListCtrl.h"
#include "manager/ManagerIds.h"

namespace {
// The border in pixels around every item added below.
constexpr int kBorder = 5;
const int kCentredVertically = wxALIGN_CENTER_VERTICAL | wxALL;
const int kCentred = wxALIGN_CENTER | wxALL;
const int kExpanding = wxGROW | wxALL;
// wxGROW with a vertical alignment trips a wx sizer check; growing already fills the cell.
const int kExpandingCentredVertically = wxGROW | wxALL;

// With setSizer false the sizer is only returned, and callFit is ignored. The caller must then
// attach or delete the sizer, because only a sizer that has been set is owned by its window.
void ApplySizer(wxWindow* parent, wxSizer* sizer, bool callFit, bool setSizer) {
  if (!setSizer) return;
  parent->SetSizer(sizer);
  if (callFit) sizer->SetSizeHints(parent);
}

// Items added with check true become wxITEM_CHECK. Only those can be ticked by the frame's
// bar->Check calls; Stop and Next are plain items.
void AddItem(wxMenu* menu, int id, const char* label, const char* help, bool check = false) {
  menu->Append(id, ToWx(label), ToWx(help),
               check ? wxITEM_CHECK : wxITEM_NORMAL);
}
}  // namespace

wxMenuBar* CreateMainMenuBar() {
  auto* bar = new wxMenuBar;

  auto* file = new wxMenu;
  AddItem(file, ID_MENU_NEW, "&New", "Create a new database");
  AddItem(file, ID_MENU_OPEN, "&Open\tCtrl-O", "Open an existing database");
  AddItem(file, ID_MENU_SAVE, "&Save\tCtrl-S", "Save the database");
  AddItem(file, ID_MENU_CLOSE, "&Close", "Close the database");
  file->AppendSeparator();
  AddItem(file, ID_MENU_SEARCH_DIRECTORIES, "Search &Directories",
          "Add or remove additional directories with media files");
  AddItem(file, ID_MENU_RESYNC, "&Re-Sync",
          "Re-Synchronize the database with the files on the data medium");
  AddItem(file, ID_MENU_RENAME_FILES, "Rename &Files", "Rename Groups of Files");
  AddItem(file, ID_MENU_CATEGORIES, "C&ategories", "Manage Categories");
  AddItem(file, ID_MENU_EXPORT, "&Export",
          "Export audio files to another directory or a CD/DVD burner");
  file->AppendSeparator();
  AddItem(file, ID_MENU_EXIT, "E&xit", "Terminate the program");
  bar->Append(file, "&File");

  auto* view = new wxMenu;
  // These are separate check items, not radio items. UpdateViewControls ticks each one explicitly
  // so that exactly one view and one sort mode show as checked.
  AddItem(view, ID_MENU_FILE_VIEW, "&File View\tCtrl-F", "", true);
  AddItem(view, ID_MENU_FILTER_VIEW, "Filter V&iew\tCtrl-I", "", true);
  view->AppendSeparator();
  AddItem(view, ID_MENU_SORT_FILES, "Sort by Fi&les", "", true);
  AddItem(view, ID_MENU_SORT_ALPHABETIC, "Sort &Alphabetically", "", true);
  AddItem(view, ID_MENU_SORT_STATUS, "Sort by &Status", "", true);
  view->AppendSeparator();
  AddItem(view, ID_MENU_SELECT_ALL, "Select All\tCtrl-A", "");
  bar->Append(view, "View");

  auto* player = new wxMenu;
  AddItem(player, ID_MENU_PLAY, "&Play", "", true);
  AddItem(player, ID_MENU_SHUFFLE, "&Shuffle", "", true);
  AddItem(player, ID_MENU_PAUSE, "P&ause", "", true);
  AddItem(player, ID_MENU_STOP, "&Stop", "");
  AddItem(player, ID_MENU_NEXT, "&Next", "");
  player->AppendSeparator();
  // Ctrl-C is taken by Copy Title, which copies the playing song's name rather than any list
  // selection.
  AddItem(player, ID_MENU_COPY_TITLE, "&Copy Title to Clipboard\tCtrl-C", "");
  bar->Append(player, "&Player");

  auto* help = new wxMenu;
  AddItem(help, ID_MENU_HELP, "Help", "");
  help->AppendSeparator();
  AddItem(help, ID_MENU_ABOUT, "About", "");
  bar->Append(help, "Help");
  return bar;
}

bool CreateMainToolBar(wxToolBar* toolBar) {
  toolBar->SetMargins(2, 2);
  // Every tool has an empty label and shows only its bitmap, with the text given here as its short
  // help.
  auto add = [toolBar](int id, int picture, wxItemKind kind, const char* tip) {
    toolBar->AddTool(id, wxEmptyString, GetAppBitmap(picture), wxNullBitmap, kind,
                     ToWx(tip), wxEmptyString);
  };
  add(ID_MENU_NEW, BMP_NEW, wxITEM_NORMAL, "Create New Database");
  add(ID_MENU_OPEN, BMP_OPEN, wxITEM_NORMAL, "Open Existing Database");
  add(ID_MENU_SAVE, BMP_SAVE, wxITEM_NORMAL, "Save Current Database");
  toolBar->AddSeparator();
  add(ID_MENU_FILE_VIEW, BMP_FILE_VIEW, wxITEM_CHECK, "File View");
  // The toolbar starts with File View pressed; later the frame's UpdateViewControls keeps it and
  // Filter View in step with the menu.
  toolBar->ToggleTool(ID_MENU_FILE_VIEW, true);
  add(ID_MENU_FILTER_VIEW, BMP_FILTER_VIEW, wxITEM_CHECK, "Filter View");
  toolBar->AddSeparator();
  add(ID_MENU_PLAY, BMP_PLAY, wxITEM_CHECK, "Play Files");
  add(ID_MENU_SHUFFLE, BMP_SHUFFLE, wxITEM_CHECK, "Shuffle Play");
  add(ID_MENU_PAUSE, BMP_PAUSE, wxITEM_CHECK, "Pause");
  add(ID_MENU_STOP, BMP_STOP, wxITEM_NORMAL, "Stop");
  add(ID_MENU_NEXT, BMP_NEXT, wxITEM_NORMAL, "Next");
  toolBar->AddSeparator();
  add(ID_MENU_EXPORT, BMP_EXPORT, wxITEM_NORMAL, "Export Audio Files");
  // Realize lays out the added tools; its false result is handed back to the caller unchanged.
  return toolBar->Realize();
}

wxSizer* BuildCategoryPageLayout(wxWindow* parent, int& nextId, bool callFit, bool setSizer) {
  // Three columns. The check boxes fill them in order, and the spacer and the All and None buttons
  // follow in the same three-column flow.
  auto* grid = new wxFlexGridSizer(3, 0, 0);
  for (int i = 0; i < CATEGORY_BOXES_PER_PAGE; ++i) {
    auto* box = new wxCheckBox(parent, nextId++, "aaaaaaaaaaaaa", wxDefaultPosition,
                               wxDefaultSize, 0, wxDefaultValidator, "check");
    grid->Add(box, 0, kCentredVertically, kBorder);
  }
  // nextId has already moved past this page's boxes, so the integer division yields the page
  // number. For instance, with 10 boxes per page and nextId at 20021, the page is (20021 - 20001)
  // / 10 = 2. The All and None ids are offset from their first ids by that page.
  const int page = (nextId - 20001) / CATEGORY_BOXES_PER_PAGE;
  grid->Add(20, 20, 0, kCentred, kBorder);
  auto* all = new wxButton(parent, ID_CATEGORY_ALL_FIRST + page, "All");
  all->SetToolTip("Select All Categories");
  grid->Add(all, 0, kCentredVertically, kBorder);
  auto* none = new wxButton(parent, ID_CATEGORY_NONE_FIRST + page, "None");
  none->SetToolTip("Deselect All Categories");
  grid->Add(none, 0, kCentredVertically, kBorder);
  ApplySizer(parent, grid, callFit, setSizer);
  return grid;
}

wxSizer* CreateCategoryPageLayout(wxWindow* parent, bool callFit, bool setSizer) {
  // The numbering starts at ID_CATEGORY_CHECK_FIRST. BuildCategoryPageLayout advances nextId
  // through a reference, so the next id is known after each page is built.
  int nextId = ID_CATEGORY_CHECK_FIRST;
  return BuildCategoryPageLayout(parent, nextId, callFit, setSizer);
}

wxSizer* CreateMainPanelLayout(wxWindow* parent, bool callFit, bool setSizer) {
  // Growable row 0 and column 0 let the body, the sizer's only item, take the whole panel.
  auto* outer = new wxFlexGridSizer(2, 0, 0, 0);
  outer->AddGrowableCol(0);
  outer->AddGrowableRow(0);

  // Two columns: the left one keeps its natural width, and column 1 (the list side) takes all
  // extra width.
  auto* body = new wxFlexGridSizer(2, 0, 0);
  body->AddGrowableCol(1);
  body->AddGrowableRow(0);
  outer->Add(body, 0, kExpandingCentredVertically, kBorder);

  // Left column: rating, category pages, filter fields.
  auto* left = new wxFlexGridSizer(1, 0, 0);
  left->AddGrowableCol(0);
  body->Add(left, 0, kExpandingCentredVertically, kBorder);

  auto* ratingGrid = new wxFlexGridSizer(2, 0, 0);
  left->Add(ratingGrid, 0, kExpandingCentredVertically, kBorder);
  ratingGrid->Add(new wxStaticText(parent, ID_RATING_LABEL, "Rating"), 0, kCentredVertically,
                  kBorder);
  const wxString ratings[] = {"1", "2", "3", "4", "5", "6"};
  // Selection index 0 shows "1" (best) and index 5 shows "6" (worst), so index and rating differ
  // by one.
  auto* rating = new wxChoice(parent, ID_RATING_CHOICE, wxDefaultPosition, wxDefaultSize, 6,
                              ratings);
  rating->SetToolTip("Rate How Much You Like The Song (1=best, 6=worst)");
  ratingGrid->Add(rating, 0, kCentred, kBorder);

  auto* notebook = new wxNotebook(parent, ID_CATEGORY_NOTEBOOK);
  auto* firstPage = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTAB_TRAVERSAL | wxNO_BORDER);
  // The first page gets its own sizer attached but is not fitted; the notebook sizes the page.
  CreateCategoryPageLayout(firstPage, false, true);
  notebook->AddPage(firstPage, "1", false);
  left->Add(notebook, 0, kExpanding, kBorder);

  auto* filterGrid = new wxFlexGridSizer(2, 0, 0);
  filterGrid->AddGrowableCol(1);
  left->Add(filterGrid, 0, kExpandingCentredVertically, kBorder);

  filterGrid->Add(20, 20, 0, kCentred, kBorder);
  const wxString sets[] = {"all must match", "include each", "exclude each"};
  // The order of these three strings must match ECategorySet, because OnCategorySet casts the
  // selected index straight to that enum after a range check.
  auto* radio = new wxRadioBox(parent, ID_CATEGORY_SET_RADIO, " Selected Categories ",
                               wxDefaultPosition, wxDefaultSize, 3, sets, 1, wxRA_SPECIFY_ROWS);
  radio->SetToolTip(
      "All: the mp3 file must match all - Include: the mp3 file must match at least one - "
      "Exclude: the mp3 file is excluded if at least one matches");
  // The radio box starts disabled; it is enabled together with the preset controls only while the
  // filter view is shown.
  radio->Disable();
  filterGrid->Add(radio, 0, kExpandingCentredVertically, kBorder);

  filterGrid->Add(new wxStaticText(parent, ID_NAME_LABEL, "Name"), 0, kCentredVertically,
                  kBorder);
  // The field starts as "*". The frame replaces this text with the wildcard of whichever view it
  // fills.
  auto* wildcard = new wxTextCtrl(parent, ID_NAME_WILDCARD, "*");
  wildcard->SetToolTip(
      "Use the * as a wildcard, e.g. *Doors* will filter all songs which contains \"Doors\"");
  filterGrid->Add(wildcard, 0, kExpandingCentredVertically, kBorder);

  auto* presetLabel = new wxStaticText(parent, ID_PRESET_LABEL, "Preset");
  presetLabel->Disable();
  filterGrid->Add(presetLabel, 0, kCentredVertically, kBorder);
  auto* presetGrid = new wxFlexGridSizer(3, 0, 0);
  presetGrid->AddGrowableCol(0);
  filterGrid->Add(presetGrid, 0, kExpandingCentredVertically, kBorder);
  // No wxCB_SORT: GTK sorts by locale, the rows must follow the preset array's order.
  auto* preset = new wxComboBox(parent, ID_PRESET_COMBO, wxEmptyString, wxDefaultPosition,
                                wxDefaultSize, 0, nullptr, wxCB_DROPDOWN);
  preset->SetToolTip(
      "Enter a new name for the filter criterias and press the \"Store\" button, or pick an "
      "existing criteria from the list");
  preset->Disable();
  presetGrid->Add(preset, 0, kExpandingCentredVertically, kBorder);
  auto* store = new wxBitmapButton(parent, ID_STORE_PRESET, GetAppBitmap(BMP_SAVE));
  store->SetToolTip("Store Preset");
  presetGrid->Add(store, 0, kCentred, kBorder);
  auto* remove = new wxBitmapButton(parent, ID_DELETE_PRESET, GetAppBitmap(BMP_DELETE));
  remove->SetToolTip("Delete Preset");
  presetGrid->Add(remove, 0, kCentred, kBorder);

  // Right column: path label and the file list.
  auto* right = new wxFlexGridSizer(1, 0, 0);
  right->AddGrowableCol(0);
  // Only row 1, the list, grows in height, so the path label keeps a single line's height above
  // it.
  right->AddGrowableRow(1);
  body->Add(right, 0, kExpandingCentredVertically, kBorder);

  // The label's own column grows: it takes the width beside the list, whatever path it shows,
  // and never widens the layout; a path longer than that loses its middle, not the file name.
  auto* pathGrid = new wxFlexGridSizer(2, 0, 0);
  pathGrid->AddGrowableCol(0);
  right->Add(pathGrid, 0, kExpandingCentredVertically, kBorder);
  auto* pathLabel = new wxStaticText(parent, ID_PATH_LABEL, wxEmptyString, wxDefaultPosition,
                                     wxDefaultSize, wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
  pathLabel->SetMinSize(wxSize(0, -1));
  pathGrid->Add(pathLabel, 0, kExpandingCentredVertically, kBorder);

  // The 160x120 size is only the starting size, because the list's cell grows with the column. The
  // list has no header; RefillList adds its one column on each fill.
  auto* list = new FileListCtrl(parent, ID_FILE_LIST, wxDefaultPosition, wxSize(160, 120),
                                wxLC_REPORT | wxLC_NO_HEADER | wxSUNKEN_BORDER);
  right->Add(list, 0, kExpandingCentredVertically, kBorder);

  ApplySizer(parent, outer, callFit, setSizer);
  return outer;
}
