/*
 * Tests the authentication handshake over connected loopback sockets, in both the command
 * direction and the push direction. Each test runs the receiving side on another thread, since
 * both sides block on each other's messages. The receiver decides the result with ProvesPassword
 * before calling SendAuthResult. Hand-made senders write the wire order directly: header, version,
 * sender host and, in the command direction, the command; they then read the challenge and answer
 * with the proof and the service name. The cases show that a proof is accepted only for the
 * password, challenge, receiving address and port, and direction it was made for.
 */
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <string>
#include <thread>

#include "protocol/Handshake.h"
#include "protocol/Scrambler.h"
#include "tests/protocol/Loopback.h"

namespace {

class HandshakeTest : public WireFixture {};

// The receiving side as the server runs it: the caller decides the result.
struct Decision {
  // Holds what the server thread read and decided; it is handed back to the test through the
  // future.
  HandshakeRequest request{ProofPurpose::Command};
  int32_t result = -1;
};

TEST_F(HandshakeTest, CommandDirectionCarriesAllFieldsAndAccepts) {
  LoopbackPair p = MakeLoopbackPair();
  auto server = std::async(std::launch::async, [&] {
    Decision d;
    d.request = ReceiveCommandHandshake(p.far.Fd());
    // The server side checks the proof against the password it holds and chooses the result.
    d.result = d.request.ProvesPassword("user pw") ? AUTH_OK : AUTH_WRONG_PASSWORD;
    SendAuthResult(p.far.Fd(), d.result);
    SendInt(p.far, 77);  // the command's data follows on the same connection
    return d;
  });
  EXPECT_EQ(SendCommandHandshake(p.near.Fd(), "client-host", CMD_OPEN_SERVICE, "user pw", "mount"), AUTH_OK);
  // The client reads the follow-on data after the handshake, so the handshake consumed exactly its
  // own bytes.
  EXPECT_EQ(ReceiveInt(p.near), 77);
  const Decision d = server.get();
  EXPECT_EQ(d.request.senderHost, "client-host");
  EXPECT_EQ(d.request.command, CMD_OPEN_SERVICE);
  EXPECT_EQ(d.request.service, "mount");
  // The received proof is PROOF_SIZE bytes.
  EXPECT_EQ(d.request.proof.size(), PROOF_SIZE);
}

TEST_F(HandshakeTest, WrongPasswordIsRefusedAfterTheServiceNameWasRead) {
  LoopbackPair p = MakeLoopbackPair();
  auto server = std::async(std::launch::async, [&] {
    HandshakeRequest r = ReceiveCommandHandshake(p.far.Fd());
    SendAuthResult(p.far.Fd(), r.ProvesPassword("right") ? AUTH_OK : AUTH_WRONG_PASSWORD);
    return r;
  });
  EXPECT_EQ(SendCommandHandshake(p.near.Fd(), "h", CMD_GET_PLAYLIST, "wrong", "svc"), AUTH_WRONG_PASSWORD);
  // The service name is read even though the password was refused.
  EXPECT_EQ(server.get().service, "svc");
}

TEST_F(HandshakeTest, OnlyTheExactProofForThisChallengeIsAccepted) {
  // The proof the receiver expects for challenge c, from the sender "h" for the service "svc",
  // where the push reached it (to).
  static const auto exact = [](uint32_t c, IPv4Endpoint to) {
    return ScramblePassword("pw", ProofSubject::Push(c, "h", to, "svc"));
  };
  const struct {
    const char* name;
    std::string (*proof)(uint32_t challenge, IPv4Endpoint to);
  } cases[] = {
      {"exact", [](uint32_t c, IPv4Endpoint to) { return exact(c, to); }},
      {"shorter", [](uint32_t c, IPv4Endpoint to) { return exact(c, to).substr(0, PROOF_SIZE - 1); }},
      {"longer", [](uint32_t c, IPv4Endpoint to) { return exact(c, to) + '\0'; }},
      {"first bytes only", [](uint32_t c, IPv4Endpoint to) { std::string s = exact(c, to); s.back() ^= 1; return s; }},
      {"replayed from another challenge", [](uint32_t c, IPv4Endpoint to) { return exact(c + 1, to); }},
      {"meant for another address", [](uint32_t c, IPv4Endpoint to) { return exact(c, {to.address + 1, to.port}); }},
      {"meant for another port", [](uint32_t c, IPv4Endpoint to) {
         return exact(c, {to.address, static_cast<uint16_t>(to.port + 1)});
       }},
      {"the plain password", [](uint32_t, IPv4Endpoint) { return std::string("pw"); }},
      {"empty", [](uint32_t, IPv4Endpoint) { return std::string(); }},
  };
  for (const auto& c : cases) {
    LoopbackPair p = MakeLoopbackPair();
    auto server = std::async(std::launch::async, [&] {
      HandshakeRequest r = ReceivePushHandshake(p.far.Fd());
      SendAuthResult(p.far.Fd(), r.ProvesPassword("pw") ? AUTH_OK : AUTH_WRONG_PASSWORD);
      return r;
    });
    // A hand-made sender that answers the challenge with the case's proof.
    SendInt(p.near, AUTH_HEADER);
    SendInt(p.near, PROTOCOL_VERSION);
    SendString(p.near, "h");
    const uint32_t challenge = static_cast<uint32_t>(ReceiveInt(p.near));
    // PeerEndpoint of the sender's socket is the address and port it connected to, which is where
    // the receiver sits.
    SendString(p.near, c.proof(challenge, PeerEndpoint(p.near.Fd()).value()));
    SendString(p.near, "svc");
    const int32_t result = ReceiveInt(p.near);
    // Only the exact proof passes: a shorter or longer one, one flipped bit, another challenge,
    // address or port, the plain password and an empty proof are all refused.
    EXPECT_EQ(result, std::string(c.name) == "exact" ? AUTH_OK : AUTH_WRONG_PASSWORD) << c.name;
    // The service is read in every case, accepted or not.
    EXPECT_EQ(server.get().service, "svc") << c.name;
  }
}

// As zubPlayer listens, on every address of the machine: a push is accepted wherever it came.
TEST_F(HandshakeTest, APushIsAcceptedAtTheAddressItWasSentTo) {
  Socket everywhere;
  // Port 0 asks for a free port, and the socket listens on every local address.
  ASSERT_TRUE(ListenTcp(0, &everywhere));
  for (const std::string address : {"127.0.0.1", "127.0.0.2"}) {
    Socket sender;
    ASSERT_TRUE(ConnectTcp(address, LocalPort(everywhere.Fd()), &sender));
    Socket receiver = AcceptTcp(everywhere);
    auto judged = std::async(std::launch::async, [&] {
      HandshakeRequest r = ReceivePushHandshake(receiver.Fd());
      SendAuthResult(receiver.Fd(), r.ProvesPassword("pw") ? AUTH_OK : AUTH_WRONG_PASSWORD);
      return r.receiver;
    });
    EXPECT_EQ(SendPushHandshake(sender.Fd(), "station", "pw", "svc"), AUTH_OK) << address;
    // r.receiver is the endpoint the connection arrived at, which equals the address the sender
    // dialed.
    EXPECT_EQ(judged.get(), PeerEndpoint(sender.Fd()).value()) << address;
  }
}

TEST_F(HandshakeTest, ChallengesAreFreshAndProofsDependOnThem) {
  std::set<uint32_t> seen;
  // More than 60 distinct values among 64 challenges allows a few collisions but rules out a
  // constant.
  for (int i = 0; i < 64; ++i) seen.insert(NewChallenge());
  EXPECT_GT(seen.size(), 60u);

  HandshakeRequest r(ProofPurpose::Push);
  r.challenge = 5;
  // A request built by hand, without a socket, with the empty endpoint {}.
  r.proof = ScramblePassword("", ProofSubject::Push(5, "", {}, ""));
  EXPECT_TRUE(r.ProvesPassword("")) << "an empty password on both sides is accepted";
  EXPECT_FALSE(r.ProvesPassword("x"));
}

TEST_F(HandshakeTest, ReceiverCanTellWhichOfTwoPasswordsWasProved) {
  for (const std::string used : {"user", "admin", "neither"}) {
    LoopbackPair p = MakeLoopbackPair();
    auto server = std::async(std::launch::async, [&] {
      HandshakeRequest r = ReceiveCommandHandshake(p.far.Fd());
      // Both passwords are tried on one request, so ProvesPassword can be called more than once.
      const bool user = r.ProvesPassword("user"), admin = r.ProvesPassword("admin");
      SendAuthResult(p.far.Fd(), user || admin ? AUTH_OK : AUTH_WRONG_PASSWORD);
      return std::string(admin ? "admin" : user ? "user" : "neither");
    });
    const int32_t result = SendCommandHandshake(p.near.Fd(), "h", CMD_LIST_SERVICES, used, "");
    EXPECT_EQ(server.get(), used);
    EXPECT_EQ(result, used == "neither" ? AUTH_WRONG_PASSWORD : AUTH_OK);
  }
}

// A peer without the password between a real sender and a real receiver: it hands the
// receiver's challenge to the sender and the sender's proof back. It may take in the sender's
// connection where the sender meant another, or turn a handshake into one of the other direction.
TEST_F(HandshakeTest, ARelayedProofIsRefused) {
  enum Kind { Push, Command };
  const struct {
    const char* name;
    Kind sent, received;
    const char* relayAt;     // where the sender connects: the relay takes it in there
    const char* receiverAt;  // where the relay passes it on
    bool samePort;
  } cases[] = {
      {"a push's proof as a command's", Push, Command, "127.0.0.1", "127.0.0.1", false},
      {"a command's proof as a push's", Command, Push, "127.0.0.1", "127.0.0.1", false},
      {"a push taken in at one address, passed on to another on the same port", Push, Push, "127.0.0.2",
       "127.0.0.1", true},
      {"a push taken in on one port, passed on to another at the same address", Push, Push, "127.0.0.1",
       "127.0.0.1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Separate listeners let the relay sit where the sender connects, while the receiver sits at
    // another address or port.
    LoopbackListener atRelay = ListenAt(c.relayAt);
    // With samePort the receiver takes the relay's port, so only the address differs.
    LoopbackListener atReceiver = ListenAt(c.receiverAt, c.samePort ? atRelay.Port() : 0);
    LoopbackPair sender = Connect(atRelay), receiver = Connect(atReceiver);
    auto judged = std::async(std::launch::async, [&] {
      const HandshakeRequest r =
          c.received == Command ? ReceiveCommandHandshake(receiver.far.Fd()) : ReceivePushHandshake(receiver.far.Fd());
      const int32_t result = r.ProvesPassword("pw") ? AUTH_OK : AUTH_WRONG_PASSWORD;
      SendAuthResult(receiver.far.Fd(), result);
      return result;
    });
    // The relay first opens its own handshake to the receiver, to get a challenge it can forward.
    SendInt(receiver.near, AUTH_HEADER);
    SendInt(receiver.near, PROTOCOL_VERSION);
    SendString(receiver.near, "h");
    // The command direction sends the command number before the challenge comes back.
    if (c.received == Command) SendInt(receiver.near, CMD_LIST_SERVICES);
    const int32_t challenge = ReceiveInt(receiver.near);

    auto sent = std::async(std::launch::async, [&] {
      return c.sent == Push ? SendPushHandshake(sender.near.Fd(), "h", "pw", "svc")
                            : SendCommandHandshake(sender.near.Fd(), "h", CMD_LIST_SERVICES, "pw", "svc");
    });
    EXPECT_EQ(ReceiveInt(sender.far), AUTH_HEADER);
    EXPECT_EQ(ReceiveInt(sender.far), PROTOCOL_VERSION);
    EXPECT_EQ(ReceiveString(sender.far), "h");
    if (c.sent == Command) {
      EXPECT_EQ(ReceiveInt(sender.far), CMD_LIST_SERVICES);
    }
    // The receiver's challenge is handed to the sender, whose proof then covers the relay's
    // endpoint and the sender's direction, not the receiver's.
    SendInt(sender.far, challenge);
    SendString(receiver.near, ReceiveString(sender.far));  // the proof
    SendString(receiver.near, ReceiveString(sender.far));  // the service
    // The receiver refuses, since the proof was made for where the sender connected or for the
    // other direction.
    EXPECT_EQ(ReceiveInt(receiver.near), AUTH_WRONG_PASSWORD);
    EXPECT_EQ(judged.get(), AUTH_WRONG_PASSWORD);
    // The relay passes a refusal back so that the sender's handshake returns.
    SendAuthResult(sender.far.Fd(), AUTH_WRONG_PASSWORD);
    EXPECT_EQ(sent.get(), AUTH_WRONG_PASSWORD);
  }
}

TEST_F(HandshakeTest, WrongServiceSendsTheOwnerHostInTheCommandDirection) {
  LoopbackPair p = MakeLoopbackPair();
  std::thread server([&] {
    ReceiveCommandHandshake(p.far.Fd());
    SendAuthResult(p.far.Fd(), AUTH_WRONG_SERVICE);
    SendString(p.far, "owner-host");
  });
  std::string owner;
  // In the command direction AUTH_WRONG_SERVICE is followed by the owner host, which the sender
  // reads into owner.
  EXPECT_EQ(SendCommandHandshake(p.near.Fd(), "h", -5, "", "svc", &owner), AUTH_WRONG_SERVICE);
  EXPECT_EQ(owner, "owner-host");
  server.join();

  // The push direction has no owner text after the result.
  LoopbackPair q = MakeLoopbackPair();
  std::thread client([&] {
    HandshakeRequest r = ReceivePushHandshake(q.far.Fd());
    SendAuthResult(q.far.Fd(), r.service == "mine" ? AUTH_OK : AUTH_WRONG_SERVICE);
    SendInt(q.far, 99);
  });
  // The push sender reads no text after the result, so the next int on the wire is the receiver's
  // 99.
  EXPECT_EQ(SendPushHandshake(q.near.Fd(), "server", "", "other"), AUTH_WRONG_SERVICE);
  EXPECT_EQ(ReceiveInt(q.near), 99);
  client.join();
}

TEST_F(HandshakeTest, WrongHeaderOrVersionClosesWithoutAResult) {
  const struct {
    int32_t header, version;
    const char* text;
  } cases[] = {
      {AUTH_HEADER + 1, PROTOCOL_VERSION, "Error: Authentication Header wrong"},
      {AUTH_HEADER, 2, "Network protocol version of client wrong!"},
  };
  for (const auto& c : cases) {
    LoopbackPair p = MakeLoopbackPair();
    SendInt(p.near, c.header);
    SendInt(p.near, c.version);
    std::string refused;
    // Instead of sending a challenge, the receiver throws HandshakeRefused with a fixed text.
    try {
      ReceiveCommandHandshake(p.far.Fd());
    } catch (const HandshakeRefused& e) {
      refused = e.what();
    }
    EXPECT_EQ(refused, c.text);
    // Closing the receiver's end is what the sender sees.
    p.far.Close();
    // The sender sees the connection end (closed, or reset when the version was left unread),
    // not a challenge or a result.
    const int code = SockCode([&] { ReceiveInt(p.near); });
    EXPECT_TRUE(code == 0 || code == -1) << c.text << ": " << code;
  }
}

}  // namespace
