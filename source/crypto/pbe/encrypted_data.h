#pragma once
// PKCS #7 data and encryptedData ContentInfos and PKCS #8
// EncryptedPrivateKeyInfo: the password-protected containers of PKCS #12.

#include <cstddef>
#include <cstdint>

#include "crypto/asn1/der.h"
#include "crypto/pbe/pbe_context.h"

namespace DOCDRV {

// Appends ContentInfo { encryptedData, [0] EncryptedData { 0,
// EncryptedContentInfo { data, algorithm, [0] ciphertext } } } holding data
// encrypted with the context (its algorithm, salt, iteration count and for
// PBES2 its IV set by the caller). 0 or -1.
int P7EncodeEncryptedData(PbeContext& context, const std::uint8_t* data, std::size_t length,
                          Bytes& out);
// The same with a password and a PBE algorithm id and a fresh salt: the
// PKCS #5 / PKCS #12 schemes with kPbeLegacyWriteIterations; PBES2 gets
// AES-256 and PBKDF2 with HMAC-SHA-256 with kPbeWriteIterations. 0 or -1.
int P7EncryptContent(const std::uint8_t* data, std::size_t length, std::int32_t algorithm,
                     const char* password, Bytes& out);
// Decrypts an encryptedData ContentInfo with the context's password into
// out: the content alone, its padding checked and removed.
int P7DecryptContent(PbeContext& context, const std::uint8_t* contentInfo,
                     const std::uint8_t* end, SecretBytes* out);
// The content octets of a data ContentInfo (segments of a constructed
// OCTET STRING joined); another content type is "bad format".
int P7ReadDataContent(const std::uint8_t* contentInfo, const std::uint8_t* end, Bytes* out);
// Appends ContentInfo { data, [0] OCTET STRING content }.
void P7EncodeDataContent(const std::uint8_t* content, std::size_t length, Bytes& out);
// The same in BER with indefinite lengths, for writers that stream: 30 80,
// the data identifier, A0 80, the OCTET STRING, two end-of-contents markers.
void P7EncodeDataContentIndefinite(const std::uint8_t* content, std::size_t length, Bytes& out);

// EncryptedPrivateKeyInfo: decrypts the PrivateKeyInfo it holds; 0 or -1.
int P8DecryptKey(PbeContext& context, const std::uint8_t* element, const std::uint8_t* end,
                 SecretBytes* out);
// Appends the EncryptedPrivateKeyInfo of a PrivateKeyInfo; 0 or -1.
int P8EncryptKey(PbeContext& context, const std::uint8_t* keyInfo, std::size_t length,
                 Bytes& out);

}  // namespace DOCDRV
