#pragma once
// The small pictures of zubManager, addressed by index (0 to 15; 10083 and 10084 name 0 and 1).
#include <wx/bitmap.h>
#include <wx/iconbndl.h>

enum EAppBitmap {
  BMP_TAGGED = 0,
  BMP_UNTAGGED = 1,
  BMP_SHUFFLE = 2,
  BMP_NEW = 3,
  BMP_OPEN = 4,
  BMP_SAVE = 5,
  BMP_FILE_VIEW = 6,
  BMP_FILTER_VIEW = 7,
  BMP_PLAY = 8,
  BMP_PAUSE = 9,
  BMP_STOP = 10,
  BMP_NEXT = 11,
  BMP_DELETE = 12,
  BMP_EXPORT = 13,
  BMP_UP = 14,
  BMP_DOWN = 15,
  BMP_TAGGED_ALIAS = 10083,
  BMP_UNTAGGED_ALIAS = 10084,
};

// A new bitmap of that picture; an index outside the table gives a null bitmap.
wxBitmap GetAppBitmap(int index);

// The application icon "APP_ICON" in 16, 32 and 48 pixels.
wxIconBundle GetAppIcons();
