/*
 * Prepares what a password cipher needs: the encoded password, the salt, the key and the IV, all
 * held in or derived from one PbeContext. Once the algorithm is set, PbeSelectAlgorithm fixes the
 * digest and key size, PbeNewCipherKey derives the key, and PbeSetupIv then supplies or checks the
 * IV. That order is required, because some schemes produce the IV along with the key and others
 * reuse derivedLength for the IV. For PBES2 with AES the key is derived by the encrypting and
 * decrypting code, not by PbeNewCipherKey.
 */
#include "crypto/pbe/pbe_context.h"

#include <cstring>

#include "crypto/asn1/oid_table.h"
#include "crypto/cipher/des.h"
#include "crypto/cipher/rc2.h"
#include "crypto/drv_random.h"
#include "crypto/error/crypto_error.h"
#include "crypto/pbe/hmac.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocPbe = 0x30;       // PKCS:PBE(n)
constexpr std::uint32_t kLocPbeKey = 0x50;    // PKCS:PBEKEY(n)
constexpr std::uint32_t kLocDecInfo = 0x60;   // PKCS:DECINFO(n)

int Fail(std::uint32_t reason, std::uint32_t module, std::uint32_t location) {
  CryptoSetError(reason, module, location, 0);
  return -1;
}

// Appends the UCS-2 big-endian units of UTF-8 text; false when the text is
// not UTF-8 of the Basic Multilingual Plane.
bool Utf8ToUcs2(const std::uint8_t* s, std::size_t n, SecretBytes& out) {
  // On false, out may already hold the units of earlier characters. PbeContextFromPassword then
  // replaces the whole value.
  for (std::size_t i = 0; i < n;) {
    std::uint32_t c = s[i];
    std::size_t extra = 0;
    if (c < 0x80) {
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      c &= 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      c &= 0x0F;
      extra = 2;
    } else {
      // Four-byte sequences end here, as their characters do not fit one 16-bit unit, and so do
      // continuation bytes without a lead byte.
      return false;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      if (i + k >= n || (s[i + k] & 0xC0) != 0x80) return false;
      // Adds six bits per continuation byte. For C3 A9, c starts as 0x03 and becomes 0x03 << 6 |
      // 0x29 = 0xE9, written as 00 E9.
      c = c << 6 | (s[i + k] & 0x3F);
    }
    // Refuses characters coded longer than needed, such as C1 81 for 0x41, and the surrogate range
    // D800 to DFFF, which stands for no character.
    if ((extra == 1 && c < 0x80) || (extra == 2 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))))
      return false;
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c));
    i += extra + 1;
  }
  return true;
}

// This test and the next compare ranges, so they depend on the ids of a family being consecutive.
// The PKCS #12 range begins with an RC4 id, which PbeSelectAlgorithm refuses.
bool IsPkcs5v15(std::int32_t a) { return a >= kOidPbeMd2Des && a <= kOidPbeSha1Rc2; }
bool IsPkcs12(std::int32_t a) { return a >= kOidPbeSha1Rc4_128 && a <= kOidPbeSha1Rc2_40; }

std::size_t Pbes2IvBytes(std::int32_t cipher) { return cipher == kOidDesEde3Cbc ? 8 : 16; }

}  // namespace

std::uint32_t Pbes2KeyBytes(std::int32_t cipher) {
  switch (cipher) {
    case kOidAes128Cbc:
      return 16;
    case kOidAes192Cbc:
    case kOidDesEde3Cbc:
      return 24;
    case kOidAes256Cbc:
      return 32;
    default:
      return 0;
  }
}

