/*
 * Builds the program's icon bundle from one embedded XPM image.
 */
#include "admin/AppIcon.h"

#include <wx/icon.h>

#include "resources/admin/appicon.xpm"

wxIconBundle GetAdminIcons() { return wxIconBundle(wxIcon(appicon_xpm)); }
