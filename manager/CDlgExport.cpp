/*
 * The dialog shows every exporter's targets in one choice and offers a size limit taken from
 * ExportSizeTable or typed in. On OK it selects rows of the main frame's list up to that limit and
 * hands their paths to the exporter that owns the chosen target. The layout must exist before the
 * exporters are filled in, because controls are found by id. The "Number Files" and "Export
 * Database" boxes exclude each other. ChosenExporter looks the chosen label up in each exporter's
 * targetNames in turn, so when two exporters share a name, the first one added wins.
 */
#include "manager/CDlgExport.h"

#include <cstring>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/FileFunctions.h"
#include "core/mp3DataBase.h"
#include "gui/DialogLayout.h"
#include "gui/TextConvert.h"
#include "manager/CDRecord.h"
#include "manager/CFileSystemExport.h"
#include "manager/ExportSelection.h"
#include "manager/MainFrame.h"
#include "manager/ManagerIds.h"
#include "manager/MyWaitMessage.h"

// Each value is what the amount field shows for its row. An empty value makes the field editable
// in OnAmount. The constructor's loop stops at the "end" row, so that row is never offered.
const ExportSize ExportSizeTable[] = {
    {"CD-R 650 MB", "650"}, {"CD-R 700 MB", "700"}, {"CD-R 800 MB", "800"}, {"DVD 4700 MB", "4483"},
    {"Enter Value", ""},    {"Unlimited", "<unlimited>"}, {"end", ""},
};

wxBEGIN_EVENT_TABLE(CDlgExport, wxDialog)
  EVT_CHOICE(ID_EXPORT_DEVICE, CDlgExport::OnTarget)
  EVT_BUTTON(ID_EXPORT_SCAN, CDlgExport::OnScan)
  EVT_CHOICE(ID_EXPORT_AMOUNT, CDlgExport::OnAmount)
  EVT_CHECKBOX(ID_EXPORT_NUMBER, CDlgExport::OnNumberFiles)
  EVT_CHECKBOX(ID_EXPORT_DATABASE, CDlgExport::OnExportDatabase)
  EVT_BUTTON(wxID_OK, CDlgExport::OnExport)
wxEND_EVENT_TABLE()

namespace {
// The cast is unchecked: the id passed in must belong to a checkbox.
wxCheckBox* Box(const wxWindow* dialog, int id) { return static_cast<wxCheckBox*>(dialog->FindWindow(id)); }
wxTextCtrl* AmountText(const wxWindow* dialog) {
  return static_cast<wxTextCtrl*>(dialog->FindWindow(ID_EXPORT_AMOUNT_TEXT));
}
}  // namespace

CDlgExport::CDlgExport(MainFrame* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog"), frame(parent) {
  CreateDlgExportLayout(this, true, true);
  // The order added is the order of the targets in the choice, and it decides which exporter wins
  // a name both hold.
  exporters.Add(new CFileSystemExport);
  exporters.Add(new CDRecord);
  FillTargets();
  auto* amount = static_cast<wxChoice*>(FindWindow(ID_EXPORT_AMOUNT));
  for (const ExportSize* row = ExportSizeTable; std::strcmp(row->label, "end") != 0; ++row) amount->Append(row->label);
  amount->SetSelection(0);
  // ChangeValue, unlike SetValue, sends no text event while the dialog is being built.
  AmountText(this)->ChangeValue(ExportSizeTable[0].value);
  AmountText(this)->SetEditable(false);
}

wxChoice* CDlgExport::Devices() const { return static_cast<wxChoice*>(FindWindow(ID_EXPORT_DEVICE)); }

void CDlgExport::FillTargets() {
  wxChoice* devices = Devices();
  devices->Clear();
  for (int e = 0; e < exporters.GetCount(); ++e) {
    CFileExport* exporter = exporters.GetAt(e);
    // Each exporter reloads its targets before they are listed, so a list written by a scan shows
    // up here.
    exporter->LoadTargets();
    for (int i = 0; i < exporter->targetNames.GetCount(); ++i) devices->Append(ToWx(*exporter->targetNames.GetAt(i)));
  }
  devices->SetSelection(0);
}

CFileExport* CDlgExport::ChosenExporter(int& targetIndex) const {
  const std::string chosen = FromWx(Devices()->GetStringSelection());
  for (int e = 0; e < exporters.GetCount(); ++e) {
    CFileExport* exporter = exporters.GetAt(e);
    // targetIndex is overwritten on every try. A negative result means this exporter lacks the
    // name.
    targetIndex = exporter->targetNames.FindKey(chosen);
    if (targetIndex >= 0) return exporter;
  }
  return nullptr;
}

