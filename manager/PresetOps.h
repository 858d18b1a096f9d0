#pragma once
// Storing, finding and deleting the presets of a database.
#include <string>

class mp3DataBase;

struct StoredPreset {
  int index;      // row of the preset in presets (and in the preset combo box)
  bool inserted;  // false: an existing preset of that name (in any letter case) was replaced
};

// Stores a copy of the current filter under name. A new preset becomes the current preset.
StoredPreset StorePreset(mp3DataBase& database, const std::string& name);

// Index of the preset of that name (ASCII letter case ignored), -1 when none.
int FindPreset(const mp3DataBase& database, const std::string& name);

// Deletes preset index and keeps currentPreset naming the same preset, or none when it was this one.
void DeletePreset(mp3DataBase& database, int index);
