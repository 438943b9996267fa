// The toolkit's DER readers over arbitrary bytes: certificates, private and
// public keys (RSA, EC and DSA), DSA parameters, certificate-management
// messages, PKCS #12 containers, PKCS #7 signedData,
// revocation lists, certificate policies, extension values (the first byte
// picks the extension), encryptedData and encrypted keys (whose
// parsers are reached directly too, since a fuzzed container rarely passes
// its MAC), the element walkers beneath them and the diagnostic dump. Each
// reader gets a heap copy of exactly the input, so a read past its end is
// caught.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "crypto/asn1/asn1_dump.h"
#include "crypto/asn1/oid_table.h"
#include "crypto/asn1/der.h"
#include "crypto/cmp/mgmt_message.h"
#include "crypto/dsa/dsa_key.h"
#include "crypto/keys/key_info.h"
#include "crypto/pbe/encrypted_data.h"
#include "crypto/pkcs12/p12_container.h"
#include "crypto/pkcs7/signed_data.h"
#include "crypto/x509/cert.h"
#include "crypto/x509/cert_ext_payload.h"
#include "crypto/x509/cert_policies.h"
#include "crypto/x509/crl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
  if (size) std::memcpy(copy.get(), data, size);
  const std::uint8_t* begin = copy.get();
  const std::uint8_t* end = begin + size;
  DOCDRV::CertDecode(begin, size);
  DOCDRV::KeyDecodePrivate(begin, size);
  DOCDRV::KeyDecodePublicInfo(begin, size);
  DOCDRV::P12Parse(begin, size, "fuzz");
  if (auto message = DOCDRV::P7DecodeSignedData(begin, size))
    DOCDRV::P7VerifySignedData(*message, begin, size);
  DOCDRV::CrlDecode(begin, size);
  DOCDRV::MgmtMessageDecode(begin, size);
  DOCDRV::DSAParamsFromDER(begin, end, false);
  DOCDRV::DSAPrivateKeyFromDER(begin, size);
  std::vector<DOCDRV::CertPolicy> policies;
  DOCDRV::CertPoliciesRead(begin, size, &policies);
  {
    DOCDRV::PbeContextPtr context = DOCDRV::PbeContextFromPassword("fuzz");
    DOCDRV::SecretBytes plain;
    DOCDRV::P7DecryptContent(*context, begin, end, &plain);
    DOCDRV::P8DecryptKey(*context, begin, end, &plain);
    DOCDRV::Bytes content;
    DOCDRV::P7ReadDataContent(begin, end, &content);
  }
  if (size) {
    using namespace DOCDRV;
    static const std::int32_t kKinds[] = {
        kOidPrivateKeyUsagePeriod, kOidSubjectAltName,     kOidBasicConstraints,
        kOidCrlNumber,             kOidCrlReason,          kOidIssuingDistributionPoint,
        kOidNameConstraints,       kOidCrlDistributionPoints, kOidPolicyMappings,
        kOidAuthorityKeyIdentifier, kOidPolicyConstraints, kOidExtendedKeyUsage,
        kOidAuthorityInfoAccess,   kOidNetscapeCertType,   kOidOcspNoCheck};
    CertExtPayload payload;
    CertExtPayloadDecode(kKinds[begin[0] % (sizeof(kKinds) / sizeof(kKinds[0]))], begin + 1, size - 1,
                         &payload);
    CertGeneralName name;
    std::int32_t nameSize = 0;
    if (GeneralNameDecode(begin, end, &name, &nameSize) == 0) {
      Bytes again;
      GeneralNameToDER(name, again);
    }
  }
  std::int32_t total = 0;
  DOCDRV::Asn1Skip(begin, end, &total);
  DOCDRV::Asn1DumpText(begin, end);
  DOCDRV::Bytes octets;
  DOCDRV::Asn1GetOctetString(begin, end, &total, &octets, true);
  return 0;
}
