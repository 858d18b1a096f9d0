// The main window's side of the filter panel: the server's list filtered anew.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>

#include "client/ClientCommands.h"
#include "client/MyFrame.h"
#include "client/PanelFilter.h"
#include "gui/TextConvert.h"

void MyFrame::ApplyFilter() {
  FilterRequest request;
  request.wildcard = FromWx(filterPanel->Name()->GetValue());
  const bool allFiles = filterPanel->AllFiles()->GetValue();
  if (!allFiles) {
    const int selected = filterPanel->PresetChoice()->GetSelection();
    // The choice holds the presets' names; nothing chosen (no presets) is the wildcard alone.
    request.presetIndex = selected >= 0 && selected < static_cast<int>(presets.size()) ? selected : -1;
  }
  // The server has taken the request: its preset keeps the wildcard, and so does ours.
  auto show = [&](const std::vector<FileEntry>& files) {
    if (!allFiles) {
      currentPreset = request.presetIndex;
      if (currentPreset >= 0 && currentPreset < static_cast<int>(presets.size()))
        presets[static_cast<size_t>(currentPreset)].search = request.wildcard;
    }
    wxWindowUpdateLocker hidden(databaseList);
    databaseList->ClearAll();
    databaseSelection.Clear();
    databaseList->InsertColumn(0, "Column 1", wxLIST_FORMAT_LEFT, 32000);
    for (size_t i = 0; i < files.size(); ++i) InsertRow(databaseList, static_cast<long>(i), files[i].name, files[i].id);
  };
  RunCommand([&] { ApplyFilterCommand(connectionSettings, request, show); }, WhenGone::REPEAT);
}
