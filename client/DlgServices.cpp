/*
 * Shows the server's services in a report list, filled on creation and refreshed every five
 * seconds from a timer, with a button to terminate the selected service. Each refresh opens a new
 * connection through ListServices with the main frame's settings and rebuilds columns and rows.
 * Each row's position in the server's list is stored as its item data, which terminate sends to
 * name the service. Failures are shown in message boxes. A refused password or an unreachable
 * server is shown once until another outcome, and reportingFailure keeps the timer from refreshing
 * while any box is open.
 */
#include "client/DlgServices.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "client/ClientCommands.h"
#include "client/ClientIds.h"
#include "client/CommandConnection.h"
#include "client/MyFrame.h"
#include "client/ServiceRows.h"
#include "gui/TextConvert.h"

wxBEGIN_EVENT_TABLE(CDlgServices, wxDialog)
  EVT_BUTTON(ID_SERVICES_TERMINATE, CDlgServices::OnTerminate)
  EVT_LIST_ITEM_SELECTED(ID_SERVICES_LIST, CDlgServices::OnItemSelected)
  EVT_LIST_ITEM_DESELECTED(ID_SERVICES_LIST, CDlgServices::OnItemDeselected)
  EVT_TIMER(ID_SERVICES_LIST, CDlgServices::OnRefreshTimer)
wxEND_EVENT_TABLE()

wxSizer* CreateDlgServicesLayout(wxWindow* parent, bool fit, bool setSizer) {
  auto* top = new wxFlexGridSizer(1, 0, 0);
  top->AddGrowableCol(0);
  top->AddGrowableRow(0);
  auto* list = new wxListCtrl(parent, ID_SERVICES_LIST, wxDefaultPosition, wxSize(160, 120),
                              wxLC_REPORT | wxLC_SINGLE_SEL | wxSUNKEN_BORDER, wxDefaultValidator, "listCtrl");
  top->Add(list, 0, wxEXPAND | wxALL, 5);
  auto* buttons = new wxFlexGridSizer(2, 0, 0);
  // The OK button carries wxID_CANCEL, so the dialog's standard cancel handling closes it.
  buttons->Add(new wxButton(parent, wxID_CANCEL, "OK", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            "button"),
               0, wxALIGN_CENTER | wxALL, 5);
  auto* terminate = new wxButton(parent, ID_SERVICES_TERMINATE, "Terminate Service", wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "button");
  // Disabled until a row is selected.
  terminate->Disable();
  buttons->Add(terminate, 0, wxALIGN_CENTER | wxALL, 5);
  top->Add(buttons, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  if (setSizer) {
    parent->SetSizer(top);
    if (fit) top->SetSizeHints(parent);
  }
  return top;
}

CDlgServices::CDlgServices(MyFrame* frame, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style)
    : wxDialog(frame, id, caption, pos, size, style, "dialog"), refreshTimer(this, ID_SERVICES_LIST), frame(frame) {
  CreateDlgServicesLayout(this, true, true);
  FillList();
  const wxPoint at = frame->GetPosition();
  // Placed 150 pixels below the frame's top-left corner.
  Move(at.x, at.y + 150);
  SetClientSize(814, 300);
  refreshTimer.Start(5000);
}

wxListCtrl* CDlgServices::List() const { return static_cast<wxListCtrl*>(FindWindow(ID_SERVICES_LIST)); }

void CDlgServices::EnableTerminate(bool on) { FindWindow(ID_SERVICES_TERMINATE)->Enable(on); }

void CDlgServices::FillList() {
  wxListCtrl* list = List();
  // The rows go without their deselect notifications.
  list->ClearAll();
  selectedRow = -1;
  EnableTerminate(false);
  for (int column = 0; column < SERVICE_COLUMN_COUNT; ++column)
    list->InsertColumn(column, SERVICE_COLUMN_HEADINGS[column], wxLIST_FORMAT_LEFT, 100);
  try {
    const std::vector<ServiceRecord> services = ListServices(frame->connectionSettings);
    for (size_t i = 0; i < services.size(); ++i) {
      const auto cells = ServiceRowTexts(services[i]);
      // The item data holds the service's position in the server's reply, which OnTerminate sends
      // as the service to terminate.
      const long row = list->InsertItem(static_cast<long>(i), ToWx(cells[0]));
      list->SetItemData(row, static_cast<long>(i));
      for (int column = 1; column < SERVICE_COLUMN_COUNT; ++column) list->SetItem(row, column, ToWx(cells[column]));
    }
    // A successful listing ends a lasting failure, so the same failure later shows its box again.
    failureShown = Lasting::NONE;
    return;
  } catch (const PasswordRefused&) {
    ShowLasting(Lasting::PASSWORD_REFUSED, ServicesPasswordRefusedText());
    return;
  } catch (const CannotConnect& error) {
    ShowLasting(Lasting::CANNOT_CONNECT, error.what());
    return;
  } catch (const CSockException& error) {
    failureShown = Lasting::NONE;  // the server answered
    reportingFailure = true;
    // reportingFailure stays true while the frame's box is up.
    frame->ShowSocketError(error);
  } catch (const std::exception& error) {
    failureShown = Lasting::NONE;
    reportingFailure = true;
    wxMessageBox(ToWx(error.what()), "Error", wxOK | wxICON_INFORMATION, this);
  }
  // Only the two box-showing catches reach this; success and the lasting failures return earlier.
  reportingFailure = false;
}

void CDlgServices::ShowLasting(Lasting failure, const std::string& text) {
  // A repeat of the last failure shows nothing. With a refresh every five seconds, an unreachable
  // server gives one box, not one per refresh.
  if (failureShown == failure) return;
  failureShown = failure;
  reportingFailure = true;
  wxMessageBox(ToWx(text), "Error", wxOK | wxICON_INFORMATION, this);
  reportingFailure = false;
}

void CDlgServices::OnItemSelected(wxListEvent& event) {
  selectedRow = static_cast<int>(event.GetIndex());
  EnableTerminate(true);
}

void CDlgServices::OnItemDeselected(wxListEvent& /*event*/) {
  selectedRow = -1;
  EnableTerminate(false);
}

void CDlgServices::OnRefreshTimer(wxTimerEvent& /*event*/) {
  if (reportingFailure) return;
  // FillList clears the selection, so the row index is remembered and selected again if that row
  // still exists. Selection follows the row position, not the service name.
  const int remembered = selectedRow;
  FillList();
  wxListCtrl* list = List();
  if (remembered >= 0 && remembered < list->GetItemCount()) {
    list->SetItemState(remembered, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  } else {
    selectedRow = -1;
    EnableTerminate(false);
  }
}

void CDlgServices::OnTerminate(wxCommandEvent& /*event*/) {
  if (selectedRow < 0) return;
  wxListCtrl* list = List();
  // The name is read before FillList rebuilds the list and resets selectedRow.
  const std::string name = FromWx(list->GetItemText(selectedRow));
  // The box of a failed terminate holds the timer's refreshes back as a refresh's box does.
  reportingFailure = true;
  const bool terminated =
      frame->SendCommandValue(CMD_TERMINATE_SERVICE, static_cast<int32_t>(list->GetItemData(selectedRow)), true);
  reportingFailure = false;
  // Only a service that is really gone takes the window's lists with it.
  if (terminated && name == frame->connectionSettings.Mountpoint) frame->ForgetService();
  // The list is rebuilt whatever the outcome, so a terminated service leaves it at once.
  FillList();
}
