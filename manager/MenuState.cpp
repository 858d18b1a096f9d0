/*
 * Derives every enable flag from three inputs: the editing commands need an open, writable
 * database, Save also needs unsaved changes, and the rest need only an open database.
 */
#include "manager/MenuState.h"

MenuState ComputeMenuState(bool databaseOpen, bool writable, bool modified) {
  const bool editable = databaseOpen && writable;
  MenuState s;
  s.save = editable && modified;
  s.close = databaseOpen;
  s.searchDirectories = editable;
  s.reSync = databaseOpen;
  s.exportFiles = databaseOpen;
  s.fileView = editable;
  s.filterView = databaseOpen;
  s.sortModes = databaseOpen;
  s.player = databaseOpen;
  s.panel = databaseOpen;
  return s;
}
