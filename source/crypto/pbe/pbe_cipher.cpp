// Encrypting and decrypting with a password context, and its
// AlgorithmIdentifier.
#include <cstring>

#include "crypto/asn1/oid_table.h"
#include "crypto/cipher/block_padding.h"
#include "crypto/cipher/des.h"
#include "crypto/cipher/rc2.h"
#include "crypto/drv_aes.h"
#include "crypto/error/crypto_error.h"
#include "crypto/pbe/hmac.h"
#include "crypto/pbe/pbe_context.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocPbe = 0x30;     // PKCS:PBE(n)
constexpr std::uint32_t kLocPbeCry = 0x40;  // PKCS:PBECRY(n)

int Fail(std::uint32_t reason, std::uint32_t module, std::uint32_t location) {
  CryptoSetError(reason, module, location, 0);
  return -1;
}

// The IV is not an argument: callers store it in the key with KeySetIV first. The casts rely on
// key.kind naming the object's real type. PbeEncrypt passes one buffer as both in and out.
int CbcCrypt(CryptoKey& key, bool encrypt, std::size_t length, const std::uint8_t* in,
             std::uint8_t* out) {
  switch (key.kind) {
    case kKeyDes:
      return encrypt ? DesCbcEncrypt(static_cast<DesContext&>(key), length, in, out)
                     : DesCbcDecrypt(static_cast<DesContext&>(key), length, in, out);
    case kKeyDes3:
      return encrypt ? Des3CbcEncrypt(static_cast<Des3Context&>(key), length, in, out)
                     : Des3CbcDecrypt(static_cast<Des3Context&>(key), length, in, out);
    case kKeyRc2:
      return encrypt ? Rc2CbcEncrypt(static_cast<Rc2Context&>(key), length, in, out)
                     : Rc2CbcDecrypt(static_cast<Rc2Context&>(key), length, in, out);
    default:
      return Fail(kErrUnsupportedAlgorithm, kModPkcs, kLocPbeCry);
  }
}

// Valid after PbeSelectAlgorithm has accepted the context: it lets through just the AES ciphers
// and triple DES for PBES2, so whatever is not triple DES is AES.
bool UsesAes(const PbeContext& context) {
  return context.algorithm == kOidPbes2 && context.cipher != kOidDesEde3Cbc;
}

// Needs derivedLength as PbeSelectAlgorithm sets it, since that becomes the key size: 16, 24 or 32
// bytes.
int AesKey(const PbeContext& context, SecretBytes* key) {
  return Pbkdf2(HmacDigestAlgorithm(context.prf), context.passwordText.data(),
                context.passwordText.size(), context.salt.data(), context.salt.size(),
                context.iterations, context.derivedLength, key);
}

// Reads INTEGER content of up to 32 bits into value; false otherwise.
bool ReadCount(const std::uint8_t*& p, const std::uint8_t* end, std::uint32_t* value) {
  std::int32_t size = 0;
  *value = Asn1GetInt(p, end, &size);
  // Failure shows in the size, not in the value, so a stored 0 is read as a number. The range of
  // the iteration count is checked later, in PbeParseAlgorithm.
  if (!size) return false;
  p += size;
  return true;
}

// Enters a SEQUENCE at p; p moves to its content and end to its end.
bool Enter(const std::uint8_t*& p, const std::uint8_t*& end, std::uint32_t location) {
  std::int32_t header = 0, length = 0;
  if (p >= end || *p != kTagSequence || !Asn1Header(p, end, &header, &length, location))
    return false;
  p += header;
  // Uses p after the header was skipped, because length counts the content alone. Moving this
  // above the previous step would cut the end short.
  end = p + length;
  return true;
}

