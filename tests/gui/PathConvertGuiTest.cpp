// Paths between the file system and wx, in a program started as the GUI programs are: wx picks
// its file-name conversion as GTK starts.
#include "gui/PathConvert.h"

#include <filesystem>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include "tests/guitest/GuiTest.h"

namespace zubtest {
namespace {

const struct {
  const char* what;
  std::string bytes;
} kNames[] = {
    {"Latin-1", "caf\xE9"},
    {"stray continuation bytes", "a\x80\xBFz"},
    {"cut short", "Bj\xC3"},
    {"UTF-8", "Bj\xC3\xB6rk \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
    {"UTF-8 and Latin-1", "Bj\xC3\xB6rk \xE9t\xE9"},
    {"surrogate", "a\xED\xA0\x80z"},
    {"overlong", "a\xC0\xAFz"},
    {"a character of the range wx keeps for stray bytes", "\xF4\x80\x83\xA9"},
};

// wx's own file functions reach the very file, and the path comes back byte for byte.
TEST(PathConvertTest, WxFormCarriesEveryByteThereAndBack) {
  TempFolder dir;
  for (const auto& name : kNames) {
    const std::string path = dir.File(name.bytes);
    ASSERT_TRUE(WriteFile(path, name.what));
    const wxString wx = PathToWx(path);
    EXPECT_EQ(PathFromWx(wx), path) << name.what;
    EXPECT_TRUE(wxFileName::FileExists(wx)) << name.what;
  }
  EXPECT_EQ(PathToWx(""), "");
}

// Started in a folder and confirmed in the real GTK choosers, the dialogs give back the bytes of
// the folder or file picked.
TEST(PathConvertTest, ChoosersStartWhereAskedAndGiveThePickedBytes) {
  TempFolder dir;
  for (const auto& name : kNames) {
    const std::string folder = dir.File(name.bytes);
    ASSERT_TRUE(WriteFile(folder + "/x.zubdb", name.what));
    int result = wxID_CANCEL;
    wxDirDialog folderDialog(nullptr, "Pick a folder", PathToWx(folder));
    wxTEST_DIALOG(result = folderDialog.ShowModal(), ExpectDirDialog(folder, folder));
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(ChosenPath(folderDialog), folder) << name.what;

    wxFileDialog fileDialog(nullptr, "Pick a file", PathToWx(folder), "x.zubdb", "*.zubdb",
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    wxTEST_DIALOG(result = fileDialog.ShowModal(), ExpectFileDialog(folder + "/x.zubdb"));
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(ChosenPath(fileDialog), folder + "/x.zubdb") << name.what;
  }
}

}  // namespace
}  // namespace zubtest