PbeContextPtr PbeContextFromPassword(const char* text) {
  auto context = std::make_unique<PbeContext>();
  const std::size_t n = text ? std::strlen(text) : 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  // Enough for the longest case: an ASCII byte gives two bytes, longer sequences give fewer per
  // input byte, and two zeros close the text. The buffer thus does not grow and leave parts of the
  // password behind.
  context->password.reserve(2 * n + 2);
  context->passwordText.assign(bytes, bytes + n);
  SecretBytes& units = context->passwordByteUnits;
  units.reserve(2 * n + 2);
  for (std::size_t i = 0; i < n; ++i) {
    units.push_back(0);
    units.push_back(bytes[i]);
  }
  units.push_back(0);
  units.push_back(0);
  // The characters' own units are written: files made with the bytes as
  // units open in openssl's command line only, not in readers that take
  // PKCS #12 as written (openssl's library, Python, Windows). Text that
  // is not UTF-8 has no characters to take, only its bytes.
  if (Utf8ToUcs2(bytes, n, context->password)) {
    context->password.push_back(0);
    context->password.push_back(0);
  } else {
    context->password = units;
  }
  // ASCII text has the same two forms, and an empty second form tells PbeSwapPasswordForms that
  // there is nothing to try. For C3 A9 they differ: 00 E9 00 00 against 00 C3 00 A9 00 00.
  if (context->password == units) {
    units.Wipe();
    units.clear();
  }
  return context;
}

// A second call restores the first order, since both forms stay in the context.
bool PbeSwapPasswordForms(PbeContext& context) {
  if (context.passwordByteUnits.empty()) return false;
  context.password.swap(context.passwordByteUnits);
  return true;
}

int PbeMakeSalt(PbeContext& context) {
  context.salt.Wipe();
  context.salt.assign(8, 0);
  if (!SecureRandomBytes(context.salt.data(), context.salt.size()))
    return Fail(kErrMemory, kModPkcs, kLocDecInfo + 2);
  return 0;
}

int PbeDeriveKeyIv(PbeContext& context, SecretBytes* out) {
  // Cleared before anything can fail, so an IV from an earlier derivation cannot pass the size
  // check in PbeSetupIv.
  context.iv.clear();
  if (context.salt.empty()) return Fail(kErrNullPointer, kModPkcs, kLocPbeKey + 2);
  if (context.hashId != kOidMd2 && context.hashId != kOidMd5 && context.hashId != kOidSha1)
    return Fail(kErrUnsupportedAlgorithm, kModPkcs, kLocPbeKey + 2);
  // PBKDF1 takes the password's own bytes, as the PKCS #5 schemes define it.
  if (Pbkdf1(context.hashId, context.passwordText.data(), context.passwordText.size(),
             context.salt.data(), context.salt.size(), context.iterations, out) != 0)
    return -1;
  // The digest is split: bytes 0 to 7 become the key in PbeNewCipherKey, bytes 8 to 15 the IV. The
  // digests accepted above give at least 16 bytes, and the last 4 of SHA-1 are not used.
  context.iv.assign(out->begin() + 8, out->begin() + 16);
  return 0;
}

int P12DeriveKey(const PbeContext& context, int id, SecretBytes* out) {
  // An empty salt is allowed: it adds nothing to the hashed input.
  return P12Derive(context.hashId ? context.hashId : kOidSha1, context.password.data(),
                   context.password.size(), context.salt.data(), context.salt.size(),
                   context.iterations, id, context.derivedLength, out);
}

// Must run again before another key is made from the same context, because PbeSetupIv leaves
// derivedLength at the IV size for PKCS #12 schemes.
int PbeSelectAlgorithm(PbeContext& context, std::uint32_t location) {
  const std::int32_t a = context.algorithm;
  switch (a) {
    case kOidPbeMd2Des:
    case kOidPbeMd2Rc2:
      context.hashId = kOidMd2;
      break;
    case kOidPbeMd5Des:
    case kOidPbeMd5Rc2:
      context.hashId = kOidMd5;
      break;
    case kOidPbeSha1Des:
    case kOidPbeSha1Rc2:
      context.hashId = kOidSha1;
      break;
    case kOidPbeSha1Des3Key3:
    case kOidPbeSha1Des3Key2:
    case kOidPbeSha1Rc2_128:
    case kOidPbeSha1Rc2_40:
      context.hashId = kOidSha1;
      break;
    case kOidPbes2:
      if (!Pbes2KeyBytes(context.cipher) || HmacDigestAlgorithm(context.prf) < 0)
        return Fail(kErrUnsupportedAlgorithm, kModPkcs, location);
      // A stated key length must match the cipher: 16 with AES-256 is refused. 0 means that none
      // was stated.
      if (context.keyLength && context.keyLength != Pbes2KeyBytes(context.cipher))
        return Fail(kErrBadParameter, kModPkcs, location);
      context.derivedLength = Pbes2KeyBytes(context.cipher);
      return 0;
    default:
      return Fail(kErrUnsupportedAlgorithm, kModPkcs, location);
  }
  // Indexed by the distance from the first triple DES id, so the entries follow the id order: 24
  // and 16 for triple DES, 16 and 5 for RC2. The switch has returned for ids outside the table and
  // the v1.5 range.
  static const std::uint32_t kLengths[] = {24, 16, 16, 5};
  context.derivedLength = IsPkcs5v15(a) ? 8 : kLengths[a - kOidPbeSha1Des3Key3];
  return 0;
}

