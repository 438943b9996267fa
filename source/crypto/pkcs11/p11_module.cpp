#include "crypto/pkcs11/p11_module.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "crypto/error/crypto_error.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kModToken = 93;
constexpr std::uint32_t kErrNoModule = 572;
constexpr std::uint32_t kLocOpen = 69;

// The modules alive in this process, by dlopen handle: a module initialised
// twice answers "already initialised", and one finalised by one holder would
// be gone for the others. Recursive: a record that fails while it is
// being made is released under the lock.
std::recursive_mutex& RegistryLock() {
  static std::recursive_mutex lock;
  return lock;
}
std::map<void*, std::weak_ptr<TokenModule>>& Registry() {
  static std::map<void*, std::weak_ptr<TokenModule>> modules;
  return modules;
}

std::nullptr_t Fail(CK_RV rv = 0) {
  CryptoSetError(kErrNoModule, kModToken, kLocOpen, static_cast<std::uint32_t>(rv));
  return nullptr;
}

}  // namespace

TokenModule::~TokenModule() {
  std::lock_guard<std::recursive_mutex> guard(RegistryLock());  // no new holder initialises meanwhile
  if (m_List && m_Initialized) m_List->C_Finalize(nullptr);
  if (m_Handle) dlclose(m_Handle);
}

std::shared_ptr<TokenModule> TokenModule::Load(const std::string& path) {
  if (path.empty() || path.find('/') == std::string::npos || path.find('\0') != std::string::npos) return Fail();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return Fail();
  std::lock_guard<std::recursive_mutex> guard(RegistryLock());
  auto& registry = Registry();
  auto known = registry.find(handle);
  if (known != registry.end()) {
    if (std::shared_ptr<TokenModule> alive = known->second.lock()) {
      dlclose(handle);  // the living record holds its own reference
      return alive;
    }
  }
  std::shared_ptr<TokenModule> module(new TokenModule());
  module->m_Handle = handle;
  auto get = reinterpret_cast<CK_C_GetFunctionList>(dlsym(handle, "C_GetFunctionList"));
  if (!get || get(&module->m_List) != CKR_OK || !module->m_List || !module->m_List->C_Initialize) {
    module->m_List = nullptr;
    return Fail();
  }
  const CK_RV rv = module->m_List->C_Initialize(nullptr);
  if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) return Fail(rv);
  module->m_Initialized = rv == CKR_OK;  // a module someone else set up stays theirs
  registry[handle] = module;
  return module;
}

}  // namespace DOCDRV
