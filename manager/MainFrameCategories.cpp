// The category pages, the rating choice and the tagging of the selected files.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>

#include "core/mp3DataBase.h"
#include "gui/TextConvert.h"
#include "manager/CManageCategories.h"
#include "manager/CategoryEdit.h"
#include "manager/MainFrame.h"
#include "manager/MainLayout.h"
#include "manager/ManagerIds.h"

namespace {
// Label colours: a box whose bit is in the some mask in ShowCategoryStates is drawn green, every
// other box black.
const wxColour kSomeColour(0, 208, 0);
const wxColour kPlainColour(0, 0, 0);
}  // namespace

// GetSelection gives wxNOT_FOUND, a negative value, when no page is selected; that is read as page
// 0.
int MainFrame::CurrentPage() const {
  const int page = Notebook()->GetSelection();
  return page < 0 ? 0 : page;
}

// Rows whose tag lookup gives null are left out, so the result can be shorter than the selection.
std::vector<const Cmp3Tag*> MainFrame::SelectedTags() const {
  std::vector<const Cmp3Tag*> tags;
  tags.reserve(static_cast<size_t>(selectedRows.GetCount()));
  for (int i = 0; i < selectedRows.GetCount(); ++i)
    if (const Cmp3Tag* tag = GetRowTag(*selectedRows.GetAt(i))) tags.push_back(tag);
  return tags;
}

// Page 0 is part of the panel layout and is kept; every other page is deleted and made again as an
// empty panel, filled later by FillCategoryPage. With main categories of 4, 9 and 6 subcategories,
// largest ends at 1, so pages 0 and 1 get boxes now and page 2 when shown.
void MainFrame::BuildCategoryPages() {
  wxNotebook* notebook = Notebook();
  while (notebook->GetPageCount() > 1) notebook->DeletePage(1);
  if (!database) return;
  const PtrArray<Cmp3MainCategory>& mains = database->mainCategories;
  if (mains.GetCount() == 0) {
    notebook->SetPageText(0, wxString());
    return;
  }
  notebook->SetPageText(0, ToWx(mains.GetAt(0)->name));
  // A page's boxes are made when it is first shown: 256 pages of 35 controls each took seconds
  // to make and to lay out. The largest page is made now, so the notebook has its final size.
  int largest = 0;
  for (int i = 1; i < mains.GetCount(); ++i) {
    notebook->AddPage(new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
                      ToWx(mains.GetAt(i)->name), false);
    // Strict greater-than keeps the first of equally large pages.
    if (mains.GetAt(i)->subCategories.GetCount() > mains.GetAt(largest)->subCategories.GetCount())
      largest = i;
  }
  FillCategoryPage(0);
  FillCategoryPage(largest);
  FitCategoryPages();
}

void MainFrame::FillCategoryPage(int p) {
  wxWindow* page = Notebook()->GetPage(static_cast<size_t>(p));
  if (!page || !database || p >= database->mainCategories.GetCount()) return;
  // A page without a sizer has never been filled; its boxes get ids from ID_CATEGORY_CHECK_FIRST
  // plus CATEGORY_BOXES_PER_PAGE per page, the formula OnCategoryCheck reverses.
  if (!page->GetSizer()) {
    int nextId = ID_CATEGORY_CHECK_FIRST + CATEGORY_BOXES_PER_PAGE * p;
    BuildCategoryPageLayout(page, nextId, false, true);
  } else if (p != 0) {
    return;  // made already; the first page is the layout's own and is refilled
  }
  // Boxes without a sub category take no room.
  const int n = database->mainCategories.GetAt(p)->subCategories.GetCount();
  // Only the first n boxes are shown; a main category with more subcategories than boxes shows all
  // boxes.
  for (int j = 0; j < CATEGORY_BOXES_PER_PAGE; ++j) CategoryBox(p, j)->Show(j < n);
  page->Layout();
}

// The notebook's cached best size is dropped so the panel's layout measures the pages again.
void MainFrame::FitCategoryPages() {
  Notebook()->InvalidateBestSize();
  panel->Layout();
}

// Shows the current page's boxes: in the filter view from the current filter's mask for the chosen
// category set, in the file view from the masks over the selected files. With no categories, page
// 0 is emptied.
void MainFrame::ShowCategoryStates() {
  wxNotebook* notebook = Notebook();
  if (!database || database->mainCategories.GetCount() == 0) {
    notebook->SetPageText(0, wxString());
    for (int j = 0; j < CATEGORY_BOXES_PER_PAGE; ++j) CategoryBox(0, j)->Hide();
    FitCategoryPages();
    return;
  }
  const int p = CurrentPage();
  if (p >= database->mainCategories.GetCount()) return;  // pages are being rebuilt
  if (p != 0) FillCategoryPage(p);
  const Cmp3MainCategory& main = *database->mainCategories.GetAt(p);
  const auto mainId = static_cast<uint8_t>(main.id);
  const int n = main.subCategories.GetCount();

  CategoryMasks masks;
  if (filterView)
    masks.all = database->currentFilter->categorySets[categorySet].GetSubMask(mainId);
  else
    masks = SelectionMasks(SelectedTags(), mainId);

  // Boxes are set only up to the smaller of n and the number of boxes a page holds.
  for (int j = 0; j < n && j < CATEGORY_BOXES_PER_PAGE; ++j) {
    wxCheckBox* box = CategoryBox(p, j);
    const Cmp3SubCategory& sub = *main.subCategories.GetAt(j);
    const uint32_t bit = SubCategoryBit(sub);
    box->Show();
    box->SetValue((masks.all & bit) != 0);
    box->SetForegroundColour((masks.some & bit) != 0 ? kSomeColour : kPlainColour);
    box->Enable();
    box->SetLabel(ToWx(sub.name));
    box->Refresh();
  }
  for (int j = n; j < CATEGORY_BOXES_PER_PAGE; ++j) CategoryBox(p, j)->Hide();
  // Only this page changed: the notebook keeps the size of its largest page.
  if (wxWindow* page = notebook->GetPage(static_cast<size_t>(p))) {
    page->Layout();
    page->Refresh();
  }
}

