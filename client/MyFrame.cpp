/*
 * Builds and drives the jukebox client's main window: wxAuiManager docks a database list, a
 * playlist that accepts drops, a filter panel and a toolbar. The constructor builds the menus and
 * tools and loads the settings. It then either synchronises with the server or runs the first-run
 * dialogs, and starts listening for notifications last. Row edits go through InsertRow and
 * DeleteRow, which keep the selection records, the drop highlight and any running playlist drag
 * aligned with the list. frameMutex guards the state shared with notification threads. A close
 * writes back only the stored values that changed, and the destructor releases the service.
 */
#include "client/MyFrame.h"

#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "client/ClientCommands.h"
#include "client/ClientIds.h"
#include "client/CommandConnection.h"
#include "client/DialogOptions.h"
#include "client/DndPlaylist.h"
#include "client/DlgStream.h"
#include "client/NotifyListener.h"
#include "client/PanelFilter.h"
#include "client/Pictures.h"
#include "client/StreamSettingsStore.h"
#include "platform/Settings.h"
#include "gui/HelpPage.h"
#include "gui/TextConvert.h"

#include <cstdio>

// EVT_MENU_RANGE sends every id from ID_TOOL_PLAY to ID_TOOL_AUTO_FILL_SHUFFLE to OnPlayerTool, so
// any id numbered between them also reaches that handler.
wxBEGIN_EVENT_TABLE(MyFrame, wxFrame)
  EVT_MENU(wxID_EXIT, MyFrame::OnExit)
  EVT_CLOSE(MyFrame::OnClose)
  EVT_MENU(ID_MENU_HELP, MyFrame::OnHelp)
  EVT_MENU(wxID_ABOUT, MyFrame::OnAbout)
  EVT_MENU(ID_MENU_TOOLBAR, MyFrame::OnToolbar)
  EVT_AUI_PANE_CLOSE(MyFrame::OnPaneClose)
  EVT_MENU(ID_MENU_COPY_FIRST_ITEM, MyFrame::OnCopyFirstItem)
  EVT_MENU(ID_MENU_STREAM_OPTIONS, MyFrame::OnStreamOptions)
  EVT_MENU(ID_MENU_SETTINGS, MyFrame::OnSettings)
  EVT_MENU(ID_MENU_RECONNECT, MyFrame::OnReconnect)
  EVT_MENU(ID_MENU_UPDATE_DATABASE, MyFrame::OnUpdateDatabase)
  EVT_MENU(ID_MENU_RESTART_SERVICE, MyFrame::OnRestartService)
  EVT_MENU(ID_MENU_SHUTDOWN_MACHINE, MyFrame::OnShutdownMachine)
  EVT_MENU(ID_MENU_ADD_TO_PLAYLIST, MyFrame::OnAddToPlaylist)
  EVT_MENU(ID_MENU_DELETE_FROM_PLAYLIST, MyFrame::OnDeleteFromPlaylist)
  EVT_MENU_RANGE(ID_TOOL_PLAY, ID_TOOL_AUTO_FILL_SHUFFLE, MyFrame::OnPlayerTool)
  EVT_MENU(ID_MENU_TIMER, MyFrame::OnTimer)
  EVT_MENU(ID_MENU_REPEAT, MyFrame::OnRepeat)
  EVT_LIST_ITEM_SELECTED(ID_DATABASE_LIST, MyFrame::OnDatabaseSelected)
  EVT_LIST_ITEM_DESELECTED(ID_DATABASE_LIST, MyFrame::OnDatabaseDeselected)
  EVT_LIST_ITEM_ACTIVATED(ID_DATABASE_LIST, MyFrame::OnDatabaseActivated)
  EVT_LIST_ITEM_RIGHT_CLICK(ID_DATABASE_LIST, MyFrame::OnDatabaseRightClick)
  EVT_LIST_KEY_DOWN(ID_DATABASE_LIST, MyFrame::OnDatabaseKeyDown)
  EVT_LIST_ITEM_SELECTED(ID_PLAYLIST, MyFrame::OnPlaylistSelected)
  EVT_LIST_ITEM_DESELECTED(ID_PLAYLIST, MyFrame::OnPlaylistDeselected)
  EVT_LIST_ITEM_RIGHT_CLICK(ID_PLAYLIST, MyFrame::OnPlaylistRightClick)
  EVT_LIST_KEY_DOWN(ID_PLAYLIST, MyFrame::OnPlaylistKeyDown)
  EVT_LIST_BEGIN_DRAG(ID_DATABASE_LIST, MyFrame::OnDatabaseBeginDrag)
  EVT_LIST_BEGIN_DRAG(ID_PLAYLIST, MyFrame::OnPlaylistBeginDrag)
  EVT_MENU(ID_MENU_SERVICES, MyFrame::OnServices)
