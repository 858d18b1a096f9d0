/*
 * Lists the stream settings the user can pick, each with a control id, a label, the
 * CStreamSettings member it edits and the entries offered. Also maps between stored text and a
 * choice index.
 */
#include "client/StreamChoices.h"

#include "client/ClientIds.h"
#include "util/Ascii.h"

const std::vector<StreamChoice>& StreamChoices() {
  // The function-local static is built once, on the first call, and the same vector is returned
  // after that.
  static const std::vector<StreamChoice> choices = {
      {ID_STREAM_FORMAT, "Stream Format", &CStreamSettings::StreamFormat, {"mp3", "ogg"}},
      {ID_STREAM_BITRATE, "Bitrate (Kbit)", &CStreamSettings::StreamBitrate,
       {STREAM_UNCHANGED, "8", "16", "24", "32", "40", "48", "56", "64", "80", "96", "112", "128", "144", "160",
        "192", "224", "256", "320"}},
      {ID_STREAM_OGG_QUALITY, "Ogg Quality", &CStreamSettings::StreamOggQuality,
       {STREAM_UNCHANGED, "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {ID_STREAM_SAMPLE_RATE, "Sample Rate (hz)", &CStreamSettings::StreamSampleRate,
       {STREAM_UNCHANGED, "8000", "11025", "12000", "16000", "22050", "24000", "32000", "44100", "48000"}},
      {ID_STREAM_AUDIO_FORMAT, "Audio Format", &CStreamSettings::StreamAudioFormat,
       {STREAM_UNCHANGED, "Mono", "Stereo"}},
  };
  return choices;
}

// The match ignores ASCII case, so "MP3" finds "mp3". The first match wins, and -1 means none.
int FindChoiceEntry(const std::vector<std::string>& entries, const std::string& value) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (EqualsNoCaseAscii(entries[i], value)) return static_cast<int>(i);
  return -1;
}

std::string ChosenValue(const std::vector<std::string>& entries, int selection, const std::string& stored) {
  // A selection out of range, such as -1 for no selection, keeps the stored text unchanged.
  if (selection < 0 || selection >= static_cast<int>(entries.size())) return stored;
  return entries[selection];
}
