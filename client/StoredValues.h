#pragma once
// zubPlayer's values in the form its settings file holds them, and how a closing zubPlayer
// writes them back beside what other programs wrote meanwhile.
#include <string>
#include <utility>
#include <vector>

class Settings;

// Names and stored texts, in writing order.
using StoredValues = std::vector<std::pair<std::string, std::string>>;

void WriteValues(Settings& config, const StoredValues& values);

// Writes what this zubPlayer changed: each value of now that differs from base (the values as
// it read them at start, or last wrote them), and each the user's file lacks. Every other value
// keeps what the file holds now, so what zubAdmin (or the user, by hand) wrote there meanwhile
// stays. A value changed both here and in the file takes this zubPlayer's: the user's latest act.
void WriteChangedValues(Settings& config, const StoredValues& now, const StoredValues& base);
