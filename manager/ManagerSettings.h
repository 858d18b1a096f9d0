#pragma once
// zubManager's stored settings (program "zubManager", user scope, falling back to the machine).
#include <string>

class Settings;

struct ManagerSettings {
  std::string database;                // Database
  bool currentView = false;            // CurrentView: true is the filter view
  long currentPreset = 0;              // CurrentPreset
  long fileViewSort = 2;               // FileViewSort: a first start lists tagged files first
  std::string fileViewWildcard = "*";  // FileViewWildcard
  std::string filterViewWildcard = "*";  // FilterViewWildcard
  long filterViewSort = 1;             // FilterViewSort
  bool shuffle = false;                // Shuffle
  long posX = 0;                       // PosX
  long posY = 0;                       // PosY
  long width = 800;                    // Width (client)
  long height = 600;                   // Height (client)
  bool maximized = true;               // Maximized
};

// Values absent or out of range read as their defaults.
ManagerSettings ReadManagerSettings(const Settings& settings);

// Writes every value in table order; writeDatabase false keeps the stored Database value. False
// when the file could not be written (Settings::Failure says why).
bool WriteManagerSettings(Settings& settings, const ManagerSettings& values, bool writeDatabase);
