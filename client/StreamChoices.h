#pragma once
// The values the Stream Options dialog offers for the stream's format and encoder fields.
#include <string>
#include <vector>

#include "protocol/StreamSettings.h"

struct StreamChoice {
  int id;                              // the choice control
  const char* label;
  std::string CStreamSettings::*field;
  std::vector<std::string> entries;    // in the order shown
};

// Format, bit rate, Ogg quality, sample rate and audio format, in the dialog's order.
const std::vector<StreamChoice>& StreamChoices();

// The entry equal to value without regard to ASCII case, or -1.
int FindChoiceEntry(const std::vector<std::string>& entries, const std::string& value);

// The value after the dialog: the selected entry, or the stored value when nothing is selected
// (a stored value that the list lacks stays until the user picks an entry).
std::string ChosenValue(const std::vector<std::string>& entries, int selection, const std::string& stored);
