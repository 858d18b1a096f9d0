#pragma once
// The file list of the main window: a virtual report list whose rows come from a row source, so
// that a database of a hundred thousand files is shown without inserting a row at a time.
#include <wx/listctrl.h>

// What the list asks about each row when it paints it.
class FileRowSource {
public:
  virtual ~FileRowSource() = default;
  virtual wxString GetRowLabel(long row) const = 0;
  virtual int GetRowImage(long row) const = 0;
};

class FileListCtrl : public wxListCtrl {
public:
  FileListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

  // The source must outlive the list or be reset to null before it goes.
  void SetRowSource(const FileRowSource* source) { rowSource = source; }

protected:
  wxString OnGetItemText(long item, long column) const override;
  int OnGetItemImage(long item) const override;

private:
  // Ctrl+I is the window's Filter View, but the list would take it for Tab.
  void OnChar(wxKeyEvent& event);

  const FileRowSource* rowSource = nullptr;
};
