/*
 * Keeps database.presets and currentPreset in step while presets are stored, looked up and
 * deleted.
 */
#include "manager/PresetOps.h"

#include <memory>

#include "core/mp3DataBase.h"

StoredPreset StorePreset(mp3DataBase& database, const std::string& name) {
  auto copy = std::make_unique<CFilter>(*database.currentFilter);
  copy->SetPresetName(name);
  const int found = database.presets.Find(copy.get());
  // A match is replaced in place, so its row and the current preset stay as they were.
  if (found >= 0) {
    database.presets.Replace(found, std::move(copy));
    return {found, false};
  }
  const int index = database.presets.Insert(std::move(copy));
  // Rows after the new one moved down by one.
  database.SelectPreset(index);
  return {index, true};
}

int FindPreset(const mp3DataBase& database, const std::string& name) {
  // A fresh filter carrying the name serves as the search key for Find.
  CFilter probe("*", 6, 0, 0);
  probe.SetPresetName(name);
  return database.presets.Find(&probe);
}

void DeletePreset(mp3DataBase& database, int index) {
  if (index < 0 || index >= database.presets.GetCount()) return;
  database.presets.RemoveAt(index);
  // With currentPreset 5, deleting row 2 makes it 4, deleting row 5 makes it -1, and deleting row
  // 7 leaves it at 5.
  if (database.currentPreset == index)
    database.currentPreset = -1;
  else if (database.currentPreset > index)
    --database.currentPreset;
}
