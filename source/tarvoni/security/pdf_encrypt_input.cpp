// Encrypted input: the values of a parsed /Encrypt dictionary, password
// checks for every revision and decryption of strings and streams.
#include <cstring>

#include "crypto/drv_sha.h"
#include "tarvoni/security/pdf_encrypt.h"
#include "tarvoni/security/pdf_encrypt_internal.h"

namespace DOCDRV {

// Reset comes first, so nothing of an earlier document survives into this one. The values are
// copied unchecked against one another: InitDecryption has to run next, because it brings the key
// length into range and settles the filter methods that the password checks and DecryptBuffer rely
// on.
void CEncrypt::LoadDictionary(const TEncryptDictValues& values) {
  Reset();
  m_V = values.V;
  m_R = values.R;
  m_KeyLength = values.KeyLength;
  m_Permissions = values.P;
  std::memcpy(m_O, values.O, sizeof(m_O));
  std::memcpy(m_U, values.U, sizeof(m_U));
  std::memcpy(m_OE, values.OE, sizeof(m_OE));
  std::memcpy(m_UE, values.UE, sizeof(m_UE));
  std::memcpy(m_Perms, values.Perms, sizeof(m_Perms));
  m_StreamFilter = values.StreamFilter;
  m_StringFilter = values.StringFilter;
  m_EmbeddedFilter = values.EmbeddedFilter;
  m_MetadataPlain = values.MetadataPlain;
}

std::int32_t CEncrypt::InitDecryption() {
  auto uses = [this](std::int32_t method) {
    return m_EmbeddedFilter.Method == method || m_StreamFilter.Method == method || m_StringFilter.Method == method;
  };
  // The length is in bytes, so 5 is the 40-bit key and 32 the 256-bit key. It later serves as an
  // offset into m_Key and as the RC4 key size, so a value from the file must not get past this
  // point unlimited.
  if (m_KeyLength < 5) m_KeyLength = 5;
  if (m_KeyLength > 32) m_KeyLength = 32;
  if (uses(kMethodAES128)) {
    // The key material of an AES-128 object is the file key, 5 bytes of object and generation
    // number and 4 bytes of salt: 16 + 9 = 25 for a 128-bit key.
    m_ObjKeyLength = m_KeyLength + 9;
  } else if (uses(kMethodAES256)) {
    m_ObjKeyLength = m_KeyLength;
    m_EmbeddedOnly = m_StreamFilter.Method == kMethodNone && m_StringFilter.Method == kMethodNone;
  } else {
    // Files without crypt filters (V 1 and 2) encrypt everything with RC4.
    // With crypt filters (V 4) an Identity filter stays: the streams or
    // strings it names are stored plain, as in a file that encrypts only
    // its embedded files.
    if (m_V < 4) m_EmbeddedFilter.Method = m_StreamFilter.Method = m_StringFilter.Method = kMethodRC4;
    else m_EmbeddedOnly = m_StreamFilter.Method == kMethodNone && m_StringFilter.Method == kMethodNone;
    m_ObjKeyLength = m_KeyLength <= 5 ? m_KeyLength + 5 : 16;
  }
  return 0;
}

// Version 5 with revision 5 or 6 hashes the password text with stored salts and ignores the
// document ID and noMapping; everything else goes to AuthenticateR4, which needs both. After
// success the file key is in m_Key, ready for DecryptBuffer.
bool CEncrypt::Authenticate(const std::uint8_t* id, std::int32_t idLength, std::int32_t kind, const char* password,
                            std::uint32_t length, bool isUTF8, bool fallbackToEmpty, bool noMapping) {
  if (!(m_V == 5 && m_R > 4)) return AuthenticateR4(id, idLength, kind, password, length, isUTF8, fallbackToEmpty, noMapping);
  char text[132];
  std::uint32_t n = 0;
  PasswordTextR56(password, length, isUTF8, text, n);
  bool ok = CheckPasswordR56(kind, text, n);
  if (!ok) {
    // Writers that follow ISO 32000-2 hash the SASLprep form of a password:
    // their files open with the text their owner typed as well.
    char prepared[132];
    std::uint32_t m = 0;
    // The costly hash runs a second time only if the prepared text really differs. The lengths are
    // compared first, so memcmp sees just the n bytes that both buffers hold.
    if (SaslPrepPasswordR56(password, length, isUTF8, prepared, m) && (m != n || std::memcmp(prepared, text, n) != 0))
      ok = CheckPasswordR56(kind, prepared, m);
    WipeBytes(prepared, sizeof(prepared));
  }
  WipeBytes(text, sizeof(text));
  if (!ok && fallbackToEmpty) ok = CheckPasswordR56(kind, "", 0);
  return ok;
}

// The stored value is 48 bytes: a 32-byte hash, then 8 bytes of salt for checking the password at
// offset 32 and 8 bytes of salt for the key at offset 40. The hash with the first salt proves the
// password; the hash with the second is the AES key that unwraps the file key from OE or UE.
bool CEncrypt::CheckPasswordR56(std::int32_t kind, const char* utf8Password, std::uint32_t length) {
  const bool owner = kind == kOwnerPassword;
  const std::uint8_t* s = owner ? m_O : m_U;
  const std::uint8_t* e = owner ? m_OE : m_UE;
  std::uint8_t hash[32];
  HashR56(utf8Password, length, s + 32, owner, hash);
  if (std::memcmp(hash, s, 32) != 0) {
    WipeBytes(hash, sizeof(hash));
    return false;
  }
  HashR56(utf8Password, length, s + 40, owner, hash);
  CAES aes;
  aes.SetDecryptKey(256, hash);
  // The 16 zero bytes in front are the initial vector, matching the zero vector with which
  // SetupEncryption wraps the key. The unwrapped key is then read from the start of the same
  // buffer.
  std::uint8_t buffer[48] = {};
  std::memcpy(buffer + 16, e, 32);
  aes.DecryptCBC(buffer, 32);
  aes.SetDecryptKey(256, buffer);
  std::uint8_t perms[16];
  aes.DecryptBlock(m_Perms, perms);
  // Perms is one block encrypted with the file key. Finding "adb" at bytes 9 to 11 shows that the
  // unwrapped key is the right one, which the password hash alone does not.
  const bool ok = std::memcmp(perms + 9, "adb", 3) == 0;
  // A refused password leaves the keys of an earlier success in place.
  if (ok) {
    std::memcpy(m_Key, buffer, 32);
    m_AES.SetDecryptKey(256, m_Key);
  }
  WipeBytes(hash, sizeof(hash));
  WipeBytes(buffer, sizeof(buffer));
  return ok;
}

// Both kinds of password end in the same test. An owner password is first turned into the padded
// user password by decrypting O; from that the file key is computed and checked against U.
bool CEncrypt::AuthenticateR4(const std::uint8_t* id, std::int32_t idLength, std::int32_t kind,
                              const char* password, std::uint32_t length, bool isUTF8, bool fallbackToEmpty,
                              bool noMapping) {
  const bool r2 = m_KeyLength == 5 && m_R <= 2;
  // An RC4 key is at most 16 bytes, the size of an MD5 digest, even if the dictionary states a
  // greater length.
  const std::uint32_t n = static_cast<std::uint32_t>(m_KeyLength < 16 ? m_KeyLength : 16);
  std::uint8_t padded[32];
  // A password that loses characters is tried in the form other writers
  // store it ("?" for each): it opens only what that text opens anyway.
  (void)PadPassword(password, password ? length : 0, isUTF8, padded, noMapping);
  std::uint8_t upw[32];
  if (kind == kOwnerPassword) {
    std::uint8_t ownerKey[16];
    ComputeMD5(padded, 32, ownerKey);
    if (!r2)
      for (int i = 0; i < 50; ++i) ComputeMD5(ownerKey, 16, ownerKey);
    std::memcpy(upw, m_O, 32);
    if (r2) {
      RC4Crypt(ownerKey, n, upw, 32);
    } else {
      std::uint8_t k[16];
      // SetupEncryption applied the passes 0 to 19 in rising order, so they are undone from 19
      // down to 0. RC4 is its own inverse, and pass 0 leaves the key bytes unchanged.
      for (int pass = 19; pass >= 0; --pass) {
        for (std::uint32_t i = 0; i < n; ++i) k[i] = static_cast<std::uint8_t>(ownerKey[i] ^ pass);
        RC4Crypt(k, n, upw, 32);
      }
      WipeBytes(k, sizeof(k));
    }
    WipeBytes(ownerKey, sizeof(ownerKey));
    if (fallbackToEmpty) std::memcpy(upw, kPasswordPadding, 32);
  } else {
    std::memcpy(upw, padded, 32);
  }
  WipeBytes(padded, sizeof(padded));
  std::uint8_t key[16];
  FileKeyR4(upw, id, idLength, m_V > 2 && m_MetadataPlain, key);
  WipeBytes(upw, sizeof(upw));
  bool ok;
  if (r2) {
    std::uint8_t check[32];
    // In revision 2, U is the padding string encrypted with the file key, so decrypting it with
    // the right key gives the padding back.
    std::memcpy(check, m_U, 32);
    RC4Crypt(key, n, check, 32);
    ok = std::memcmp(check, kPasswordPadding, 32) == 0;
    if (ok) std::memcpy(m_Key, key, n);
  } else {
    std::uint8_t h[16];
    m_MD5.Init();
    m_MD5.Update(kPasswordPadding, 32);
    if (id && idLength > 0) m_MD5.Update(id, static_cast<std::size_t>(idLength));
    m_MD5.Final(h);
    std::uint8_t k[16];
    for (int pass = 0; pass < 20; ++pass) {
      for (std::uint32_t i = 0; i < n; ++i) k[i] = static_cast<std::uint8_t>(key[i] ^ pass);
      RC4Crypt(k, n, h, 16);
    }
    WipeBytes(k, sizeof(k));
    // Only the first 16 bytes of U depend on this computation and are compared; the other 16 are
    // filler.
    ok = std::memcmp(h, m_U, 16) == 0;
    // A refused password leaves the keys of an earlier success in place.
    if (ok) std::memcpy(m_Key, key, n);
  }
  WipeBytes(key, sizeof(key));
  return ok;
}

// Works in place and changes length to the size of the plain data. A method other than RC4 or AES
// leaves the data as it is, which is how Identity filters pass through.
void CEncrypt::DecryptBuffer(const TCryptFilter& filter, std::uint8_t* data, std::uint32_t& length,
                             std::int32_t objNum, std::int32_t generation) const {
  if (!data || length == 0) return;
  switch (filter.Method) {
    case kMethodRC4: {
      MakeObjectKey(objNum, generation, false);
      const std::uint32_t k = static_cast<std::uint32_t>(m_KeyLength + 5 < 16 ? m_KeyLength + 5 : 16);
      RC4Crypt(m_Digest, k, data, length);
      return;
    }
    case kMethodAES128:
    case kMethodAES256: {
      // AES data is an initial vector followed by whole blocks, so a broken tail is dropped: 50
      // bytes become 48. Below 32 there is no block after the vector, and the result is empty.
      length &= ~15u;
      if (length < 32) {
        length = 0;
        return;
      }
      CAES aes;
      if (filter.Method == kMethodAES256) {
        aes.SetDecryptKey(256, m_Key);
      } else {
        // Every AES-128 string and stream has its per-object key, also the
        // embedded files of a file that encrypts nothing else.
        MakeObjectKey(objNum, generation, true);
        aes.SetDecryptKey(128, m_Digest);
      }
      length = aes.DecryptCBCUnpad(data, length);
      return;
    }
    default:
      return;
  }
}

void CEncrypt::DecryptString(std::uint8_t* data, std::uint32_t& length, std::int32_t objNum,
                             std::int32_t generation) const {
  DecryptBuffer(m_StringFilter, data, length, objNum, generation);
}

void CEncrypt::CopyKeys(CEncrypt& target) const {
  target.m_EmbeddedFilter = m_EmbeddedFilter;
  target.m_StreamFilter = m_StreamFilter;
  target.m_StringFilter = m_StringFilter;
  target.m_KeyLength = m_KeyLength;
  target.m_Permissions = m_Permissions;
  target.m_R = m_R;
  target.m_V = m_V;
  target.m_EmbeddedOnly = m_EmbeddedOnly;
  target.m_MetadataPlain = m_MetadataPlain;
  target.m_KeyType = m_KeyType;
  target.m_ObjKeyLength = m_ObjKeyLength;
  std::memcpy(target.m_Key, m_Key, sizeof(m_Key));
  std::memcpy(target.m_OE, m_OE, sizeof(m_OE));
  std::memcpy(target.m_O, m_O, sizeof(m_O));
  std::memcpy(target.m_Perms, m_Perms, sizeof(m_Perms));
  std::memcpy(target.m_UE, m_UE, sizeof(m_UE));
  std::memcpy(target.m_U, m_U, sizeof(m_U));
  std::memcpy(target.m_OutputIV, m_OutputIV, sizeof(m_OutputIV));
  // The AES key schedule is not copied but built anew from the key, and for decryption, whatever
  // direction the source was set to.
  if (m_V == 5 && m_R > 4) target.m_AES.SetDecryptKey(256, m_Key);
}

} // namespace DOCDRV
