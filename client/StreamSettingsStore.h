#pragma once
// zubPlayer's stored stream settings: one value per field, named like the field, in the same
// settings as the connection. The Icecast password is the server's business: never stored.
#include "client/StoredValues.h"
#include "protocol/StreamSettings.h"

class Settings;

// Missing values give the record's defaults; StreamPassword is left empty.
void LoadStreamSettings(CStreamSettings& record, const Settings& config);
// The flag is written as 1 or 0.
void SaveStreamSettings(const CStreamSettings& record, Settings& config);
// The eleven values as SaveStreamSettings writes them.
StoredValues StoredStreamSettings(const CStreamSettings& record);
// StreamUrl alone, the others stay: zubAdmin points the client at this machine's Icecast.
void SaveStreamUrl(const std::string& url, Settings& config);
