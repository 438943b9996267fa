#pragma once
// The caller's record of external signing (CloseAndSignFileExt).

#include <cstdint>

namespace Tarvoni {

enum TPDFHashType : std::int32_t {
  htDetached = 0,  // the two signed byte ranges are handed out
  htSHA1 = 1,      // their SHA-1 digest is handed out
};

struct TPDFSigParms {
  std::uint32_t StructSize;   // sizeof(TPDFSigParms): 80 in a 32-bit build
  std::uint32_t PKCS7ObjLen;  // bytes reserved for the caller's PKCS #7 object
  std::int32_t HashType;      // TPDFHashType
  const std::uint8_t* Range1;  // out: first signed range, or the digest
  std::uint32_t Range1Len;
  const std::uint8_t* Range2;  // out: second signed range, or null
  std::uint32_t Range2Len;
  const char* ContactInfoA;  // an 8-bit text wins over the UTF-16 one when not empty
  const std::uint16_t* ContactInfoW;
  const char* LocationA;
  const std::uint16_t* LocationW;
  const char* ReasonA;
  const std::uint16_t* ReasonW;
  const char* SignerA;
  const std::uint16_t* SignerW;
  bool Encrypt;  // written encrypted with the four values below
  const char* OpenPwd;
  const char* OwnerPwd;
  std::int32_t KeyLen;
  std::uint32_t Restrict;
};

} // namespace Tarvoni