void CDlgExport::OnTarget(wxCommandEvent& /*event*/) {
  int index = 0;
  CFileExport* exporter = ChosenExporter(index);
  if (!exporter) return;
  wxCheckBox* number = Box(this, ID_EXPORT_NUMBER);
  if (exporter->SupportsNumbering()) {
    number->Enable();
  } else {
    // The box is unchecked before it is disabled, so an exporter that cannot number never receives
    // numbered as true.
    number->SetValue(false);
    number->Disable();
  }
}

void CDlgExport::OnScan(wxCommandEvent& /*event*/) {
  // The base class scan does nothing. CDRecord writes its list file, which FillTargets then reads
  // back through LoadTargets.
  for (int e = 0; e < exporters.GetCount(); ++e) exporters.GetAt(e)->ScanTargets(this);
  FillTargets();
}

void CDlgExport::OnAmount(wxCommandEvent& /*event*/) {
  const int row = static_cast<wxChoice*>(FindWindow(ID_EXPORT_AMOUNT))->GetSelection();
  // Nothing chosen gives a negative row, which must not index the table.
  if (row < 0) return;
  const char* value = ExportSizeTable[row].value;
  AmountText(this)->ChangeValue(value);
  // Only the "Enter Value" row has an empty value, so only that row lets the user type.
  AmountText(this)->SetEditable(*value == '\0');
}

void CDlgExport::OnNumberFiles(wxCommandEvent& /*event*/) {
  // Turning numbering on turns the database export off.
  if (Box(this, ID_EXPORT_DATABASE)->GetValue()) Box(this, ID_EXPORT_DATABASE)->SetValue(false);
}

void CDlgExport::OnExportDatabase(wxCommandEvent& /*event*/) {
  // The reverse of OnNumberFiles: exporting the database turns numbering off.
  if (Box(this, ID_EXPORT_NUMBER)->GetValue()) Box(this, ID_EXPORT_NUMBER)->SetValue(false);
}

void CDlgExport::OnExport(wxCommandEvent& /*event*/) {
  const bool numbered = Box(this, ID_EXPORT_NUMBER)->GetValue();
  const bool withDatabase = Box(this, ID_EXPORT_DATABASE)->GetValue();
  uint64_t limit = 0;
  // A text that does not parse stops the export with a message giving the allowed range.
  if (!ParseExportLimit(FromWx(AmountText(this)->GetValue()), limit)) {
    wxMessageBox(wxString::Format("The amount must be a number of megabytes from 0 to %llu.",
                                  static_cast<unsigned long long>(EXPORT_MAX_MEGABYTES)),
                 "Error", wxOK | wxICON_INFORMATION, this);
    return;
  }
  const std::string databasePath = frame->database ? frame->database->path : std::string();
  uint64_t databaseBytes = 0;
  // The database's cost is taken from the limit before files are chosen, so the files share what
  // is left. For example, with a limit of 700 and a cost of 5, the files get 695.
  if (withDatabase && QueryFileSize64(databasePath.c_str(), databaseBytes)) {
    // The check comes before the subtraction because limit is unsigned: subtracting a larger cost
    // would wrap around to a huge limit.
    if (ExportCost(databaseBytes) > limit) {
      wxMessageBox("The database alone is larger than the amount.", "Error", wxOK | wxICON_INFORMATION, this);
      return;
    }
    limit -= ExportCost(databaseBytes);
  }
  int targetIndex = 0;
  CFileExport* exporter = ChosenExporter(targetIndex);
  if (!exporter) return;
  // SetTarget gets the position in the combined choice, while Export gets targetIndex within the
  // exporter. With one file system target, choice position 1 is the burner's targetIndex 0.
  exporter->SetTarget(Devices()->GetSelection());
  // Files from an earlier export attempt must not carry over.
  exporter->files.clear();

  RunWithWaitMessage(this, "     Selecting files, please wait...     ", [&] {
    // paths is indexed by row. The callback refuses a row whose tag, file or directory is missing,
    // or whose size cannot be read.
    std::vector<std::string> paths(static_cast<size_t>(frame->GetRowCount()));
    const std::vector<long> rows = SelectExportRows(
        frame->GetRowCount(), limit, Box(this, ID_EXPORT_SHUFFLE)->GetValue(), random,
        [&](long row, uint64_t& bytes) {
          const Cmp3Tag* tag = frame->GetRowTag(row);
          if (!tag || !tag->file || !tag->file->directory) return false;
          paths[static_cast<size_t>(row)] = tag->file->GetFullPath();
          return QueryFileSize64(paths[static_cast<size_t>(row)].c_str(), bytes);
        });
    // Files are added in the order SelectExportRows returns the rows.
    for (long row : rows) exporter->AddFile(paths[static_cast<size_t>(row)]);
  });

  if (exporter->Export(this, targetIndex, numbered, withDatabase, databasePath)) {
    wxMessageBox("Export completed.", "Note", wxOK | wxICON_INFORMATION, this);
    // The dialog closes only on success. After an error it stays open so the user can try again.
    Close(true);
  } else {
    wxMessageBox("There was an error during export:\n\n" + exporter->GetErrorText(), "Error",
                 wxOK | wxICON_INFORMATION, this);
  }
}

