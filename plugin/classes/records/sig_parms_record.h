#pragma once
// The instance data of TarvoniSigParmsZVK: the values of external signing,
// read by the document class when it closes a document for signing.

#include <cstdint>

#include "host/host_types.h"

struct SigParmsData {
  HostWord unused;
  std::int32_t PKCS7ObjLen;
  std::int32_t HashType;
  HostString Range1;
  std::int32_t Range1Length;
  HostString Range2;
  std::int32_t Range2Length;
  HostString ContactInfo;
  HostString Location;
  HostString Reason;
  HostString Signer;
  bool Encrypt;
  HostString OpenPwd;
  HostString OwnerPwd;
  std::int32_t KeyLen;
  std::int32_t Restrict;
};
