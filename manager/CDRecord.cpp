/*
 * Burns the chosen files through BurnFiles once it has checked that there are files and a chosen
 * burner, and keeps the burner list that ScanTargets writes and LoadTargets reads. SetTargets
 * fills targetNames and deviceIds together, so each id sits at the position of its name among the
 * sorted names. Export works in a temporary folder that is removed when Export returns. When the
 * database is included, a copy of it is built in that folder from links to the burned files, and
 * it is burned along with them.
 */
#include "manager/CDRecord.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include <wx/utils.h>

#include "core/PathFunctions.h"
#include "gui/TextConvert.h"
#include "manager/Burner.h"
#include "manager/ExportFiles.h"
#include "manager/MyWaitMessage.h"
#include "platform/SafeSave.h"
#include "platform/Settings.h"

namespace {

// A folder only this user can open, removed with what it holds.
class PrivateFolder {
public:
  // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700. When it fails,
  // path stays empty, and Export tests for that.
  PrivateFolder() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zubManager-burn.XXXXXX";
    if (mkdtemp(pattern.data())) path = pattern;
  }
  // Removes the folder with the links and the database copy inside it. Errors are ignored.
  ~PrivateFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  std::string path;
};

}  // namespace

std::string CDRecord::DeviceListPath() { return JoinPath(Settings::UserFolder(), "CDRecord.devices"); }

void CDRecord::SetTargets(const std::vector<BurnerDevice>& devices) {
  targetNames.Clear();
  deviceIds.clear();
  for (const BurnerDevice& device : devices) {
    // A negative position skips the id too, so deviceIds stays aligned with targetNames. For
    // example, with names "B" then "A", "B" goes in at 0; then "A" goes in at 0, and inserting its
    // id at 0 moves B's id to 1.
    const int position = targetNames.Insert(std::make_unique<std::string>(device.name));
    if (position < 0) continue;
    deviceIds.insert(deviceIds.begin() + position, device.id);
  }
}

void CDRecord::ScanTargets(wxWindow* parent) {
  std::vector<BurnerDevice> devices;
  {
    wxBusyCursor busy;
    RunWithWaitMessage(parent, "     Scanning for CD / DVD burners...     ", [&] { devices = ProbeBurners(); });
  }
  SetTargets(devices);
  std::vector<BurnerDevice> sorted;
  // The list is written from targetNames, so the file holds the sorted names with rejected names
  // already left out.
  for (int i = 0; i < targetNames.GetCount(); ++i) sorted.push_back({*targetNames.GetAt(i), deviceIds[static_cast<size_t>(i)]});
  // The user folder is created, private, before the list file is written into it.
  MakeFolders(Settings::UserFolder(), 0700);
  WriteBurnerList(DeviceListPath(), sorted);
}

void CDRecord::LoadTargets() { SetTargets(ReadBurnerList(DeviceListPath())); }

bool CDRecord::Export(wxWindow* parent, int targetIndex, bool /*numbered*/, bool includeDatabase,
                      const std::string& databasePath) {
  errorText.clear();
  sequence = 1;
  if (files.empty()) {
    errorText = "There are no files to burn.";
    return false;
  }
  // targetIndex is a position among this exporter's own targets, not among the dialog's combined
  // choice.
  if (targetIndex < 0 || targetIndex >= static_cast<int>(deviceIds.size())) {
    errorText = "No burner is chosen.";
    return false;
  }
  // The work files never lie beside the database or in a folder others can write.
  PrivateFolder work;
  if (work.path.empty()) {
    errorText = "Could not create a temporary folder.\n\nCheck your permissions, or maybe the disk is full.";
    return false;
  }
  std::vector<std::string> paths = files;
  if (includeDatabase) {
    // The lambda captures by reference, so errorText set inside it is how a failure reaches the
    // check below.
    RunWithWaitMessage(parent, "     Building target database, please wait...     ", [&] {
      // The copy lists exactly the burned files: a folder of links to them is what it scans, and
      // on the disc "." is the folder it lies in beside them.
      const std::string disc = JoinPath(work.path, "disc");
      std::error_code error;
      std::filesystem::create_directory(disc, error);
      for (const std::string& file : files) {
        const std::string link = JoinPath(disc, ExportTargetName(file, 0, 1, false));
        std::filesystem::create_symlink(file, link, error);
      }
      const std::string copy = JoinPath(disc, "exported_db.zubdb");
      try {
        // The copy lies in the disc folder next to the links it scans. It joins the burn only when
        // it was built.
        BuildDatabaseCopy(databasePath, copy, disc, LinksOf(disc));
        paths.push_back(copy);
      } catch (const Exception& e) {
        errorText = "The database copy could not be made:\n\n" + ToWx(e.GetText());
      }
    });
    if (!errorText.empty()) return false;
  }
  wxBusyCursor busy;
  // An empty text means both programs ended well.
  const std::string failure = BurnFiles(paths, deviceIds[static_cast<size_t>(targetIndex)]);
  if (!failure.empty()) {
    errorText = ToWx(failure);
    return false;
  }
  return true;
}
