#pragma once
// zubPlayer's main window: the owner of all client state. It mirrors one jukebox service of a
// zubStation server: the filtered database (databaseList), the play queue (playlist), the
// presets, the player state and the switches, and sends the user's commands to the server.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include "client/ConnectionSettings.h"
#include "client/DraggedRows.h"
#include "client/SelectionRecord.h"
#include "client/StoredValues.h"
#include "core/Player.h"
#include "protocol/Protocol.h"
#include "protocol/Scrambler.h"
#include "protocol/SockException.h"
#include "protocol/StreamSettings.h"

class CNotifyListener;
class CPanelFilter;
class CPlaylistDropTarget;
struct CDndPlaylistItem;
class wxToolBar;
struct Notification;
struct PlaylistBatch;

// A preset as the server last sent it.
struct CPreset {
  std::string name;    // shown in the preset choice
  std::string search;  // its name wildcard
};

// Where and how large the window was, read by LoadSettings and applied by the application.
struct WindowPlacement {
  long posX = 0;
  long posY = 0;
  long width = 800;   // client size
  long height = 600;
  bool maximized = true;
};

class MyFrame : public wxFrame {
public:
  // Builds the window, loads the settings and synchronises with the server (or runs the
  // first-run guide) before it returns; the caller shows the window.
  MyFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
          const wxSize& size = wxSize(800, 600), long style = wxDEFAULT_FRAME_STYLE | wxSUNKEN_BORDER);
  // Releases the service on the server (failures are ignored), then stops the docking manager.
  ~MyFrame() override;

  // Why the user's settings file, which is there, could not be read; "" when it was.
  std::string LoadSettings();
  void SaveSettings();

  // Command senders: each opens its own connection. Errors are shown, not passed on.
  // SendCommand is for the commands that need no open service: a release, or one that a
  // synchronisation follows anyway.
  void SendCommand(int32_t code, bool readReply);
  // True when the exchange succeeded.
  bool SendCommandValue(int32_t code, int32_t value, bool readReply);
  void ShowSocketError(const CSockException& error);

  // Synchronisation: empties the lists, opens (or joins) the service and shows its state. True
  // when the whole state arrived.
  bool SyncWithServer();
  void ClearLists();
  // The Name field of the filter panel shows the chosen preset's wildcard.
  void ShowPresetSearch();
  // The filter panel's "Apply": the server's list filtered by the preset or "All Files" and the
  // name wildcard.
  void ApplyFilter();
  // Items dropped on the playlist below hoverRow (-1: at the end) move there, on the server too.
  // False (nothing changed) when the items do not fit the playlist.
  bool DropOnPlaylist(const std::vector<CDndPlaylistItem>& items, long hoverRow);
  // The own service is gone from the server: the window shows none and the player stopped.
  void ForgetService();

  // The tools and the File menu show playerState, autoFill, shuffle, repeat and minutesLeft.
  void UpdatePlayerControls();
  void UpdateTimerLabel();

  // The server's pushes, on the GUI thread: a batch of playlist changes (removals from the top
  // first), and a change of the player's state.
  void ApplyPlaylistBatch(const PlaylistBatch& batch);
  void ApplyPlayerChange(const Notification& notification);

  // Rows of the two lists; the selection records follow every row the program deletes or
  // inserts (the list itself reports only the user's selections).
  void InsertRow(wxListCtrl* list, long row, const std::string& name, int32_t fileId);
  void DeleteRow(wxListCtrl* list, long row);
  void DeleteAllRows(wxListCtrl* list);
  SelectionRecord& SelectionOf(const wxListCtrl* list);
  // Makes the record hold exactly the rows the list shows selected; true when it differed.
  bool SyncSelection(wxListCtrl* list);
  // Ctrl+A: selects every row.
  void SelectAll(wxListCtrl* list);

  WindowPlacement windowPlacement;
  // The scrambler's key of this machine, for the stored password.
  ScrambleKey scrambleKey;

  wxAuiManager auiManager;
  // Guards the playlist rows, the player flags and connectionSettings against the
  // notification threads.
  std::recursive_mutex frameMutex;
  CStreamSettings streamSettings;
  CConnectionSettings connectionSettings;
  wxToolBar* toolBar = nullptr;
  wxListCtrl* databaseList = nullptr;
  wxListCtrl* playlist = nullptr;
  CPanelFilter* filterPanel = nullptr;
  SelectionRecord databaseSelection{SELECTION_GROWTH};
  SelectionRecord playlistSelection{SELECTION_GROWTH};
  std::vector<CPreset> presets;
  int currentPreset = 0;
  int32_t playerState = PLAYER_STOPPED;  // EPlayerState as last received
  bool autoFill = false;
  bool shuffle = false;
  bool repeat = false;
  int32_t minutesLeft = NO_TIMER_MINUTES;
  // Receives the server's pushes from the end of the constructor until the destructor.
  std::unique_ptr<CNotifyListener> notifyListener;

