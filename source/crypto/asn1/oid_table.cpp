/*
 * Translates between the toolkit's integer codes and the other forms of an object identifier: DER
 * element, dotted text and short name. All of it rests on one constant table and no changing
 * state, so the functions can be called in any order. Writing goes from code to row to dotted text
 * to content octets, which are then wrapped as an element. Reading runs the other way and compares
 * the resulting dotted text with the rows. The two directions differ on purpose for a few codes.
 * The element functions report failure as -1, the text and content converters as an empty result.
 */
#include "crypto/asn1/oid_table.h"

#include <cstdlib>

#include "crypto/error/crypto_error.h"

namespace DOCDRV {
namespace {

// One identifier in the forms the functions translate between. A new row makes its identifier
// writable, readable and nameable at once, unless DecodesOnly or EncodesOnly restricts it.
struct OidRow {
  std::int32_t code;
  const char* dotted;
  // A label for output, not a key: kOidSha1WithRsaOiw and kOidSha1WithRsa share
  // "sha1WithRSAEncryption", and "timeStamping" occurs twice as well.
  const char* name;
};

// Besides the identifiers of the classic toolkit, the table holds those
// that today's files cannot do without: SHA-2 digests and the signatures
// made with them, PBES2 with PBKDF2, HMAC-SHA-2 and AES (the default of
// current PKCS #12 writers), the NIST curves P-384 and P-521, and the name
// attributes of current certificates (serialNumber, givenName,
// organizationIdentifier, jurisdiction, domainComponent and the like).
// Without them such certificates and containers would not be read.
const OidRow kOids[] = {
    {kOidCountryName, "2.5.4.6", "C"},
    {kOidStateOrProvinceName, "2.5.4.8", "ST"},
    {kOidLocalityName, "2.5.4.7", "L"},
    {kOidOrganizationName, "2.5.4.10", "O"},
    {kOidOrganizationalUnitName, "2.5.4.11", "OU"},
    {kOidCommonName, "2.5.4.3", "CN"},
    {kOidSurname, "2.5.4.4", "SN"},
    {kOidSerialNumber, "2.5.4.5", "serialNumber"},
    {kOidStreetAddress, "2.5.4.9", "street"},
    {kOidTitle, "2.5.4.12", "title"},
    {kOidDescription, "2.5.4.13", "description"},
    {kOidBusinessCategory, "2.5.4.15", "businessCategory"},
    {kOidPostalAddress, "2.5.4.16", "postalAddress"},
    {kOidPostalCode, "2.5.4.17", "postalCode"},
    {kOidPostOfficeBox, "2.5.4.18", "postOfficeBox"},
    {kOidName, "2.5.4.41", "name"},
    {kOidGivenName, "2.5.4.42", "GN"},
    {kOidInitials, "2.5.4.43", "initials"},
    {kOidGenerationQualifier, "2.5.4.44", "generationQualifier"},
    {kOidUniqueIdentifier, "2.5.4.45", "x500UniqueIdentifier"},
    {kOidDnQualifier, "2.5.4.46", "dnQualifier"},
    {kOidPseudonym, "2.5.4.65", "pseudonym"},
    {kOidRole, "2.5.4.72", "role"},
    {kOidOrganizationIdentifier, "2.5.4.97", "organizationIdentifier"},
    {kOidDomainComponent, "0.9.2342.19200300.100.1.25", "DC"},
    {kOidJurisdictionLocality, "1.3.6.1.4.1.311.60.2.1.1", "jurisdictionL"},
    {kOidJurisdictionState, "1.3.6.1.4.1.311.60.2.1.2", "jurisdictionST"},
    {kOidJurisdictionCountry, "1.3.6.1.4.1.311.60.2.1.3", "jurisdictionC"},
    {kOidSubjectKeyIdentifier, "2.5.29.14", "x509v3SubjectKeyIdentifier"},
    {kOidKeyUsage, "2.5.29.15", "x509v3KeyUsage"},
    {kOidPrivateKeyUsagePeriod, "2.5.29.16", "x509v3PrivateKeyUsagePeriod"},
    {kOidSubjectAltName, "2.5.29.17", "x509v3SubjectAlternativeName"},
    {kOidIssuerAltName, "2.5.29.18", "x509v3IssuerAlternativeName"},
    {kOidBasicConstraints, "2.5.29.19", "x509v3BasicConstraints"},
    {kOidCrlNumber, "2.5.29.20", "x509v3CRLNumber"},
    {kOidCrlReason, "2.5.29.21", "x509v3CRLReason"},
    {kOidDeltaCrlIndicator, "2.5.29.27", "x509v3DeltaCRLIndicator"},
    {kOidIssuingDistributionPoint, "2.5.29.28", "x509v3IssuingDistributionPoint"},
    {kOidCertificateIssuer, "2.5.29.29", "x509v3CertificateIssuer"},
    {kOidNameConstraints, "2.5.29.30", "x509v3NameConstraints"},
    {kOidCrlDistributionPoints, "2.5.29.31", "x509v3CRLDistributionPoints"},
    {kOidCertificatePolicies, "2.5.29.32", "x509v3CertPolicies"},
    {kOidPolicyMappings, "2.5.29.33", "x509v3PolicyMappings"},
    {kOidAuthorityKeyIdentifier, "2.5.29.35", "x509v3AuthorityKeyIdentifier"},
    {kOidPolicyConstraints, "2.5.29.36", "x509v3PolicyConstraints"},
    {kOidExtendedKeyUsage, "2.5.29.37", "x509v3ExtendedKeyUsageField"},
    {kOidEmailAddress, "1.2.840.113549.1.9.1", "EMAIL"},
    {kOidUnstructuredName, "1.2.840.113549.1.9.2", "unstructuredName"},
    {kOidChallengePassword, "1.2.840.113549.1.9.7", "challengePassword"},
    {kOidExtensionRequest, "1.2.840.113549.1.9.14", "extReq"},
    {kOidUserId, "0.9.2342.19200300.100.1.1", "UID"},
    {kOidSha1, "1.3.14.3.2.26", "sha1"},
    {kOidMd2WithRsaOiw, "1.3.14.3.2.24", "md2WithRSAEncryption"},
    {kOidMd5WithRsaOiw, "1.3.14.3.2.25", "md5WithRSAEncryption"},
    {kOidSha1WithRsaOiw, "1.3.14.3.2.29", "sha1WithRSAEncryption"},
    {kOidDesCbc, "1.3.14.3.2.7", "DES-CBC"},
    {kOidDsa, "1.2.840.10040.4.1", "id-dsa"},
    {kOidDsaWithSha1, "1.2.840.10040.4.3", "dsa-with-sha1"},
    {kOidEcdsaWithSha1, "1.2.840.10045.4.1", "ecdsa-with-SHA1"},
    {kOidSecp384r1, "1.3.132.0.34", "secp384r1"},
    {kOidSecp521r1, "1.3.132.0.35", "secp521r1"},
    {kOidEcdsaWithSha256, "1.2.840.10045.4.3.2", "ecdsa-with-SHA256"},
    {kOidEcdsaWithSha384, "1.2.840.10045.4.3.3", "ecdsa-with-SHA384"},
    {kOidEcdsaWithSha512, "1.2.840.10045.4.3.4", "ecdsa-with-SHA512"},
    {kOidPrimeField, "1.2.840.10045.1.1", "X9.62 fieldType prime"},
    {kOidEcPublicKey, "1.2.840.10045.2.1", "id-ecPublicKey"},
    {kOidMd2, "1.2.840.113549.2.2", "md2"},
    {kOidMd5, "1.2.840.113549.2.5", "md5"},
    {kOidHmacWithSha1, "1.2.840.113549.2.7", "hmacWithSHA1"},
    {kOidHmacWithSha256, "1.2.840.113549.2.9", "hmacWithSHA256"},
    {kOidHmacWithSha384, "1.2.840.113549.2.10", "hmacWithSHA384"},
    {kOidHmacWithSha512, "1.2.840.113549.2.11", "hmacWithSHA512"},
    {kOidRc2Cbc, "1.2.840.113549.3.2", "RC2-CBC"},
    {kOidDesEde3Cbc, "1.2.840.113549.3.7", "DES-EDE3-CBC"},
    {kOidPrime192v1, "1.2.840.10045.3.1.1", "X9.62 curve prime192v1"},
    {kOidPrime239v1, "1.2.840.10045.3.1.4", "X9.62 curve prime239v1"},
    {kOidPrime256v1, "1.2.840.10045.3.1.7", "X9.62 curve prime256v1"},
    {kOidAuthorityInfoAccess, "1.3.6.1.5.5.7.1.1", "authorityInfoAccess"},
    {kOidAccessOcsp, "1.3.6.1.5.5.7.48.1", "OCSP"},
    {kOidAccessCaIssuers, "1.3.6.1.5.5.7.48.2", "caIssuers"},
    {kOidOcspNoCheck, "1.3.6.1.5.5.7.48.1.5", "OCSP No Check"},
    {kOidNetscapeCertType, "2.16.840.1.113730.1.1", "Netscape Cert Type"},
    {kOidNetscapeCaRevocationUrl, "2.16.840.1.113730.1.4", "nsCaRevocationUrl"},
    {kOidNetscapeComment, "2.16.840.1.113730.1.13", "nsComment"},
    {kOidRegistryPolicies, "1.2.392.100300.1.1.1", "MOJ-JCertificatePolicy"},
    {kOidRegistrar, "1.2.392.100300.1.1.2", "MOJ-Registrar"},
    {kOidRegistryCorporation, "1.2.392.100300.1.1.3", "MOJ-RegistCorpInformation"},
    {kOidRegistryKeyData, "1.2.392.100300.1.2.105", "MOJ-KeyData"},
    {kOidRegistryOctets, "1.2.392.100300.1.2.104", "MOJ-Octets"},
    {kOidRegistryIdTriples, "1.2.392.100300.1.2.21", "MOJ-IdTriples"},
    {kOidRegistryNumberedTriples, "1.2.392.100300.1.2.22", "MOJ-NumberedIdTriples"},
    {kOidRegistryCertificate, "1.2.392.100300.1.2.1", "MOJ-Certificate"},
    {kOidRegistryReference, "1.2.392.100300.1.2.2", "MOJ-Reference"},
    {kOidQualifierCps, "1.3.6.1.5.5.7.2.1", "Policy Qualifier CPS"},
    {kOidQualifierUserNotice, "1.3.6.1.5.5.7.2.2", "Policy Qualifier User Notice"},
    {kOidItCaProtEncCert, "1.3.6.1.5.5.7.4.1", "caProtEncCert"},
    {kOidItSignKeyPairTypes, "1.3.6.1.5.5.7.4.2", "signKeyPairTypes"},
    {kOidItEncKeyPairTypes, "1.3.6.1.5.5.7.4.3", "encKeyPairTypes"},
    {kOidItPreferredSymmAlg, "1.3.6.1.5.5.7.4.4", "preferredSymmAlg"},
    {kOidItCaKeyUpdateInfo, "1.3.6.1.5.5.7.4.5", "caKeyUpdateInfo"},
    {kOidItCurrentCrl, "1.3.6.1.5.5.7.4.6", "currentCRL"},
    {kOidItUnsupportedOids, "1.3.6.1.5.5.7.4.7", "unsupportedOIDs"},
    {kOidItKeyPairParamReq, "1.3.6.1.5.5.7.4.10", "keyPairParamReq"},
    {kOidItKeyPairParamRep, "1.3.6.1.5.5.7.4.11", "keyPairParamRep"},
    {kOidItRevPassphrase, "1.3.6.1.5.5.7.4.12", "revPassphrase"},
    {kOidItImplicitConfirm, "1.3.6.1.5.5.7.4.13", "implicitConfirm"},
    {kOidItConfirmWaitTime, "1.3.6.1.5.5.7.4.14", "confirmWaitTime"},
    {kOidItOrigPkiMessage, "1.3.6.1.5.5.7.4.15", "origPKIMessage"},
    {kOidRsaEncryption, "1.2.840.113549.1.1.1", "rsaEncryption"},
    {kOidMd2WithRsa, "1.2.840.113549.1.1.2", "md2WithRSAEncryption"},
    {kOidMd5WithRsa, "1.2.840.113549.1.1.4", "md5WithRSAEncryption"},
    {kOidSha1WithRsa, "1.2.840.113549.1.1.5", "sha1WithRSAEncryption"},
    {kOidData, "1.2.840.113549.1.7.1", "pkcs7-data"},
    {kOidSignedData, "1.2.840.113549.1.7.2", "pkcs7-signedData"},
    {kOidEnvelopedData, "1.2.840.113549.1.7.3", "pkcs7-envelopedData"},
    {kOidSignedAndEnvelopedData, "1.2.840.113549.1.7.4", "pkcs7-signedAndEnvelopedData"},
    {kOidDigestedData, "1.2.840.113549.1.7.5", "pkcs7-digestData"},
    {kOidEncryptedData, "1.2.840.113549.1.7.6", "pkcs7-encryptedData"},
    {kOidContentType, "1.2.840.113549.1.9.3", "contentType"},
    {kOidMessageDigest, "1.2.840.113549.1.9.4", "messageDigest"},
    {kOidSigningTime, "1.2.840.113549.1.9.5", "signingTime"},
    {kOidSmimeCapabilities, "1.2.840.113549.1.9.15", "SMIME-CAPS"},
    {kOidFriendlyName, "1.2.840.113549.1.9.20", "friendlyName"},
    {kOidLocalKeyId, "1.2.840.113549.1.9.21", "localKeyID"},
    {kOidPbeMd2Des, "1.2.840.113549.1.5.1", "pbeWithMD2AndDES-CBC"},
    {kOidPbeMd2Rc2, "1.2.840.113549.1.5.4", "pbeWithMD2AndRC2-CBC"},
    {kOidPbeMd5Des, "1.2.840.113549.1.5.3", "pbeWithMD5AndDES-CBC"},
    {kOidPbeMd5Rc2, "1.2.840.113549.1.5.6", "pbeWithMD5AndRC2-CBC"},
    {kOidPbeSha1Des, "1.2.840.113549.1.5.10", "pbeWithSHA1AndDES-CBC"},
    {kOidPbeSha1Rc2, "1.2.840.113549.1.5.11", "pbeWithSHA1AndRC2-CBC"},
    {kOidPbkdf2, "1.2.840.113549.1.5.12", "PBKDF2"},
    {kOidPbes2, "1.2.840.113549.1.5.13", "PBES2"},
    {kOidX509Certificate, "1.2.840.113549.1.9.22.1", "x509Certificate"},
    {kOidX509Crl, "1.2.840.113549.1.9.23.1", "x509Crl"},
    {kOidPbeSha1Rc4_128, "1.2.840.113549.1.12.1.1", "pbeWithSHA1And128BitRC4"},
    {kOidPbeSha1Rc4_40, "1.2.840.113549.1.12.1.2", "pbeWithSHA1And40BitRC4"},
    {kOidPbeSha1Des3Key3, "1.2.840.113549.1.12.1.3", "pbeWithSHA1And3-KeyTripleDES-CBC"},
    {kOidPbeSha1Des3Key2, "1.2.840.113549.1.12.1.4", "pbeWithSHA1And2-KeyTripleDES-CBC"},
    {kOidPbeSha1Rc2_128, "1.2.840.113549.1.12.1.5", "pbeWithSHA1And128BitRC2-CBC"},
    {kOidPbeSha1Rc2_40, "1.2.840.113549.1.12.1.6", "pbeWithSHA1And40BitRC2-CBC"},
    {kOidKeyBag, "1.2.840.113549.1.12.10.1.1", "keyBag"},
    {kOidShroudedKeyBag, "1.2.840.113549.1.12.10.1.2", "pkcs8ShroudedKeyBag"},
    {kOidCertBag, "1.2.840.113549.1.12.10.1.3", "certBag"},
    {kOidCrlBag, "1.2.840.113549.1.12.10.1.4", "crlBag"},
    {kOidSecretBag, "1.2.840.113549.1.12.10.1.5", "secretBag"},
    {kOidSafeContentsBag, "1.2.840.113549.1.12.10.1.6", "safeContentsBag"},
    {kOidAes128Cbc, "2.16.840.1.101.3.4.1.2", "AES-128-CBC"},
    {kOidAes192Cbc, "2.16.840.1.101.3.4.1.22", "AES-192-CBC"},
    {kOidAes256Cbc, "2.16.840.1.101.3.4.1.42", "AES-256-CBC"},
    {kOidSha256, "2.16.840.1.101.3.4.2.1", "sha256"},
    {kOidSha384, "2.16.840.1.101.3.4.2.2", "sha384"},
    {kOidSha512, "2.16.840.1.101.3.4.2.3", "sha512"},
    {kOidDsaWithSha224, "2.16.840.1.101.3.4.3.1", "dsa_with_SHA224"},
    {kOidDsaWithSha256, "2.16.840.1.101.3.4.3.2", "dsa_with_SHA256"},
    {kOidDsaWithSha384, "2.16.840.1.101.3.4.3.3", "dsa_with_SHA384"},
    {kOidDsaWithSha512, "2.16.840.1.101.3.4.3.4", "dsa_with_SHA512"},
    {kOidSha256WithRsa, "1.2.840.113549.1.1.11", "sha256WithRSAEncryption"},
    {kOidSha384WithRsa, "1.2.840.113549.1.1.12", "sha384WithRSAEncryption"},
    {kOidSha512WithRsa, "1.2.840.113549.1.1.13", "sha512WithRSAEncryption"},
    {kOidSubjectDirectoryAttributes, "2.5.29.9", "x509v3SubjectDirectoryAttributes"},
    {kOidHoldInstructionCode, "2.5.29.23", "x509v3HoldInstructionCode"},
    {kOidInvalidityDate, "2.5.29.24", "x509v3InvalidityDate"},
    {kOidDesEcb, "1.3.14.3.2.6", "DES-ECB"},
    {kOidCharacteristicTwoField, "1.2.840.10045.1.2", "X9.62 fieldType characteristic-two"},
    {kOidRc4, "1.2.840.113549.3.4", "RC4"},
    {kOidRc5Cbc, "1.2.840.113549.3.8", "RC5-CBC"},
    {kOidDesCdmf, "1.2.840.113549.3.10", "DES-CDMF"},
    {kOidPrime192v2, "1.2.840.10045.3.1.2", "X9.62 curve prime192v2"},
    {kOidPrime192v3, "1.2.840.10045.3.1.3", "X9.62 curve prime192v3"},
    {kOidPrime239v2, "1.2.840.10045.3.1.5", "X9.62 curve prime239v2"},
    {kOidPrime239v3, "1.2.840.10045.3.1.6", "X9.62 curve prime239v3"},
    {kOidAccessTimeStamping, "1.3.6.1.5.5.7.48.3", "timeStamping"},
    {kOidAccessDvcs, "1.3.6.1.5.5.7.48.4", "DVCS"},
    {kOidAccessCaRepository, "1.3.6.1.5.5.7.48.5", "caRepository"},
    {kOidKpServerAuth, "1.3.6.1.5.5.7.3.1", "serverAuth"},
    {kOidKpClientAuth, "1.3.6.1.5.5.7.3.2", "clientAuth"},
    {kOidKpCodeSigning, "1.3.6.1.5.5.7.3.3", "codeSigning"},
    {kOidKpEmailProtection, "1.3.6.1.5.5.7.3.4", "emailProtection"},
    {kOidKpIpsecEndSystem, "1.3.6.1.5.5.7.3.5", "ipsecEndSystem"},
    {kOidKpIpsecTunnel, "1.3.6.1.5.5.7.3.6", "ipsecTunnel"},
    {kOidKpIpsecUser, "1.3.6.1.5.5.7.3.7", "ipsecUser"},
    {kOidKpTimeStamping, "1.3.6.1.5.5.7.3.8", "timeStamping"},
    {kOidKpOcspSigning, "1.3.6.1.5.5.7.3.9", "OCSPSigning"},
    {kOidCounterSignature, "1.2.840.113549.1.9.6", "countersignature"},
    {kOidUnstructuredAddress, "1.2.840.113549.1.9.8", "unstructuredAddress"},
    {kOidExtendedCertificateAttributes, "1.2.840.113549.1.9.9", "extendedCertificateAttributes"},
    {kOidIssuerAndSerialNumber, "1.2.840.113549.1.9.10", "issuerAndSerialNumber"},
    {kOidPasswordCheck, "1.2.840.113549.1.9.11", "passwordCheck"},
    {kOidPublicKeyAttribute, "1.2.840.113549.1.9.12", "publicKey"},
    {kOidSigningDescription, "1.2.840.113549.1.9.13", "signingDescription"},
    {kOidSmimeModules, "1.2.840.113549.1.9.16", "smime"},
    {kOidCertTypes, "1.2.840.113549.1.9.22", "certTypes"},
    {kOidCrlTypes, "1.2.840.113549.1.9.23", "crlTypes"},
    {kOidNetscapeBaseUrl, "2.16.840.1.113730.1.2", "nsBaseUrl"},
    {kOidNetscapeRevocationUrl, "2.16.840.1.113730.1.3", "nsRevocationUrl"},
    {kOidNetscapeRenewalUrl, "2.16.840.1.113730.1.7", "nsRenewalUrl"},
    {kOidNetscapeCaPolicyUrl, "2.16.840.1.113730.1.8", "nsCaPolicyUrl"},
    {kOidNetscapeSslServerName, "2.16.840.1.113730.1.12", "nsSslServerName"},
    {kOidOcspBasic, "1.3.6.1.5.5.7.48.1.1", "basicOCSPResponse"},
    {kOidOcspNonce, "1.3.6.1.5.5.7.48.1.2", "Nonce"},
    {kOidOcspCrl, "1.3.6.1.5.5.7.48.1.3", "CrlID"},
    {kOidOcspResponse, "1.3.6.1.5.5.7.48.1.4", "acceptableResponses"},
    {kOidOcspArchiveCutoff, "1.3.6.1.5.5.7.48.1.6", "archiveCutoff"},
    {kOidOcspServiceLocator, "1.3.6.1.5.5.7.48.1.7", "serviceLocator"},
    {kOidSdsiCertificate, "1.2.840.113549.1.9.22.2", "sdsiCertificate"},
    {kOidMsCtlSigning, "1.3.6.1.4.1.311.10.3.1", "msCTLSign"},
    {kOidMsServerGatedCrypto, "1.3.6.1.4.1.311.10.3.3", "msSGC"},
    {kOidMsEncryptingFileSystem, "1.3.6.1.4.1.311.10.3.4", "msEFS"},
    {kOidMsSmartcardLogon, "1.3.6.1.4.1.311.20.2.2", "msSmartcardLogin"},
    {kOidMsUpn, "1.3.6.1.4.1.311.20.2.3", "msUPN"},
};

// Scans from the top because the rows are not sorted by code (kOidSecp384r1, 5034, comes after
// kOidEcdsaWithSha1, 7010), so a binary search would miss entries. Were a code listed twice, the
// first row would win. The result points into the constant table and is not to be freed; null
// means the code has no row.
const OidRow* FindCode(std::int32_t code) {
  for (const OidRow& row : kOids)
    if (row.code == code) return &row;
  return nullptr;
}

// subjectDirectoryAttributes is recognised in certificates but never
// written; three Netscape URL identifiers are written on request but read
// back as unknown identifiers, so their extensions keep only their DER.
bool DecodesOnly(std::int32_t code) { return code == kOidSubjectDirectoryAttributes; }
// Asked by CryptoOidRead after a row has matched, and not by CryptoOidWrite. So
// kOidNetscapeRenewalUrl is written as 2.16.840.1.113730.1.7, while the same element read back
// gives 0.
bool EncodesOnly(std::int32_t code) {
  return code == kOidNetscapeRevocationUrl || code == kOidNetscapeRenewalUrl ||
         code == kOidNetscapeSslServerName;
}

// Location values handed to CryptoSetError, so that an error shows whether reading or writing an
// identifier failed.
constexpr int kLocOidRead = 80, kLocOidWrite = 81;

}  // namespace

// Parses the arcs first and encodes only when all of them are acceptable, so a refused text never
// yields partial octets. Example: 1.2.840.10045.1.1 gives 2A (1 * 40 + 2), 86 48 (840), CE 3D
// (10045), 01 and 01, seven octets in all.
Bytes OidTextToContent(const std::string& dotted) {
  std::vector<std::uint64_t> arcs;
  const char* p = dotted.c_str();
  while (*p) {
    // Each arc must begin with a digit. strtoull alone would skip blanks and take a sign, turning
    // "-1" into a huge number. The test also refuses an empty arc, as in "1..2", where the second
    // dot stands in the place of a digit.
    if (*p < '0' || *p > '9') return {};
    char* next = nullptr;
    const unsigned long long v = std::strtoull(p, &next, 10);
    // Arcs are limited to 32 bits. A number too long even for 64 bits is caught here too, since
    // strtoull then returns its largest value.
    if (v > 0xFFFFFFFFull) return {};
    arcs.push_back(v);
    p = next;
    // A dot leads on to the next arc and the end of the text ends the loop. Any other character
    // after the digits, such as the blank in "2.5 4", refuses the whole text.
    if (*p == '.')
      ++p;
    else if (*p)
      return {};
  }
  // At least three arcs, and the first two must fit the one octet they
  // share (first * 40 + second, second below 40 under every first arc).
  if (arcs.size() < 3 || arcs[0] > 2 || arcs[1] > 39) return {};
  Bytes out;
  // Appends one arc in base 128, most significant group first. The groups come off the low end, so
  // they are collected in tmp and emitted backwards, with the top bit set on all but the last. For
  // 840 (6 * 128 + 72) tmp holds 48 06 and the output is 86 48.
  auto put = [&out](std::uint64_t v) {
    // Ten groups of seven bits hold any 64-bit value; the arcs let through above need at most
    // five.
    std::uint8_t tmp[10];
    int n = 0;
    // The body runs at least once, so that a zero arc still yields its octet 00. secp384r1,
    // 1.3.132.0.34, depends on this: 2B 81 04 00 22.
    do {
      tmp[n++] = static_cast<std::uint8_t>(v & 0x7F);
      v >>= 7;
    } while (v);
    while (n > 1) out.push_back(static_cast<std::uint8_t>(tmp[--n] | 0x80));
    out.push_back(tmp[0]);
  };
  // At most 2 * 40 + 39 = 119 after the checks above, so the joined arcs always take a single
  // octet.
  put(arcs[0] * 40 + arcs[1]);
  for (std::size_t i = 2; i < arcs.size(); ++i) put(arcs[i]);
  return out;
}

// Rebuilds the arcs seven bits at a time and prints each when its last octet arrives. An empty
// result means the octets have no dotted form; the cause is not reported, so CryptoOidRead looks
// at the content again to tell an unfinished arc from an unusual one. It accepts more than
// OidTextToContent does: 88 37 reads as 2.999, whose second arc the writer refuses.
std::string OidContentToText(const std::uint8_t* content, std::size_t length) {
  std::string text;
  std::uint64_t v = 0;
  // The first value read carries two arcs and is split; the later ones carry one each.
  bool first = true;
  for (std::size_t i = 0; i < length; ++i) {
    // v is zero here only at the start of an arc, because a leading 80 is the one continuation
    // octet that would leave it at zero. An 80 further inside an arc is ordinary data and passes.
    if (v == 0 && content[i] == 0x80) return {};  // non-minimal arc
    // The top eight bits must be clear before the shift by seven, so no bit is lost and an arc
    // stays below 2^63. Without this test a long arc could wrap round and print as the number of a
    // known identifier.
    if (v >> 56) return {};
    v = v << 7 | (content[i] & 0x7F);
    // A set top bit announces more octets of the same arc, so nothing is printed yet.
    if (content[i] & 0x80) continue;
    if (first) {
      // The second arc is below 40 under first arcs 0 and 1, so a value from 80 up can only belong
      // to arc 2, however large it is. 2A is 42 and gives 1.2; 55 is 85 and gives 2.5, where a
      // plain division by 40 would also give 2 but 78 (120) would wrongly give 3.0.
      const std::uint64_t top = v < 80 ? v / 40 : 2;
      text = std::to_string(top) + "." + std::to_string(v - 40 * top);
      first = false;
    } else {
      text += "." + std::to_string(v);
    }
    // Must be cleared for each arc: the next one accumulates from zero, and the test for a leading
    // 80 relies on it.
    v = 0;
  }
  // Empty content names nothing, and a last octet with its top bit set leaves an arc unfinished.
  // Arcs already printed are discarded, so a truncated identifier is not taken for a shorter one.
  if (length == 0 || (content[length - 1] & 0x80)) return {};
  return text;
}

// A code without a row and a code that is only read fail alike, before anything is appended, so
// out is unchanged after -1.
int CryptoOidWrite(std::int32_t code, Bytes& out) {
  const OidRow* row = DecodesOnly(code) ? nullptr : FindCode(code);
  if (!row) {
    CryptoSetError(kErrUnsupportedParameter, kModAsn1, kLocOidWrite, 0);
    return -1;
  }
  // Encoded anew on each call. The result is not tested for being empty, since the rows keep the
  // rules of OidTextToContent; a new row must keep them too.
  const Bytes content = OidTextToContent(row->dotted);
  Asn1SetTLV(out, kTagOid, content.data(), content.size());
  return 0;
}

// Three outcomes need to be told apart: a positive code for a known identifier, 0 for a
// well-formed one to be treated as unknown, and -1 for a broken element. A caller that tests only
// for zero or non-zero would take -1 for a code.
std::int32_t CryptoOidRead(const std::uint8_t* element, const std::uint8_t* end,
                           std::int32_t* size) {
  Bytes content;
  std::int32_t n = 0;
  // Cleared first, so a caller finds 0 rather than an old value when the element is refused early.
  if (size) *size = 0;
  // The null and range tests must come before the tag is read, since an empty range has no octet
  // to look at.
  if (!element || element >= end || *element != kTagOid) {
    CryptoSetError(kErrAsn1NotOid, kModAsn1, kLocOidRead, 0);
    return -1;
  }
  if (Asn1GetOid(element, end, &n, &content) != 0) return -1;
  // Set before the content is judged, so the size is also available when the identifier turns out
  // to be unknown.
  if (size) *size = n;
  const std::string dotted = OidContentToText(content.data(), content.size());
  // Complete content that has no dotted form (an arc padded with leading
  // 0x80 octets, or one beyond 64 bits) matches no identifier of the table
  // octet for octet: an unknown identifier, not a broken element.
  if (dotted.empty() && !content.empty() && !(content.back() & 0x80)) return 0;
  // What remains is empty content or an arc cut off by the end. 2A 86 fails here, while 2A 80 01
  // has a padded but finished arc and has already returned 0.
  if (dotted.empty()) {
    CryptoSetError(kErrAsn1BadOid, kModAsn1, kLocOidRead, 0);
    return -1;
  }
  // The whole identifier is compared. Comparing only some of its octets
  // would give an identifier of another arc (1.3.6.1.5.5.7.48.9.5, say) the
  // meaning of a known one (OCSP no-check, 1.3.6.1.5.5.7.48.1.5, which tells
  // a verifier to skip revocation checks).
  for (const OidRow& row : kOids)
    if (dotted == row.dotted) return EncodesOnly(row.code) ? 0 : row.code;
  // Complete but not listed. This is an ordinary result, and no error is set for it here.
  return 0;
}

// Restricted codes are named as well, because neither DecodesOnly nor EncodesOnly is asked. The
// result is a string of its own, not a pointer into the table.
std::string CryptoObjectName(std::int32_t code) {
  const OidRow* row = FindCode(code);
  return row ? row->name : std::string();
}

// Gives the table's text unchanged, without passing through the octets, and like CryptoObjectName
// sets no error for an unknown code.
std::string CryptoOidDotted(std::int32_t code) {
  const OidRow* row = FindCode(code);
  return row ? row->dotted : std::string();
}

}  // namespace DOCDRV
