// The main window's drags out of its two lists and drops onto the playlist.
#include <wx/dnd.h>
#include <wx/wupdlock.h>

#include "client/ClientCommands.h"
#include "client/DndPlaylist.h"
#include "client/MyFrame.h"
#include "gui/TextConvert.h"

using FrameLock = std::lock_guard<std::recursive_mutex>;

void MyFrame::OnDatabaseBeginDrag(wxListEvent& /*event*/) { DragSelectedRows(databaseList); }

void MyFrame::OnPlaylistBeginDrag(wxListEvent& /*event*/) { DragSelectedRows(playlist); }

void MyFrame::DragSelectedRows(wxListCtrl* list) {
  SyncSelection(list);
  std::vector<CDndPlaylistItem> items;
  for (long row : SelectionRows(SelectionOf(list)))
    items.push_back({FromWx(list->GetItemText(row)), list == playlist ? static_cast<int32_t>(row) : -1,
                     static_cast<int32_t>(list->GetItemData(row))});
  CDataObjectPlaylist data(std::move(items));
  wxDropSource source(data, this);
  source.DoDragDrop(wxDrag_AllowMove);
  Update();
}

bool MyFrame::DropOnPlaylist(const std::vector<CDndPlaylistItem>& items, long hoverRow) {
  bool valid = false;
  ShowFailures([&] {
    FrameLock lock(frameMutex);
    const long rows = playlist->GetItemCount();
    valid = DropItemsValid(items, rows);
    if (!valid) return;
    const MoveRequest move = PlanDrop(items, hoverRow, rows);
    wxWindowUpdateLocker hidden(playlist);
    SendMoveCommand(connectionSettings, move);
    for (int32_t row : move.removals) DeleteRow(playlist, row);
    for (size_t i = 0; i < items.size(); ++i)
      InsertRow(playlist, move.insertions[i].position, items[i].name, items[i].fileId);
  });
  return valid;
}
