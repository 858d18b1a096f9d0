#include "admin/IcecastStep.h"

#include "admin/ServerSettings.h"

namespace {

const char* const SOURCE_PASSWORD = "source-password";
const char* const NOTHING_CHANGED = "\n\nNothing was changed.";

// Only a source password that Icecast really reads may be handed to zubStation: the one the
// dialog shows and changes must be the one Icecast takes, read as Icecast reads it.
void CheckSourcePassword(const IcecastXml& xml) {
  if (!xml.Holds(SOURCE_PASSWORD))
    throw IcecastConfigError("The icecast config file at location: " + xml.Path() +
                             "\nholds no source password that zubAdmin can change. zubAdmin changes a "
                             "<source-password> that stands on one line, outside comments and without "
                             "attributes, like\n    <source-password>hackme</source-password>" +
                             NOTHING_CHANGED);
  if (xml.IcecastReads(SOURCE_PASSWORD) != xml.Get(SOURCE_PASSWORD))
    throw IcecastConfigError("The icecast config file at location: " + xml.Path() +
                             "\nwould give Icecast another source password than the one zubAdmin shows and zubStation "
                             "would get. Icecast takes the last <source-password> of <authentication>, read in the "
                             "file's declared encoding; zubAdmin shows the last one of the file and gives every one "
                             "the password typed." +
                             NOTHING_CHANGED);
}

std::string ElementList(const std::vector<std::string>& elements) {
  std::string list;
  for (const std::string& element : elements) list += (list.empty() ? "<" : ", <") + element + ">";
  return list;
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
  std::vector<std::string> notWritten;
  try {
    notWritten = MergeIcecastSettings(xml, before, mine);
  } catch (const IcecastConfigError& e) {
    throw IcecastConfigError(e.what() + std::string(NOTHING_CHANGED) +
                             " Open \"Configure Icecast\" again to start from the file as it is now.");
  }
  if (firstSetup) SetFirstSetupLimits(xml);
  // The text as it will be written, read as Icecast reads it: what zubStation stores must be
  // exactly what Icecast compares a source's password with. Text that is no XML is refused by
  // Save.
  if (IsWellFormedXml(xml.Text())) CheckSourcePassword(xml);
  xml.Save();

  IcecastStepResult result;
  std::string why;
  const std::optional<IcecastListen> listen = xml.Listen(&why);
  // Only now that Icecast's file holds it is the password handed to zubStation.
  const std::string error = WriteIcecastSettings(xml.IcecastReads(SOURCE_PASSWORD).value_or(""), listen, key);
  if (!error.empty())
    throw StationSettingsNotWritten(
        error + "\n\nThe icecast config file at location: " + path +
            " was written; zubStation's settings were left as they were. zubStation and Icecast now disagree on "
            "the source password: zubStation can not stream to Icecast until Icecast is configured again "
            "(File | Configure Icecast, or zubAdmin -setup).",
        error);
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
  // zubStation accepts zubPlayer's stream only where it reaches Icecast itself.
  const std::string streamUrl = StationIcecastUrl();
  std::string clientFile;
  if (const std::string clientError = WriteClientStreamUrl(streamUrl, &clientFile); clientError.empty()) {
    result.done += "\n\nzubPlayer's settings (" + clientFile + ") now hold the Stream URL " + streamUrl +
                   ", where zubStation reaches Icecast.";
  } else {
    if (!result.warning.empty()) result.warning += "\n\n";
    result.warning += "zubPlayer's Stream URL could not be set to " + streamUrl + ": " + clientError +
                      "\n\nzubPlayer's settings were left as they were.";
  }
  if (!notWritten.empty()) {
    if (!result.warning.empty()) result.warning += "\n\n";
    result.warning += "Not written: what you typed for " + ElementList(notWritten) +
                      ". The icecast config file at location: " + path +
                      "\nhas no such element that zubAdmin can change (one that stands on one line, outside "
                      "comments and without attributes); zubAdmin adds none.";
  }
  return result;
}
