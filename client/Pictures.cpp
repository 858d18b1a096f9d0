/*
 * Decodes PNG bytes built into the program into bitmaps, and gathers the three icon sizes into one
 * bundle, registering the PNG handler first if needed.
 */
#include "client/Pictures.h"

#include <wx/icon.h>
#include <wx/image.h>
#include <wx/mstream.h>

wxBitmap LoadBitmapFromPng(const unsigned char* bytes, size_t length) {
  wxMemoryInputStream stream(bytes, length);
  wxImage image(stream, wxBITMAP_TYPE_ANY);
  // Bytes that do not decode give a null bitmap rather than an error.
  return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

wxIconBundle GetAppIcons() {
  // The check means repeated calls never register a second handler.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxIconBundle icons;
  const std::pair<const unsigned char*, size_t> sizes[] = {
      {PNG_appicon16, PNG_appicon16_LENGTH}, {PNG_appicon32, PNG_appicon32_LENGTH}, {PNG_appicon48, PNG_appicon48_LENGTH}};
  for (const auto& [bytes, length] : sizes) {
    wxIcon icon;
    icon.CopyFromBitmap(LoadBitmapFromPng(bytes, length));
    icons.AddIcon(icon);
  }
  return icons;
}
