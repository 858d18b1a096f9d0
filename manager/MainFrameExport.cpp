// The Export command: the export dialog over the list as it is shown.
#include "manager/CDlgExport.h"
#include "manager/MainFrame.h"

void MainFrame::OnExport(wxCommandEvent& /*event*/) {
  if (!database) return;
  CDlgExport dialog(this, wxID_ANY, "Export Files");
  dialog.ShowModal();
}
