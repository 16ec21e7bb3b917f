// Ed25519 signatures for the league's packets: a board's key pair, signing a packet's body,
// and checking another board's signature with the public key from the roster.
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t SecretKeyBytes = 64;

struct KeyPair {
  std::string Public;  // 32 bytes
  std::string Secret;  // 64 bytes; never written anywhere but the key file
};

// Readies the library; false when it cannot start (no source of randomness).
bool StartSigning();
KeyPair MakeKeyPair();
// The public key that belongs to a secret key.
std::string PublicKeyOf(const std::string& secret);
// The 64-byte signature of body.
std::string SignBody(std::string_view body, const std::string& secret);
bool SignatureHolds(std::string_view body, std::string_view signature, std::string_view publicKey);
