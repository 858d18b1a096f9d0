#pragma once
// The "Export Files" dialog: picks files from the main window's list as it is shown, up to a size
// limit, in list order or at random, and hands them to the chosen exporter.
#include <wx/dialog.h>
#include <wx/sizer.h>

#include "core/MersenneTwister.h"
#include "core/PtrArray.h"
#include "manager/CFileExport.h"

class MainFrame;
class wxChoice;

class CDlgExport : public wxDialog {
public:
  CDlgExport(MainFrame* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);

  void FillTargets();

  PtrArray<CFileExport> exporters{1024};  // "File System" first, then the burner
  MersenneTwister random;

private:
  void OnTarget(wxCommandEvent& event);
  void OnScan(wxCommandEvent& event);
  void OnAmount(wxCommandEvent& event);
  void OnNumberFiles(wxCommandEvent& event);
  void OnExportDatabase(wxCommandEvent& event);
  void OnExport(wxCommandEvent& event);
  // The exporter whose targets hold the chosen device, and the device's place among them.
  CFileExport* ChosenExporter(int& targetIndex) const;
  wxChoice* Devices() const;

  MainFrame* frame;

  wxDECLARE_EVENT_TABLE();
};

// The amount choice: label and megabytes, up to the row "end".
struct ExportSize {
  const char* label;
  const char* value;
};
extern const ExportSize ExportSizeTable[];

wxSizer* CreateDlgExportLayout(wxWindow* parent, bool callFit, bool setSizer);
