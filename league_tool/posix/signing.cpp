// The signatures, by libsodium's crypto_sign (Ed25519, detached signatures).
#include "league_tool/signing.h"

#include <sodium.h>

bool StartSigning() {
  return sodium_init() >= 0;
}

KeyPair MakeKeyPair() {
  KeyPair pair{std::string(crypto_sign_PUBLICKEYBYTES, '\0'),
               std::string(crypto_sign_SECRETKEYBYTES, '\0')};
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.Public.data()),
                      reinterpret_cast<unsigned char*>(pair.Secret.data()));
  return pair;
}

std::string PublicKeyOf(const std::string& secret) {
  std::string key(crypto_sign_PUBLICKEYBYTES, '\0');
  if (secret.size() != crypto_sign_SECRETKEYBYTES) return {};
  crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(key.data()),
                               reinterpret_cast<const unsigned char*>(secret.data()));
  return key;
}

std::string SignBody(std::string_view body, const std::string& secret) {
  std::string signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                       reinterpret_cast<const unsigned char*>(secret.data()));
  return signature;
}

bool SignatureHolds(std::string_view body, std::string_view signature, std::string_view publicKey) {
  if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
    return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(body.data()),
                                     body.size(),
                                     reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}
