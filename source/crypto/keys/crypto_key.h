#pragma once
// Key records of the toolkit. Every key starts with its kind; the asymmetric
// kinds carry their size in bytes (for RSA the modulus length, which is also
// the signature length). The operations below dispatch on the kind.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace DOCDRV {

enum KeyKind : std::int32_t {
  kKeyRsaPublic = 531,
  kKeyRsaPrivate = 532,
  kKeyDes = 533,
  kKeyDes3 = 534,
  kKeyRc2 = 535,
  kKeyDsaPublic = 537,
  kKeyDsaPrivate = 538,
  kKeyEcPublic = 550,
  kKeyEcPrivate = 551,
  kKeyTokenRsaPublic = 561,   // an RSA key kept on a token (CryptoTokenKey)
  kKeyTokenRsaPrivate = 562,
};

struct CryptoKey {
  explicit CryptoKey(std::int32_t k) : kind(k) {}
  virtual ~CryptoKey() = default;
  CryptoKey(const CryptoKey&) = default;
  CryptoKey& operator=(const CryptoKey&) = delete;
  const std::int32_t kind;
  std::int32_t size = 0;
};

using KeyPtr = std::unique_ptr<CryptoKey>;

// A new empty RSA key or cipher key of a kind (or of the cipher of a cipher
// object id); null with "unsupported algorithm" for other kinds (DSA and EC
// keys come from their readers and generators).
KeyPtr KeyNew(std::int32_t kind);
// A deep copy; null with "null pointer" or "unsupported algorithm".
KeyPtr KeyDup(const CryptoKey* key);
// 0 when the keys are equal; -1 without an error word when kinds or sizes
// differ.
int KeyCompare(const CryptoKey& a, const CryptoKey& b);
// 0 when the private key belongs to the public key; -1 otherwise.
int KeyMatchesPublic(const CryptoKey& privateKey, const CryptoKey& publicKey);

// The private key's numbers as the diagnostic printing shows them (RSA,
// DSA and EC private keys: a title line, then each number's label and its
// bytes in hexadecimal, and the DSA or curve parameters). 0, or -1 with
// "unsupported algorithm" for other kinds. KeyPrintPrivate writes the text
// to standard output.
int KeyPrivateText(const CryptoKey& key, std::string* text);
int KeyPrintPrivate(const CryptoKey& key);

// Sets the chaining value of a DES, triple-DES or RC2 key; 0 or -1.
int KeySetIV(CryptoKey& key, const std::uint8_t iv[8]);
// Sets the secret of a DES, triple-DES or RC2 key; 0 or -1.
int KeySetSecret(CryptoKey& key, const std::uint8_t* secret, std::size_t length);

}  // namespace DOCDRV
