/*
 * Maps the stream record's text fields to settings names through two parallel tables, so loading
 * and saving walk the same fields in the same order. The public flag is handled apart as a number,
 * and the password is cleared on load and never written.
 */
#include "client/StreamSettingsStore.h"

#include <iterator>

#include "platform/Settings.h"

namespace {
// The text fields in stored order; StreamPassword is not among them.
constexpr std::string CStreamSettings::*kTextFields[] = {
    &CStreamSettings::StreamUrl,        &CStreamSettings::StreamFormat,
    &CStreamSettings::StreamBitrate,    &CStreamSettings::StreamOggQuality,
    &CStreamSettings::StreamSampleRate, &CStreamSettings::StreamAudioFormat,
    &CStreamSettings::StreamSiName,     &CStreamSettings::StreamSiUrl,
    &CStreamSettings::StreamSiGenre,    &CStreamSettings::StreamSiDescription,
};
constexpr const char* kTextNames[] = {
    "StreamUrl",        "StreamFormat",      "StreamBitrate", "StreamOggQuality", "StreamSampleRate",
    "StreamAudioFormat", "StreamSiName",     "StreamSiUrl",   "StreamSiGenre",    "StreamSiDescription",
};
// The two tables pair up by position; a field added to one table and not the other stops the build
// here.
static_assert(std::size(kTextFields) == std::size(kTextNames));
}  // namespace

void LoadStreamSettings(CStreamSettings& record, const Settings& config) {
  // A default-constructed record gives the fallback for each value that the settings lack.
  const CStreamSettings defaults;
  for (size_t i = 0; i < std::size(kTextFields); ++i)
    record.*kTextFields[i] = config.ReadString(kTextNames[i], defaults.*kTextFields[i]);
  // Any nonzero stored number reads as true, so "1" from the save and other nonzero values all
  // load as public.
  record.StreamSiPublic = config.ReadLong("StreamSiPublic", defaults.StreamSiPublic ? 1 : 0) != 0;
  record.StreamPassword.clear();
}

void SaveStreamSettings(const CStreamSettings& record, Settings& config) {
  // Writes exactly the list that StoredStreamSettings builds, so the saved values and that list
  // cannot differ.
  WriteValues(config, StoredStreamSettings(record));
}

StoredValues StoredStreamSettings(const CStreamSettings& record) {
  StoredValues values;
  for (size_t i = 0; i < std::size(kTextFields); ++i) values.emplace_back(kTextNames[i], record.*kTextFields[i]);
  values.emplace_back("StreamSiPublic", record.StreamSiPublic ? "1" : "0");
  return values;
}

void SaveStreamUrl(const std::string& url, Settings& config) {
  // Only StreamUrl is written, under kTextNames[0]; this holds only while both tables start with
  // StreamUrl, which the assert checks.
  static_assert(kTextFields[0] == &CStreamSettings::StreamUrl);
  config.Write(kTextNames[0], url);
}