// Walks the two inner SEQUENCEs with separate cursors, kdf and scheme, and stores what it reads in
// the context. It leaves the iteration limit to PbeParseAlgorithm and ends with
// PbeSelectAlgorithm, which checks that cipher, prf and key length fit together.
int ParsePbes2(const std::uint8_t* p, const std::uint8_t* end, PbeContext& context) {
  const std::uint32_t loc = kLocPbe + 2;
  // SEQUENCE { keyDerivationFunc AlgorithmIdentifier, encryptionScheme AlgorithmIdentifier }
  if (!Enter(p, end, loc)) return Fail(kErrBadFormat, kModPkcs, loc);
  const std::uint8_t* kdf = p;
  const std::uint8_t* kdfEnd = end;
  if (!Enter(kdf, kdfEnd, loc)) return Fail(kErrBadFormat, kModPkcs, loc);
  // The first SEQUENCE ends where the second begins. This must be saved now, because entering the
  // PBKDF2 parameters below moves kdfEnd.
  const std::uint8_t* scheme = kdfEnd;
  std::int32_t size = 0;
  if (CryptoOidRead(kdf, kdfEnd, &size) != kOidPbkdf2)
    return Fail(kErrUnsupportedAlgorithm, kModPkcs, loc);
  kdf += size;
  context.salt.Wipe();  // the storage a longer salt replaces is freed
  if (!Enter(kdf, kdfEnd, loc) || Asn1GetOctetString(kdf, kdfEnd, &size, &context.salt) != 0)
    return Fail(kErrBadFormat, kModPkcs, loc);
  kdf += size;
  if (!ReadCount(kdf, kdfEnd, &context.iterations)) return Fail(kErrBadFormat, kModPkcs, loc);
  // The key length is optional, and 0 records that it was absent. The tag decides whether the next
  // element is the length or already the prf.
  context.keyLength = 0;
  if (kdf < kdfEnd && *kdf == kTagInteger && !ReadCount(kdf, kdfEnd, &context.keyLength))
    return Fail(kErrBadFormat, kModPkcs, loc);
  // This default stands when no prf element follows. PbeEncodeAlgorithm leaves the element out for
  // the same id, so both directions agree.
  context.prf = kOidHmacWithSha1;
  if (kdf < kdfEnd) {
    const std::uint8_t* prf = kdf;
    const std::uint8_t* prfEnd = kdfEnd;
    if (!Enter(prf, prfEnd, loc)) return Fail(kErrBadFormat, kModPkcs, loc);
    context.prf = CryptoOidRead(prf, prfEnd);
  }
  const std::uint8_t* schemeEnd = end;
  if (!Enter(scheme, schemeEnd, loc)) return Fail(kErrBadFormat, kModPkcs, loc);
  context.cipher = CryptoOidRead(scheme, schemeEnd, &size);
  if (context.cipher <= 0) return Fail(kErrUnsupportedAlgorithm, kModPkcs, loc);
  scheme += size;
  Bytes iv;
  if (Asn1GetOctetString(scheme, schemeEnd, &size, &iv) != 0)
    return Fail(kErrBadFormat, kModPkcs, loc);
  // The IV is stored with whatever length it has. PbeSetupIv compares it with the cipher's block
  // size before use.
  context.iv.assign(iv.begin(), iv.end());
  return PbeSelectAlgorithm(context, loc);
}

}  // namespace

// Key and IV are settled before PadBlock runs, so a failure in those steps leaves data unchanged.
// On success the ciphertext replaces the plaintext in the same buffer.
int PbeEncrypt(PbeContext& context, Bytes& data) {
  if (PbeSelectAlgorithm(context, kLocPbe + 3) != 0) return -1;
  if (UsesAes(context)) {
    SecretBytes key;
    if (PbeSetupIv(context) != 0 || AesKey(context, &key) != 0) return -1;
    PadBlock(16, data);
    CAES aes;
    aes.SetEncryptKey(static_cast<int>(8 * key.size()), key.data());
    std::uint8_t iv[16];
    // EncryptCBC works on a copy, so context.iv keeps the value that PbeEncodeAlgorithm writes.
    // PbeSetupIv has made sure that 16 bytes are there.
    std::memcpy(iv, context.iv.data(), 16);
    aes.EncryptCBC(iv, data.data(), static_cast<std::uint32_t>(data.size()));
    return 0;
  }
  KeyPtr key = PbeNewCipherKey(context);
  // The order matters. Making the key fills context.iv for the PKCS #5 v1.5 schemes, and
  // PbeSetupIv overwrites derivedLength for the PKCS #12 ones, so the IV step must come second.
  if (!key || PbeSetupIv(context) != 0 || KeySetIV(*key, context.iv.data()) != 0) return -1;
  PadBlock(8, data);
  return CbcCrypt(*key, true, data.size(), data.data(), data.data());
}

int PbeDecrypt(PbeContext& context, const std::uint8_t* data, std::size_t length,
               SecretBytes* out) {
  if (PbeSelectAlgorithm(context, kLocPbe + 2) != 0) return -1;
  const std::size_t block = UsesAes(context) ? 16 : 8;
  // Ciphertext is a whole number of blocks and has at least one, as padding is present even for
  // empty plaintext. A length of 24 passes with an 8-byte block and fails with AES.
  if (length == 0 || length % block) return Fail(kErrBadFormat, kModPkcs, kLocPbeCry + 2);
  std::size_t plain = 0;
  // Bad padding is told apart by cipher: DES, triple DES (and AES), RC2.
  std::uint32_t paddingLocation = kLocPbeCry + 2;
  if (UsesAes(context)) {
    SecretBytes key;
    if (PbeSetupIv(context) != 0 || AesKey(context, &key) != 0) return -1;
    // Keeps the cast of length to 32 bits below free of loss.
    if (length > 0x7FFFFFF0u) return Fail(kErrBadFormat, kModPkcs, kLocPbeCry + 2);
    out->reserve(length + 16);
    // The buffer starts with the IV and the ciphertext follows, while the length given to
    // DecryptCBC counts the ciphertext alone. The plaintext is then taken from the start of the
    // same buffer.
    out->assign(context.iv.begin(), context.iv.end());
    out->insert(out->end(), data, data + length);
    CAES aes;
    aes.SetDecryptKey(static_cast<int>(8 * key.size()), key.data());
    aes.DecryptCBC(out->data(), static_cast<std::uint32_t>(length));
  } else {
    KeyPtr key = PbeNewCipherKey(context);
    if (!key || PbeSetupIv(context) != 0 || KeySetIV(*key, context.iv.data()) != 0) return -1;
    out->assign(length, 0);
    if (CbcCrypt(*key, false, length, data, out->data()) != 0) return -1;
    if (key->kind == kKeyDes) paddingLocation = kLocPbeCry + 4;
    if (key->kind == kKeyRc2) paddingLocation = kLocPbeCry;
  }
  if (UnpadBlock(block, out->data(), length, &plain) != 0)
    return Fail(kErrBadPadding, kModPkcs, paddingLocation);
  // Drops the padding, and for AES also the 16 extra bytes that the IV took up. The content of out
  // counts only when 0 is returned.
  out->resize(plain);
  return 0;
}