wxEND_EVENT_TABLE()

namespace {
// The name of the settings store that both LoadSettings and SaveSettings open.
const char* const kProgram = "zubPlayer";
// Limits how long the destructor waits for the server to answer the release.
constexpr std::chrono::seconds kReleaseTimeout{3};
const char* const kFirstRunText =
    "This seems to be a fresh installation of zubPlayer. You will now be guided to setup server and stream "
    "options.";

// One toolbar button: its id, its label (also used as its tooltip), its button kind, and its
// embedded PNG bytes with their length.
struct ToolSpec {
  int id;
  const char* text;
  wxItemKind kind;
  const unsigned char* png;
  size_t length;
};

// Both lists are single-column report views without a header; InsertRow adds the column on the
// first insert.
wxListCtrl* MakeList(wxWindow* parent, int id, wxSize size) {
  return new wxListCtrl(parent, id, wxDefaultPosition, size, wxLC_REPORT | wxLC_NO_HEADER, wxDefaultValidator,
                        "listCtrl");
}
}  // namespace

MyFrame::MyFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                 long style)
    : wxFrame(parent, id, title, pos, size, style, "frame"), scrambleKey(DefaultScrambleTable()) {
  SetIcons(GetAppIcons());
  auiManager.SetManagedWindow(this);
  BuildMenuBar();
  CreateStatusBar(1, wxSTB_SIZEGRIP, wxID_ANY, "status_line");
  SetStatusText("Ready", 0);
  SetMinSize(wxSize(400, 300));
  BuildToolBar();

  databaseList = MakeList(this, ID_DATABASE_LIST, wxSize(1000, 1000));
  auiManager.AddPane(databaseList, wxAuiPaneInfo().Name("Database").CenterPane().PaneBorder(true).Resizable(true));
  playlist = MakeList(this, ID_PLAYLIST, wxSize(160, 120));
  // The raw pointer is kept for the row hooks; SetDropTarget gives ownership to the playlist.
  playlistDropTarget = new CPlaylistDropTarget(playlist);
  playlist->SetDropTarget(playlistDropTarget);
  auiManager.AddPane(playlist, wxAuiPaneInfo()
                                   .Name("Playlist")
                                   .Caption("Playlist")
                                   .Bottom()
                                   .Layer(1)
                                   .BestSize(200, 100)
                                   .MinSize(200, 100)
                                   .CloseButton(false)
                                   .MaximizeButton(false));
  filterPanel = new CPanelFilter(this, wxID_ANY);
  auiManager.AddPane(filterPanel, wxAuiPaneInfo()
                                      .Name("Filter")
                                      .Caption("Filter")
                                      .Left()
                                      .Layer(2)
                                      .BestSize(200, 100)
                                      .MinSize(200, 100)
                                      .CloseButton(false)
                                      .MaximizeButton(false));
  // toolBar was created by BuildToolBar above, so that call must come before this AddPane.
  auiManager.AddPane(toolBar,
                     wxAuiPaneInfo().Name("toolbar").Caption("Toolbar").ToolbarPane().Top().LeftDockable(false).RightDockable(false));
  auiManager.GetArtProvider()->SetMetric(wxAUI_DOCKART_GRADIENT_TYPE, wxAUI_GRADIENT_VERTICAL);
  auiManager.SetFlags(auiManager.GetFlags() | wxAUI_MGR_ALLOW_ACTIVE_PANE);

  // This call must follow every AddPane, since LoadPerspective only lays out panes that are
  // already added, and LoadSettings also uses filterPanel. The returned text is non-empty when the
  // user's file could not be read.
  const std::string unread = LoadSettings();
  // The menu check follows the toolbar visibility that the loaded perspective may have changed.
  GetMenuBar()->Check(ID_MENU_TOOLBAR, auiManager.GetPane("toolbar").IsShown());
  auiManager.Update();
  UpdatePlayerControls();

  // Said before the first-run guide asks again for what the file holds.
  if (!unread.empty())
    ShowErrorText(ToWx(unread + "\n\nzubPlayer starts without the settings it holds, and what is set now is not kept."));
  // A stored password counts as set up. An empty one leads to the first-run dialogs, which
  // synchronise only if both dialogs are confirmed.
  if (!connectionSettings.Password.empty())
    SyncWithServer();
  else
    RunFirstRunGuide();
  // Listening starts only after the first synchronisation or the guide has finished.
  StartNotifications();
}

