/*
 * Builds and runs the Stream Options dialog over a CStreamSettings record owned by the caller. The
 * layout and both transfer methods walk the same two tables: the StreamChoices list and the local
 * table of info texts. Each entry pairs a control id with a pointer to the record's member, so a
 * field added to a table gets its control and both transfers at once. The URL and the public check
 * box are handled outside the tables.
 */
#include "client/DlgStream.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "client/ClientIds.h"
#include "client/StreamChoices.h"

wxBEGIN_EVENT_TABLE(CDlgStream, wxDialog)
wxEND_EVENT_TABLE()

namespace {
// Pairs a text control with the CStreamSettings string member it edits, through a pointer to
// member.
struct StreamText {
  int id;
  const char* label;
  std::string CStreamSettings::*field;
};
// The texts after the URL and the choices.
const StreamText kInfoTexts[] = {
    {ID_STREAM_SI_NAME, "Server Info Name", &CStreamSettings::StreamSiName},
    {ID_STREAM_SI_URL, "Server Info URL", &CStreamSettings::StreamSiUrl},
    {ID_STREAM_SI_GENRE, "Server Info Genre", &CStreamSettings::StreamSiGenre},
    {ID_STREAM_SI_DESCRIPTION, "Server Info Description", &CStreamSettings::StreamSiDescription},
};
constexpr int kWidth = 240;

wxTextCtrl* Text(wxWindow* dialog, int id) { return static_cast<wxTextCtrl*>(dialog->FindWindow(id)); }
wxChoice* Choice(wxWindow* dialog, int id) { return static_cast<wxChoice*>(dialog->FindWindow(id)); }
wxCheckBox* Public(wxWindow* dialog) { return static_cast<wxCheckBox*>(dialog->FindWindow(ID_STREAM_SI_PUBLIC)); }
}  // namespace

wxSizer* CreateDlgStreamLayout(wxWindow* parent, bool fit, bool setSizer) {
  DialogGrid grid(parent);
  grid.AddText("URL", ID_STREAM_URL, kWidth,
               "Together with the mountpoint, this is the URL where the stream can be accessed by clients");
  for (const StreamChoice& c : StreamChoices())
    grid.AddChoice(c.label, c.id, kWidth, c.entries,
                   c.id == ID_STREAM_FORMAT ? "The format in which streams are provided to clients" : "");
  // The info texts get no help text.
  for (const StreamText& t : kInfoTexts) grid.AddText(t.label, t.id, kWidth, wxString());
  grid.AddCheck("Server Info Public", ID_STREAM_SI_PUBLIC);
  grid.AddButtons();
  return grid.Finish(fit, setSizer);
}

CDlgStream::CDlgStream(wxWindow* parent, CStreamSettings* settings, wxWindowID id, const wxString& caption,
                       const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, caption, pos, size, style, "dialog"), settings(settings) {
  CreateDlgStreamLayout(this, true, true);
}

bool CDlgStream::TransferDataToWindow() {
  shown.Show(Text(this, ID_STREAM_URL), settings->StreamUrl);
  for (const StreamChoice& c : StreamChoices())
    Choice(this, c.id)->SetSelection(FindChoiceEntry(c.entries, settings->*c.field));
  for (const StreamText& t : kInfoTexts) shown.Show(Text(this, t.id), settings->*t.field);
  Public(this)->SetValue(settings->StreamSiPublic);
  return true;
}

bool CDlgStream::TransferDataFromWindow() {
  shown.Take(Text(this, ID_STREAM_URL), settings->StreamUrl);
  for (const StreamChoice& c : StreamChoices())
    settings->*c.field = ChosenValue(c.entries, Choice(this, c.id)->GetSelection(), settings->*c.field);
  for (const StreamText& t : kInfoTexts) shown.Take(Text(this, t.id), settings->*t.field);
  settings->StreamSiPublic = Public(this)->GetValue();
  return true;
}
