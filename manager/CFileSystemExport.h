#pragma once
// The exporter "File System": copies the chosen files into a folder the user picks, optionally
// numbered, optionally with a copy of the database that lists them.
#include "manager/CFileExport.h"

class CFileSystemExport : public CFileExport {
public:
  void LoadTargets() override;
  bool Export(wxWindow* parent, int targetIndex, bool numbered, bool includeDatabase,
              const std::string& databasePath) override;
  // The name under which entry index of files is stored; numbered names take the next sequence.
  std::string MakeTargetName(int index, bool numbered);
};
