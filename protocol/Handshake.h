#pragma once
// The handshake that opens every connection, in both directions. The command direction
// (client to server) carries a command code; the push direction (server to client) does not.
//
// Receiving side:  HandshakeRequest r = ReceiveCommandHandshake(fd);   // or ReceivePushHandshake
//                  decide with r.ProvesPassword(...) and r.service, then SendAuthResult(fd, code)
//                  (after AUTH_WRONG_SERVICE the server also sends the owner host as a string).
// Sending side:    int32_t result = SendCommandHandshake(fd, host, code, password, service, &owner);
#include <cstdint>
#include <stdexcept>
#include <string>

#include "protocol/Protocol.h"
#include "protocol/Scrambler.h"
#include "protocol/Wire.h"

// A wrong header or version: the receiver ends the connection without a result code.
class HandshakeRefused : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct HandshakeRequest {
  explicit HandshakeRequest(ProofPurpose purpose) : purpose(purpose) {}

  ProofPurpose purpose;    // which direction this side received
  std::string senderHost;  // the host name the sender reported (may be empty)
  int32_t command = 0;     // command direction only
  uint32_t challenge = 0;  // what this side sent
  std::string proof;       // what the sender answered
  std::string service;     // read before any result is sent
  IPv4Endpoint receiver;   // push direction: this side's end of the connection, where the push came

  // What the proof had to be made over: this handshake's purpose, challenge and fields.
  ProofSubject Subject() const;
  // True when the proof was made with this plain password for this very handshake (constant time).
  bool ProvesPassword(const std::string& plain) const;
};

// A fresh challenge from the system's cryptographic random source.
uint32_t NewChallenge();

// Receiving side. Reads the sender's fields up to the service name and sends the challenge in
// between. Throws HandshakeRefused ("Error: Authentication Header wrong" or "Network protocol
// version of client wrong!") as soon as a wrong header or version is read, CSockException on
// socket failures. The result is left to the caller (SendAuthResult). A push's proof must name the
// end of the connection on this side: a push taken in elsewhere and passed on here is refused.
HandshakeRequest ReceiveCommandHandshake(int fd);
HandshakeRequest ReceivePushHandshake(int fd);
void SendAuthResult(int fd, int32_t result);

// Sending side. Sends header, version, host and (command direction) the code, reads the
// challenge, sends the proof of the plain password and the service name, then returns the
// receiver's result. After AUTH_WRONG_SERVICE in the command direction the owner host is read
// into ownerHost when given (and read and dropped otherwise). A push's proof names the receiver
// as the address and port fd is connected to. Throws CSockException.
int32_t SendCommandHandshake(int fd, const std::string& localHost, int32_t command, const std::string& password,
                             const std::string& service, std::string* ownerHost = nullptr);
int32_t SendPushHandshake(int fd, const std::string& localHost, const std::string& password,
                          const std::string& service);
