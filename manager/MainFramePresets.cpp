// The category-set radio box and the preset commands of the filter view.
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>

#include "core/mp3DataBase.h"
#include "gui/TextConvert.h"
#include "manager/MainFrame.h"
#include "manager/PresetOps.h"

void MainFrame::OnCategorySet(wxCommandEvent& event) {
  const int selection = event.GetInt();
  // An index outside CATEGORY_SET_ALL..CATEGORY_SET_EXCLUDE is ignored, so the cast only ever
  // yields a named set. Only the controls are refreshed; the list is not rebuilt here.
  if (selection < CATEGORY_SET_ALL || selection > CATEGORY_SET_EXCLUDE) return;
  categorySet = static_cast<ECategorySet>(selection);
  refreshLevel = REFRESH_CONTROLS;
}

void MainFrame::OnPresetText(wxCommandEvent& event) {
  if (!database) return;
  // Each edit of the combo text renames the current filter's preset at once, before any Store.
  database->currentFilter->SetPresetName(FromWx(event.GetString()));
}

void MainFrame::OnPresetSelected(wxCommandEvent& event) {
  if (!database) return;
  database->SelectPreset(event.GetInt());
  // The view controls are refilled from the newly chosen filter, and REFRESH_LIST makes the next
  // update pass rebuild the rows with it.
  FillViewControls();
  refreshLevel = REFRESH_LIST;
}

void MainFrame::OnStorePreset(wxCommandEvent& /*event*/) {
  wxComboBox* combo = PresetCombo();
  const std::string name = FromWx(combo->GetValue());
  // The empty name is checked before the database, so the note appears even when no database is
  // open.
  if (name.empty()) {
    wxMessageBox("Enter a name for the filter preset", "Note", wxOK | wxICON_INFORMATION, this);
    return;
  }
  if (!database) return;
  database->currentFilter->SetPresetName(name);
  const StoredPreset stored = StorePreset(*database, name);
  const wxString shown = ToWx(name);
  // A new preset gets its combo row at the index StorePreset reports, which keeps the combo rows
  // in the preset array's order.
  if (stored.inserted) {
    combo->Insert(shown, static_cast<unsigned>(stored.index));
  } else if (combo->GetString(static_cast<unsigned>(stored.index)) != shown) {
    // The stored preset now carries the name as typed; its one row follows.
    combo->SetString(static_cast<unsigned>(stored.index), shown);
    combo->ChangeValue(shown);
  }
  if (writable) {
    modified = true;
    refreshLevel = REFRESH_CONTROLS;
  }
}

void MainFrame::OnDeletePreset(wxCommandEvent& /*event*/) {
  wxComboBox* combo = PresetCombo();
  if (combo->GetValue().empty() || !database) return;
  // The preset is found by the current filter's preset name, not by the combo text. A negative
  // index skips both the question and the delete.
  const int index = FindPreset(*database, database->currentFilter->presetName);
  if (index >= 0 &&
      wxMessageBox("Delete Preset?", "Note", wxYES_NO | wxICON_QUESTION, this) == wxYES) {
    DeletePreset(*database, index);
    const wxString text = combo->GetValue();
    // The combo row is removed at the preset's index, which is valid only while the rows follow
    // the preset array's order.
    combo->Delete(static_cast<unsigned>(index));
    // Deleting a row must not change what the user typed.
    if (combo->GetValue() != text) combo->ChangeValue(text);
  }
  if (writable) {
    modified = true;
    refreshLevel = REFRESH_CONTROLS;
  }
}