MyFrame::~MyFrame() {
  // Frees the service for other clients; nothing is shown when the server cannot be reached, and
  // a server that does not answer holds the ending program (and its one-instance lock) only
  // briefly.
  try {
    ReleaseService(connectionSettings, kReleaseTimeout);
  } catch (const std::exception&) {
  }
  // Before any member it reaches goes; batches it handed over die with the window's queue.
  notifyListener.reset();
  // UnInit detaches the manager from the frame before the frame's child windows are destroyed.
  auiManager.UnInit();
}

// The Toolbar item is a check item that the constructor, OnToolbar and OnPaneClose keep in step
// with the toolbar pane.
void MyFrame::BuildMenuBar() {
  auto* file = new wxMenu;
  file->AppendCheckItem(ID_MENU_TIMER, "Timer");
  file->AppendCheckItem(ID_MENU_REPEAT, "Repeat");
  file->AppendSeparator();
  file->Append(wxID_EXIT, "E&xit");
  auto* options = new wxMenu;
  options->Append(ID_MENU_SETTINGS, "Settings");
  options->Append(ID_MENU_STREAM_OPTIONS, "Stream Options");
  options->AppendSeparator();
  options->AppendCheckItem(ID_MENU_TOOLBAR, "Toolbar");
  options->AppendSeparator();
  options->Append(ID_MENU_COPY_FIRST_ITEM, "Copy First Playlist Item\tCtrl-C");
  auto* server = new wxMenu;
  server->Append(ID_MENU_SERVICES, "Services");
  server->Append(ID_MENU_UPDATE_DATABASE, "Update Database");
  server->Append(ID_MENU_RECONNECT, "Reconnect");
  server->Append(ID_MENU_RESTART_SERVICE, "Restart Service");
  server->Append(ID_MENU_TERMINATE_SERVICE, "Terminate Service");
  server->Append(ID_MENU_SHUTDOWN_MACHINE, "Shutdown Machine");
  auto* help = new wxMenu;
  help->Append(ID_MENU_HELP, "Help");
  help->AppendSeparator();
  help->Append(wxID_ABOUT, "About");
  auto* bar = new wxMenuBar;
  bar->Append(file, "File");
  bar->Append(options, "Options");
  bar->Append(server, "Server");
  bar->Append(help, "Help");
  SetMenuBar(bar);
}

