/*
 * Lets the user pick a target for a move: first a main category, then one of its sub categories,
 * from two lists filled from the database's tree. Choosing a main row sets selectedMain, clears
 * selectedSub and refills the sub list. Choosing a sub row sets selectedSub and enables OK, which
 * the layout creates disabled. Both values are row positions in mainCategories and in that main
 * category's subCategories, not category ids, because each list is filled in the tree's order
 * starting at row 0.
 */
#include "manager/CMoveCategory.h"

#include <wx/button.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "core/mp3DataBase.h"
#include "gui/DialogLayout.h"
#include "gui/TextConvert.h"
#include "manager/CategoryLists.h"
#include "manager/ManagerIds.h"

// Selection events are routed by list id, the same ids the layout gives the two lists.
wxBEGIN_EVENT_TABLE(CMoveCategory, wxDialog)
  EVT_LIST_ITEM_SELECTED(ID_CATEGORY_MAIN_LIST, CMoveCategory::OnMainSelected)
  EVT_LIST_ITEM_SELECTED(ID_CATEGORY_SUB_LIST, CMoveCategory::OnSubSelected)
wxEND_EVENT_TABLE()

CMoveCategory::CMoveCategory(wxWindow* parent, wxWindowID id, const wxString& title,
                             mp3DataBase* database, const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog"), database(database) {
  // The layout is built before filling, because FillMainList finds the list by its id.
  CreateMoveCategoryLayout(this, true, true);
  FillMainList();
}

void CMoveCategory::FillMainList() {
  wxListCtrl* list = static_cast<wxListCtrl*>(FindWindow(ID_CATEGORY_MAIN_LIST));
  // Without a database the list keeps only its Name column and no rows, so no main row can be
  // chosen.
  ResetCategoryList(list, false);
  if (!database) return;
  for (int i = 0; i < database->mainCategories.GetCount(); ++i)
    list->InsertItem(i, ToWx(database->mainCategories.GetAt(i)->name));
}

void CMoveCategory::FillSubList() {
  wxListCtrl* list = static_cast<wxListCtrl*>(FindWindow(ID_CATEGORY_SUB_LIST));
  ResetCategoryList(list, false);
  // Before any main choice selectedMain is -1, and an index beyond the tree also leaves the sub
  // list empty.
  if (!database || selectedMain < 0 || selectedMain >= database->mainCategories.GetCount()) return;
  const Cmp3MainCategory& main = *database->mainCategories.GetAt(selectedMain);
  for (int i = 0; i < main.subCategories.GetCount(); ++i)
    list->InsertItem(i, ToWx(main.subCategories.GetAt(i)->name));
}

void CMoveCategory::OnMainSelected(wxListEvent& event) {
  selectedMain = static_cast<int>(event.GetIndex());
  // The previous sub row belonged to the previous main category, so it no longer names a target.
  selectedSub = -1;
  FillSubList();
}

void CMoveCategory::OnSubSelected(wxListEvent& event) {
  selectedSub = static_cast<int>(event.GetIndex());
  // The OK button exists here because the layout created it with wxID_OK.
  FindWindow(wxID_OK)->Enable();
}

wxSizer* CreateMoveCategoryLayout(wxWindow* parent, bool callFit, bool setSizer) {
  // One column of rows: text, lists, line, buttons; only row 1, the lists, grows with the dialog.
  auto* top = new wxFlexGridSizer(1, 0, 0);
  top->AddGrowableCol(0);
  top->AddGrowableRow(1);
  top->Add(new wxStaticText(parent, ID_DIALOG_TEXT, "Select the target Main- and Sub Category."), 0,
           wxALIGN_CENTER_VERTICAL | wxALL, 5);

  // Three columns: main block, vertical line, sub block; only the two blocks widen.
  auto* lists = new wxFlexGridSizer(3, 0, 0);
  lists->AddGrowableCol(0);
  lists->AddGrowableCol(2);
  lists->AddGrowableRow(0);
  top->Add(lists, 0, wxGROW | wxALL, 5);
  // Pass 0 builds the main block, pass 1 the sub block; only the list id and heading differ.
  for (int side = 0; side < 2; ++side) {
    auto* block = new wxFlexGridSizer(1, 0, 0);
    block->AddGrowableCol(0);
    block->AddGrowableRow(1);
    lists->Add(block, 0, wxGROW | wxALL, 5);
    block->Add(new wxStaticText(parent, ID_DIALOG_TEXT, side == 0 ? "Main Categories" : "Sub Categories"),
               0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* holder = new wxFlexGridSizer(2, 0, 0);
    holder->AddGrowableCol(0);
    holder->AddGrowableRow(0);
    block->Add(holder, 0, wxGROW | wxALL, 5);
    holder->Add(NewCategoryList(parent, side == 0 ? ID_CATEGORY_MAIN_LIST : ID_CATEGORY_SUB_LIST), 0,
                wxGROW | wxALL, 5);
    // The separating line goes in after the first block, so it lands in the middle column.
    if (side == 0)
      lists->Add(new wxStaticLine(parent, ID_DIALOG_LINE, wxDefaultPosition, wxSize(-1, 20), wxLI_VERTICAL), 0,
                 wxGROW | wxALL, 5);
  }
  top->Add(new wxStaticLine(parent, ID_DIALOG_LINE, wxDefaultPosition, wxSize(20, -1), wxLI_HORIZONTAL), 0,
           wxGROW | wxALL, 5);

  auto* buttons = new wxFlexGridSizer(2, 0, 0);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
  auto* ok = new wxButton(parent, wxID_OK, "OK");
  ok->SetDefault();
  // OK stays disabled until OnSubSelected runs.
  ok->Disable();
  buttons->Add(ok, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
  buttons->Add(new wxButton(parent, wxID_CANCEL, "Cancel"), 0, wxALIGN_CENTER | wxALL, 5);
  return HandSizerToParent(parent, top, callFit, setSizer);
}
