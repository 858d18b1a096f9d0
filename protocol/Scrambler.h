#pragma once
// The three forms of a password: plain, stored (hexadecimal, for settings files) and the
// handshake proof.
#include <array>
#include <cstdint>
#include <string>

using ScrambleKey = std::array<uint8_t, 32>;

// The table every program uses: the machine setting "ScrambleTable" (64 hexadecimal digits)
// of the program name "Quillomere" (/etc/Quillomere/Quillomere.conf, or the folder named by
// ZUB_MACHINE_CONFIG_DIR) when it is present and valid, else the built-in default. Read once.
const ScrambleKey& ScrambleTable();
const ScrambleKey& DefaultScrambleTable();
// Reads the setting afresh; the built-in default when it is missing or invalid (then *invalid
// is set, when given).
ScrambleKey LoadScrambleTable(bool* invalid = nullptr);
// 64 hexadecimal digits (either case) into a table; false leaves table unchanged.
bool ParseScrambleTable(const std::string& hex, ScrambleKey* table);

// Stored form: every byte XOR table, as two upper-case hexadecimal digits.
std::string ScrambleToHex(const std::string& plain, const ScrambleKey& table = ScrambleTable());
// Reads a stored form back. A trailing odd digit is ignored and a character that is no
// hexadecimal digit counts as 0, so any text gives a result of length / 2 bytes.
std::string UnscrambleHex(const std::string& hex, const ScrambleKey& table = ScrambleTable());

// Handshake proof: HMAC-SHA256 keyed with the plain password over the challenge's four
// little-endian bytes (32 bytes). A recorded proof is useless for any other challenge.
std::string ScramblePassword(const std::string& plain, uint32_t challenge);
constexpr size_t PROOF_SIZE = 32;
// Constant-time comparison of a received proof with the one expected for plain.
bool ProofMatches(const std::string& proof, const std::string& plain, uint32_t challenge);