void MainFrame::UpdateRatingChoice() {
  wxChoice* choice = RatingChoice();
  int rating = 0;
  if (filterView) {
    rating = database ? database->currentFilter->rating : 0;
  } else {
    rating = CommonRating(SelectedTags());
  }
  // Ratings 1 to 6 select entries 0 to 5, so rating 4 selects entry 3; any other value, 0
  // included, leaves the choice empty.
  choice->SetSelection(rating >= 1 && rating <= 6 ? rating - 1 : wxNOT_FOUND);
}

// A read-only database is never marked modified, so no save question comes for it.
void MainFrame::MarkModified() {
  if (writable) modified = true;
}

// A positive change lowers untaggedCount: with 10 untagged, a change of 1 leaves 9. The row is
// repainted so its image follows.
void MainFrame::CountTaggedChange(long row, int change) {
  if (change == 0) return;
  untaggedCount -= change;
  List()->RefreshItem(row);
}

void MainFrame::OnRating(wxCommandEvent& event) {
  long value = 0;
  // The choice's text is read as a number; anything outside 1 to 6 is ignored.
  if (!event.GetString().ToLong(&value) || value < 1 || value > 6) return;
  // In the filter view the rating is a filter setting: the refresh level becomes REFRESH_LIST and
  // nothing is marked modified. In the file view each selected tag changes and only the controls
  // are refreshed.
  if (filterView) {
    if (!database) return;
    database->currentFilter->rating = static_cast<uint8_t>(value);
    refreshLevel = REFRESH_LIST;
    return;
  }
  for (int i = 0; i < selectedRows.GetCount(); ++i) {
    const long row = *selectedRows.GetAt(i);
    if (Cmp3Tag* tag = GetRowTag(row))
      CountTaggedChange(row, SetTagRating(*tag, static_cast<uint8_t>(value)));
  }
  MarkModified();
  refreshLevel = REFRESH_CONTROLS;
}

// Sets or clears bits in the current page's main category: in the filter view in the current
// filter's chosen category set, in the file view in each selected file's tag.
void MainFrame::ApplyCategoryBits(uint32_t bits, bool set) {
  if (!database || database->mainCategories.GetCount() == 0) return;
  const int p = CurrentPage();
  if (p >= database->mainCategories.GetCount()) return;
  const auto mainId = static_cast<uint8_t>(database->mainCategories.GetAt(p)->id);
  if (filterView) {
    CCategoryContainer& categories = database->currentFilter->categorySets[categorySet];
    categories.SetSubMask(mainId, ChangeMask(categories.GetSubMask(mainId), bits, set));
    refreshLevel = REFRESH_LIST;
    return;
  }
  for (int i = 0; i < selectedRows.GetCount(); ++i) {
    const long row = *selectedRows.GetAt(i);
    if (Cmp3Tag* tag = GetRowTag(row)) CountTaggedChange(row, SetTagBits(*tag, mainId, bits, set));
  }
  MarkModified();
  refreshLevel = REFRESH_CONTROLS;
}

void MainFrame::OnCategoryCheck(wxCommandEvent& event) {
  if (!database || database->mainCategories.GetCount() == 0) return;
  const int p = CurrentPage();
  if (p >= database->mainCategories.GetCount()) return;
  const Cmp3MainCategory& main = *database->mainCategories.GetAt(p);
  // For a box whose id is ID_CATEGORY_CHECK_FIRST plus CATEGORY_BOXES_PER_PAGE times p plus 2,
  // position is 2; positions past the subcategory count are ignored.
  const int position = event.GetId() - ID_CATEGORY_CHECK_FIRST - CATEGORY_BOXES_PER_PAGE * p;
  if (position < 0 || position >= main.subCategories.GetCount()) return;
  ApplyCategoryBits(SubCategoryBit(*main.subCategories.GetAt(position)), event.IsChecked());
}

void MainFrame::OnAllCategories(wxCommandEvent& /*event*/) {
  if (!database || database->mainCategories.GetCount() == 0) return;
  const int p = CurrentPage();
  if (p >= database->mainCategories.GetCount()) return;
  ApplyCategoryBits(AllSubCategoryBits(*database->mainCategories.GetAt(p)), true);
}

void MainFrame::OnNoCategories(wxCommandEvent& /*event*/) {
  if (!database || database->mainCategories.GetCount() == 0) return;
  const int p = CurrentPage();
  if (p >= database->mainCategories.GetCount()) return;
  ApplyCategoryBits(AllSubCategoryBits(*database->mainCategories.GetAt(p)), false);
}

// Skip lets the notebook's own page-change handling run too.
void MainFrame::OnPageChanged(wxBookCtrlEvent& event) {
  ShowCategoryStates();
  event.Skip();
}

void MainFrame::OnManageCategories(wxCommandEvent& /*event*/) {
  bool changed = false;
  {
    CManageCategories dialog(this, wxID_ANY, "Manage Categories", wxDefaultPosition, wxSize(780, 580),
                             wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    dialog.ShowModal();
    changed = dialog.changed;
  }
  if (!changed) return;
  MarkModified();
  BuildCategoryPages();
  refreshLevel = REFRESH_LIST;
}
