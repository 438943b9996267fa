/*
 * Creates, releases and copies the in-memory records of PKI message bodies. PkiBodyNew picks the
 * variant alternative through PkiRecordOfKind and stores the kind beside it, so the two agree from
 * the start. CertTemplateDup makes an independent template, with the public key duplicated through
 * KeyDup.
 */
#include "crypto/cmp/pki_body.h"

#include "crypto/error/crypto_error.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocPkiBodyNew = 48, kLocTemplateDup = 65;

// The record a body of the kind starts with.
bool PkiRecordOfKind(std::int32_t kind, PkiBody& body) {
  switch (kind) {
    // Several kinds share one record type, so the variant alternative alone does not tell a kind:
    // 0 and 2 both hold PkiRequests. Code that needs the kind must read body.kind.
    case 0: case 2: case 7: case 9: case 13: body.record = PkiRequests(); return true;
    case 1: case 3: case 8: case 14: body.record = PkiResponses(); return true;
    case 4: case 16: body.record = PkiOneCert(); return true;
    case 5: body.record = PkiChallenges(); return true;
    case 6: case 19: body.record = PkiNothing(); return true;
    case 10: body.record = PkiKeyRecovery(); return true;
    case 11: body.record = PkiRevocations(); return true;
    case 12: body.record = PkiRevocationReply(); return true;
    case 15: body.record = PkiKeyUpdateAnnouncement(); return true;
    case 17: body.record = PkiCaAnnouncement(); return true;
    case 18: body.record = PkiCrlAnnouncement(); return true;
    case 20: body.record = PkiNested(); return true;
    case 21: case 22: body.record = PkiGeneral(); return true;
    case 23: body.record = PkiErrorBody(); return true;
    default: return false;
  }
}

}  // namespace

// Defaulted here, where PkiBody is complete. At the struct's place in the header it is only
// declared, and a unique_ptr cannot delete an incomplete type.
PkiGeneralEntry::PkiGeneralEntry() = default;
PkiGeneralEntry::~PkiGeneralEntry() = default;
PkiGeneralEntry::PkiGeneralEntry(PkiGeneralEntry&&) noexcept = default;
PkiGeneralEntry& PkiGeneralEntry::operator=(PkiGeneralEntry&&) noexcept = default;

PkiBodyPtr PkiBodyNew(std::int32_t kind) {
  auto body = std::make_unique<PkiBody>();
  // Each kind from 0 to 23 has a case, so a new kind needs both a higher last-kind constant and a
  // case in the switch.
  if (kind < 0 || kind > kPkiBodyLastKind || !PkiRecordOfKind(kind, *body)) {
    CryptoSetError(kErrBadParameter, kModCmp, kLocPkiBodyNew, 0);
    return nullptr;
  }
  body->kind = kind;
  return body;
}

// The null result lets a caller release a body and clear its pointer in one assignment.
std::nullptr_t PkiBodyFree(PkiBodyPtr body) {
  body.reset();
  return nullptr;
}

std::unique_ptr<CertTemplate> CertTemplateNew() { return std::make_unique<CertTemplate>(); }

std::unique_ptr<CertTemplate> CertTemplateDup(const CertTemplate* source) {
  if (!source) {
    CryptoSetError(kErrNullPointer, kModCmp, kLocTemplateDup, 0);
    return nullptr;
  }
  // Members are copied one by one, so a field added to CertTemplate must be added here too or
  // copies will lack it.
  auto copy = std::make_unique<CertTemplate>();
  copy->version = source->version;
  copy->serial = source->serial;
  copy->serialDer = source->serialDer;
  copy->sigAlgorithm = source->sigAlgorithm;
  copy->issuer = source->issuer;
  copy->notBeforeKind = source->notBeforeKind;
  copy->notAfterKind = source->notAfterKind;
  copy->notBefore = source->notBefore;
  copy->notAfter = source->notAfter;
  copy->subject = source->subject;
  // A template without a key is valid and its copy has none either; only a failed duplication
  // discards the copy.
  if (source->publicKey) {
    copy->publicKey = KeyDup(source->publicKey.get());
    if (!copy->publicKey) {
      CryptoSetError(kErrMemory, kModCmp, kLocTemplateDup, 0);
      return nullptr;
    }
  }
  copy->extensions = source->extensions;
  return copy;
}

}  // namespace DOCDRV
