#pragma once
// An exporter of the export dialog: it names its targets, receives the chosen files and carries
// out the export, reporting a failure by a text.
#include <string>
#include <vector>

#include <wx/string.h>
#include <wx/window.h>

#include "core/SortedPtrArray.h"

class CFileExport {
public:
  CFileExport() = default;
  CFileExport(const CFileExport&) = delete;
  CFileExport& operator=(const CFileExport&) = delete;
  virtual ~CFileExport() = default;

  virtual void ScanTargets(wxWindow* /*parent*/) {}
  virtual void LoadTargets() {}
  virtual void AddFile(const std::string& path) { files.push_back(path); }
  // True on success; false with errorText set.
  virtual bool Export(wxWindow* /*parent*/, int /*targetIndex*/, bool /*numbered*/, bool /*includeDatabase*/,
                      const std::string& /*databasePath*/) {
    return true;
  }
  virtual void SetTarget(int index) { target = index; }
  virtual wxString GetErrorText() const { return errorText; }
  virtual bool SupportsNumbering() const { return true; }

  SortedPtrArray<std::string> targetNames{1024};
  int target = 0;
  std::vector<std::string> files;
  wxString errorText;
  long sequence = 1;
};
