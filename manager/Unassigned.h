#pragma once
// The dialog that shows the tags whose file the last rescan did not find. Delete removes the
// selected ones; however the dialog ends, the others go back into the database's tags.
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "core/Cmp3Tag.h"
#include "core/SortedArray.h"
#include "core/SortedPtrArray.h"

class MainFrame;

class Unassigned : public wxDialog {
public:
  Unassigned(MainFrame* parent, wxWindowID id, const wxString& caption,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
             long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

  SortedArray<long> selection{256};
  bool deleting = false;

private:
  void OnDelete(wxCommandEvent& event);
  void OnDone(wxCommandEvent& event);
  void OnItemSelected(wxListEvent& event);
  void OnItemDeselected(wxListEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);
  // Puts every remaining tag back into the database's tags and ends with code.
  void ReturnTags(int code);

  MainFrame* frame;

  wxDECLARE_EVENT_TABLE();
};

// Moves every tag of unassignedTags back into tags (at its sorted place), in one pass.
class mp3DataBase;
void ReturnUnassignedTags(mp3DataBase& database);
// Deletes the tags at the given positions (ascending) in one pass; the others keep their order.
void DeleteTagsAt(SortedPtrArray<Cmp3Tag>& tags, const SortedArray<long>& rows);

wxSizer* CreateUnassignedLayout(wxWindow* parent, bool callFit, bool setSizer);