void MyFrame::BuildToolBar() {
  // The tool icons are PNG bytes, and wxImage decodes a type only once its handler is registered;
  // the check avoids adding a second handler.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  toolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_FLAT | wxTB_NODIVIDER, "toolbar");
  toolBar->SetToolBitmapSize(wxSize(16, 16));
  const ToolSpec tools[] = {
      {ID_TOOL_PLAY, "Play", wxITEM_CHECK, PNG_play, PNG_play_LENGTH},
      {ID_TOOL_PAUSE, "Pause", wxITEM_CHECK, PNG_pause, PNG_pause_LENGTH},
      {ID_TOOL_STOP, "Stop", wxITEM_NORMAL, PNG_stop, PNG_stop_LENGTH},
      {ID_TOOL_NEXT_SONG, "Next Song", wxITEM_NORMAL, PNG_next, PNG_next_LENGTH},
      {ID_TOOL_AUTO_FILL, "Auto Fill", wxITEM_CHECK, PNG_autofill, PNG_autofill_LENGTH},
      {ID_TOOL_AUTO_FILL_SHUFFLE, "Auto Fill Shuffle", wxITEM_CHECK, PNG_shuffle, PNG_shuffle_LENGTH},
  };
  for (const ToolSpec& t : tools) {
    // A separator sets the two auto-fill buttons apart from the playback buttons.
    if (t.id == ID_TOOL_AUTO_FILL) toolBar->AddSeparator();
    toolBar->AddTool(t.id, t.text, LoadBitmapFromPng(t.png, t.length), t.text, t.kind);
  }
  toolBar->Realize();
}

void MyFrame::RunFirstRunGuide() {
  wxMessageBox(kFirstRunText, "Note", wxOK | wxICON_INFORMATION, this);
  // The dialogs work on copies taken under the lock, as the notification threads read it.
  CConnectionSettings edited = connectionSettings;
  {
    CDialogOptions dialog(this, &edited, wxID_ANY, "Options");
    // Cancelling the first dialog leaves connectionSettings untouched and skips everything after
    // it.
    if (dialog.ShowModal() != wxID_OK) return;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(frameMutex);
    connectionSettings = edited;
  }
  // The stream dialog edits streamSettings directly, not a copy.
  CDlgStream dialog(this, &streamSettings, wxID_ANY, "Stream Options");
  // Cancelling here keeps the new connection settings but does not synchronise.
  if (dialog.ShowModal() != wxID_OK) return;
  SyncWithServer();
}

std::string MyFrame::LoadSettings() {
  const Settings config(kProgram);
  // A missing key falls back to the given default; the placement defaults come from
  // WindowPlacement (800 by 600, maximized).
  currentPreset = static_cast<int>(config.ReadLong("CurrentPreset", 0));
  filterPanel->SetAllFiles(config.ReadLong("AllFiles", 0) != 0);
  const std::string perspective = config.ReadString("Perspective", "");
  if (!perspective.empty()) auiManager.LoadPerspective(ToWx(perspective), true);
  windowPlacement.posX = config.ReadLong("PosX", windowPlacement.posX);
  windowPlacement.posY = config.ReadLong("PosY", windowPlacement.posY);
  windowPlacement.width = config.ReadLong("Width", windowPlacement.width);
  windowPlacement.height = config.ReadLong("Height", windowPlacement.height);
  windowPlacement.maximized = config.ReadLong("Maximized", windowPlacement.maximized) != 0;
  LoadStreamSettings(streamSettings, config);
  // The key is read before the connection settings, whose Load takes it for the stored password.
  scrambleKey = ReadScrambleKey();
  {
    std::lock_guard<std::recursive_mutex> lock(frameMutex);
    connectionSettings.Load(config, scrambleKey);
  }
  storedSettings = StoredSettings();
  // Empty when the user's file was read; otherwise a message, which the constructor shows.
  return config.ReadFailure(Settings::USER);
}

// Stream values come first, then connection values, read under frameMutex because notification
// threads share connectionSettings.
StoredValues MyFrame::StoredSettings() {
  StoredValues values = StoredStreamSettings(streamSettings);
  std::lock_guard<std::recursive_mutex> lock(frameMutex);
  const StoredValues connection = connectionSettings.Stored(scrambleKey);
  values.insert(values.end(), connection.begin(), connection.end());
  return values;
}

