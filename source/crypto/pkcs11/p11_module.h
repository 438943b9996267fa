#pragma once
// A PKCS #11 module: the library the caller names, loaded with dlopen and
// initialised once per process while anyone holds it. The path is taken as
// given: it must contain a '/', so that no library search path is consulted,
// and nothing is run through a shell.

#include <memory>
#include <string>

#include "crypto/pkcs11/p11_api.h"

namespace DOCDRV {

class TokenModule {
 public:
  ~TokenModule();
  TokenModule(const TokenModule&) = delete;
  TokenModule& operator=(const TokenModule&) = delete;

  // The module of the library at path; the same record for every holder of
  // the same library. Null with the error word set (module 93) when the path
  // is no PKCS #11 library or the module does not initialise.
  static std::shared_ptr<TokenModule> Load(const std::string& path);

  CK_FUNCTION_LIST* List() const { return m_List; }

 private:
  TokenModule() = default;
  void* m_Handle = nullptr;
  CK_FUNCTION_LIST* m_List = nullptr;
  bool m_Initialized = false;  // finalised by us only when we initialised it
};

}  // namespace DOCDRV
