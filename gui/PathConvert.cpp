#include "gui/PathConvert.h"

#include <dlfcn.h>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/strconv.h>

#include "gui/TextConvert.h"

namespace {

// What the GTK chooser behind a dialog holds as the pick: the file system's bytes. Asked of GTK
// at run time, in the toolkit wx itself uses, as wx gives no way to these bytes.
std::string ChooserFileName(const wxWindow& dialog) {
#ifdef __WXGTK__
  using GetFileName = char* (*)(void*);
  using Free = void (*)(void*);
  static const auto getFileName = reinterpret_cast<GetFileName>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_filename"));
  static const auto release = reinterpret_cast<Free>(dlsym(RTLD_DEFAULT, "g_free"));
  if (!getFileName || !release || !dialog.GetHandle()) return std::string();
  char* name = getFileName(dialog.GetHandle());
  if (!name) return std::string();
  std::string bytes(name);
  release(name);
  return bytes;
#else
  (void)dialog;
  return std::string();
#endif
}

template <class Dialog>
std::string PickedBytes(const Dialog& dialog) {
  // wx decodes the pick as UTF-8, so a name it could read goes back exactly; for any other name
  // it has nothing.
  const wxString read = dialog.GetPath();
  return read.empty() ? ChooserFileName(dialog) : FromWx(read);
}

}  // namespace

wxString PathToWx(const std::string& path) {
  if (path.empty()) return wxString();
  const wxString text(path.data(), *wxConvFileName, path.size());
  return PathFromWx(text) == path ? text : wxString();
}

std::string PathFromWx(const wxString& path) {
  const wxScopedCharBuffer bytes = path.mb_str(*wxConvFileName);
  if (!bytes.data()) return std::string();
  const std::string result(bytes.data(), bytes.length());
  return wxString(result.data(), *wxConvFileName, result.size()) == path ? result : std::string();
}

std::string ChosenPath(const wxDirDialog& dialog) { return PickedBytes(dialog); }

std::string ChosenPath(const wxFileDialog& dialog) { return PickedBytes(dialog); }
