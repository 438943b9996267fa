#pragma once
// The toolkit's object identifiers: every algorithm, attribute and content
// type has an integer code (`CryptoObjectId`) whose thousands give the
// length of its DER content octets.

#include <cstdint>
#include <string>

#include "crypto/asn1/der.h"

namespace DOCDRV {

enum CryptoObjectId : std::int32_t {
  kOidCountryName = 3000,
  kOidStateOrProvinceName = 3001,
  kOidLocalityName = 3002,
  kOidOrganizationName = 3003,
  kOidOrganizationalUnitName = 3004,
  kOidCommonName = 3005,
  kOidSubjectKeyIdentifier = 3014,
  kOidKeyUsage = 3015,
  kOidPrivateKeyUsagePeriod = 3016,
  kOidSubjectAltName = 3017,
  kOidIssuerAltName = 3018,
  kOidBasicConstraints = 3019,
  kOidCrlNumber = 3020,
  kOidCrlReason = 3021,
  kOidDeltaCrlIndicator = 3027,
  kOidIssuingDistributionPoint = 3028,
  kOidCertificateIssuer = 3029,
  kOidNameConstraints = 3030,
  kOidCrlDistributionPoints = 3031,
  kOidCertificatePolicies = 3032,
  kOidPolicyMappings = 3033,
  kOidAuthorityKeyIdentifier = 3035,
  kOidPolicyConstraints = 3036,
  kOidExtendedKeyUsage = 3037,
  kOidAuthorityInfoAccess = 8111,
  kOidAccessOcsp = 8112,
  kOidAccessCaIssuers = 8113,
  kOidNetscapeCertType = 9051,
  kOidNetscapeCaRevocationUrl = 9054,
  kOidNetscapeComment = 9058,
  // Private extensions of the 1.2.392.100300 arc (Japanese commercial
  // registration certificates): policies, registrar, corporate data.
  kOidRegistryPolicies = 9071,
  kOidRegistrar = 9072,
  kOidRegistryCorporation = 9073,
  kOidRegistryKeyData = 9081,
  kOidRegistryOctets = 9082,
  kOidRegistryIdTriples = 9083,
  kOidRegistryNumberedTriples = 9084,
  kOidRegistryCertificate = 9085,
  kOidRegistryReference = 9086,
  kOidOcspNoCheck = 9105,
  kOidSecp384r1 = 5034,
  kOidSecp521r1 = 5035,
  kOidSha1 = 5000,
  kOidMd2WithRsaOiw = 5001,
  kOidMd5WithRsaOiw = 5002,
  kOidSha1WithRsaOiw = 5003,
  kOidDesCbc = 5007,
  kOidDsa = 7000,
  kOidDsaWithSha1 = 7001,
  kOidEcdsaWithSha1 = 7010,
  kOidPrimeField = 7050,
  kOidEcdsaWithSha256 = 8042,
  kOidEcdsaWithSha384 = 8043,
  kOidEcdsaWithSha512 = 8044,
  kOidEcPublicKey = 7055,
  kOidMd2 = 8000,
  kOidMd5 = 8001,
  kOidHmacWithSha1 = 8007,
  kOidHmacWithSha256 = 8009,
  kOidHmacWithSha384 = 8010,
  kOidHmacWithSha512 = 8011,
  kOidRc2Cbc = 8022,
  kOidDesEde3Cbc = 8027,
  kOidPrime192v1 = 8090,
  kOidPrime239v1 = 8093,
  kOidPrime256v1 = 8096,
  kOidQualifierCps = 8121,
  kOidQualifierUserNotice = 8122,
  // Certificate-management information types (id-it, RFC 4210).
  kOidItCaProtEncCert = 8141,
  kOidItSignKeyPairTypes = 8142,
  kOidItEncKeyPairTypes = 8143,
  kOidItPreferredSymmAlg = 8144,
  kOidItCaKeyUpdateInfo = 8145,
  kOidItCurrentCrl = 8146,
  kOidItUnsupportedOids = 8147,
  kOidItKeyPairParamReq = 8150,
  kOidItKeyPairParamRep = 8151,
  kOidItRevPassphrase = 8152,
  kOidItImplicitConfirm = 8153,
  kOidItConfirmWaitTime = 8154,
  kOidItOrigPkiMessage = 8155,
  kOidRsaEncryption = 9000,
  kOidMd2WithRsa = 9002,
  kOidMd5WithRsa = 9003,
  kOidSha1WithRsa = 9004,
  kOidData = 9011,
  kOidSignedData = 9012,
  kOidEnvelopedData = 9013,
  kOidDigestedData = 9015,
  kOidEncryptedData = 9016,
  kOidEmailAddress = 9021,
  kOidUnstructuredName = 9022,
  kOidChallengePassword = 9027,
  kOidExtensionRequest = 9034,
  kOidContentType = 9023,
  kOidMessageDigest = 9024,
  kOidSigningTime = 9025,
  kOidSmimeCapabilities = 9035,
  kOidFriendlyName = 9040,
  kOidLocalKeyId = 9041,
  kOidPbeMd2Des = 9061,
  kOidPbeMd2Rc2 = 9062,
  kOidPbeMd5Des = 9063,
  kOidPbeMd5Rc2 = 9064,
  kOidPbeSha1Des = 9065,
  kOidPbeSha1Rc2 = 9066,
  kOidPbkdf2 = 9067,
  kOidPbes2 = 9068,
  kOidSha256 = 9201,
  kOidSha384 = 9202,
  kOidSha512 = 9203,
  kOidSha256WithRsa = 9211,
  kOidSha384WithRsa = 9212,
  kOidSha512WithRsa = 9213,
  kOidAes128Cbc = 9221,
  kOidDsaWithSha224 = 9241,
  kOidDsaWithSha256 = 9242,
  kOidDsaWithSha384 = 9243,
  kOidDsaWithSha512 = 9244,
  kOidAes192Cbc = 9222,
  kOidAes256Cbc = 9223,
  kOidX509Certificate = 10000,
  kOidX509Crl = 10002,
  kOidPbeSha1Rc4_128 = 10011,
  kOidPbeSha1Rc4_40 = 10012,
  kOidPbeSha1Des3Key3 = 10013,
  kOidPbeSha1Des3Key2 = 10014,
  kOidPbeSha1Rc2_128 = 10015,
  kOidPbeSha1Rc2_40 = 10016,
  kOidUserId = 10200,
  kOidKeyBag = 11001,
  kOidShroudedKeyBag = 11002,
  kOidCertBag = 11003,
  kOidCrlBag = 11004,
  kOidSecretBag = 11005,
  kOidSafeContentsBag = 11006,
};

// Appends the OBJECT IDENTIFIER element of a code; 0, or -1 ("unsupported
// parameter") for a code without an OID.
int CryptoOidWrite(std::int32_t code, Bytes& out);
// The code of an OBJECT IDENTIFIER element; 0 for one the table does not
// know, -1 for a malformed element.
std::int32_t CryptoOidRead(const std::uint8_t* element, const std::uint8_t* end,
                           std::int32_t* size = nullptr);
// Short name of a code ("sha1WithRSAEncryption"); empty when unknown.
std::string CryptoObjectName(std::int32_t code);
// Dotted-decimal form of a code's OID; empty when unknown.
std::string CryptoOidDotted(std::int32_t code);
// Dotted-decimal form of OID content octets; empty when malformed.
std::string OidContentToText(const std::uint8_t* content, std::size_t length);
// Content octets of a dotted-decimal OID; empty when malformed.
Bytes OidTextToContent(const std::string& dotted);

}  // namespace DOCDRV
