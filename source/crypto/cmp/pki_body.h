#pragma once
// The records of PKI management message bodies (PKIBody of RFC 4210, kinds
// 0 to 23) and of their parts: certificate templates, proof of
// possession, responses, status and publication information. A body is
// allocated by kind and owns everything it holds; a nested message and a
// general-message entry hold bodies of the same family again. Nothing reads
// or writes these records from DER: they are the in-memory form only.

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <variant>
#include <vector>

#include "crypto/asn1/der.h"
#include "crypto/cmp/mgmt_message.h"
#include "crypto/keys/crypto_key.h"
#include "crypto/x509/cert.h"
#include "crypto/x509/cert_name.h"
#include "crypto/x509/crl.h"

namespace DOCDRV {

constexpr std::int32_t kPkiBodyLastKind = 23;
constexpr std::size_t kPkiMaxChallenges = 8;

// CertTemplate of RFC 4211; version and serial -1 when absent.
struct CertTemplate {
  std::int32_t version = -1;
  std::int32_t serial = -1;
  Bytes serialDer;  // the whole INTEGER of a serial above 32 bits
  std::int32_t sigAlgorithm = 0;
  CertDN issuer;
  std::int32_t notBeforeKind = 0, notAfterKind = 0;
  std::tm notBefore{}, notAfter{};
  CertDN subject;
  KeyPtr publicKey;
  std::vector<CertExtension> extensions;
};

// A GeneralName of RFC 5280: its choice [0] to [8], the element as
// encoded, and the name of a directoryName ([4]).
struct PkiGeneralName {
  std::int32_t choice = 0;
  Bytes element;
  CertDN directoryName;
};

struct PkiStatusInfo {
  std::array<Bytes, 8> blocks;
};

struct PkiCertId {
  CertDN issuer;
  std::int32_t serial = 0;
};

struct PkiPublicationInfo {
  struct Method {
    std::int32_t method = -1;
    std::vector<PkiGeneralName> locations;
  };
  std::array<Method, 4> methods;
};

struct PkiEncryptedValue {
  std::int32_t intendedAlgorithm = 0, symmetricAlgorithm = 0, keyAlgorithm = 0;
  KeyPtr key;
  Bytes encryptedKey, valueHint, encryptedValue;
};

struct PkiCertifiedKeyPair {
  std::unique_ptr<Cert> cert;
  std::unique_ptr<PkiEncryptedValue> encryptedCert, privateKey;
  std::unique_ptr<PkiPublicationInfo> publicationInfo;
};

struct PkiCertResponse {
  std::int32_t certReqId = 0;
  std::vector<PkiStatusInfo> status;
  std::unique_ptr<PkiCertifiedKeyPair> certifiedKeyPair;
  std::int32_t rspInfoKind = 0;
  Bytes rspInfo;
};

struct PkiMacValue {
  std::int32_t algorithm = 0, length = 0;
  Bytes value;
};

struct PkiAlgorithmAndValue {
  struct Triple {
    std::int32_t code = -1;
    std::int32_t length = 0;
    Bytes block;
  };
  Triple algorithm, value;
};

struct PkiSigningKeyInput {
  CertDN sender;
  std::unique_ptr<PkiMacValue> publicKeyMac;
  KeyPtr publicKey;
  Bytes block;
};

struct PkiProofOfPossession {
  std::int32_t kind = -1;
  std::unique_ptr<PkiSigningKeyInput> signingKeyInput;
  std::unique_ptr<PkiAlgorithmAndValue> signature, keyEncipherment;
};

// A record that names something it does not own, with its flag.
struct PkiFlaggedPointer {
  const void* pointer = nullptr;
  std::uint8_t flag = 0xFF;
};

struct PkiCertRequest {
  CertTemplate certTemplate;
  std::vector<CertExtension> controls, regInfo;
  std::unique_ptr<PkiProofOfPossession> pop;
};

struct PkiRevDetails {
  CertTemplate certDetails;
  std::vector<CertExtension> crlEntryDetails;
};

struct PkiChallenge {
  Bytes witness, challenge;
};

struct PkiBody;
using PkiBodyPtr = std::unique_ptr<PkiBody>;

// A general-message entry (genm, genp): by its kind a body, a revocation
// list or a certificate.
struct PkiGeneralEntry {
  enum Kind : std::int32_t { kBody = 0, kCrl = 1, kCert = 2 };
  PkiGeneralEntry();
  ~PkiGeneralEntry();
  PkiGeneralEntry(PkiGeneralEntry&&) noexcept;
  PkiGeneralEntry& operator=(PkiGeneralEntry&&) noexcept;
  std::int32_t kind = kBody;
  PkiBodyPtr body;
  std::unique_ptr<Crl> crl;
  std::unique_ptr<Cert> cert;
};

// The records of the body kinds.
struct PkiRequests { std::vector<PkiCertRequest> requests; };                // 0 2 7 9 13
struct PkiResponses {                                                        // 1 3 8 14
  std::vector<std::unique_ptr<Cert>> caPubs;
  std::vector<PkiCertResponse> responses;
};
struct PkiOneCert { std::unique_ptr<Cert> cert; };                           // 4 16
struct PkiChallenges { std::vector<PkiChallenge> challenges; };              // 5
struct PkiNothing {};                                                        // 6 19
struct PkiKeyRecovery {                                                      // 10
  std::vector<PkiStatusInfo> status;
  std::unique_ptr<Cert> newSigCert;
  std::vector<std::unique_ptr<Cert>> caCerts;
  std::vector<PkiCertifiedKeyPair> keyPairHist;
};
struct PkiRevocations { std::vector<PkiRevDetails> details; };               // 11
struct PkiRevocationReply {                                                  // 12
  std::vector<PkiStatusInfo> status;
  std::vector<PkiCertId> revCerts;
  std::vector<std::unique_ptr<Crl>> crls;
};
struct PkiKeyUpdateAnnouncement { std::array<std::unique_ptr<Cert>, 3> certs; };  // 15
struct PkiCaAnnouncement {                                                   // 17
  CertDN ca;
  std::vector<CertExtension> extensions;
};
struct PkiCrlAnnouncement { std::unique_ptr<Crl> crl; };                     // 18
struct PkiNested { MgmtMessagePtr message; };                                // 20
struct PkiGeneral { std::vector<PkiGeneralEntry> entries; };                 // 21 22
struct PkiErrorBody {                                                        // 23
  std::vector<PkiStatusInfo> status;
  std::array<Bytes, 8> blocks;
};

struct PkiBody {
  std::int32_t kind = 0;
  std::variant<PkiNothing, PkiRequests, PkiResponses, PkiOneCert, PkiChallenges, PkiKeyRecovery,
               PkiRevocations, PkiRevocationReply, PkiKeyUpdateAnnouncement, PkiCaAnnouncement,
               PkiCrlAnnouncement, PkiNested, PkiGeneral, PkiErrorBody>
      record;
};

// A body of the kind with the empty record of the kind; null with "bad
// parameter" (CMP location 48) for a kind outside 0..23.
PkiBodyPtr PkiBodyNew(std::int32_t kind);
// Releases the body with everything it owns; always null.
std::nullptr_t PkiBodyFree(PkiBodyPtr body);

std::unique_ptr<CertTemplate> CertTemplateNew();
// A deep copy (names, key, extensions and serial element); null with "null
// pointer" (location 65) for a null template, and with "memory alloc" at the
// same location when a part cannot be copied.
std::unique_ptr<CertTemplate> CertTemplateDup(const CertTemplate* source);

}  // namespace DOCDRV
