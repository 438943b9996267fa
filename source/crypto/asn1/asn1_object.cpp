/*
 * Copies single DER elements into buffers of their own and turns numeric object id codes into
 * readable names. The copy leaves measuring to Asn1Skip, so definite and indefinite lengths are
 * both handled there, and a malformed element is reported by that walk. The name lookup is a
 * binary search over a constant table and depends on its rows staying in ascending order. The two
 * services share no state and can be called in any order.
 */
#include "crypto/asn1/asn1_object.h"

#include <algorithm>
#include <iterator>

#include "crypto/error/crypto_error.h"

namespace DOCDRV {

namespace {

// One row of the name table. A new row has to go in at its sorted place, because a row out of
// order can hide itself or its neighbours from the search. Codes are unique but names are not:
// md2WithRSAEncryption stands under both 5001 and 9002, so a name can't be mapped back to one
// code.
struct ObjectNameRow {
  std::int32_t code;
  // Points to a string literal, so it stays valid for the whole run. The header promises callers a
  // longest name of 35 characters, which PKCS9-extendedCertificateAttributes reaches exactly; a
  // longer name would break that promise.
  const char* name;
};

// Sorted by code.
constexpr ObjectNameRow kObjectNames[] = {
    {3000, "C"},
    {3001, "ST"},
    {3002, "L"},
    {3003, "O"},
    {3004, "OU"},
    {3005, "CN"},
    {3009, "x509v3SubjectDirectoryAttributes"},
    {3014, "x509v3SubjectKeyIdentifier"},
    {3015, "x509v3KeyUsage"},
    {3016, "x509v3PrivateKeyUsagePeriod"},
    {3017, "x509v3SubjectAlternativeName"},
    {3018, "x509v3IssuerAlternativeNames"},
    {3019, "x509v3BasicConstraints"},
    {3020, "x509v3CRLNumber"},
    {3021, "x509v3ReasonCode"},
    {3023, "x509v3HoldInstructionCode"},
    {3024, "x509v3InvalidityDate"},
    {3027, "x509v3DeltaCRLIndicator"},
    {3028, "x509v3IssuingDistributionPoint"},
    {3029, "x509v3CertificateIssuer"},
    {3030, "x509v3NameConstraints"},
    {3031, "x509v3CRLDistributionPoints"},
    {3032, "x509v3CertPolicies"},
    {3033, "x509v3PolicyMappings"},
    {3035, "x509v3AuthorityKeyIdentifier"},
    {3036, "x509v3PolicyConstraints"},
    {3037, "x509v3ExtendedKeyUsageField"},
    {5000, "Thumbprint-SHA1"},
    {5001, "md2WithRSAEncryption"},
    {5002, "md5WithRSAEncryption"},
    {5003, "sha1WithRSAEncryption"},
    {5006, "DES-ECB"},
    {5007, "DES-CBC"},
    {7000, "dsaEncryption"},
    {7001, "sha1WithDSAEncryption"},
    {7010, "sha1WithECDSAEncryption"},
    {7050, "X9.62 fieldType prime"},
    {7051, "X9.62 fieldType char-2"},
    {7055, "ecdsaEncryption"},
    {8000, "Thumbprint-MD2"},
    {8001, "Thumbprint-MD5"},
    {8022, "RC2-CBC"},
    {8024, "RC4-CBC"},
    {8027, "DES-EDE3-CBC"},
    {8028, "RC5-CBC"},
    {8030, "DES-CDMF"},
    {8090, "X9.62 curve prime192v1"},
    {8091, "X9.62 curve prime192v2"},
    {8092, "X9.62 curve prime192v3"},
    {8093, "X9.62 curve prime239v1"},
    {8094, "X9.62 curve prime239v2"},
    {8095, "X9.62 curve prime239v3"},
    {8096, "X9.62 curve prime256v1"},
    {8111, "pkix-id-pe AuthInfoAccess"},
    {8112, "id-ad ocsp"},
    {8113, "id-ad caIssuers"},
    {8114, "id-ad timeStamp"},
    {8115, "id-ad dvcs"},
    {8116, "id-ad caRepository"},
    {8121, "pkix-id-qt CPSurl"},
    {8122, "pkix-id-qt UserNotice"},
    {8131, "PKIX-IDKP-ServerAuth"},
    {8132, "PKIX-IDKP-ClientAuth"},
    {8133, "PKIX-IDKP-CodeSigning"},
    {8134, "PKIX-IDKP-EmailProtection"},
    {8135, "PKIX-IDKP-IPSec-EndSystem"},
    {8136, "PKIX-IDKP-IPSec-Tunnel"},
    {8137, "PKIX-IDKP-IPSec-User"},
    {8138, "PKIX-IDKP-TimeStamp"},
    {8139, "PKIX-IDKP-OCSPSigning"},
    {8141, "PKIX-IDIT-CAProtEncCert"},
    {8142, "PKIX-IDIT-SignKeyPairTypes"},
    {8143, "PKIX-IDIT-EncKeyPairTypes"},
    {8144, "PKIX-IDIT-PreferredSymmAlg"},
    {8145, "PKIX-IDIT-CAKeyUpdateInfo"},
    {8146, "PKIX-IDIT-CurrentCRL"},
    {8147, "PKIX-IDIT-unsupportedOIDs"},
    {8150, "PKIX-IDIT-keyPairParamReq"},
    {8151, "PKIX-IDIT-keyPairParamRep"},
    {8152, "PKIX-IDIT-revPassphrase"},
    {8153, "PKIX-IDIT-implicitConfirm"},
    {8154, "PKIX-IDIT-confirmWaitTime"},
    {8155, "PKIX-IDIT-origPKIMessage"},
    {9000, "rsaEncryption"},
    {9002, "md2WithRSAEncryption"},
    {9003, "md5WithRSAEncryption"},
    {9004, "sha1WithRSAEncryption"},
    {9011, "PKCS7-Data"},
    {9012, "PKCS7-Signed"},
    {9013, "PKCS7-Envelope"},
    {9014, "PKCS7-SIGandEnv"},
    {9015, "PKCS7-Digested"},
    {9016, "PKCS7-Encrypted"},
    {9021, "EMAIL"},
    {9022, "PKCS9-unstructuredName"},
    {9023, "PKCS9-contentType"},
    {9024, "PKCS9-messageDigest"},
    {9025, "PKCS9-signingTime"},
    {9026, "PKCS9-counterSignature"},
    {9027, "PKCS9-challengePassword"},
    {9028, "PKCS9-unstructuredAddress"},
    {9029, "PKCS9-extendedCertificateAttributes"},
    {9030, "PKCS9-at-issuerAndSerialNumber"},
    {9031, "PKCS9-at-passwordCheck"},
    {9032, "PKCS9-at-publicKey"},
    {9033, "PKCS9-at-signingDescription"},
    {9034, "PKCS9-at-extensionRequest"},
    {9035, "PKCS9-at-smimeCapabilities"},
    {9036, "PKCS9-smime"},
    {9040, "PKCS9-FriendlyName"},
    {9041, "PKCS9-LocalKeyID"},
    {9042, "PKCS9-certTypes"},
    {9043, "PKCS9-crlTypes"},
    {9051, "Netscape-CertType"},
    {9052, "Netscape-Base"},
    {9054, "Netscape-CRL-URL"},
    {9056, "Netscape-POLICY"},
    {9058, "Netscape-Comment"},
    {9061, "PKCS5-Pbe-MD2DES"},
    {9062, "PKCS5-Pbe-MD2RC2"},
    {9063, "PKCS5-Pbe-MD5DES"},
    {9064, "PKCS5-Pbe-MD5RC2"},
    {9065, "PKCS5-Pbe-SHA1DES"},
    {9066, "PKCS5-Pbe-SHA1RC2"},
    {9071, "MOJ-JCertificatePolicy"},
    {9072, "MOJ-Registrar"},
    {9073, "MOJ-RegistCorpInformation"},
    {9101, "id-pkix-ocsp-basic"},
    {9102, "id-pkix-ocsp-nonce"},
    {9103, "id-pkix-ocsp-crl"},
    {9104, "id-pkix-ocsp-response"},
    {9105, "id-pkix-ocsp-nocheck"},
    {9106, "id-pkix-ocsp-archive-cutoff"},
    {9107, "id-pkix-ocsp-service-locator"},
    {10000, "PKCS9-x509Cert"},
    {10001, "PKCS9-sdsiCert"},
    {10002, "PKCS9-x509CRL"},
    {10011, "PKCS12-Pbe-128RC4"},
    {10012, "PKCS12-Pbe-40RC4"},
    {10013, "PKCS12-Pbe-3Key3DES"},
    {10014, "PKCS12-Pbe-2Key3DES"},
    {10015, "PKCS12-Pbe-128RC2"},
    {10016, "PKCS12-Pbe-40RC2"},
    {10101, "Microsoft-CertTrustListSigning"},
    {10103, "Microsoft-ServerGatedCrypto"},
    {10104, "Microsoft-EncFileSystem"},
    {10112, "Microsoft-SmartCardLogon"},
    {10113, "UPN"},
    {10200, "UID"},
    {11001, "PKCS12v1-BagID-Key"},
    {11002, "PKCS12v1-BagID-PKCS8"},
    {11003, "PKCS12v1-BagID-CERT"},
    {11004, "PKCS12v1-BagID-CRL"},
    {11005, "PKCS12v1-BagID-SECLET"},
    {11006, "PKCS12v1-BagID-SAFE"},
};

// Recorded when Asn1Dup itself turns its arguments down. Failures found while measuring carry the
// location of Asn1Skip instead.
constexpr std::uint32_t kLocAsn1Dup = 0xB0;

}  // namespace

// For 0C 02 41 42 the result is 0C 02 41 42 00 00, so out is two octets longer than the element.
// Code that needs the encoded size has to subtract them or measure again.
int Asn1Dup(const std::uint8_t* element, const std::uint8_t* end, Bytes* out) {
  // Emptied before the first check, so a failure leaves no old data behind. For the same reason
  // element must not point into out.
  out->clear();
  // An empty range is reported as a null pointer too, not as the length error Asn1Skip would give.
  if (!element || element >= end) {
    CryptoSetError(kErrNullPointer, kModAsn1, kLocAsn1Dup, 0);
    return -1;
  }
  std::int32_t total = 0;
  const std::uint8_t* next = Asn1Skip(element, end, &total);
  // Asn1Skip has already recorded the reason, so nothing is added here.
  if (!next) return -1;
  // Stops at the end of the first element, whatever follows it in the range. For an indefinite
  // length, next lies after the end-of-contents octets, so the copy includes them.
  out->assign(element, next);
  // Two zeros rather than one, since the 16-bit characters of a BMP string need a terminator of
  // their own width.
  out->push_back(0);
  out->push_back(0);
  return 0;
}

const char* ObjectIdName(std::int32_t code) {
  // Finds the first row whose code is not below the wanted one. Code 3005 lands on its own row;
  // 3006 lands on 3009, and the comparison below turns that into "unknown".
  const auto at = std::lower_bound(std::begin(kObjectNames), std::end(kObjectNames), code,
                                   [](const ObjectNameRow& row, std::int32_t c) { return row.code < c; });
  // The end test has to come first, since a code above the last row leaves no row to read. The
  // returned text is static and must not be freed.
  return at != std::end(kObjectNames) && at->code == code ? at->name : "unknown";
}

}  // namespace DOCDRV
