// The main window's drags out of its two lists and drops onto the playlist.
#include <wx/dnd.h>
#include <wx/wupdlock.h>

#include "client/ClientCommands.h"
#include "client/DndPlaylist.h"
#include "client/MyFrame.h"
#include "client/QueueBound.h"
#include "gui/TextConvert.h"
#include "util/ScopeGuard.h"

using FrameLock = std::lock_guard<std::recursive_mutex>;

void MyFrame::OnDatabaseBeginDrag(wxListEvent& /*event*/) { DragSelectedRows(databaseList); }

void MyFrame::OnPlaylistBeginDrag(wxListEvent& /*event*/) { DragSelectedRows(playlist); }

void MyFrame::DragSelectedRows(wxListCtrl* list) {
  SyncSelection(list);
  std::vector<CDndPlaylistItem> items;
  for (long row : SelectionRows(SelectionOf(list)))
    items.push_back({FromWx(list->GetItemText(row)), list == playlist ? static_cast<int32_t>(row) : -1,
                     static_cast<int32_t>(list->GetItemData(row))});
  // The drag's own event loop applies the server's pushes: the dragged rows are followed.
  if (list == playlist) playlistDrag.emplace(items);
  const ScopeGuard dragEnded([this] { playlistDrag.reset(); });
  CDataObjectPlaylist data(std::move(items));
  wxDropSource source(data, this);
  source.DoDragDrop(wxDrag_AllowMove);
  Update();
}

bool MyFrame::DropOnPlaylist(const std::vector<CDndPlaylistItem>& dropped, long hoverRow) {
  // The entries a drag from the playlist carries are where the pushes during the drag left them;
  // those that left the queue meanwhile are not moved.
  const std::vector<CDndPlaylistItem> items = playlistDrag ? playlistDrag->Follow(dropped) : dropped;
  if (!DropItemsValid(items, playlist->GetItemCount())) return false;
  if (items.empty()) return true;
  if (items.front().sourceRow < 0) {
    if (const std::optional<std::string> error = QueueBoundError(playlist->GetItemCount(), items.size())) {
      ShowErrorText(ToWx(*error));
      return false;
    }
  } else if (const std::optional<std::string> error = PositionsBoundError(items.size())) {
    ReloadPlaylist(*error);
    return false;
  }
  // No lock while the server is waited for: rows change on this thread alone.
  RunCommand(
      [&] {
        const MoveRequest move = PlanDrop(items, hoverRow, playlist->GetItemCount());
        SendMoveCommand(connectionSettings, move);
        FrameLock lock(frameMutex);
        wxWindowUpdateLocker hidden(playlist);
        for (int32_t row : move.removals) DeleteRow(playlist, row);
        for (size_t i = 0; i < items.size(); ++i)
          InsertRow(playlist, move.insertions[i].position, items[i].name, items[i].fileId);
      },
      WhenGone::SYNC_ONLY);
  return true;
}
