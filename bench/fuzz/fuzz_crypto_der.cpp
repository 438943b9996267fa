// The toolkit's DER readers over arbitrary bytes: certificates, private and
// public keys, and the element walkers beneath them. Each reader gets a heap
// copy of exactly the input, so a read past its end is caught.
#include <cstdint>
#include <cstring>
#include <memory>

#include "crypto/asn1/der.h"
#include "crypto/keys/key_info.h"
#include "crypto/x509/cert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
  if (size) std::memcpy(copy.get(), data, size);
  const std::uint8_t* begin = copy.get();
  const std::uint8_t* end = begin + size;
  DOCDRV::CertDecode(begin, size);
  DOCDRV::KeyDecodePrivate(begin, size);
  DOCDRV::KeyDecodePublicInfo(begin, size);
  std::int32_t total = 0;
  DOCDRV::Asn1Skip(begin, end, &total);
  DOCDRV::Bytes octets;
  DOCDRV::Asn1GetOctetString(begin, end, &total, &octets, true);
  return 0;
}