void MyFrame::SaveSettings() {
  // Read now: the file as other programs left it. The window's own values always go; the others
  // only where this window changed them.
  Settings config(kProgram);
  config.Write("CurrentPreset", currentPreset);
  config.Write("AllFiles", filterPanel->AllFiles()->GetValue() ? 1 : 0);
  config.Write("Perspective", FromWx(auiManager.SavePerspective()));
  const wxPoint position = GetPosition();
  // The client size is stored, which MyApp applies again with SetClientSize on the next start.
  const wxSize client = GetClientSize();
  config.Write("PosX", position.x);
  config.Write("PosY", position.y);
  config.Write("Width", client.GetWidth());
  config.Write("Height", client.GetHeight());
  config.Write("Maximized", IsMaximized() ? 1 : 0);
  // Only values that differ from the snapshot are written. The snapshot moves forward only after a
  // successful flush, so a failed write leaves it as it was.
  const StoredValues now = StoredSettings();
  WriteChangedValues(config, now, storedSettings);
  if (config.Flush())
    storedSettings = now;
  else  // the window is closing: no box holds it up, and the file is as it was
    std::fprintf(stderr, "zubPlayer: %s\n", config.Failure().c_str());
}

void MyFrame::OnExit(wxCommandEvent& /*event*/) { Close(); }

void MyFrame::OnClose(wxCloseEvent& /*event*/) {
  // Saved first, while the window still reports its real position, size and pane layout.
  SaveSettings();
  // The release of the service follows in the destructor and may wait for an absent server;
  // the window is gone from the screen by then.
  Hide();
  // Destroy defers the deletion, so the destructor and its possibly slow release run after this
  // handler returns.
  Destroy();
}

void MyFrame::OnHelp(wxCommandEvent& /*event*/) { OpenHelpPage(); }

void MyFrame::OnAbout(wxCommandEvent& /*event*/) {
  wxMessageBox(
      "zubPlayer 1.0\n\nThe remote control of the zubStation jukebox: choose songs from the server's "
      "database, edit the play queue and drive playback, auto fill and the sleep timer.\n\n"
      "Qorvindale - file:///usr/share/doc/qorvindale/README.md",
      "About zubPlayer", wxOK | wxICON_INFORMATION, this);
}

void MyFrame::OnToolbar(wxCommandEvent& /*event*/) {
  // The pane's own shown flag decides the toggle, and the menu check is then set from it.
  wxAuiPaneInfo& pane = auiManager.GetPane("toolbar");
  pane.Show(!pane.IsShown());
  GetMenuBar()->Check(ID_MENU_TOOLBAR, pane.IsShown());
  auiManager.Update();
}

void MyFrame::OnPaneClose(wxAuiManagerEvent& event) {
  // The manager hides the closed toolbar itself; only the menu check is left to update.
  if (event.GetPane() && event.GetPane()->name == "toolbar") GetMenuBar()->Check(ID_MENU_TOOLBAR, false);
}

void MyFrame::OnCopyFirstItem(wxCommandEvent& /*event*/) {
  // Does nothing on an empty playlist or when the clipboard cannot be opened.
  if (playlist->GetItemCount() == 0 || !wxTheClipboard->Open()) return;
  // The clipboard takes ownership of the new data object.
  wxTheClipboard->SetData(new wxTextDataObject(playlist->GetItemText(0)));
  wxTheClipboard->Close();
}

void MyFrame::OnStreamOptions(wxCommandEvent& /*event*/) {
  // Edits streamSettings in place; no synchronisation or save follows here.
  CDlgStream dialog(this, &streamSettings, wxID_ANY, "Stream Options");
  dialog.ShowModal();
}

// Rows and their selection records.

SelectionRecord& MyFrame::SelectionOf(const wxListCtrl* list) {
  // Any list other than the playlist maps to the database record.
  return list == playlist ? playlistSelection : databaseSelection;
}

void MyFrame::InsertRow(wxListCtrl* list, long row, const std::string& name, int32_t fileId) {
  if (list->GetColumnCount() == 0) list->InsertColumn(0, "Column 1", wxLIST_FORMAT_LEFT, 2000);
  // Every later step uses the index InsertItem returns, not the requested row.
  const long inserted = list->InsertItem(row, ToWx(name));
  list->SetItemData(inserted, fileId);
  SelectionRowInserted(SelectionOf(list), inserted);
  if (list != playlist) return;
  // The drop highlight and a running drag's rows shift as well, so a drop after a server push
  // still points at the same entries.
  playlistDropTarget->RowInserted(inserted);
  if (playlistDrag) playlistDrag->RowInserted(inserted);
}

