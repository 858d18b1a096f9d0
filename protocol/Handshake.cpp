/*
 * Runs both sides of the challenge-response opening. The receiver reads the header, the version
 * and the host (and the command), sends a fresh random challenge, then reads the proof and the
 * service; the sender writes and reads in the same order. Each proof is made over a ProofSubject
 * that binds the challenge, the sender's host and the service to either the command or, for a
 * push, the receiver's endpoint taken from the socket itself. The receiver returns all of this as
 * a HandshakeRequest and leaves the result code to its caller.
 */
#include "protocol/Handshake.h"

#include <sys/random.h>

#include <cerrno>
#include <optional>

namespace {

// One end of fd; a socket without one can carry no push.
IPv4Endpoint EndOf(int fd, std::optional<IPv4Endpoint> (*end)(int)) {
  const std::optional<IPv4Endpoint> found = end(fd);
  if (!found) throw CSockException(CSockException::FAILED);
  return *found;
}

HandshakeRequest ReceiveHandshake(int fd, ProofPurpose purpose) {
  const bool withCommand = purpose == ProofPurpose::Command;
  HandshakeRequest request(purpose);
  // Where the push reached this side, not where the sender says it meant: the proof must agree.
  if (!withCommand) request.receiver = EndOf(fd, LocalEndpoint);
  if (ReceiveInt(fd) != AUTH_HEADER) throw HandshakeRefused("Error: Authentication Header wrong");
  if (ReceiveInt(fd) != PROTOCOL_VERSION) throw HandshakeRefused("Network protocol version of client wrong!");
  request.senderHost = ReceiveString(fd);
  if (withCommand) request.command = ReceiveInt(fd);
  // The challenge goes out between the opening fields and the proof, so the sender cannot compute
  // its proof before it has read the challenge.
  request.challenge = NewChallenge();
  SendInt(fd, static_cast<int32_t>(request.challenge));
  request.proof = ReceiveString(fd);
  request.service = ReceiveString(fd);
  return request;
}

void SendOpening(int fd, const std::string& localHost) {
  SendInt(fd, AUTH_HEADER);
  SendInt(fd, PROTOCOL_VERSION);
  SendString(fd, localHost);
}

// Reads the challenge and answers it with the proof of password over the subject made of it.
template <typename MakeSubject>
void SendProof(int fd, const std::string& password, const std::string& service, MakeSubject makeSubject) {
  // The challenge travels as a signed int and is cast back here, which keeps all 32 bits
  // unchanged.
  const uint32_t challenge = static_cast<uint32_t>(ReceiveInt(fd));
  SendString(fd, ScramblePassword(password, makeSubject(challenge)));
  SendString(fd, service);
}

}  // namespace

ProofSubject HandshakeRequest::Subject() const {
  return purpose == ProofPurpose::Command ? ProofSubject::Command(challenge, senderHost, command, service)
                                          : ProofSubject::Push(challenge, senderHost, receiver, service);
}

bool HandshakeRequest::ProvesPassword(const std::string& plain) const {
  return ProofMatches(proof, plain, Subject());
}

uint32_t NewChallenge() {
  uint32_t value = 0;
  // getrandom may return fewer bytes than asked or be interrupted, so the loop keeps filling the
  // remaining bytes and retries on EINTR.
  unsigned char* p = reinterpret_cast<unsigned char*>(&value);
  size_t got = 0;
  while (got < sizeof value) {
    ssize_t n = ::getrandom(p + got, sizeof value - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      throw CSockException(CSockException::FAILED);  // no challenge, no connection
    }
  }
  return value;
}

HandshakeRequest ReceiveCommandHandshake(int fd) { return ReceiveHandshake(fd, ProofPurpose::Command); }

HandshakeRequest ReceivePushHandshake(int fd) { return ReceiveHandshake(fd, ProofPurpose::Push); }

void SendAuthResult(int fd, int32_t result) { SendInt(fd, result); }

int32_t SendCommandHandshake(int fd, const std::string& localHost, int32_t command, const std::string& password,
                             const std::string& service, std::string* ownerHost) {
  SendOpening(fd, localHost);
  SendInt(fd, command);
  SendProof(fd, password, service, [&](uint32_t challenge) {
    return ProofSubject::Command(challenge, localHost, command, service);
  });
  const int32_t result = ReceiveInt(fd);
  // The owner host follows only this result code, so it is always read from the stream, even when
  // ownerHost is null; this keeps later reads aligned.
  if (result == AUTH_WRONG_SERVICE) {
    std::string owner = ReceiveString(fd);
    if (ownerHost) *ownerHost = std::move(owner);
  }
  return result;
}

int32_t SendPushHandshake(int fd, const std::string& localHost, const std::string& password,
                          const std::string& service) {
  // The receiver this push was meant for is the one it connected to.
  const IPv4Endpoint receiver = EndOf(fd, PeerEndpoint);
  SendOpening(fd, localHost);
  SendProof(fd, password, service,
            [&](uint32_t challenge) { return ProofSubject::Push(challenge, localHost, receiver, service); });
  return ReceiveInt(fd);
}
