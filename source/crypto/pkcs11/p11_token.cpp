#include "crypto/pkcs11/p11_token.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "crypto/error/crypto_error.h"
#include "crypto/keys/crypto_key.h"
#include "crypto/pkcs11/p11_api.h"
#include "crypto/rsa/pkcs1.h"

namespace DOCDRV {

using namespace p11;

namespace {

constexpr std::uint32_t kModToken = 93;
// Reasons of token failures.
constexpr std::uint32_t kErrNoSession = 550, kErrLogin = 552, kErrGetAttribute = 555, kErrFindInit = 558,
                        kErrNoObject = 559, kErrSign = 571, kErrNoModule = 572, kErrNoToken = 573;
constexpr std::uint32_t kLocSession = 32, kLocLogin = 33, kLocCertificate = 34, kLocSign = 67, kLocOpen = 69;
// No certificate or modulus of a real token comes near this.
constexpr CK_ULONG kMaxAttribute = 1 << 20;

int Fail(std::uint32_t reason, std::uint32_t location, CK_RV rv = 0) {
  CryptoSetError(reason, kModToken, location, static_cast<std::uint32_t>(rv));
  return -1;
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const std::string hex = text.substr(i + 1, 2);
      char* end = nullptr;
      const long value = std::strtol(hex.c_str(), &end, 16);
      if (hex.size() == 2 && end == hex.c_str() + 2) {
        out += static_cast<char>(value);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

void ApplyAttributes(const std::string& list, char separator, TokenKeyLocation* location) {
  std::size_t at = 0;
  while (at <= list.size()) {
    std::size_t end = list.find(separator, at);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(at, end - at);
    const std::size_t eq = item.find('=');
    if (eq != std::string::npos) {
      const std::string key = item.substr(0, eq);
      const std::string value = PercentDecode(item.substr(eq + 1));
      if (key == "token") location->tokenLabel = value;
      else if (key == "object") location->objectLabel = value;
      else if (key == "module-path") location->modulePath = value;
      else if (key == "slot-id") location->slotId = std::strtol(value.c_str(), nullptr, 10);
    }
    at = end + 1;
  }
}

// A 32-byte blank-padded token label as text.
std::string LabelText(const unsigned char (&label)[32]) {
  std::string text(reinterpret_cast<const char*>(label), sizeof(label));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// An unsigned big-endian number as a DER INTEGER.
void AppendInteger(Bytes& out, const std::uint8_t* p, std::size_t n) {
  while (n > 1 && *p == 0) {
    ++p;
    --n;
  }
  Bytes content;
  if (n == 0 || (p[0] & 0x80)) content.push_back(0);
  content.insert(content.end(), p, p + n);
  Asn1SetTLV(out, kTagInteger, content.data(), content.size());
}

}  // namespace

// The loaded module with its function list; initialised while it lives.
class TokenModule {
 public:
  ~TokenModule() {
    if (m_List && m_Initialized) m_List->C_Finalize(nullptr);
    if (m_Handle) dlclose(m_Handle);
  }
  static std::unique_ptr<TokenModule> Load(const std::string& path) {
    std::unique_ptr<TokenModule> module(new TokenModule());
    module->m_Handle = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module->m_Handle) return Fail(kErrNoModule, kLocOpen), nullptr;
    auto get = reinterpret_cast<CK_C_GetFunctionList>(dlsym(module->m_Handle, "C_GetFunctionList"));
    if (!get || get(&module->m_List) != CKR_OK || !module->m_List) return Fail(kErrNoModule, kLocOpen), nullptr;
    const CK_RV rv = module->m_List->C_Initialize(nullptr);
    if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) return Fail(kErrNoModule, kLocOpen, rv), nullptr;
    module->m_Initialized = rv == CKR_OK;  // a module someone else set up stays theirs
    return module;
  }
  CK_FUNCTION_LIST* List() const { return m_List; }

 private:
  TokenModule() = default;
  void* m_Handle = nullptr;
  CK_FUNCTION_LIST* m_List = nullptr;
  bool m_Initialized = false;
};

bool TokenParseUri(const std::string& uri, TokenKeyLocation* location) {
  static const char kScheme[] = "pkcs11:";
  if (!location || uri.compare(0, sizeof(kScheme) - 1, kScheme) != 0) return false;
  *location = TokenKeyLocation();
  const std::string rest = uri.substr(sizeof(kScheme) - 1);
  const std::size_t query = rest.find('?');
  ApplyAttributes(rest.substr(0, query), ';', location);
  if (query != std::string::npos) ApplyAttributes(rest.substr(query + 1), '&', location);
  return !location->modulePath.empty() && !location->objectLabel.empty();
}

TokenKey::~TokenKey() {
  if (m_Module && m_HasSession) {
    if (m_LoggedIn) m_Module->List()->C_Logout(m_Session);
    m_Module->List()->C_CloseSession(m_Session);
  }
}

namespace {

bool FindObject(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE session, CK_ULONG objectClass, const std::string& label,
                CK_OBJECT_HANDLE* object) {
  CK_ULONG cls = objectClass;
  CK_BBOOL yes = 1;
  CK_ATTRIBUTE find[] = {{CKA_CLASS, &cls, sizeof(cls)},
                         {CKA_TOKEN, &yes, sizeof(yes)},
                         {CKA_LABEL, const_cast<char*>(label.data()), label.size()}};
  CK_RV rv = f->C_FindObjectsInit(session, find, 3);
  if (rv != CKR_OK) return Fail(kErrFindInit, kLocOpen, rv), false;
  CK_ULONG count = 0;
  rv = f->C_FindObjects(session, object, 1, &count);
  f->C_FindObjectsFinal(session);
  if (rv != CKR_OK || count != 1) return Fail(kErrNoObject, kLocOpen, rv), false;
  return true;
}

bool ReadAttribute(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ULONG type,
                   Bytes* value) {
  CK_ATTRIBUTE a{type, nullptr, 0};
  CK_RV rv = f->C_GetAttributeValue(session, object, &a, 1);
  if (rv != CKR_OK || a.ulValueLen == 0 || a.ulValueLen > kMaxAttribute)
    return Fail(kErrGetAttribute, kLocCertificate, rv), false;
  value->assign(a.ulValueLen, 0);
  a.pValue = value->data();
  rv = f->C_GetAttributeValue(session, object, &a, 1);
  if (rv != CKR_OK || a.ulValueLen > value->size()) return Fail(kErrGetAttribute, kLocCertificate, rv), false;
  value->resize(a.ulValueLen);
  return true;
}

}  // namespace

std::unique_ptr<TokenKey> TokenKey::Open(const TokenKeyLocation& location, const char* pin) {
  std::unique_ptr<TokenKey> key(new TokenKey());
  key->m_Module = TokenModule::Load(location.modulePath);
  if (!key->m_Module) return nullptr;
  CK_FUNCTION_LIST* f = key->m_Module->List();

  // The slot: the one named, or the one whose token has the label, or the first.
  CK_ULONG count = 0;
  CK_RV rv = f->C_GetSlotList(1, nullptr, &count);
  if (rv != CKR_OK || count == 0 || count > 1024) return Fail(kErrNoToken, kLocOpen, rv), nullptr;
  std::vector<CK_SLOT_ID> slots(count);
  rv = f->C_GetSlotList(1, slots.data(), &count);
  if (rv != CKR_OK) return Fail(kErrNoToken, kLocOpen, rv), nullptr;
  slots.resize(count < slots.size() ? count : slots.size());
  bool found = false;
  CK_SLOT_ID slot = 0;
  for (CK_SLOT_ID s : slots) {
    if (location.slotId >= 0 && s != static_cast<CK_SLOT_ID>(location.slotId)) continue;
    if (!location.tokenLabel.empty()) {
      CK_TOKEN_INFO info;
      std::memset(&info, 0, sizeof(info));
      if (f->C_GetTokenInfo(s, &info) != CKR_OK || LabelText(info.label) != location.tokenLabel) continue;
    }
    slot = s;
    found = true;
    break;
  }
  if (!found) return Fail(kErrNoToken, kLocOpen), nullptr;

  rv = f->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &key->m_Session);
  if (rv != CKR_OK) return Fail(kErrNoSession, kLocSession, rv), nullptr;
  key->m_HasSession = true;
  if (pin && *pin) {
    rv = f->C_Login(key->m_Session, CKU_USER, reinterpret_cast<const unsigned char*>(pin), std::strlen(pin));
    if (rv != CKR_OK && rv != CKR_USER_ALREADY_LOGGED_IN) return Fail(kErrLogin, kLocLogin, rv), nullptr;
    key->m_LoggedIn = rv == CKR_OK;
  }
  if (!FindObject(f, key->m_Session, CKO_PRIVATE_KEY, location.objectLabel, &key->m_KeyObject)) return nullptr;
  Bytes keyType;
  if (!ReadAttribute(f, key->m_Session, key->m_KeyObject, CKA_KEY_TYPE, &keyType) ||
      keyType.size() != sizeof(CK_ULONG))
    return Fail(kErrGetAttribute, kLocOpen), nullptr;
  CK_ULONG type = 0;
  std::memcpy(&type, keyType.data(), sizeof(type));
  if (type == CKK_RSA) {
    Bytes modulus;
    if (!ReadAttribute(f, key->m_Session, key->m_KeyObject, CKA_MODULUS, &modulus)) return nullptr;
    std::size_t n = modulus.size();
    for (std::size_t i = 0; i < modulus.size() && modulus[i] == 0; ++i) --n;
    key->m_Kind = kKeyRsaPrivate;
    key->m_Size = static_cast<std::int32_t>(n);
  } else if (type == CKK_EC) {
    key->m_Kind = kKeyEcPrivate;
    key->m_Size = 2 * 66 + 9;  // the DER bound of an ECDSA signature up to P-521
  } else {
    return Fail(kErrUnsupportedAlgorithm, kLocOpen), nullptr;
  }