void MyFrame::DeleteRow(wxListCtrl* list, long row) {
  // An out-of-range row is ignored and leaves the records untouched.
  if (row < 0 || row >= list->GetItemCount()) return;
  list->DeleteItem(row);
  SelectionRowDeleted(SelectionOf(list), row);
  if (list != playlist) return;
  playlistDropTarget->RowDeleted(row);
  if (playlistDrag) playlistDrag->RowDeleted(row);
}

void MyFrame::DeleteAllRows(wxListCtrl* list) {
  list->DeleteAllItems();
  SelectionOf(list).Clear();
}

// Walks the selected rows in ascending order, starting from -1, which means before the first row.
bool MyFrame::SyncSelection(wxListCtrl* list) {
  std::vector<long> rows;
  for (long r = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); r >= 0;
       r = list->GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back(r);
  return SetSelectionRows(SelectionOf(list), rows);
}

void MyFrame::SelectAll(wxListCtrl* list) {
  // The playlist's rows are shared with notification threads, so only a playlist select-all takes
  // frameMutex.
  std::unique_lock<std::recursive_mutex> lock(frameMutex, std::defer_lock);
  if (list == playlist) lock.lock();
  // Freeze and Thaw hold back redrawing while every row's state changes.
  list->Freeze();
  for (long row = 0; row < list->GetItemCount(); ++row)
    list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  list->Thaw();
  list->SetFocus();
}

// The list reports the user's selection changes one row at a time, and these handlers mirror each
// change into the record.
void MyFrame::OnDatabaseSelected(wxListEvent& event) { databaseSelection.Insert(event.GetIndex()); }
void MyFrame::OnDatabaseDeselected(wxListEvent& event) { databaseSelection.Remove(event.GetIndex()); }
void MyFrame::OnPlaylistSelected(wxListEvent& event) { playlistSelection.Insert(event.GetIndex()); }
void MyFrame::OnPlaylistDeselected(wxListEvent& event) { playlistSelection.Remove(event.GetIndex()); }

void MyFrame::OnDatabaseActivated(wxListEvent& /*event*/) {
  // Activating a database row takes the same path as the Add to Playlist command.
  wxCommandEvent add(wxEVT_MENU, ID_MENU_ADD_TO_PLAYLIST);
  OnAddToPlaylist(add);
}

void MyFrame::OnDatabaseRightClick(wxListEvent& /*event*/) {
  wxMenu menu;
  menu.Append(ID_MENU_ADD_TO_PLAYLIST, "Add to Playlist");
  // The chosen item's id goes through the event table like a menu-bar command.
  PopupMenu(&menu);
}

void MyFrame::OnPlaylistRightClick(wxListEvent& /*event*/) {
  wxMenu menu;
  menu.Append(ID_MENU_DELETE_FROM_PLAYLIST, "Delete from Playlist");
  PopupMenu(&menu);
}

namespace {
bool IsSelectAll(const wxListEvent& event) {
  // Ctrl is read from the live keyboard state rather than the event, and either letter case
  // counts.
  return (event.GetKeyCode() == 'A' || event.GetKeyCode() == 'a') && wxGetKeyState(WXK_CONTROL);
}
}  // namespace

// Keys other than Ctrl+A are passed on with Skip, so the list's own key handling still runs.
void MyFrame::OnDatabaseKeyDown(wxListEvent& event) {
  if (IsSelectAll(event))
    SelectAll(databaseList);
  else
    event.Skip();
}

void MyFrame::OnPlaylistKeyDown(wxListEvent& event) {
  if (IsSelectAll(event)) {
    SelectAll(playlist);
  } else if (event.GetKeyCode() == WXK_DELETE) {
    wxCommandEvent remove(wxEVT_MENU, ID_MENU_DELETE_FROM_PLAYLIST);
    OnDeleteFromPlaylist(remove);
    // Focus is put back on the playlist after the deletion.
    playlist->SetFocus();
  } else {
    event.Skip();
  }
}
