/*
 * Maps ManagerSettings to named stored values. Reading starts from the struct's defaults and lets
 * each stored value replace its default; writing stores every field and flushes once at the end.
 */
#include "manager/ManagerSettings.h"

#include "platform/Settings.h"

namespace {
long ReadSort(const Settings& settings, const char* name, long def) {
  const long value = settings.ReadLong(name, def);
  // Sort modes outside 0 to 2 fall back to def, so a stored FileViewSort of 5 reads as 2.
  return value >= 0 && value <= 2 ? value : def;
}
}  // namespace

ManagerSettings ReadManagerSettings(const Settings& settings) {
  ManagerSettings v;
  v.database = settings.ReadString("Database", v.database);
  // Flags are stored as numbers: any nonzero value reads as true, and writing stores 1 or 0.
  v.currentView = settings.ReadLong("CurrentView", v.currentView) != 0;
  v.currentPreset = settings.ReadLong("CurrentPreset", v.currentPreset);
  v.fileViewSort = ReadSort(settings, "FileViewSort", v.fileViewSort);
  v.fileViewWildcard = settings.ReadString("FileViewWildcard", v.fileViewWildcard);
  v.filterViewWildcard = settings.ReadString("FilterViewWildcard", v.filterViewWildcard);
  v.filterViewSort = ReadSort(settings, "FilterViewSort", v.filterViewSort);
  v.shuffle = settings.ReadLong("Shuffle", v.shuffle) != 0;
  v.posX = settings.ReadLong("PosX", v.posX);
  v.posY = settings.ReadLong("PosY", v.posY);
  v.width = settings.ReadLong("Width", v.width);
  v.height = settings.ReadLong("Height", v.height);
  v.maximized = settings.ReadLong("Maximized", v.maximized) != 0;
  return v;
}

bool WriteManagerSettings(Settings& settings, const ManagerSettings& v, bool writeDatabase) {
  if (writeDatabase) settings.Write("Database", v.database);
  settings.Write("CurrentView", static_cast<long>(v.currentView));
  settings.Write("CurrentPreset", v.currentPreset);
  settings.Write("FileViewSort", v.fileViewSort);
  settings.Write("FileViewWildcard", v.fileViewWildcard);
  settings.Write("FilterViewWildcard", v.filterViewWildcard);
  settings.Write("FilterViewSort", v.filterViewSort);
  settings.Write("Shuffle", static_cast<long>(v.shuffle));
  settings.Write("PosX", v.posX);
  settings.Write("PosY", v.posY);
  settings.Write("Width", v.width);
  settings.Write("Height", v.height);
  settings.Write("Maximized", static_cast<long>(v.maximized));
  // Only the result of Flush is returned; the single writes report nothing.
  return settings.Flush();
}
