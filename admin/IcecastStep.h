#pragma once
// The Icecast step of zubAdmin without its dialog: what the dialog starts from, and what OK
// writes. icecast.xml is read again for the write, so that what changed in it while the dialog
// was open stays; zubStation gets what the file then holds: its source password, and where
// Icecast listens; zubPlayer gets the Stream URL that goes with it.
#include <string>
#include <utility>

#include "admin/IcecastConfig.h"
#include "protocol/Scrambler.h"

// A set-up is the first while the machine's zubStation settings hold no IcecastPassword: this
// step, the first of every set-up, writes it.
bool IsFirstSetup();

// The file's five values for the dialog. Throws IcecastConfigError when the file cannot be
// read, is no well-formed XML, or holds no source password that zubAdmin can change.
CIcecastSettings ReadIcecastStep(const std::string& path);

// Thrown by SaveIcecastStep when icecast.xml was written and zubStation's settings could not be:
// the two then disagree on the source password. Reason() is why zubStation's were not written.
class StationSettingsNotWritten : public IcecastConfigError {
public:
  StationSettingsNotWritten(const std::string& text, std::string reason)
      : IcecastConfigError(text), reason(std::move(reason)) {}
  const std::string& Reason() const { return reason; }

private:
  std::string reason;
};

struct IcecastStepResult {
  std::string done;     // what was written, for the user
  std::string warning;  // what could not be, for the user; "" when all was
};

// The fields the user changed (mine against before, the values the dialog showed) into the file
// as it is now, on a first set-up also Icecast's first limits; then zubStation's
// IcecastPassword, exactly as Icecast reads it from the file as written, and IcecastAddress and
// IcecastPort (these two are left as they were, with a warning, when the file says nothing
// zubStation can follow); then zubPlayer's StreamUrl where zubStation now reaches Icecast (a
// failure there is a warning). A typed value for which the file has no element zubAdmin can
// change is not written, with a warning. Throws IcecastConfigError when the file cannot be
// merged or written, or does not give Icecast the source password zubAdmin changes: then
// neither the file nor zubStation's settings changed. Throws StationSettingsNotWritten when
// zubStation's settings cannot be written after the file was (the text says so).
IcecastStepResult SaveIcecastStep(const std::string& path, const CIcecastSettings& before,
                                  const CIcecastSettings& mine, bool firstSetup, const ScrambleKey& key);
