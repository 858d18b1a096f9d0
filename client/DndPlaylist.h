#pragma once
// Drag and drop onto the playlist: the data object of the "Playlist" format and the drop target
// that highlights the row under the pointer and hands a drop to the main window.
#include <vector>

#include <wx/dataobj.h>
#include <wx/dnd.h>

#include "client/PlaylistDrop.h"

class wxListCtrl;

class CDataObjectPlaylist : public wxDataObjectSimple {
public:
  explicit CDataObjectPlaylist(std::vector<CDndPlaylistItem> items = {});

  const std::vector<CDndPlaylistItem>& Items() const { return items; }

  size_t GetDataSize() const override;
  bool GetDataHere(void* buffer) const override;
  bool SetData(size_t length, const void* buffer) override;
  // The forms that name a format (there is only the one).
  size_t GetDataSize(const wxDataFormat&) const override { return GetDataSize(); }
  bool GetDataHere(const wxDataFormat&, void* buffer) const override { return GetDataHere(buffer); }
  bool SetData(const wxDataFormat&, size_t length, const void* buffer) override { return SetData(length, buffer); }

private:
  std::vector<CDndPlaylistItem> items;
};

class CPlaylistDropTarget : public wxDropTarget {
public:
  // list: the playlist, a child of the main window.
  explicit CPlaylistDropTarget(wxListCtrl* list);

  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override;
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
  void OnLeave() override;
  wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

  // Highlights (selects) the row at the point, and lets go of the one highlighted before.
  void UpdateHover(wxCoord x, wxCoord y);
  long HoverRow() const { return hoverRow; }
  // The highlighted row moves with the rows the program deletes or inserts during a drag.
  void RowDeleted(long row);
  void RowInserted(long row);

private:
  // The row at the point; -1 when the point is on none.
  long RowAt(wxCoord x, wxCoord y) const;
  // Deselects the highlighted row unless it was selected before the pointer came.
  void EndHighlight();

  wxListCtrl* list;
  long hoverRow = -1;
  bool hoverWasSelected = false;
  CDataObjectPlaylist* data;  // owned by the wxDropTarget
};
