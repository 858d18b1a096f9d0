/*
 * Turns small integer indices into toolbar pictures built from embedded XPM data, and gathers the
 * program icon in three sizes into one bundle.
 */
#include "manager/AppBitmaps.h"

#include <wx/icon.h>

#include "resources/manager/appicon.xpm"
#include "resources/manager/appicon32.xpm"
#include "resources/manager/appicon48.xpm"
#include "resources/manager/bin.xpm"
#include "resources/manager/binoculars.xpm"
#include "resources/manager/cross.xpm"
#include "resources/manager/down.xpm"
#include "resources/manager/export.xpm"
#include "resources/manager/fileview.xpm"
#include "resources/manager/new.xpm"
#include "resources/manager/next.xpm"
#include "resources/manager/open.xpm"
#include "resources/manager/pause.xpm"
#include "resources/manager/play.xpm"
#include "resources/manager/save.xpm"
#include "resources/manager/shuffle.xpm"
#include "resources/manager/stop.xpm"
#include "resources/manager/tick.xpm"
#include "resources/manager/up.xpm"

namespace {
// The position of each picture in this array is the index GetAppBitmap expects for it.
const char* const* const kPictures[] = {
    zub_tick_xpm,   zub_cross_xpm,    zub_shuffle_xpm,    zub_new_xpm,
    zub_open_xpm,   zub_save_xpm,     zub_fileview_xpm,   zub_binoculars_xpm,
    zub_play_xpm,   zub_pause_xpm,    zub_stop_xpm,       zub_next_xpm,
    zub_bin_xpm,    zub_export_xpm,   zub_up_xpm,         zub_down_xpm,
};
}  // namespace

wxBitmap GetAppBitmap(int index) {
  // The two alias indices are mapped before the range check, so they may lie outside the array and
  // still resolve to the tagged and untagged pictures.
  if (index == BMP_TAGGED_ALIAS) index = BMP_TAGGED;
  if (index == BMP_UNTAGGED_ALIAS) index = BMP_UNTAGGED;
  // The array holds 16 pictures, so a negative index or one of 16 or more returns wxNullBitmap.
  if (index < 0 || index >= static_cast<int>(sizeof kPictures / sizeof kPictures[0]))
    return wxNullBitmap;
  // A new bitmap is built from the XPM data on every call.
  return wxBitmap(kPictures[index]);
}

wxIconBundle GetAppIcons() {
  wxIconBundle icons;
  // Three sizes go into one bundle so that each place that shows the icon can take the size that
  // fits.
  icons.AddIcon(wxIcon(zub_appicon_xpm));
  icons.AddIcon(wxIcon(zub_appicon32_xpm));
  icons.AddIcon(wxIcon(zub_appicon48_xpm));
  return icons;
}
