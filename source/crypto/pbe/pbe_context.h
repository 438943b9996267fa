#pragma once
// Password-based encryption (PKCS #5 PBES1 and PBES2, PKCS #12 appendix C):
// the password context that encrypting and decrypting work on, key and IV
// derivation by algorithm, and the PBE AlgorithmIdentifier.
//
// Algorithms: the PKCS #5 v1.5 ids 9061-9066 (PBKDF1 with DES or RC2), the
// PKCS #12 ids 10013-10016 (triple DES and RC2), and PBES2 (9068) with
// PBKDF2 and AES-128/192/256-CBC or DES-EDE3-CBC. RC4 is not offered.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "crypto/asn1/der.h"
#include "crypto/keys/crypto_key.h"
#include "crypto/pbe/secret_bytes.h"

namespace DOCDRV {

// Iteration counts above this are refused when reading, so that a hostile
// file cannot make a derivation run for hours.
constexpr std::uint32_t kPbeMaxIterations = 1000000;
// The count the toolkit writes with PBES2 and for the MAC: openssl's
// default, so files written here cost a password guesser as much as theirs
// (more than the 1000 of the older schemes) and open as fast in any reader.
constexpr std::uint32_t kPbeWriteIterations = 2048;
// The count of encryptedData written with the PKCS #5 and PKCS #12 schemes
// (DES, triple DES, RC2): the toolkit's established value for them.
constexpr std::uint32_t kPbeLegacyWriteIterations = 1000;

struct PbeContext {
  // UCS-2 big-endian with two closing zero bytes: the PKCS #12 form that the
  // PKCS #12 derivations take. Written with the UCS-2 unit of each
  // character, as PKCS #12 (RFC 7292 B.1) and openssl 3 do it.
  SecretBytes password;
  // The same text with each of its bytes as one unit (00, byte), the form
  // older toolkits derive with for a password beyond ASCII; empty when it
  // is the form above. A reader tries it when the MAC does not match the
  // first form, so that their files open too.
  SecretBytes passwordByteUnits;
  // The text's own bytes (UTF-8): what PBKDF2 takes.
  SecretBytes passwordText;
  SecretBytes salt;  // wiped like the password: no byte stays in freed memory
  SecretBytes iv;  // 8 bytes for DES, triple DES and RC2, 16 for AES
  std::uint32_t derivedLength = 0;
  std::uint32_t iterations = 0;
  std::int32_t hashId = 0;     // digest of PBKDF1 or of the PKCS #12 derivation
  std::int32_t algorithm = 0;  // PBE algorithm id
  // PBES2 parameters.
  std::int32_t prf = 0;     // hmacWith... id of PBKDF2
  std::int32_t cipher = 0;  // encryption scheme id
  std::uint32_t keyLength = 0;
};

using PbeContextPtr = std::unique_ptr<PbeContext>;

// A context for a password (null: the empty password). UTF-8 text becomes
// UCS-2; bytes that are not UTF-8 are taken one by one.
PbeContextPtr PbeContextFromPassword(const char* text);
// Swaps the two PKCS #12 forms of the password; false when the password
// has one form only.
bool PbeSwapPasswordForms(PbeContext& context);
// Gives the context 8 fresh salt bytes from the system's random source.
int PbeMakeSalt(PbeContext& context);
// PBKDF1 with the context's hash id over password and salt; out gets the
// digest (16 or 20 bytes) and the context's IV bytes 8-15. 0 or -1.
int PbeDeriveKeyIv(PbeContext& context, SecretBytes* out);
// PKCS #12 derivation of the context's derived length with diversifier id.
int P12DeriveKey(const PbeContext& context, int id, SecretBytes* out);
// The cipher key object for the context's algorithm; null with the error
// word set.
KeyPtr PbeNewCipherKey(PbeContext& context);
// Makes sure the context holds the IV its algorithm needs; 0 or -1.
int PbeSetupIv(PbeContext& context);

// Key bytes of a CBC content cipher (AES-128/192/256, DES-EDE3), as PBES2
// and enveloped messages use them; 0 for other ids.
std::uint32_t Pbes2KeyBytes(std::int32_t cipher);

// Sets the derivation parameters that follow from the algorithm id; 0, or
// -1 ("unsupported algorithm") for ids not offered.
int PbeSelectAlgorithm(PbeContext& context, std::uint32_t location);
// Pads data in place (block padding) and encrypts it; 0 or -1.
int PbeEncrypt(PbeContext& context, Bytes& data);
// Decrypts and checks the padding; out receives the plaintext without it.
// A wrong password ends in "bad padding" (or in a plaintext that does not
// parse); the check does not depend on where the padding is wrong.
int PbeDecrypt(PbeContext& context, const std::uint8_t* data, std::size_t length,
               SecretBytes* out);

// Writes the AlgorithmIdentifier of the context's algorithm with its salt,
// iteration count (and for PBES2 its PBKDF2 and cipher parameters).
int PbeEncodeAlgorithm(const PbeContext& context, Bytes& out);
// Reads a PBE AlgorithmIdentifier into the context (the password stays);
// size receives the element's size. 0 or -1.
int PbeParseAlgorithm(const std::uint8_t* element, const std::uint8_t* end, PbeContext& context,
                      std::int32_t* size = nullptr);
// Prepares a context for writing with PBES2: PBKDF2 with HMAC-SHA-256 and
// AES-256-CBC, a fresh salt and IV.
int PbeUsePbes2(PbeContext& context, std::uint32_t iterations);

}  // namespace DOCDRV
