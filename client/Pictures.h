#pragma once
// zubPlayer's pictures: the six toolbar images and the window icon, PNG files built into the
// program as byte arrays (resources/client).
#include <cstddef>

#include <wx/bitmap.h>
#include <wx/iconbndl.h>

#define ZUB_PICTURE(name)                    \
  extern const unsigned char PNG_##name[]; \
  extern const size_t PNG_##name##_LENGTH;
ZUB_PICTURE(play)
ZUB_PICTURE(pause)
ZUB_PICTURE(stop)
ZUB_PICTURE(next)
ZUB_PICTURE(autofill)
ZUB_PICTURE(shuffle)
ZUB_PICTURE(appicon16)
ZUB_PICTURE(appicon32)
ZUB_PICTURE(appicon48)
#undef ZUB_PICTURE

// A bitmap of PNG bytes (the PNG handler must be registered); a null bitmap when they do not
// read as an image.
wxBitmap LoadBitmapFromPng(const unsigned char* bytes, size_t length);

// The window icon "APP_ICON" in 16, 32 and 48 pixels.
wxIconBundle GetAppIcons();
