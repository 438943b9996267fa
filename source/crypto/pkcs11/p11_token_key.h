#pragma once
// RSA keys kept on a token: the record names module, slot and label (and
// the PIN that unlocks the private key); every operation opens a session,
// logs in when it has a PIN, finds the key by its label, lets the token
// compute and closes the session again. Raw operations are those of the
// key-kind dispatch: public encryption for kind 561, private decryption
// (which is how signatures are made) for kind 562.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "crypto/asn1/der.h"
#include "crypto/keys/crypto_key.h"
#include "crypto/pkcs11/p11_session.h"

namespace DOCDRV {

// Hooks around the token operations of a key shared between threads: lock
// runs before an operation (non-zero fails it and ends the key's session),
// unlock after it, release when the key is freed. Keys without hooks run
// their operations unguarded.
struct TokenKeyHooks {
  std::function<int()> lock;
  std::function<void()> unlock;
  std::function<void()> release;
};

struct CryptoTokenKey : CryptoKey {
  explicit CryptoTokenKey(std::int32_t kind);
  // A copy names the same key: module, slot, flags, user type, PIN, label
  // and hooks; never the session.
  CryptoTokenKey(const CryptoTokenKey& other);
  // Ends a session still open, calls the release hook and wipes the PIN.
  ~CryptoTokenKey() override;

  static constexpr std::size_t kTextSize = 32;  // PIN and label characters kept

  std::shared_ptr<TokenModule> module;
  // Only during an operation, which changes nothing else of the key.
  mutable TokenSessionPtr session;
  CK_SLOT_ID slot = 0;
  CK_FLAGS flags = 0;
  CK_USER_TYPE userType = CKU_USER;
  char pin[kTextSize + 1] = {};
  char label[kTextSize + 1] = {};
  std::shared_ptr<TokenKeyHooks> hooks;
};

using TokenKeyPtr = std::unique_ptr<CryptoTokenKey>;

// A zeroed key of a token kind (561 or 562); null with "memory alloc".
TokenKeyPtr TokenKeyNew(const std::shared_ptr<TokenModule>& module, std::int32_t kind);
TokenKeyPtr TokenKeyDup(const CryptoTokenKey& key);
// Opens a key of kind 561 or 562 ("unsupported algorithm" otherwise): keeps
// at most 32 characters of PIN and label, opens a session, logs in when a
// PIN is given or login is set, reads the modulus length of the key of that
// label into size, logs out and closes. Null with the error word set.
TokenKeyPtr TokenKeyOpen(const std::shared_ptr<TokenModule>& module, std::int32_t kind, CK_SLOT_ID slot,
                         CK_FLAGS flags, CK_USER_TYPE userType, const char* pin, const char* label, bool login);
// A read-write session as the token's user, logged in.
TokenKeyPtr TokenPublicKeyOpen(const std::shared_ptr<TokenModule>& module, CK_SLOT_ID slot, const char* label,
                               const char* pin);
TokenKeyPtr TokenPrivateKeyOpen(const std::shared_ptr<TokenModule>& module, CK_SLOT_ID slot, const char* label,
                                const char* pin);

// Raw RSA by the token (CKM_RSA_X_509) over data of at most size bytes,
// left-padded with zeros to size; out receives size bytes. Data longer than
// size fails with "bad parameter" before any token call. 0 or -1.
int TokenPublicEncrypt(const std::uint8_t* data, std::size_t length, Bytes* out, const CryptoTokenKey& key);
int TokenPrivateDecrypt(const std::uint8_t* data, std::size_t length, Bytes* out, const CryptoTokenKey& key);

// The key's public half read from the token as RSAPublicKey DER; 0 or -1.
int TokenPublicKeyToDER(const CryptoTokenKey& key, Bytes* out);

// The hooks of a key; each does nothing for a key without them. Lock gives
// the lock hook's result (0 to go on).
int TokenKeyLock(const CryptoTokenKey& key);
void TokenKeyUnlock(const CryptoTokenKey& key);
void TokenKeyHookRelease(const CryptoTokenKey& key);

}  // namespace DOCDRV
