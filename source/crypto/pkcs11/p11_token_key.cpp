#include "crypto/pkcs11/p11_token_key.h"

#include <cstring>

#include "crypto/error/crypto_error.h"
#include "crypto/pbe/secret_bytes.h"
#include "crypto/pkcs11/p11_objects.h"
#include "crypto/rsa/rsa_key.h"

namespace DOCDRV {

namespace {

// The largest modulus a raw operation takes (16384 bits). Keys above 2048
// bits are taken on purpose: 3072- and 4096-bit RSA keys on tokens are
// common, every buffer here is sized by the key, so refusing them would only
// break signing with them.
constexpr std::int32_t kMaxModulusBytes = 2048;

void CopyText(char (&to)[CryptoTokenKey::kTextSize + 1], const char* from) {
  std::memset(to, 0, sizeof(to));
  if (from) std::strncpy(to, from, CryptoTokenKey::kTextSize);
}

// Runs the unlock hook when the operation ends, whichever way.
struct HookGuard {
  const CryptoTokenKey& key;
  ~HookGuard() { TokenKeyUnlock(key); }
};

// A session of the key, logged in when the key has a PIN. A key without a
// PIN is not logged in with an empty one: a token that has a user PIN
// answers CKR_PIN_INCORRECT to it, which would fail even public-key
// operations that need no login; as when the key is opened, no PIN means no
// login.
int BeginOperation(const CryptoTokenKey& key, std::uint32_t location) {
  if (!key.session) {
    key.session = TokenSessionOpen(key.module, key.slot, key.flags);
    if (!key.session) return CryptoSetErrorLocation(kModToken, location), -1;
  }
  if (!key.session->loggedIn && key.pin[0] && TokenLogin(*key.session, key.userType, key.pin) != 0) {
    key.session.reset();
    return -1;
  }
  return 0;
}

int RawOperation(bool encrypt, const std::uint8_t* data, std::size_t length, Bytes* out, const CryptoTokenKey& key) {
  const std::uint32_t location = encrypt ? kLocTokenEncrypt : kLocTokenDecrypt;
  if (key.kind != (encrypt ? kKeyTokenRsaPublic : kKeyTokenRsaPrivate) || !out || (!data && length) ||
      key.size <= 0 || key.size > kMaxModulusBytes || length > static_cast<std::size_t>(key.size))
    return TokenFail(kErrBadParameter, location);
  if (TokenKeyLock(key) != 0) {
    key.session.reset();
    return TokenFail(kErrBadState, location);
  }
  HookGuard unlock{key};
  if (BeginOperation(key, location) != 0) return -1;
  const std::size_t size = static_cast<std::size_t>(key.size);
  SecretBytes block(size);
  if (length) std::memcpy(block.data() + size - length, data, length);

  int result = -1;
  CK_FUNCTION_LIST* f = key.module->List();
  CK_OBJECT_HANDLE object = 0;
  CK_MECHANISM mechanism{CKM_RSA_X_509, nullptr, 0};
  if (TokenFindByLabel(*key.session, encrypt ? CKO_PUBLIC_KEY : CKO_PRIVATE_KEY, CKK_RSA, key.label, &object,
                       location) == 0) {
    const CK_SESSION_HANDLE h = key.session->handle;
    CK_RV rv = encrypt ? f->C_EncryptInit(h, &mechanism, object) : f->C_DecryptInit(h, &mechanism, object);
    if (rv != CKR_OK) {
      TokenFail(encrypt ? kErrTokenEncryptInit : kErrTokenDecryptInit, location, rv);
    } else {
      Bytes output(size);
      CK_ULONG produced = size;
      rv = encrypt ? f->C_Encrypt(h, block.data(), size, output.data(), &produced)
                   : f->C_Decrypt(h, block.data(), size, output.data(), &produced);
      if (rv != CKR_OK || produced != size) {
        TokenFail(encrypt ? kErrTokenEncrypt : kErrTokenDecrypt, location, rv);
      } else {
        *out = std::move(output);
        result = 0;
      }
    }
  }
  key.session.reset();
  return result;
}

}  // namespace

CryptoTokenKey::CryptoTokenKey(std::int32_t k) : CryptoKey(k) {}

CryptoTokenKey::CryptoTokenKey(const CryptoTokenKey& other)
    : CryptoKey(other), module(other.module), slot(other.slot), flags(other.flags), userType(other.userType),
      hooks(other.hooks) {
  std::memcpy(pin, other.pin, sizeof(pin));
  std::memcpy(label, other.label, sizeof(label));
}

CryptoTokenKey::~CryptoTokenKey() {
  session.reset();
  TokenKeyHookRelease(*this);
  WipeMemory(pin, sizeof(pin));
}

TokenKeyPtr TokenKeyNew(const std::shared_ptr<TokenModule>& module, std::int32_t kind) {
  if (kind != kKeyTokenRsaPublic && kind != kKeyTokenRsaPrivate)
    return TokenFail(kErrUnsupportedAlgorithm, kLocTokenKeyNew), nullptr;
  TokenKeyPtr key(new (std::nothrow) CryptoTokenKey(kind));
  if (!key) return TokenFail(kErrMemory, kLocTokenKeyNew), nullptr;
  key->module = module;
  return key;
}

TokenKeyPtr TokenKeyDup(const CryptoTokenKey& key) {
  TokenKeyPtr copy(new (std::nothrow) CryptoTokenKey(key));
  if (!copy) return TokenFail(kErrMemory, kLocTokenKeyNew), nullptr;
  return copy;
}

TokenKeyPtr TokenKeyOpen(const std::shared_ptr<TokenModule>& module, std::int32_t kind, CK_SLOT_ID slot,
                         CK_FLAGS flags, CK_USER_TYPE userType, const char* pin, const char* label, bool login) {
  if (kind != kKeyTokenRsaPublic && kind != kKeyTokenRsaPrivate)
    return TokenFail(kErrUnsupportedAlgorithm, kLocTokenOpen), nullptr;
  if (!module || !label) return TokenFail(kErrNullPointer, kLocTokenOpen), nullptr;
  TokenKeyPtr key = TokenKeyNew(module, kind);
  if (!key) return nullptr;
  key->slot = slot;
  key->flags = flags;
  key->userType = userType;
  CopyText(key->pin, pin);
  CopyText(key->label, label);

  TokenSessionPtr session = TokenSessionOpen(module, slot, flags);
  if (!session) return nullptr;
  if ((key->pin[0] || login) && TokenLogin(*session, userType, key->pin) != 0) return nullptr;
  // The modulus of the public key of that label, or of the private key
  // when the token holds no public one.
  CK_OBJECT_HANDLE object = 0;
  if (TokenFindByLabel(*session, CKO_PUBLIC_KEY, CKK_RSA, key->label, &object, kLocTokenOpen) != 0 &&
      TokenFindByLabel(*session, CKO_PRIVATE_KEY, CKK_RSA, key->label, &object, kLocTokenOpen) != 0)
    return nullptr;
  Bytes modulus;
  if (TokenReadAttribute(*session, object, CKA_MODULUS, &modulus, kLocTokenOpen) != 0) return nullptr;
  std::size_t n = modulus.size();
  for (std::size_t i = 0; i < modulus.size() && modulus[i] == 0; ++i) --n;
  key->size = static_cast<std::int32_t>(n);
  return key;  // the session logs out and closes here
}

TokenKeyPtr TokenPublicKeyOpen(const std::shared_ptr<TokenModule>& module, CK_SLOT_ID slot, const char* label,
                               const char* pin) {
  return TokenKeyOpen(module, kKeyTokenRsaPublic, slot, CKF_RW_SESSION | CKF_SERIAL_SESSION, CKU_USER, pin, label,
                      true);
}

TokenKeyPtr TokenPrivateKeyOpen(const std::shared_ptr<TokenModule>& module, CK_SLOT_ID slot, const char* label,
                                const char* pin) {
  return TokenKeyOpen(module, kKeyTokenRsaPrivate, slot, CKF_RW_SESSION | CKF_SERIAL_SESSION, CKU_USER, pin,
                      label, true);
}

int TokenPublicEncrypt(const std::uint8_t* data, std::size_t length, Bytes* out, const CryptoTokenKey& key) {
  return RawOperation(true, data, length, out, key);
}

int TokenPrivateDecrypt(const std::uint8_t* data, std::size_t length, Bytes* out, const CryptoTokenKey& key) {
  return RawOperation(false, data, length, out, key);
}

int TokenPublicKeyToDER(const CryptoTokenKey& key, Bytes* out) {
  if (!out) return TokenFail(kErrNullPointer, kLocTokenPublicKey);
  if (BeginOperation(key, kLocTokenPublicKey) != 0) return -1;
  std::unique_ptr<RsaPublicKey> publicKey = TokenReadPublicKey(*key.session, key.label);
  key.session.reset();
  if (!publicKey) return -1;
  out->clear();
  return RsaEncodePublicKey(*publicKey, *out);
}

int TokenKeyLock(const CryptoTokenKey& key) { return key.hooks && key.hooks->lock ? key.hooks->lock() : 0; }

void TokenKeyUnlock(const CryptoTokenKey& key) {
  if (key.hooks && key.hooks->unlock) key.hooks->unlock();
}

void TokenKeyHookRelease(const CryptoTokenKey& key) {
  if (key.hooks && key.hooks->release) key.hooks->release();
}

}  // namespace DOCDRV
