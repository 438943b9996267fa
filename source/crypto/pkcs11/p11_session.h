#pragma once
// Sessions with a token of a PKCS #11 module, their login, and what every
// token operation needs: the slot of a token, one object found by a
// template, and attribute values read with their lengths.

#include <cstdint>
#include <memory>
#include <string>

#include "crypto/asn1/der.h"
#include "crypto/pkcs11/p11_module.h"

namespace DOCDRV {

struct TokenSession {
  TokenSession() = default;
  TokenSession(const TokenSession&) = delete;
  TokenSession& operator=(const TokenSession&) = delete;
  // Logs out when logged in and closes the session.
  ~TokenSession();

  std::shared_ptr<TokenModule> module;
  CK_SESSION_HANDLE handle = 0;
  bool open = false;
  CK_SLOT_ID slot = 0;
  CK_FLAGS flags = 0;
  bool loggedIn = false;  // by this session: it logs out again
  CK_USER_TYPE userType = 0;
};

using TokenSessionPtr = std::unique_ptr<TokenSession>;

// A session with the token in the slot (C_OpenSession, no notification);
// null with "pkcs11 not open session".
TokenSessionPtr TokenSessionOpen(const std::shared_ptr<TokenModule>& module, CK_SLOT_ID slot, CK_FLAGS flags);
// Logs out when logged in, closes and frees; null does nothing.
void TokenSessionClose(TokenSessionPtr session);
// C_Login with the PIN; 0, or -1 with "pkcs11 login error". A token whose
// user another session logged in counts as logged in (this session will not
// log out).
int TokenLogin(TokenSession& session, CK_USER_TYPE userType, const char* pin);
// C_Logout when this session logged in.
void TokenLogout(TokenSession* session);

// The slot whose token carries the label (any token when empty) and, when
// slotId is not negative, that slot only. 0, or -1 with "pkcs11 token info
// error".
int TokenFindSlot(const TokenModule& module, const std::string& tokenLabel, long slotId, CK_SLOT_ID* slot);

// The one object the template finds (the first when several match); 0, or
// -1 with "pkcs11 find object init error", "pkcs11 no object found" or
// "pkcs11 find object final error" at the location.
int TokenFindObject(TokenSession& session, CK_ATTRIBUTE* attributes, CK_ULONG count, CK_OBJECT_HANDLE* object,
                    std::uint32_t location);
// An object of a class (and key type, unless ~0) by its label on the token.
int TokenFindByLabel(TokenSession& session, CK_OBJECT_CLASS objectClass, CK_KEY_TYPE keyType,
                     const std::string& label, CK_OBJECT_HANDLE* object, std::uint32_t location);
// The value of one attribute, its length asked first; 0, or -1 with
// "pkcs11 get attribute error".
int TokenReadAttribute(TokenSession& session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type, Bytes* value,
                       std::uint32_t location);

// Token failures: module 93, the reason, the location and the module's own
// return value as detail. Returns -1.
int TokenFail(std::uint32_t reason, std::uint32_t location, CK_RV rv = CKR_OK);

// Reasons and locations of token failures.
enum : std::uint32_t {
  kModToken = 93,
  kErrTokenNoSession = 550,
  kErrTokenInfo = 549,
  kErrTokenLogin = 552,
  kErrTokenKeyGeneration = 554,
  kErrTokenGetAttribute = 555,
  kErrTokenSetAttribute = 556,
  kErrTokenCreateObject = 557,
  kErrTokenFindInit = 558,
  kErrTokenNoObject = 559,
  kErrTokenFindFinal = 560,
  kErrTokenSign = 562,
  kErrTokenEncryptInit = 567,
  kErrTokenEncrypt = 568,
  kErrTokenDecryptInit = 570,
  kErrTokenDecrypt = 571,
};
enum : std::uint32_t {
  kLocTokenSession = 32,
  kLocTokenLogin = 33,
  kLocTokenCertificate = 34,
  kLocTokenPublicKey = 36,
  kLocTokenImportCert = 37,
  kLocTokenImportKey = 38,
  kLocTokenKeyNew = 64,
  kLocTokenGenerate = 66,
  kLocTokenDecrypt = 67,
  kLocTokenEncrypt = 68,
  kLocTokenOpen = 69,
};

}  // namespace DOCDRV
