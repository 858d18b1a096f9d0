#include "manager/CFileSystemExport.h"

#include <memory>
#include <string>
#include <vector>

#include <wx/dirdlg.h>
#include <wx/progdlg.h>

#include "core/PathFunctions.h"
#include "gui/DisabledWindows.h"
#include "gui/PathConvert.h"
#include "gui/TextConvert.h"
#include "manager/ExportFiles.h"
#include "manager/MyWaitMessage.h"

namespace {
const char* const kAborted = "Operation aborted by user.";
}  // namespace

void CFileSystemExport::LoadTargets() {
  targetNames.Clear();
  targetNames.Insert(std::make_unique<std::string>("File System"));
}

std::string CFileSystemExport::MakeTargetName(int index, bool numbered) {
  const std::string name =
      ExportTargetName(files[static_cast<size_t>(index)], sequence, static_cast<long>(files.size()), numbered);
  if (numbered) ++sequence;
  return name;
}

bool CFileSystemExport::Export(wxWindow* parent, int /*targetIndex*/, bool numbered, bool includeDatabase,
                               const std::string& databasePath) {
  errorText.clear();
  sequence = 1;
  wxDirDialog chooser(parent, "Select the Target Directory", wxEmptyString, wxDD_DEFAULT_STYLE);
  if (chooser.ShowModal() != wxID_OK) {
    errorText = kAborted;
    return false;
  }
  const std::string folder = ChosenPath(chooser);
  if (folder.empty()) {
    errorText = "The name of the chosen directory could not be read.\n\nNothing was exported.";
    return false;
  }
  // The way to the folder as it was picked: no file goes through a link put on it later, or
  // through another user's.
  const PathLinks folderLinks = LinksOf(folder);
  const std::string::size_type slash = databasePath.rfind('/');
  const std::string copyPath =
      JoinPath(folder, slash == std::string::npos ? databasePath : databasePath.substr(slash + 1));
  // The copy would be the open database itself: refused before anything is copied.
  if (includeDatabase && EntryIsFile(copyPath, databasePath)) {
    errorText = "The target directory holds the open database itself.\n\nChoose another directory to "
                "export the database.";
    return false;
  }

  const int count = static_cast<int>(files.size());
  // A file that cannot be copied does not stop the others; they are all named at the end.
  std::vector<FileProblem> notCopied;
  {
    // The progress dialog disables the windows itself, but leaves a modal parent without its hold
    // on the input.
    const DisabledWindows disabled(parent);
    wxProgressDialog progress("Export Running", "please wait...", count > 0 ? count : 1, nullptr,
                              wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE);
    for (int i = 0; i < count; ++i) {
      if (!progress.Update(i + 1, wxString::Format("please wait... file %ld of %ld", long(i) + 1, long(count)))) {
        errorText = kAborted;
        return false;
      }
      const std::string& source = files[static_cast<size_t>(i)];
      std::string why;
      if (!CopyExportFile(source, JoinPath(folder, MakeTargetName(i, numbered)), folderLinks, &why))
        notCopied.push_back({source, why});
    }
  }
  if (!notCopied.empty())
    errorText = ToWx("Error during file copy.\n\nCheck your permissions, or maybe the target device is full.\n\n" +
                     std::to_string(notCopied.size()) + " of " + std::to_string(count) +
                     (notCopied.size() == 1 ? " files was" : " files were") + " not copied:\n" +
                     FileProblemLines(notCopied));
  if (!includeDatabase) return notCopied.empty();

  bool built = false;
  RunWithWaitMessage(parent, "     Building target database, please wait...     ", [&] {
    try {
      // It lists what the folder holds: the files that could not be copied are not in it.
      BuildDatabaseCopy(databasePath, copyPath, folder, folderLinks);
      built = true;
    } catch (const Exception& error) {
      if (!errorText.empty()) errorText += "\n";
      errorText += (notCopied.empty() ? "The files were exported, but the database copy could not be made:\n\n"
                                      : "The database copy could not be made either:\n\n") +
                   ToWx(error.GetText());
    }
  });
  return built && notCopied.empty();
}
