#pragma once
// The exporter that burns the chosen files to a CD or DVD through cdrecord and mkisofs. The
// burners found by the last scan are kept in "CDRecord.devices" beside zubManager's settings.
#include <string>
#include <vector>

#include "manager/CFileExport.h"

class CDRecord : public CFileExport {
public:
  void ScanTargets(wxWindow* parent) override;
  void LoadTargets() override;
  bool Export(wxWindow* parent, int targetIndex, bool numbered, bool includeDatabase,
              const std::string& databasePath) override;
  // Burned files keep their names.
  bool SupportsNumbering() const override { return false; }

  // The device id of each burner, at the position of its name in targetNames.
  std::vector<std::string> deviceIds;

  // Where the burner list lives.
  static std::string DeviceListPath();

private:
  // Takes the burners in the order given; a name already present keeps its first id.
  void SetTargets(const std::vector<struct BurnerDevice>& devices);
};
