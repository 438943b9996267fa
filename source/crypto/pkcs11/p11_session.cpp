/*
 * Opens, logs in and closes token sessions, and gives the other token code its shared steps:
 * choosing a slot, finding one object and reading one attribute. A caller picks a slot, opens a
 * session on it, logs in if needed, then searches and reads through the session's handle. The
 * session shares ownership of its module, so the library stays loaded until the session is closed.
 * Failures go through TokenFail, which records the module's return value.
 */
#include "crypto/pkcs11/p11_session.h"

#include <cstring>
#include <vector>

#include "crypto/error/crypto_error.h"

namespace DOCDRV {

namespace {

// No certificate or number of a real token comes near this.
constexpr CK_ULONG kMaxAttribute = 1 << 20;
// Bounds the slot vector, whose size is a count reported by the module.
constexpr CK_ULONG kMaxSlots = 1024;

// A 32-byte blank-padded token label as text.
std::string LabelText(const unsigned char (&label)[32]) {
  // The field has a fixed width and no terminator, so all 32 bytes are taken and the padding is
  // cut from the end: "Test" and 28 blanks become "Test". Blanks inside the label stay.
  std::string text(reinterpret_cast<const char*>(label), sizeof(label));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

}  // namespace

int TokenFail(std::uint32_t reason, std::uint32_t location, CK_RV rv) {
  CryptoSetError(reason, kModToken, location, static_cast<std::uint32_t>(rv));
  return -1;
}

// Logging out comes first because it needs the open handle. The module member is released after
// this body, so the library is still loaded for both calls.
TokenSession::~TokenSession() {
  if (!module || !open) return;
  if (loggedIn) module->List()->C_Logout(handle);
  module->List()->C_CloseSession(handle);
}

TokenSessionPtr TokenSessionOpen(const std::shared_ptr<TokenModule>& module, CK_SLOT_ID slot, CK_FLAGS flags) {
  if (!module) return TokenFail(kErrNullPointer, kLocTokenSession), nullptr;
  TokenSessionPtr session(new (std::nothrow) TokenSession());
  if (!session) return TokenFail(kErrMemory, kLocTokenSession), nullptr;
  const CK_RV rv = module->List()->C_OpenSession(slot, flags, nullptr, nullptr, &session->handle);
  // On failure module and open are still unset, so the destructor makes no call on a session that
  // was never opened.
  if (rv != CKR_OK) return TokenFail(kErrTokenNoSession, kLocTokenSession, rv), nullptr;
  session->module = module;
  session->open = true;
  session->slot = slot;
  session->flags = flags;
  return session;
}

void TokenSessionClose(TokenSessionPtr session) { session.reset(); }

int TokenLogin(TokenSession& session, CK_USER_TYPE userType, const char* pin) {
  if (!session.open) return TokenFail(kErrTokenNoSession, kLocTokenLogin);
  const std::size_t length = pin ? std::strlen(pin) : 0;
  const CK_RV rv = session.module->List()->C_Login(
      session.handle, userType, reinterpret_cast<unsigned char*>(const_cast<char*>(pin ? pin : "")), length);
  // Login state is shared by all sessions an application has with a token, so "already logged in"
  // is a success here.
  if (rv != CKR_OK && rv != CKR_USER_ALREADY_LOGGED_IN) return TokenFail(kErrTokenLogin, kLocTokenLogin, rv);
  session.loggedIn = rv == CKR_OK;
  session.userType = userType;
  return 0;
}

void TokenLogout(TokenSession* session) {
  if (!session || !session->open || !session->loggedIn) return;
  session->module->List()->C_Logout(session->handle);
  // Clearing the flag keeps the destructor from logging out a second time.
  session->loggedIn = false;
}

int TokenFindSlot(const TokenModule& module, const std::string& tokenLabel, long slotId, CK_SLOT_ID* slot) {
  CK_FUNCTION_LIST* f = module.List();
  CK_ULONG count = 0;
  // A null list asks for the count alone; CK_TRUE limits it to slots with a token present.
  CK_RV rv = f->C_GetSlotList(CK_TRUE, nullptr, &count);
  if (rv != CKR_OK || count == 0 || count > kMaxSlots) return TokenFail(kErrTokenInfo, kLocTokenOpen, rv);
  std::vector<CK_SLOT_ID> slots(count);
  rv = f->C_GetSlotList(CK_TRUE, slots.data(), &count);
  if (rv != CKR_OK) return TokenFail(kErrTokenInfo, kLocTokenOpen, rv);
  // The second call may report fewer slots if a token was removed in between; the unused entries
  // must not be tried as slot ids.
  slots.resize(count < slots.size() ? count : slots.size());
  for (CK_SLOT_ID s : slots) {
    if (slotId >= 0 && s != static_cast<CK_SLOT_ID>(slotId)) continue;
    if (!tokenLabel.empty()) {
      CK_TOKEN_INFO info;
      std::memset(&info, 0, sizeof(info));
      // A slot whose token information cannot be read is passed over, so it does not stop the
      // search in the others.
      if (f->C_GetTokenInfo(s, &info) != CKR_OK || LabelText(info.label) != tokenLabel) continue;
    }
    *slot = s;
    return 0;
  }
  return TokenFail(kErrTokenInfo, kLocTokenOpen);
}

int TokenFindObject(TokenSession& session, CK_ATTRIBUTE* attributes, CK_ULONG count, CK_OBJECT_HANDLE* object,
                    std::uint32_t location) {
  CK_FUNCTION_LIST* f = session.module->List();
  CK_RV rv = f->C_FindObjectsInit(session.handle, attributes, count);
  if (rv != CKR_OK) return TokenFail(kErrTokenFindInit, location, rv);
  CK_ULONG found = 0;
  rv = f->C_FindObjects(session.handle, object, 1, &found);
  // Runs even when the search failed, since a search left active would block the next
  // C_FindObjectsInit on this session. The search error is reported ahead of an error from this
  // call.
  const CK_RV final = f->C_FindObjectsFinal(session.handle);
  if (rv != CKR_OK || found != 1) return TokenFail(kErrTokenNoObject, location, rv);
  if (final != CKR_OK) return TokenFail(kErrTokenFindFinal, location, final);
  return 0;
}

int TokenFindByLabel(TokenSession& session, CK_OBJECT_CLASS objectClass, CK_KEY_TYPE keyType,
                     const std::string& label, CK_OBJECT_HANDLE* object, std::uint32_t location) {
  CK_BBOOL yes = CK_TRUE;
  CK_CERTIFICATE_TYPE x509 = CKC_X_509;
  CK_ATTRIBUTE find[] = {{CKA_CLASS, &objectClass, sizeof(objectClass)},
                         {CKA_TOKEN, &yes, sizeof(yes)},
                         {CKA_LABEL, const_cast<char*>(label.data()), label.size()},
                         {CKA_KEY_TYPE, &keyType, sizeof(keyType)}};
  // Certificates are X.509 ones; they have a certificate type, no key type.
  if (objectClass == CKO_CERTIFICATE) find[3] = {CKA_CERTIFICATE_TYPE, &x509, sizeof(x509)};
  // The key type stands last so that a count of 3 leaves it out: a private key with ~0 searches by
  // class, token and label, while CKK_RSA uses all 4.
  const CK_ULONG count = objectClass == CKO_CERTIFICATE || keyType != static_cast<CK_KEY_TYPE>(~0UL) ? 4 : 3;
  return TokenFindObject(session, find, count, object, location);
}

int TokenReadAttribute(TokenSession& session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type, Bytes* value,
                       std::uint32_t location) {
  CK_FUNCTION_LIST* f = session.module->List();
  CK_ATTRIBUTE a{type, nullptr, 0};
  CK_RV rv = f->C_GetAttributeValue(session.handle, object, &a, 1);
  // An empty value is a failure. The upper limit also catches the all-ones length that PKCS #11
  // uses for an attribute it cannot give.
  if (rv != CKR_OK || a.ulValueLen == 0 || a.ulValueLen > kMaxAttribute)
    return TokenFail(kErrTokenGetAttribute, location, rv);
  value->assign(a.ulValueLen, 0);
  a.pValue = value->data();
  rv = f->C_GetAttributeValue(session.handle, object, &a, 1);
  if (rv != CKR_OK || a.ulValueLen > value->size()) return TokenFail(kErrTokenGetAttribute, location, rv);
  // The second call may return fewer bytes than were announced; the rest would be stray zeros.
  value->resize(a.ulValueLen);
  return 0;
}

}  // namespace DOCDRV
