// Encrypted output: keys and dictionary values of a new document, the
// /Encrypt dictionary, and every string and stream encrypted per object.
#include <cstring>
#include <vector>

#include "crypto/drv_sha.h"
#include "foundation/drv_scan.h"
#include "foundation/drv_stream.h"
#include "tarvoni/security/pdf_encrypt.h"
#include "tarvoni/security/pdf_encrypt_internal.h"

namespace DOCDRV {

namespace {

// Wipes a password or key buffer when it goes out of scope, also on throw.
template <std::size_t N>
struct TSecret {
  // Starting at zero means that a buffer left early by an exception holds no stray stack bytes.
  std::uint8_t Bytes[N] = {};
  ~TSecret() { WipeBytes(Bytes, N); }
};

// RC4 with the key bytes XORed with the pass number, for passes first to 19.
void RC4Passes(const std::uint8_t* key, std::uint32_t n, std::uint8_t* data, std::uint32_t length, int first) {
  std::uint8_t k[16];
  for (int pass = first; pass < 20; ++pass) {
    for (std::uint32_t i = 0; i < n; ++i) k[i] = static_cast<std::uint8_t>(key[i] ^ pass);
    RC4Crypt(k, n, data, length);
  }
  WipeBytes(k, sizeof(k));
}

// The lowest byte goes first on every platform: -44, or 0xFFFFFFD4, is stored as D4 FF FF FF.
void PutU32LE(std::uint32_t v, std::uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

// Writing and password checking share this computation, so a change here must keep old files
// readable. It hashes m_O and m_Permissions, which therefore have to be final before the call. All
// 16 digest bytes are returned, but callers use only the first n.
void CEncrypt::FileKeyR4(const std::uint8_t padded[32], const std::uint8_t* id, std::int32_t idLength, bool withFF,
                         std::uint8_t key[16]) const {
  std::uint8_t p[4];
  PutU32LE(static_cast<std::uint32_t>(m_Permissions), p);
  m_MD5.Init();
  m_MD5.Update(padded, 32);
  m_MD5.Update(m_O, 32);
  m_MD5.Update(p, 4);
  if (id && idLength > 0) m_MD5.Update(id, static_cast<std::size_t>(idLength));
  // Plain metadata changes the file key itself, so reader and writer must agree on this flag or no
  // password will fit.
  if (withFF) m_MD5.Update("\xFF\xFF\xFF\xFF", 4);
  std::uint8_t digest[16];
  m_MD5.Final(digest);
  const std::uint32_t n = static_cast<std::uint32_t>(m_KeyLength < 16 ? m_KeyLength : 16);
  // The 40-bit key of revision 2 is the plain digest. Longer keys are hashed 50 more times, each
  // round taking only the first n bytes of the last digest.
  if (!(m_KeyLength == 5 && m_R <= 2)) {
    for (int i = 0; i < 50; ++i) {
      m_MD5.Init();
      m_MD5.Update(digest, n);
      m_MD5.Final(digest);
    }
  }
  std::memcpy(key, digest, 16);
  WipeBytes(digest, sizeof(digest));
}

// Fills the key and every dictionary value, and must succeed before WriteEncryptDict or any
// encrypted output. A bad key type, a password that cannot be stored, a failing random source or a
// failed final check throws, and the members may then be partly filled.
void CEncrypt::SetupEncryption(std::int32_t keyType, const char* documentIdHex, const char* openPassword,
                               const char* ownerPassword, bool passwordsAreUTF8, std::uint32_t restrict) {
  if (keyType < kl40bit || keyType > klAESRev6) throw CDrvException(MakeErrCode(E_VALUE_ERROR, 234));
  // The 32 hexadecimal digits of the ID give 16 bytes (and a zero).
  std::uint8_t id[17] = {};
  const char* idText = documentIdHex ? documentIdHex : "";
  HexToBin(idText, id, static_cast<std::uint32_t>(strnlen(idText, 32)));
  if (!openPassword) openPassword = "";
  // Without an owner password the open password takes its place: an empty
  // owner password would be a key that opens the file for anyone.
  if (!ownerPassword || !*ownerPassword) ownerPassword = openPassword;
  bool embeddedOnly = false;
  bool metadataPlain = false;
  if (restrict & rsEmbFilesOnly) {
    // This mode replaces the caller's other restrictions instead of adding to them, and always
    // asks for plain metadata. It takes effect only from kl128bitEx on, since older key types
    // write no crypt filters that could name embedded files alone.
    restrict = rsEmbFilesOnly | rsExlMetadata;
    embeddedOnly = keyType >= kl128bitEx;
  }
  metadataPlain = keyType >= kl128bitEx && (restrict & rsExlMetadata) != 0;

  if (keyType <= klAES128) {
    // The key type is set first, because n below and FileKeyR4 depend on the key length and
    // revision.
    SetKeyType(keyType, metadataPlain, embeddedOnly);
    TSecret<32> upw, opw, ownerKey;
    // A password stored with "?" for characters these revisions cannot
    // hold would be given away: "?" opens the file. It is refused instead.
    if (!PadPassword(openPassword, static_cast<std::uint32_t>(std::strlen(openPassword)), passwordsAreUTF8,
                     upw.Bytes, false) ||
        !PadPassword(ownerPassword, static_cast<std::uint32_t>(std::strlen(ownerPassword)), passwordsAreUTF8,
                     opw.Bytes, false))
      throw CDrvException(kPasswordNotReversible);
    // The permissions are part of the file key's hash, so they must be set before FileKeyR4 runs.
    m_Permissions = GetPermissions(keyType, restrict);
    const std::uint32_t n = static_cast<std::uint32_t>(m_KeyLength);
    ComputeMD5(opw.Bytes, 32, ownerKey.Bytes);
    if (keyType != kl40bit)
      for (int i = 0; i < 50; ++i) ComputeMD5(ownerKey.Bytes, 16, ownerKey.Bytes);
    // O is the padded open password encrypted under a key made from the owner password. That is
    // how AuthenticateR4 gets from the owner password to the open password and on to the file key.
    std::memcpy(m_O, upw.Bytes, 32);
    RC4Crypt(ownerKey.Bytes, n, m_O, 32);
    // Together with the RC4Crypt above, which is pass 0, this makes the twenty passes that the
    // reader undoes.
    if (keyType != kl40bit) RC4Passes(ownerKey.Bytes, n, m_O, 32, 1);
    std::memset(m_O + 32, 0, 16);

    TSecret<16> fileKey;
    FileKeyR4(upw.Bytes, id, 16, m_MetadataPlain && m_R == 4, fileKey.Bytes);
    std::memcpy(m_Key, fileKey.Bytes, n);
    if (keyType == kl40bit) {
      std::memcpy(m_U, kPasswordPadding, 32);
      RC4Crypt(fileKey.Bytes, n, m_U, 32);
    } else {
      std::uint8_t h[16];
      m_MD5.Init();
      m_MD5.Update(kPasswordPadding, 32);
      m_MD5.Update(id, 16);
      m_MD5.Final(h);
      RC4Passes(fileKey.Bytes, n, h, 16, 0);
      // The second half of U is only filler to reach 32 bytes, as AuthenticateR4 compares just the
      // first 16.
      std::uint8_t tail[32];
      std::memcpy(tail, kPasswordPadding, 32);
      RC4Crypt(h, n, tail, 32);
      std::memcpy(m_U, h, 16);
      std::memcpy(m_U + 16, tail + 16, 16);
    }
    std::memset(m_U + 32, 0, 16);
  } else {
    // The file key and the salts come from the random source: a key that
    // could be derived from the document ID would protect nothing.
    m_V = 5;
    m_R = keyType == klAESRev6 ? 6 : 5;
    TSecret<132> open, owner;
    char* openText = reinterpret_cast<char*>(open.Bytes);
    char* ownerText = reinterpret_cast<char*>(owner.Bytes);
    std::uint32_t openLength = 0, ownerLength = 0;
    // The passwords are hashed as given, so that the file opens with the
    // text its owner typed in every reader that takes it as it is.
    PasswordTextR56(openPassword, static_cast<std::uint32_t>(std::strlen(openPassword)), passwordsAreUTF8, openText,
                    openLength);
    PasswordTextR56(ownerPassword, static_cast<std::uint32_t>(std::strlen(ownerPassword)), passwordsAreUTF8,
                    ownerText, ownerLength);
    TSecret<32> fileKey, salts, hash;
    // The 32 salt bytes are four salts of 8: bytes 0 and 8 start the check and key salts of the
    // open password, bytes 16 and 24 those of the owner password.
    if (!SecureRandomBytes(fileKey.Bytes, 32) || !SecureRandomBytes(salts.Bytes, 32))
      throw CDrvException(kRandomSourceFailed);
    std::memcpy(m_Key, fileKey.Bytes, 32);
    std::uint8_t zero[16] = {};
    CAES aes;

    HashR56(openText, openLength, salts.Bytes, false, hash.Bytes);
    std::memcpy(m_U, hash.Bytes, 32);
    // Both salts are stored right behind the hash, at offsets 32 and 40, where CheckPasswordR56
    // looks for them.
    std::memcpy(m_U + 32, salts.Bytes, 16);
    HashR56(openText, openLength, salts.Bytes + 8, false, hash.Bytes);
    aes.SetEncryptKey(256, hash.Bytes);
    // The random file key is wrapped under a hash of the password. U and O wrap the same key, so
    // either password opens the file.
    std::memcpy(m_UE, fileKey.Bytes, 32);
    // The vector is cleared before each wrap, because the reader unwraps both values with a zero
    // vector.
    std::memset(zero, 0, 16);
    aes.EncryptCBC(zero, m_UE, 32);

    // The owner hash of the standard also takes in the 48 bytes of U, so m_U must be complete,
    // salts included, before this call.
    HashR56(ownerText, ownerLength, salts.Bytes + 16, true, hash.Bytes);
    std::memcpy(m_O, hash.Bytes, 32);
    std::memcpy(m_O + 32, salts.Bytes + 16, 16);
    HashR56(ownerText, ownerLength, salts.Bytes + 24, true, hash.Bytes);
    aes.SetEncryptKey(256, hash.Bytes);
    std::memcpy(m_OE, fileKey.Bytes, 32);
    std::memset(zero, 0, 16);
    aes.EncryptCBC(zero, m_OE, 32);

    m_Permissions = GetPermissions(keyType, restrict);
    // Perms repeats the permissions under the file key: bytes 0 to 3 hold P, 4 to 7 are FF, byte 8
    // is the metadata flag, and 9 to 11 hold the "adb" that CheckPasswordR56 looks for. The last
    // four bytes are filler.
    PutU32LE(static_cast<std::uint32_t>(m_Permissions), m_Perms);
    std::memset(m_Perms + 4, 0xFF, 4);
    m_Perms[8] = metadataPlain ? 'F' : 'T';
    std::memcpy(m_Perms + 9, "adb", 3);
    std::memcpy(m_Perms + 12, fileKey.Bytes + 5, 4);
    aes.SetEncryptKey(256, fileKey.Bytes);
    aes.EncryptECB(m_Perms, 16);
    SetKeyType(keyType, metadataPlain, embeddedOnly);
  }

  // The values must open the document again with both passwords.
  const bool userOk = Authenticate(id, 16, kUserPassword, openPassword, static_cast<std::uint32_t>(std::strlen(openPassword)),
                                   passwordsAreUTF8, false, false);
  const bool ownerOk = Authenticate(id, 16, kOwnerPassword, ownerPassword,
                                    static_cast<std::uint32_t>(std::strlen(ownerPassword)), passwordsAreUTF8, false, false);
  if (!userOk || !ownerOk) throw CDrvException(kPasswordNotReversible);
  // The two checks above left m_AES set for decryption, so it is switched back to encryption only
  // after them.
  if (m_V == 5) m_AES.SetEncryptKey(256, m_Key);
}

// Writes the entries only, without the enclosing brackets, and returns 0 or the first negative
// error code. The strings bypass encryption, since a reader needs them before it has a key.
std::int32_t CEncrypt::WriteEncryptDict(CStream& out) const {
  std::int32_t r = out.Printf("/Filter/Standard/V %d/R %d", m_V, m_R);
  if (r < 0) return r;
  const bool aes256 = m_KeyType >= klAES256;
  // AES-256 values carry their two salts behind the hash, hence 48 bytes; the older ones end at
  // 32.
  const std::uint32_t valueLength = aes256 ? 48 : 32;
  if ((r = out.Write("/O", 2)) < 0 || (r = WriteLiteralString(out, m_O, valueLength)) < 0) return r;
  if (aes256 && ((r = out.Write("/OE", 3)) < 0 || (r = WriteLiteralString(out, m_OE, 32)) < 0)) return r;
  if ((r = out.Write("/U", 2)) < 0 || (r = WriteLiteralString(out, m_U, valueLength)) < 0) return r;
  if (aes256 && ((r = out.Write("/UE", 3)) < 0 || (r = WriteLiteralString(out, m_UE, 32)) < 0 ||
                 (r = out.Write("/Perms", 6)) < 0 || (r = WriteLiteralString(out, m_Perms, 16)) < 0))
    return r;
  // This length is in bits, so a 16-byte key gives 128, while the crypt filter below states its
  // length in bytes.
  if ((r = out.Printf("/P %d/Length %d", m_Permissions, m_KeyLength * 8)) < 0) return r;
  if (m_KeyType < kl128bitEx) return 0;
  static const char* const kFilter[] = {"16/CFM/V2", "16/CFM/AESV2", "32/CFM/AESV3", "32/CFM/AESV3"};
  // The table is indexed by key type from kl128bitEx on, so its order must follow that of the
  // constants, and a new key type needs an entry here.
  if ((r = out.Printf("/CF<</StdCF<</Length %s", kFilter[m_KeyType - kl128bitEx])) < 0) return r;
  // With embedded files alone encrypted, streams and strings are declared Identity, and a password
  // is asked for only when an attachment is opened.
  if (m_EmbeddedOnly)
    r = out.Printf("/AuthEvent/EFOpen>>>>/EFF/StdCF/StmF/Identity/StrF/Identity");
  else
    r = out.Printf("/AuthEvent/DocOpen>>>>/StmF/StdCF/StrF/StdCF");
  if (r < 0) return r;
  if (m_MetadataPlain) r = out.Printf("/EncryptMetadata false");
  return r < 0 ? r : 0;
}

// The object number (3 bytes) and generation (2 bytes) are written into m_Key right behind the
// file key, low byte first, so m_Key needs room for m_KeyLength + 9 bytes. Object 258, generation
// 0, adds 02 01 00 00 00. The result in m_Digest lasts until the next call, and though const, the
// method changes shared members, so calls on one object must not overlap.
void CEncrypt::MakeObjectKey(std::int32_t objNum, std::int32_t generation, bool aes) const {
  std::uint8_t* p = m_Key + m_KeyLength;
  p[0] = static_cast<std::uint8_t>(objNum);
  p[1] = static_cast<std::uint8_t>(objNum >> 8);
  p[2] = static_cast<std::uint8_t>(objNum >> 16);
  p[3] = static_cast<std::uint8_t>(generation);
  p[4] = static_cast<std::uint8_t>(generation >> 8);
  if (aes) std::memcpy(p + 5, "sAlT", 4);
  ComputeMD5(m_Key, m_KeyLength + (aes ? 9 : 5), m_Digest);
}

// The caller places the data at buffer + 16 and provides length + 32 bytes: 16 in front for the
// initial vector and up to 16 behind for padding. The result begins at buffer + start, and the
// return value is its size.
std::uint32_t CEncrypt::EncryptInBuffer(std::int32_t method, std::uint8_t* buffer, std::uint32_t length,
                                        std::int32_t objNum, std::int32_t generation,
                                        std::uint32_t& start) const {
  if (method == kMethodRC4) {
    MakeObjectKey(objNum, generation, false);
    const std::uint32_t k = static_cast<std::uint32_t>(m_KeyLength + 5 < 16 ? m_KeyLength + 5 : 16);
    RC4Crypt(m_Digest, k, buffer + 16, length);
    start = 16;
    return length;
  }
  CAES aes;
  if (method == kMethodAES128) {
    MakeObjectKey(objNum, generation, true);
    aes.SetEncryptKey(128, m_Digest);
  } else {
    // AES-256 uses the file key for every object; only RC4 and AES-128 derive a key per object.
    aes.SetEncryptKey(256, m_Key);
  }
  // There is always padding, from 1 to 16 bytes, each holding the count. 5 bytes get 11 more and
  // come out as 32 with the vector; 16 bytes get a whole extra block and come out as 48.
  const std::uint32_t pad = 16 - length % 16;
  std::memset(buffer + 16 + length, static_cast<int>(pad), pad);
  // The vector is stored in front of the data before EncryptCBC receives m_OutputIV, so that the
  // stored copy is the one the encryption starts from.
  std::memcpy(buffer, m_OutputIV, 16);
  aes.EncryptCBC(m_OutputIV, buffer + 16, length + pad);
  start = 0;
  return 16 + length + pad;
}

std::int32_t CEncrypt::WriteEncryptedString(CStream& out, const void* bytes, std::uint32_t count,
                                            std::int32_t objNum, std::int32_t generation) const {
  // Strings inside an object stream stay plain, because the stream as a whole is encrypted.
  // Elsewhere the stream filter also decides for strings, as WriteEncryptDict names the same
  // filter for both.
  const std::int32_t method = m_InObjectStream ? kMethodNone : m_StreamFilter.Method;
  if (method < kMethodRC4 || method > kMethodAES256)
    return WriteLiteralString(out, static_cast<const std::uint8_t*>(bytes), count);
  std::uint8_t* buffer = GrowBuffer(count + 32);
  if (count) std::memcpy(buffer + 16, bytes, count);
  std::uint32_t start = 0;
  const std::uint32_t n = EncryptInBuffer(method, buffer, count, objNum, generation, start);
  return WriteLiteralString(out, buffer + start, n);
}

std::int32_t CEncrypt::WriteEncryptedUnicodeString(CStream& out, const std::uint16_t* units,
                                                   std::uint32_t count, std::int32_t objNum,
                                                   std::int32_t generation) const {
  // Plain, an empty text is "()"; encrypted, the byte-order mark alone is
  // encrypted like any other text.
  const std::int32_t method = m_InObjectStream ? kMethodNone : m_StreamFilter.Method;
  if (count == 0 && (method < kMethodRC4 || method > kMethodAES256)) return out.Write("()", 2);
  // The text is stored as UTF-16 with the high byte first, behind its mark: "A" becomes FE FF 00
  // 41.
  std::vector<std::uint8_t> bytes(2 + 2 * static_cast<std::size_t>(count));
  bytes[0] = 0xFE;
  bytes[1] = 0xFF;
  for (std::uint32_t i = 0; i < count; ++i) {
    bytes[2 + 2 * i] = static_cast<std::uint8_t>(units[i] >> 8);
    bytes[3 + 2 * i] = static_cast<std::uint8_t>(units[i]);
  }
  return WriteEncryptedString(out, bytes.data(), static_cast<std::uint32_t>(bytes.size()), objNum,
                              generation);
}

std::int32_t CEncrypt::WriteKeyAndString(CStream& out, const char* key, std::uint32_t keyLength,
                                         const void* text, std::uint32_t textLength,
                                         std::int32_t objNum, std::int32_t generation) const {
  std::int32_t r = out.Write(key, keyLength);
  if (r < 0) return r;
  return WriteEncryptedString(out, text, textLength, objNum, generation);
}

// When only embedded files are encrypted, the default stream filter is Identity, so each such
// stream has to name StdCF itself. Crypt stands first because a reader must decrypt before it
// inflates, and the null keeps the parameters in step with the filters.
std::int32_t CEncrypt::WriteEmbeddedFileFilter(CStream& out, bool flate) const {
  if (!m_EmbeddedOnly) return flate ? out.Printf("/Filter/FlateDecode") : 0;
  return out.Printf(flate ? "/Filter[/Crypt/FlateDecode]/DecodeParms[<</Name/StdCF>>null]"
                          : "/Filter[/Crypt]/DecodeParms[<</Name/StdCF>>]");
}

// Finishes a stream dictionary the caller has begun and writes the data; the endstream keyword is
// left to the caller. Length counts the stored bytes: 100 bytes under AES get 12 of padding and 16
// of vector, so 128 is written.
std::int32_t CEncrypt::WriteStreamData(CStream& out, const std::uint8_t* data, std::uint32_t length,
                                       std::int32_t objNum, std::int32_t generation, bool embeddedFile,
                                       bool plain) const {
  const std::int32_t method = plain ? kMethodNone : embeddedFile ? m_EmbeddedFilter.Method : m_StreamFilter.Method;
  std::int32_t r;
  if (method < kMethodRC4 || method > kMethodAES256) {
    if ((r = out.Printf("/Length %d>>stream\r\n", static_cast<std::int32_t>(length))) < 0) return r;
    return length ? out.Write(data, length) : 0;
  }
  // Keeps the size with vector and padding inside a signed 32-bit number, which the Length entry
  // is printed as.
  if (length > 0x7FFFFFFFu - 64) return E_OUT_OF_MEMORY;
  std::vector<std::uint8_t> buffer;
  try {
    buffer.resize(static_cast<std::size_t>(length) + 32);
  } catch (const std::bad_alloc&) {
    return E_OUT_OF_MEMORY;
  }
  if (length) std::memcpy(buffer.data() + 16, data, length);
  std::uint32_t start = 0;
  const std::uint32_t n = EncryptInBuffer(method, buffer.data(), length, objNum, generation, start);
  if ((r = out.Printf("/Length %d>>stream\r\n", static_cast<std::int32_t>(n))) < 0) return r;
  return out.Write(buffer.data() + start, n);
}

} // namespace DOCDRV