private:
  // What a command does when the server no longer has the service (zubStation was restarted):
  // the window synchronises afresh, which opens the service again and shows its state, and then
  enum class WhenGone {
    REPEAT,     // the command runs once more: it names no queue positions
    SYNC_ONLY,  // nothing more: its queue positions named a queue that is gone
    NOTHING,    // (no synchronisation) a release, or a command that a synchronisation follows
  };
  // Runs exchange (a command and its effect on the window) and shows its failures; true when it
  // succeeded.
  bool RunCommand(const std::function<void()>& exchange, WhenGone whenGone);
  // A command the server would refuse was not sent: the window shows the server's queue again,
  // then why.
  void ReloadPlaylist(const std::string& why);
  void StartNotifications();
  // The connection and stream values in stored form, now.
  StoredValues StoredSettings();
  void BuildMenuBar();
  void BuildToolBar();
  void RunFirstRunGuide();
  // Runs exchange; a standard exception's text or a socket failure is shown in the "Error" box.
  // Locks and hidden lists are released by exchange's own scope before the box shows.
  void ShowFailures(const std::function<void()>& exchange);
  void ShowErrorText(const wxString& text);
  void DeletePlaylistHead();
  void DragSelectedRows(wxListCtrl* list);

  // The connection and stream values as last read or written: a close writes back only what
  // changed since, so that what zubAdmin wrote into the file meanwhile stays.
  StoredValues storedSettings;
  CPlaylistDropTarget* playlistDropTarget = nullptr;  // owned by the playlist
  // While a drag from the playlist runs: its rows, followed through the pushes applied meanwhile.
  std::optional<DraggedRows> playlistDrag;

  void OnExit(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnHelp(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnToolbar(wxCommandEvent& event);
  void OnPaneClose(wxAuiManagerEvent& event);
  void OnCopyFirstItem(wxCommandEvent& event);
  void OnStreamOptions(wxCommandEvent& event);
  void OnSettings(wxCommandEvent& event);
  void OnReconnect(wxCommandEvent& event);
  void OnUpdateDatabase(wxCommandEvent& event);
  void OnRestartService(wxCommandEvent& event);
  void OnShutdownMachine(wxCommandEvent& event);
  void OnAddToPlaylist(wxCommandEvent& event);
  void OnDeleteFromPlaylist(wxCommandEvent& event);
  void OnPlayerTool(wxCommandEvent& event);
  void OnTimer(wxCommandEvent& event);
  void OnRepeat(wxCommandEvent& event);
  void OnServices(wxCommandEvent& event);

  void OnDatabaseSelected(wxListEvent& event);
  void OnDatabaseDeselected(wxListEvent& event);
  void OnDatabaseActivated(wxListEvent& event);
  void OnDatabaseRightClick(wxListEvent& event);
  void OnDatabaseKeyDown(wxListEvent& event);
  void OnPlaylistSelected(wxListEvent& event);
  void OnPlaylistDeselected(wxListEvent& event);
  void OnPlaylistRightClick(wxListEvent& event);
  void OnPlaylistKeyDown(wxListEvent& event);
  void OnDatabaseBeginDrag(wxListEvent& event);
  void OnPlaylistBeginDrag(wxListEvent& event);

  wxDECLARE_EVENT_TABLE();
};
