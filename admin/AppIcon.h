#pragma once
// The application icon "APP_ICON" of zubAdmin.
#include <wx/iconbndl.h>

wxIconBundle GetAdminIcons();
