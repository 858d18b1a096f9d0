/*
 * Starts the wxWidgets application with MyApp as its application class.
 */
#include "client/MyApp.h"

wxIMPLEMENT_APP(MyApp);
