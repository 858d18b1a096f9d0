/*
 * Lets the user delete tags from the database's unassignedTags. The dialog lists their names and
 * tracks the selected rows, and Delete removes the selected tags and rebuilds the list. Done,
 * Escape and closing all run ReturnTags, which merges the remaining unassigned tags back into the
 * database's tags and leaves unassignedTags empty.
 */
#include "manager/Unassigned.h"

#include <vector>

#include <wx/button.h>
#include <wx/msgdlg.h>

#include "core/mp3DataBase.h"
#include "gui/DialogLayout.h"
#include "gui/TextConvert.h"
#include "manager/MainFrame.h"
#include "manager/ManagerIds.h"

wxBEGIN_EVENT_TABLE(Unassigned, wxDialog)
  EVT_BUTTON(ID_UNASSIGNED_DELETE, Unassigned::OnDelete)
  EVT_BUTTON(ID_UNASSIGNED_DONE, Unassigned::OnDone)
  EVT_LIST_ITEM_SELECTED(ID_UNASSIGNED_LIST, Unassigned::OnItemSelected)
  EVT_LIST_ITEM_DESELECTED(ID_UNASSIGNED_LIST, Unassigned::OnItemDeselected)
  EVT_CHAR_HOOK(Unassigned::OnCharHook)
  EVT_CLOSE(Unassigned::OnClose)
wxEND_EVENT_TABLE()

namespace {
wxListCtrl* ListOf(const wxWindow* dialog) {
  return static_cast<wxListCtrl*>(dialog->FindWindow(ID_UNASSIGNED_LIST));
}
}  // namespace

Unassigned::Unassigned(MainFrame* parent, wxWindowID id, const wxString& caption,
                       const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, caption, pos, size, style, "dialog"), frame(parent) {
  // The sizer is set but not fitted; the list's single column is then added 32000 pixels wide so
  // long names are not cut off.
  CreateUnassignedLayout(this, false, true);
  wxListCtrl* list = ListOf(this);
  list->InsertColumn(0, "Column 1", wxLIST_FORMAT_LEFT, 32000);
  if (frame->database) {
    const SortedPtrArray<Cmp3Tag>& tags = frame->database->unassignedTags;
    // Row i shows tag i, so list indices and tag indices agree, and DeleteTagsAt relies on that.
    for (int i = 0; i < tags.GetCount(); ++i) list->InsertItem(i, ToWx(tags.GetAt(i)->name));
  }
  // Without a Cancel button wx would take Escape for the default button; handle it here.
  SetEscapeId(wxID_NONE);
}

void Unassigned::OnItemSelected(wxListEvent& event) {
  // selection collects the selected row indices for DeleteTagsAt.
  selection.Insert(event.GetIndex());
  FindWindow(ID_UNASSIGNED_DELETE)->Enable();
}

void Unassigned::OnItemDeselected(wxListEvent& event) {
  // Deselections raised while OnDelete rebuilds the rows are ignored; selection is cleared once at
  // the end instead.
  if (deleting) return;
  selection.Remove(event.GetIndex());
  if (selection.GetCount() == 0) FindWindow(ID_UNASSIGNED_DELETE)->Disable();
}

void Unassigned::OnDelete(wxCommandEvent& /*event*/) {
  if (wxMessageBox("This will delete the selected tag(s)!\n\nDo you really want to do this?",
                   "WARNING", wxYES_NO | wxICON_QUESTION, this) != wxYES)
    return;
  deleting = true;
  SortedPtrArray<Cmp3Tag>& tags = frame->database->unassignedTags;
  DeleteTagsAt(tags, selection);
  // The rows follow in one pass too: a row deleted at a time moves every row after it.
  wxListCtrl* list = ListOf(this);
  list->Freeze();
  list->DeleteAllItems();
  for (int i = 0; i < tags.GetCount(); ++i) list->InsertItem(i, ToWx(tags.GetAt(i)->name));
  list->Thaw();
  deleting = false;
  selection.Clear();
  FindWindow(ID_UNASSIGNED_DELETE)->Disable();
}