  CK_OBJECT_HANDLE certObject = 0;
  Bytes der;
  if (!FindObject(f, key->m_Session, CKO_CERTIFICATE, location.objectLabel, &certObject) ||
      !ReadAttribute(f, key->m_Session, certObject, CKA_VALUE, &der))
    return nullptr;
  key->m_Cert = CertDecode(der.data(), der.size());
  if (!key->m_Cert) return nullptr;
  return key;
}

int TokenKey::SignDigest(const std::uint8_t* digest, std::size_t length, std::int32_t digestAlgorithm,
                         Bytes* signature) const {
  if (!digest || !signature || !m_HasSession) return Fail(kErrBadParameter, kLocSign);
  CK_FUNCTION_LIST* f = m_Module->List();
  Bytes input;
  CK_MECHANISM mechanism{m_Kind == kKeyRsaPrivate ? CKM_RSA_PKCS : CKM_ECDSA, nullptr, 0};
  if (m_Kind == kKeyRsaPrivate) {
    if (Pkcs1EncodeDigestInfo(digest, length, digestAlgorithm, input) != 0) return -1;
  } else {
    input.assign(digest, digest + length);
  }
  CK_RV rv = f->C_SignInit(m_Session, &mechanism, m_KeyObject);
  if (rv != CKR_OK) return Fail(kErrSign, kLocSign, rv);
  unsigned char out[1024];
  CK_ULONG outLength = sizeof(out);
  rv = f->C_Sign(m_Session, input.data(), input.size(), out, &outLength);
  if (rv != CKR_OK || outLength == 0 || outLength > sizeof(out)) return Fail(kErrSign, kLocSign, rv);
  signature->clear();
  if (m_Kind == kKeyRsaPrivate) {
    signature->assign(out, out + outLength);
    return 0;
  }
  // The token gives r and s side by side; CMS wants them as DER integers.
  if (outLength % 2) return Fail(kErrSign, kLocSign);
  AppendInteger(*signature, out, outLength / 2);
  AppendInteger(*signature, out + outLength / 2, outLength / 2);
  Asn1WrapSequence(*signature, 0);
  return 0;
}

}  // namespace DOCDRV