KeyPtr PbeNewCipherKey(PbeContext& context) {
  const std::int32_t a = context.algorithm;
  SecretBytes derived;
  if (IsPkcs5v15(a)) {
    if (PbeDeriveKeyIv(context, &derived) != 0) return nullptr;
    const bool des = a == kOidPbeMd2Des || a == kOidPbeMd5Des || a == kOidPbeSha1Des;
    KeyPtr key = KeyNew(des ? kKeyDes : kKeyRc2);
    if (!key || KeySetSecret(*key, derived.data(), 8) != 0) return nullptr;
    return key;
  }
  if (a == kOidPbeSha1Rc4_128 || a == kOidPbeSha1Rc4_40) return nullptr;
  if (IsPkcs12(a)) {
    if (P12DeriveKey(context, 1, &derived) != 0) return nullptr;
    // Relies on the id order: up to the two-key triple DES id the cipher is triple DES, above it
    // RC2.
    KeyPtr key = KeyNew(a <= kOidPbeSha1Des3Key2 ? kKeyDes3 : kKeyRc2);
    if (!key || KeySetSecret(*key, derived.data(), derived.size()) != 0) return nullptr;
    return key;
  }
  if (a == kOidPbes2 && context.cipher == kOidDesEde3Cbc) {
    if (Pbkdf2(HmacDigestAlgorithm(context.prf), context.passwordText.data(),
               context.passwordText.size(), context.salt.data(), context.salt.size(),
               context.iterations, 24, &derived) != 0)
      return nullptr;
    KeyPtr key = KeyNew(kKeyDes3);
    if (!key || KeySetSecret(*key, derived.data(), derived.size()) != 0) return nullptr;
    return key;
  }
  Fail(kErrUnsupportedAlgorithm, kModPkcs, kLocPbeKey);
  return nullptr;
}

// Where the IV comes from depends on the family. PKCS #5 v1.5 has it from the key derivation, PKCS
// #12 derives it here with diversifier 2, and PBES2 carries it as a parameter, so just its size is
// checked.
int PbeSetupIv(PbeContext& context) {
  const std::int32_t a = context.algorithm;
  if (IsPkcs5v15(a)) {
    if (context.iv.size() != 8) return Fail(kErrNullPointer, kModPkcs, kLocPbeKey + 1);
    return 0;
  }
  if (IsPkcs12(a)) {
    // The key is made first; the next key is sized again by the algorithm's
    // selection, so the derived length stays at the IV's 8 bytes.
    context.derivedLength = 8;
    SecretBytes iv;
    if (P12DeriveKey(context, 2, &iv) != 0) return -1;
    context.iv = iv;
    return 0;
  }
  if (a == kOidPbes2) {
    if (context.iv.size() != Pbes2IvBytes(context.cipher))
      return Fail(kErrBadParameter, kModPkcs, kLocPbeKey + 1);
    return 0;
  }
  return Fail(kErrUnsupportedAlgorithm, kModPkcs, kLocPbeKey + 1);
}

int PbeUsePbes2(PbeContext& context, std::uint32_t iterations) {
  context.algorithm = kOidPbes2;
  context.prf = kOidHmacWithSha256;
  context.cipher = kOidAes256Cbc;
  context.keyLength = 32;
  context.iterations = iterations;
  // Sized before the random fill, which asks for iv.size() bytes.
  context.iv.assign(16, 0);
  if (PbeMakeSalt(context) != 0 || !SecureRandomBytes(context.iv.data(), context.iv.size()))
    return Fail(kErrMemory, kModPkcs, kLocDecInfo + 2);
  // Sets derivedLength to 32 for AES-256, so the context is ready for encrypting.
  return PbeSelectAlgorithm(context, kLocPbe + 3);
}

}  // namespace DOCDRV
