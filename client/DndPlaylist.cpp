/*
 * Carries dragged playlist entries as a custom "Playlist" data format and makes the playlist
 * control accept drops of it. The data object turns its item vector into bytes with
 * PlaylistDataSize and WritePlaylistData, and rebuilds it with ReadPlaylistData. The drop target
 * owns one such object and marks the row under the pointer by selecting it. When a drop completes,
 * it passes the items and row to the parent MyFrame's DropOnPlaylist.
 */
#include "client/DndPlaylist.h"

#include <wx/listctrl.h>

#include "client/MyFrame.h"
#include "client/SelectionRecord.h"

CDataObjectPlaylist::CDataObjectPlaylist(std::vector<CDndPlaylistItem> items)
    : wxDataObjectSimple(wxDataFormat("Playlist")), items(std::move(items)) {}

size_t CDataObjectPlaylist::GetDataSize() const { return PlaylistDataSize(items); }

bool CDataObjectPlaylist::GetDataHere(void* buffer) const {
  WritePlaylistData(items, buffer);
  return true;
}

bool CDataObjectPlaylist::SetData(size_t length, const void* buffer) {
  items = ReadPlaylistData(buffer, length);
  return true;
}

CPlaylistDropTarget::CPlaylistDropTarget(wxListCtrl* list)
    : wxDropTarget(new CDataObjectPlaylist), list(list) {
  // GetDataObject returns the object handed to the base constructor, so this cast always hits the
  // CDataObjectPlaylist created there.
  data = static_cast<CDataObjectPlaylist*>(GetDataObject());
}

wxDragResult CPlaylistDropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) {
  return OnDragOver(x, y, suggested);
}

wxDragResult CPlaylistDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) {
  UpdateHover(x, y);
  return suggested;
}

void CPlaylistDropTarget::OnLeave() {
  EndHighlight();
  hoverRow = -1;
}

long CPlaylistDropTarget::RowAt(wxCoord x, wxCoord y) const {
  int flags = 0;
  const long row = list->HitTest(wxPoint(x, y), flags);
  // HitTest gives a negative index off any row; the bound check also turns any index past the last
  // row into -1.
  return row >= 0 && row < list->GetItemCount() ? row : -1;
}

void CPlaylistDropTarget::UpdateHover(wxCoord x, wxCoord y) {
  const long hovered = RowAt(x, y);
  if (hovered != hoverRow) {
    EndHighlight();
    if (hovered >= 0) {
      // Recorded before selecting, so that EndHighlight later leaves a row the user had already
      // selected as it was.
      hoverWasSelected = list->GetItemState(hovered, wxLIST_STATE_SELECTED) != 0;
      list->SetItemState(hovered, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
  }
  hoverRow = hovered;
}

void CPlaylistDropTarget::RowDeleted(long row) {
  if (hoverRow >= 0) hoverRow = RowAfterDeletion(hoverRow, row);
}

void CPlaylistDropTarget::RowInserted(long row) {
  if (hoverRow >= 0) hoverRow = RowAfterInsertion(hoverRow, row);
}

void CPlaylistDropTarget::EndHighlight() {
  // The count check keeps the call away from a row index the list no longer has.
  if (hoverRow >= 0 && !hoverWasSelected && hoverRow < list->GetItemCount())
    list->SetItemState(hoverRow, 0, wxLIST_STATE_SELECTED);
}

wxDragResult CPlaylistDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult suggested) {
  if (!GetData()) return wxDragNone;
  // GTK reports the leave before the drop: the row comes from the drop's own point.
  const long row = RowAt(x, y);
  OnLeave();
  // An empty drop changes nothing but still reports the suggested result.
  if (data->Items().empty()) return suggested;
  auto* frame = dynamic_cast<MyFrame*>(list->GetParent());
  return frame && frame->DropOnPlaylist(data->Items(), row) ? suggested : wxDragNone;
}
