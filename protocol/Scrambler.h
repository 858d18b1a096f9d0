#pragma once
// The three forms of a password: plain, stored (hexadecimal, for settings files) and the
// handshake proof.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/IPv4Endpoint.h"

using ScrambleKey = std::array<uint8_t, 32>;

// The built-in table. Every program may replace it by the machine setting SCRAMBLE_TABLE_NAME
// (64 hexadecimal digits) of the settings program SCRAMBLE_TABLE_PROGRAM: each reads that
// setting through its settings layer at start and hands the key to the functions below.
const ScrambleKey& DefaultScrambleTable();
inline constexpr const char* SCRAMBLE_TABLE_PROGRAM = "Quillomere";
inline constexpr const char* SCRAMBLE_TABLE_NAME = "ScrambleTable";
// The key a setting gives (nullopt: not set): the built-in table when it is unset or invalid;
// *invalid, when given, tells whether a value was set and refused.
ScrambleKey ScrambleKeyFromSetting(const std::optional<std::string>& hex, bool* invalid = nullptr);
// 64 hexadecimal digits (either case) into a table; false leaves table unchanged.
bool ParseScrambleTable(const std::string& hex, ScrambleKey* table);

// Stored form: every byte XOR table, as two upper-case hexadecimal digits.
std::string ScrambleToHex(const std::string& plain, const ScrambleKey& table);
// Reads a stored form back. A trailing odd digit is ignored and a character that is no
// hexadecimal digit counts as 0, so any text gives a result of length / 2 bytes.
std::string UnscrambleHex(const std::string& hex, const ScrambleKey& table);

// Which handshake a proof belongs to. A proof made for one is refused by the other, so a peer
// that receives pushes cannot pass the proof it is sent on as a command's.
enum class ProofPurpose : uint8_t { Command, Push };

// What a proof is made over besides the password: its purpose, the receiver's challenge and
// what the sender says in the handshake (its host, the command code, the service name). Only the
// two named makers build one, so no proof is made without its purpose.
// A push's proof also names its receiver: the address and port the push connected to, which the
// receiver checks against the end the connection reached on its side. Whoever takes in a push
// meant for another cannot pass it on to a client that shares the password and service name.
class ProofSubject {
public:
  static ProofSubject Command(uint32_t challenge, const std::string& senderHost, int32_t command,
                              const std::string& service);
  static ProofSubject Push(uint32_t challenge, const std::string& senderHost, const IPv4Endpoint& receiver,
                           const std::string& service);
  // The bytes the HMAC covers: a label of the purpose, then each field, texts with their length.
  const std::string& Message() const { return message; }

private:
  ProofSubject(ProofPurpose purpose, uint32_t challenge, const std::string& senderHost, const int32_t* command,
               const IPv4Endpoint* receiver, const std::string& service);
  std::string message;
};

// Handshake proof: HMAC-SHA256 keyed with the plain password over the subject's message (32
// bytes). A recorded proof is useless for any other challenge, handshake, command, service or
// receiver of a push.
std::string ScramblePassword(const std::string& plain, const ProofSubject& subject);
constexpr size_t PROOF_SIZE = 32;
// Constant-time comparison of a received proof with the one expected for plain.
bool ProofMatches(const std::string& proof, const std::string& plain, const ProofSubject& subject);