// The layout is a two-column grid: labels or 20x20 spacers on the left, controls on the right. The
// handlers find each control by the id it is given here.
wxSizer* CreateDlgExportLayout(wxWindow* parent, bool callFit, bool setSizer) {
  const int centredVertically = wxALIGN_CENTER_VERTICAL | wxALL;
  auto* top = new wxFlexGridSizer(2, 0, 0);
  top->Add(20, 20, 0, wxALIGN_CENTER | wxALL, 5);
  top->Add(new wxStaticText(parent, ID_DIALOG_TEXT, "Export files from the current view."), 0, wxGROW | wxALL, 5);

  top->Add(new wxStaticText(parent, ID_DIALOG_TEXT, "Device"), 0, centredVertically, 5);
  auto* deviceRow = new wxFlexGridSizer(2, 0, 0);
  deviceRow->AddGrowableCol(0);
  deviceRow->AddGrowableRow(0);
  top->Add(deviceRow, 0, wxGROW | wxALL, 5);
  auto* device = new wxChoice(parent, ID_EXPORT_DEVICE, wxDefaultPosition, wxSize(100, -1));
  device->SetToolTip("Select the device where to copy the files to");
  deviceRow->Add(device, 0, wxGROW | wxALL, 5);
  deviceRow->Add(new wxButton(parent, ID_EXPORT_SCAN, "&Scan"), 0, centredVertically, 5);

  top->Add(new wxStaticText(parent, ID_DIALOG_TEXT, "Amount"), 0, centredVertically, 5);
  auto* amountRow = new wxFlexGridSizer(3, 0, 0);
  top->Add(amountRow, 0, centredVertically, 5);
  auto* amount = new wxChoice(parent, ID_EXPORT_AMOUNT, wxDefaultPosition, wxSize(100, -1));
  amount->SetToolTip("Select the maximum number of megabytes that shall be written");
  amountRow->Add(amount, 0, centredVertically, 5);
  auto* amountText = new wxTextCtrl(parent, ID_EXPORT_AMOUNT_TEXT, wxEmptyString, wxDefaultPosition, wxSize(80, -1));
  amountText->SetToolTip("The maximum number of megabytes that shall be written");
  amountRow->Add(amountText, 0, centredVertically, 5);
  amountRow->Add(new wxStaticText(parent, ID_DIALOG_TEXT, "Megabyte"), 0, centredVertically, 5);

  // The checkbox rows, in the order they appear: shuffle, numbering, database.
  const struct {
    int id;
    const char* label;
    const char* tip;
  } boxes[] = {
      {ID_EXPORT_SHUFFLE, "&Shuffle", "Select files by random"},
      {ID_EXPORT_NUMBER, "&Number Files", "Number the files, useful if exporting to an ISO file system"},
      {ID_EXPORT_DATABASE, "&Export Database", "Export the database, containing all exported items"},
  };
  for (const auto& b : boxes) {
    top->Add(20, 20, 0, wxALIGN_CENTER | wxALL, 5);
    auto* box = new wxCheckBox(parent, b.id, b.label);
    box->SetToolTip(b.tip);
    top->Add(box, 0, centredVertically, 5);
  }

  top->Add(20, 20, 0, wxALIGN_CENTER | wxALL, 5);
  auto* buttons = new wxFlexGridSizer(2, 0, 0);
  top->Add(buttons, 0, centredVertically, 5);
  auto* ok = new wxButton(parent, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxALIGN_CENTER | wxALL, 5);
  buttons->Add(new wxButton(parent, wxID_CANCEL, "Cancel"), 0, wxALIGN_CENTER | wxALL, 5);

  return HandSizerToParent(parent, top, callFit, setSizer);
}
