/*
 * wxIMPLEMENT_APP supplies the program's entry point, which creates and runs MyApp.
 */
#include "manager/MyApp.h"

wxIMPLEMENT_APP(MyApp);