// Walks the tags and the ascending row indices together: with five tags and rows {1, 3}, tags 1
// and 3 are deleted and 0, 2 and 4 are kept in order. Repeated or out-of-range rows delete nothing
// extra.
void DeleteTagsAt(SortedPtrArray<Cmp3Tag>& tags, const SortedArray<long>& rows) {
  std::vector<Cmp3Tag*> kept;
  kept.reserve(static_cast<size_t>(tags.GetCount()));
  int next = 0;
  for (int i = 0; i < tags.GetCount(); ++i) {
    while (next < rows.GetCount() && *rows.GetAt(next) < i) ++next;
    if (next < rows.GetCount() && *rows.GetAt(next) == i)
      delete tags.GetAt(i);
    else
      kept.push_back(tags.GetAt(i));
  }
  // Ownership is off while clearing so that Clear leaves the kept tags alive; it is back on before
  // they are appended again.
  tags.SetOwner(false);
  tags.Clear();
  tags.SetOwner(true);
  for (Cmp3Tag* tag : kept) tags.Append(tag);
}

// The merge assumes both arrays are sorted by CompareBytes on the name, so one pass gives the
// merged order: tags a, c and back b give a, b, c.
void ReturnUnassignedTags(mp3DataBase& db) {
  // One merge of the two sorted lists instead of an insert per tag.
  SortedPtrArray<Cmp3Tag>& back = db.unassignedTags;
  SortedPtrArray<Cmp3Tag>& tags = *db.tags;
  std::vector<Cmp3Tag*> merged;
  merged.reserve(static_cast<size_t>(tags.GetCount() + back.GetCount()));
  int i = 0, j = 0;
  while (i < tags.GetCount() || j < back.GetCount()) {
    if (j == back.GetCount()) {
      merged.push_back(tags.GetAt(i++));
      continue;
    }
    // Once tags is used up, the order is forced positive so the rest comes from back.
    const int order = i == tags.GetCount() ? 1 : CompareBytes(tags.GetAt(i)->name, back.GetAt(j)->name);
    if (order < 0) {
      merged.push_back(tags.GetAt(i++));
    } else if (order > 0) {
      merged.push_back(back.GetAt(j++));
    } else {
      // A name already in tags (a rescan never leaves one): the tag in tags stays.
      delete back.GetAt(j++);
    }
  }
  // Both arrays drop their pointers without deleting them; merged now holds every surviving tag,
  // and back ends empty.
  back.SetOwner(false);
  back.Clear();
  back.SetOwner(true);
  tags.SetOwner(false);
  tags.Clear();
  tags.SetOwner(true);
  for (Cmp3Tag* tag : merged) tags.Append(tag);
}

void Unassigned::ReturnTags(int code) {
  if (frame->database) ReturnUnassignedTags(*frame->database);
  // EndModal applies only when the dialog is shown modally; the tags are returned either way.
  if (IsModal()) EndModal(code);
}

void Unassigned::OnDone(wxCommandEvent& /*event*/) { ReturnTags(1); }

void Unassigned::OnCharHook(wxKeyEvent& event) {
  // Escape returns the tags and ends with wxID_CANCEL; other keys go on to normal handling.
  if (event.GetKeyCode() == WXK_ESCAPE)
    ReturnTags(wxID_CANCEL);
  else
    event.Skip();
}

void Unassigned::OnClose(wxCloseEvent& /*event*/) { ReturnTags(wxID_CANCEL); }

wxSizer* CreateUnassignedLayout(wxWindow* parent, bool callFit, bool setSizer) {
  auto* top = new wxFlexGridSizer(2, 0, 0);
  top->AddGrowableCol(0);
  top->AddGrowableRow(0);
  top->Add(new wxListCtrl(parent, ID_UNASSIGNED_LIST, wxDefaultPosition, wxSize(160, 120),
                          wxLC_REPORT | wxLC_NO_HEADER | wxSUNKEN_BORDER, wxDefaultValidator,
                          "listCtrl"),
           0, wxGROW | wxALL, 5);
  auto* buttons = new wxFlexGridSizer(1, 0, 0);
  top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP | wxALL, 5);
  auto* remove = new wxButton(parent, ID_UNASSIGNED_DELETE, "&Delete");
  // Delete stays disabled until a row is selected.
  remove->Disable();
  buttons->Add(remove, 0, wxALIGN_CENTER | wxALL, 5);
  auto* done = new wxButton(parent, ID_UNASSIGNED_DONE, "Done");
  done->SetDefault();
  buttons->Add(done, 0, wxALIGN_CENTER | wxALL, 5);
  return HandSizerToParent(parent, top, callFit, setSizer);
}
