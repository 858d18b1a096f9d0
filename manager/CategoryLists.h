#pragma once
// The category lists of the category manager and of the move dialog.
#include <wx/listctrl.h>

// A report list of 160 x 120 with single selection and a sunken border.
wxListCtrl* NewCategoryList(wxWindow* parent, wxWindowID id);

// Deletes every row and column, then inserts "Name" (and "Files"), keeping the widths the
// columns had when the list had rows.
void ResetCategoryList(wxListCtrl* list, bool withFiles);
