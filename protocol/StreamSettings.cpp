/*
 * Serializes a stream record to and from the wire and completes it for the server. Append and
 * Receive walk the same ten strings in the same order, then the flag. Changing one list without
 * the other shifts every field after the change.
 */
#include "protocol/StreamSettings.h"

#include "protocol/WireBuffer.h"
#include "protocol/WireReader.h"

void CStreamSettings::Append(WireBuffer& out) const {
  for (const std::string* text : {&StreamUrl, &StreamFormat, &StreamBitrate, &StreamOggQuality, &StreamSampleRate,
                                  &StreamAudioFormat, &StreamSiName, &StreamSiUrl, &StreamSiGenre,
                                  &StreamSiDescription})
    out.AppendString(*text);
  out.AppendInt(StreamSiPublic ? 1 : 0);
}

void CStreamSettings::Send(int fd) const {
  WireBuffer out;
  Append(out);
  out.Send(fd);
}

void CStreamSettings::Receive(WireReader& in) {
  for (std::string* text : {&StreamUrl, &StreamFormat, &StreamBitrate, &StreamOggQuality, &StreamSampleRate,
                            &StreamAudioFormat, &StreamSiName, &StreamSiUrl, &StreamSiGenre, &StreamSiDescription})
    *text = in.String();
  StreamSiPublic = in.Int() != 0;
}

CStreamSettings CompleteStreamSettings(CStreamSettings received, const std::string& icecastPassword,
                                       const std::string& serviceName) {
  received.StreamPassword = icecastPassword;
  received.StreamUrl += "/" + serviceName;
  return received;
}

std::string IcecastUrl(const std::string& icecastAddress, int icecastPort) {
  return "http://" + icecastAddress + ":" + std::to_string(icecastPort);
}