// Content is appended first and wrapped afterwards: the saved offsets mark where a SEQUENCE
// begins, and wrapping takes in all from there to the end of out. Inner ones must therefore be
// closed before outer ones. A failure part way leaves the bytes already appended in out.
int PbeEncodeAlgorithm(const PbeContext& context, Bytes& out) {
  if (context.salt.empty()) return Fail(kErrNullPointer, kModPkcs, kLocPbe + 1);
  // The upper bound is the largest signed 32-bit value. Reading is stricter, as PbeParseAlgorithm
  // stops at kPbeMaxIterations.
  if (context.iterations == 0 || context.iterations > 0x7FFFFFFF)
    return Fail(kErrBadParameter, kModPkcs, kLocPbe + 1);
  const std::size_t start = out.size();
  if (CryptoOidWrite(context.algorithm, out) != 0) return -1;
  const std::size_t params = out.size();
  if (context.algorithm == kOidPbes2) {
    const std::size_t kdf = out.size();
    CryptoOidWrite(kOidPbkdf2, out);
    const std::size_t kdfParams = out.size();
    Asn1SetOctetString(out, context.salt.data(), context.salt.size());
    Asn1SetInt(out, context.iterations);
    if (context.keyLength) Asn1SetInt(out, context.keyLength);
    if (context.prf != kOidHmacWithSha1) {
      const std::size_t prf = out.size();
      if (CryptoOidWrite(context.prf, out) != 0) return -1;
      Asn1SetNull(out);
      Asn1WrapSequence(out, prf);
    }
    Asn1WrapSequence(out, kdfParams);
    Asn1WrapSequence(out, kdf);
    const std::size_t scheme = out.size();
    if (CryptoOidWrite(context.cipher, out) != 0) return -1;
    Asn1SetOctetString(out, context.iv.data(), context.iv.size());
    Asn1WrapSequence(out, scheme);
  } else {
    Asn1SetOctetString(out, context.salt.data(), context.salt.size());
    Asn1SetInt(out, context.iterations);
  }
  Asn1WrapSequence(out, params);
  Asn1WrapSequence(out, start);
  return 0;
}

int PbeParseAlgorithm(const std::uint8_t* element, const std::uint8_t* end, PbeContext& context,
                      std::int32_t* size) {
  const std::uint32_t loc = kLocPbe + 2;
  // Cleared first, so a caller sees 0 after any failure.
  if (size) *size = 0;
  const std::uint8_t* p = element;
  if (!Enter(p, end, loc)) return Fail(kErrBadFormat, kModPkcs, loc);
  std::int32_t n = 0;
  context.algorithm = CryptoOidRead(p, end, &n);
  // Catches an identifier that cannot be read. One that is read but not offered gets past this and
  // is refused by PbeSelectAlgorithm.
  if (context.algorithm < 0) return Fail(kErrBadFormat, kModPkcs, loc);
  p += n;
  int result = 0;
  if (context.algorithm == kOidPbes2) {
    result = ParsePbes2(p, end, context);
  } else {
    const std::uint8_t* params = p;
    context.salt.Wipe();
    if (!Enter(params, end, loc) || Asn1GetOctetString(params, end, &n, &context.salt) != 0)
      return Fail(kErrBadFormat, kModPkcs, loc);
    params += n;
    if (!ReadCount(params, end, &context.iterations)) return Fail(kErrBadFormat, kModPkcs, loc);
    result = PbeSelectAlgorithm(context, loc);
  }
  if (result != 0) return -1;
  // Checked before any key is derived, as the count sets the cost of the derivation. 1000000
  // itself still passes.
  if (context.iterations == 0 || context.iterations > kPbeMaxIterations)
    return Fail(kErrBadParameter, kModPkcs, loc);
  // Enter has moved end from the caller's limit into the element, so the difference includes the
  // header and leaves out bytes that follow the element.
  if (size) *size = static_cast<std::int32_t>(end - element);
  return 0;
}

}  // namespace DOCDRV
