/*
 * Writes named texts to the settings, either every one of them or only those that differ from base
 * or are missing from the user's file.
 */
#include "client/StoredValues.h"

#include <algorithm>

#include "platform/Settings.h"

void WriteValues(Settings& config, const StoredValues& values) {
  for (const auto& [name, text] : values) config.Write(name, text);
}

void WriteChangedValues(Settings& config, const StoredValues& now, const StoredValues& base) {
  for (const auto& [name, text] : now) {
    const auto before = std::find_if(base.begin(), base.end(), [&](const auto& v) { return v.first == name; });
    const bool changed = before == base.end() || before->second != text;
    // A value is written even when unchanged if reading it from the user's file yields nothing.
    if (changed || !config.ReadFrom(Settings::USER, name)) config.Write(name, text);
  }
}
