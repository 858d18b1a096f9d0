#include "protocol/StreamSettings.h"

#include "protocol/Wire.h"

void CStreamSettings::Send(int fd) const {
  SendString(fd, StreamUrl);
  SendString(fd, StreamFormat);
  SendString(fd, StreamBitrate);
  SendString(fd, StreamOggQuality);
  SendString(fd, StreamSampleRate);
  SendString(fd, StreamAudioFormat);
  SendString(fd, StreamSiName);
  SendString(fd, StreamSiUrl);
  SendString(fd, StreamSiGenre);
  SendString(fd, StreamSiDescription);
  SendInt(fd, StreamSiPublic ? 1 : 0);
}

void CStreamSettings::Receive(int fd) {
  StreamUrl = ReceiveString(fd);
  StreamFormat = ReceiveString(fd);
  StreamBitrate = ReceiveString(fd);
  StreamOggQuality = ReceiveString(fd);
  StreamSampleRate = ReceiveString(fd);
  StreamAudioFormat = ReceiveString(fd);
  StreamSiName = ReceiveString(fd);
  StreamSiUrl = ReceiveString(fd);
  StreamSiGenre = ReceiveString(fd);
  StreamSiDescription = ReceiveString(fd);
  StreamSiPublic = ReceiveInt(fd) != 0;
}

CStreamSettings ReceiveServerStreamSettings(int fd, const std::string& icecastPassword,
                                            const std::string& serviceName) {
  CStreamSettings settings;
  settings.StreamPassword = icecastPassword;
  settings.Receive(fd);
  settings.StreamUrl += "/" + serviceName;
  return settings;
}
