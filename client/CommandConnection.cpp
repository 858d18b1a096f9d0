#include "client/CommandConnection.h"

#include "protocol/Handshake.h"

std::string ServiceInUseText(const std::string& ownerHost) {
  return "Error: service in use by another client (" + ownerHost + ")!";
}

Socket OpenCommandConnection(int32_t code, const CConnectionSettings& settings) {
  Socket socket;
  int32_t result = AUTH_OK;
  std::string owner;
  try {
    if (!ConnectTcp(settings.Server, settings.Port, &socket)) throw CSockException(CSockException::FAILED);
    result = SendCommandHandshake(socket.Fd(), LocalHostName(), code, settings.Password,
                                  settings.Mountpoint, &owner);
  } catch (const CSockException&) {
    throw std::runtime_error(TEXT_CANNOT_CONNECT);
  }
  if (result == AUTH_WRONG_PASSWORD) throw std::runtime_error(TEXT_WRONG_PASSWORD);
  if (result == AUTH_WRONG_SERVICE) throw std::runtime_error(ServiceInUseText(owner));
  return socket;
}
