#pragma once
// The generated look of zubManager's main window: menu bar, toolbar, main panel and the first
// category page. No behaviour lives here; handlers attach by id (manager/ManagerIds.h).
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>
#include <wx/window.h>

wxMenuBar* CreateMainMenuBar();

// Fills a freshly created toolbar, realises it and returns the result of realising.
bool CreateMainToolBar(wxToolBar* toolBar);

// Builds the main panel's controls as children of parent and returns the top sizer. With setSizer
// the parent takes the sizer; with callFit as well it is sized to (and limited by) its minimum.
wxSizer* CreateMainPanelLayout(wxWindow* parent, bool callFit, bool setSizer);

// The first category page: 32 check boxes, a spacer, "All" and "None" in three columns.
wxSizer* CreateCategoryPageLayout(wxWindow* parent, bool callFit, bool setSizer);

// One category page with its own ids: check boxes from nextId on (nextId advances by 32), then
// All and None of the page that those ids belong to.
wxSizer* BuildCategoryPageLayout(wxWindow* parent, int& nextId, bool callFit, bool setSizer);
