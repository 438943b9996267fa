#pragma once
// PKCS #12 key containers (PFX version 3, RFC 7292) in password integrity
// mode: read from DER with the MAC checked before anything is decrypted,
// built from keys and certificates, written and saved, and their bags'
// attributes printed.

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crypto/asn1/der.h"
#include "crypto/keys/crypto_key.h"
#include "crypto/x509/cert.h"

namespace DOCDRV {

// Chain depth of a bag not yet placed in a certificate chain.
constexpr std::uint8_t kP12Unplaced = 255;
// ContentInfos of an AuthenticatedSafe that are read; further ones are not.
constexpr int kP12MaxContentInfos = 8;

struct P12Bag {
  std::int32_t kind = 0;  // kOidShroudedKeyBag (all keys), kOidCertBag, kOidCrlBag
  Bytes friendlyName;     // UCS-2 big-endian as stored, without terminator
  Bytes localKeyId;       // the localKeyId attribute's octets
  std::uint8_t depth = kP12Unplaced;
  KeyPtr key;                  // key bags
  std::unique_ptr<Cert> cert;  // certificate bags
  Bytes crl;                   // CRL bags: the CRL's DER
};

using P12BagPtr = std::unique_ptr<P12Bag>;

struct P12Container {
  std::int32_t version = 3;
  // Newest first: parsing pushes each bag in front of the others.
  std::vector<P12BagPtr> bags;
};

using P12ContainerPtr = std::unique_ptr<P12Container>;

// How a container is written. The defaults are those of current tools:
// PBES2 with AES-256-CBC and PBKDF2-HMAC-SHA-256 for key and certificates,
// and an HMAC-SHA-256 MAC, each with kPbeWriteIterations. The classic
// choice (triple DES for the key, 40-bit RC2 for the certificates, SHA-1
// MAC, 1000 iterations) stays available through the options, but is no
// default: current readers such as OpenSSL 3 refuse 40-bit RC2 unless a
// legacy provider is loaded, and the key would be guarded far more weakly.
struct P12WriteOptions {
  std::int32_t keyAlgorithm;   // a PBE algorithm id (kOidPbes2, kOidPbeSha1Des3Key3, ...)
  std::int32_t certAlgorithm;  // likewise for the certificates' encryptedData
  std::int32_t macDigest;      // kOidSha256 or kOidSha1
  std::uint32_t iterations;
  P12WriteOptions();
};

void P12PushBag(P12Container& container, P12BagPtr bag);

// Reads a DER file and parses it; null with the error word set.
P12ContainerPtr P12LoadFile(const std::string& path, const char* password);
// Reads a PFX from an open stream, from its position to its end (a pipe
// will do), and parses it; the stream stays open. Null with the error word
// set: no stream or nothing to read is "cannot open file", a read error
// "cannot read file", a first byte other than SEQUENCE "not asn1 format",
// all at "ASN1:ASN1FILE(0)".
P12ContainerPtr P12LoadHandle(std::FILE* source, const char* password);
// Parses a PFX; the buffer is only read. Null with the error word set; a
// wrong password is "pkcs12 bad mac" at "PKCS12:P12MAC(2)".
P12ContainerPtr P12Parse(const std::uint8_t* der, std::size_t length, const char* password);

// The container as a PFX with its MAC; 0 or -1.
int P12EncodeContainer(const P12Container& container, const char* password, Bytes& out,
                       const P12WriteOptions& options = P12WriteOptions());
int P12SaveFile(const P12Container& container, const std::string& path, const char* password,
                const P12WriteOptions& options = P12WriteOptions());

// MAC of a whole DER element: HMAC with the digest (SHA-1 or SHA-2) keyed
// by the PKCS #12 derivation (id 3) of password, salt and iteration count.
int P12ComputeMac(std::int32_t digest, const Bytes& password, const Bytes& salt,
                  std::uint32_t iterations, const std::uint8_t* element, const std::uint8_t* end,
                  Bytes* mac);

// "Friendly Name: ...\nLocal Key ID: xx xx xx xx \n" of a bag.
std::string P12BagAttributesText(const P12Bag& bag);
void P12PrintBagAttributes(const P12Bag& bag);

}  // namespace DOCDRV
