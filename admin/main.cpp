/*
 * The admin program's entry point: wxIMPLEMENT_APP defines main and makes MyApp the application wx
 * runs.
 */
#include "admin/MyApp.h"

wxIMPLEMENT_APP(MyApp);
