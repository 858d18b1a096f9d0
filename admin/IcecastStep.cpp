#include "admin/IcecastStep.h"

#include "admin/ServerSettings.h"

namespace {

const char* const SOURCE_PASSWORD = "source-password";
const char* const NOTHING_CHANGED = "\n\nNothing was changed.";

// Only a source password that Icecast really reads may be handed to zubStation.
void CheckSourcePassword(const IcecastXml& xml) {
  if (!xml.Holds(SOURCE_PASSWORD))
    throw IcecastConfigError("The icecast config file at location: " + xml.Path() +
                             "\nholds no source password that zubAdmin can change. zubAdmin changes a "
                             "<source-password> that stands on one line, outside comments and without "
                             "attributes, like\n    <source-password>hackme</source-password>" +
                             NOTHING_CHANGED);
}

}  // namespace

bool IsFirstSetup() { return !StationHasIcecastPassword(); }

CIcecastSettings ReadIcecastStep(const std::string& path) {
  const IcecastXml xml = IcecastXml::Load(path);
  std::string why;
  if (!IsWellFormedXml(xml.Text(), &why))
    throw IcecastConfigError("The icecast config file at location: " + path + "\nis no well-formed XML (" + why +
                             "), so Icecast can not read it either." + NOTHING_CHANGED);
  CheckSourcePassword(xml);
  CIcecastSettings settings;
  ReadIcecastSettings(xml, &settings);
  return settings;
}

IcecastStepResult SaveIcecastStep(const std::string& path, const CIcecastSettings& before,
                                  const CIcecastSettings& mine, bool firstSetup, const ScrambleKey& key) {
  IcecastXml xml = IcecastXml::Load(path);
  // Text that is no XML is refused by Save, with its own reason.
  if (IsWellFormedXml(xml.Text())) CheckSourcePassword(xml);
  try {
    MergeIcecastSettings(xml, before, mine);
  } catch (const IcecastConfigError& e) {
    throw IcecastConfigError(e.what() + std::string(NOTHING_CHANGED) +
                             " Open \"Configure Icecast\" again to start from the file as it is now.");
  }
  if (firstSetup) SetFirstSetupLimits(xml);
  xml.Save();

  IcecastStepResult result;
  std::string why;
  const std::optional<IcecastListen> listen = xml.Listen(&why);
  // Only now that Icecast's file holds it is the password handed to zubStation.
  const std::string error = WriteIcecastSettings(xml.Get(SOURCE_PASSWORD), listen, key);
  if (!error.empty())
    throw IcecastConfigError(error + "\n\nThe icecast config file at location: " + path +
                             " was written; zubStation's settings were left as they were.");
  result.done = "zubStation's settings (" + StationMachineFile() + ") now hold Icecast's source password";
  if (listen) {
    result.done += " and where Icecast listens: IcecastAddress=" + listen->address +
                   ", IcecastPort=" + std::to_string(listen->port) + ".";
  } else {
    result.done += ".";
    result.warning = "zubStation can not be told where Icecast listens: the icecast config file at location: " +
                     path + "\ndoes not say so in a way zubStation can follow (" + why +
                     ").\n\nIcecastAddress and IcecastPort in " + StationMachineFile() + " were left as they were.";
  }
  return result;
}
