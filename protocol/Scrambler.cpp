/*
 * Converts passwords between their plain, stored and proof forms. The stored form XORs each byte
 * with a 32-byte key, cycling through it, and writes the result as hex; the key is the built-in
 * table unless a valid setting replaces it. A proof is an HMAC-SHA256 over a ProofSubject's
 * message, which the private constructor builds from a purpose label and length-prefixed fields.
 * ProofMatches recomputes the expected proof and compares it with the one received.
 */
#include "protocol/Scrambler.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "util/ByteOrder.h"

namespace {

// Gives the value of one hexadecimal digit of either case, or -1 for any other character; parsing
// refuses on -1 and unscrambling treats it as 0.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

const ScrambleKey& DefaultScrambleTable() {
  static const ScrambleKey table = {0x5B, 0xC2, 0x17, 0x8E, 0x3A, 0xF1, 0x64, 0x09, 0xD7, 0x2C, 0x95,
                                    0x40, 0xEB, 0x76, 0x1F, 0xA8, 0x33, 0xCE, 0x81, 0x5A, 0x0D, 0xB4,
                                    0x6F, 0xE2, 0x29, 0x9C, 0x47, 0xF8, 0x12, 0x7D, 0xA6, 0xD3};
  return table;
}

bool ParseScrambleTable(const std::string& hex, ScrambleKey* table) {
  // Exactly two digits per key byte, 64 in all; any other length is refused before table is
  // touched.
  if (hex.size() != 2 * table->size()) return false;
  // Parses into a local copy so that a bad digit halfway through leaves *table as it was.
  ScrambleKey parsed{};
  for (size_t i = 0; i < parsed.size(); ++i) {
    int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    // For example, "A0" gives 10 * 16 + 0 = 160.
    parsed[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  *table = parsed;
  return true;
}

ScrambleKey ScrambleKeyFromSetting(const std::optional<std::string>& hex, bool* invalid) {
  ScrambleKey table = DefaultScrambleTable();
  // Unset (nullopt) is not bad; a set value that fails to parse leaves the default in table and
  // marks bad.
  const bool bad = hex && !ParseScrambleTable(*hex, &table);
  if (invalid) *invalid = bad;
  return table;
}

std::string ScrambleToHex(const std::string& plain, const ScrambleKey& table) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(plain.size() * 2);
  for (size_t i = 0; i < plain.size(); ++i) {
    // i % table.size() cycles the key, so byte 32 uses key byte 0 again; for example, 0x41 XOR a
    // key byte 0x0F gives 0x4E, written "4E".
    const uint8_t v = static_cast<uint8_t>(plain[i]) ^ table[i % table.size()];
    hex += digits[v >> 4];
    hex += digits[v & 15];
  }
  return hex;
}

std::string UnscrambleHex(const std::string& hex, const ScrambleKey& table) {
  // Halving rounds down, so an odd trailing digit is dropped and 2 * i + 1 stays inside hex.
  std::string plain(hex.size() / 2, '\0');
  for (size_t i = 0; i < plain.size(); ++i) {
    const int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
    const int v = (hi < 0 ? 0 : hi) * 16 + (lo < 0 ? 0 : lo);
    plain[i] = static_cast<char>(static_cast<uint8_t>(v) ^ table[i % table.size()]);
  }
  return plain;
}

ProofSubject::ProofSubject(ProofPurpose purpose, uint32_t challenge, const std::string& senderHost,
                           const int32_t* command, const IPv4Endpoint* receiver, const std::string& service) {
  // Distinct labels, neither a prefix of the other; after them every field has a fixed size or
  // its length first, so no two subjects give the same bytes.
  static constexpr char commandLabel[] = "zub command proof", pushLabel[] = "zub push proof";
  if (purpose == ProofPurpose::Command)
    message.assign(commandLabel, sizeof commandLabel);  // with its terminating zero
  else
    message.assign(pushLabel, sizeof pushLabel);
  const auto appendInt = [this](uint32_t value) {
    unsigned char bytes[4];
    StoreLE32(bytes, value);
    message.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
  };
  const auto appendText = [&](const std::string& text) {
    appendInt(static_cast<uint32_t>(text.size()));
    message += text;
  };
  appendInt(challenge);
  appendText(senderHost);
  // Each maker sets only one of command and receiver, and the label before them tells which one
  // follows.
  if (command) appendInt(static_cast<uint32_t>(*command));
  if (receiver) {
    appendInt(receiver->address);
    appendInt(receiver->port);
  }
  appendText(service);
}

ProofSubject ProofSubject::Command(uint32_t challenge, const std::string& senderHost, int32_t command,
                                   const std::string& service) {
  return ProofSubject(ProofPurpose::Command, challenge, senderHost, &command, nullptr, service);
}

ProofSubject ProofSubject::Push(uint32_t challenge, const std::string& senderHost, const IPv4Endpoint& receiver,
                                const std::string& service) {
  return ProofSubject(ProofPurpose::Push, challenge, senderHost, nullptr, &receiver, service);
}

std::string ScramblePassword(const std::string& plain, const ProofSubject& subject) {
  const std::string& message = subject.Message();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  static const unsigned char noKey = 0;  // HMAC wants a pointer even for an empty password
  const void* key = plain.empty() ? static_cast<const void*>(&noKey) : plain.data();
  if (HMAC(EVP_sha256(), key, static_cast<int>(plain.size()), reinterpret_cast<const unsigned char*>(message.data()),
           message.size(), digest, &length) == nullptr)
    return std::string();
  return std::string(reinterpret_cast<const char*>(digest), length);
}

bool ProofMatches(const std::string& proof, const std::string& plain, const ProofSubject& subject) {
  const std::string expected = ScramblePassword(plain, subject);
  if (expected.size() != PROOF_SIZE || proof.size() != expected.size()) return false;
  return CRYPTO_memcmp(proof.data(), expected.data(), expected.size()) == 0;
}
