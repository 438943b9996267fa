// The records of PKI management message bodies: one per kind, the
// template copy, and the release of bodies that hold bodies again (run
// under LSan, a body freed twice or not at all shows there).
#include "crypto/cmp/pki_body.h"

#include <gtest/gtest.h>

#include "crypto/error/crypto_error.h"
#include "crypto/keys/crypto_key.h"
#include "crypto/rsa/rsa_key.h"

namespace pki_body_test {

namespace {

using namespace DOCDRV;

// Each row pairs a kind with a question to the variant: the lambdas capture nothing and so fit a
// plain function pointer. Several kinds share a record, such as 0 and 13 (requests) or 6 and 19
// (nothing), which is why kind is compared as well as the record type.
TEST(PkiBodyTest, EveryKindHasItsRecord) {
  struct Case {
    std::int32_t kind;
    bool (*holds)(const PkiBody&);
  } cases[] = {
      {0, [](const PkiBody& b) { return std::holds_alternative<PkiRequests>(b.record); }},
      {13, [](const PkiBody& b) { return std::holds_alternative<PkiRequests>(b.record); }},
      {1, [](const PkiBody& b) { return std::holds_alternative<PkiResponses>(b.record); }},
      {14, [](const PkiBody& b) { return std::holds_alternative<PkiResponses>(b.record); }},
      {4, [](const PkiBody& b) { return std::holds_alternative<PkiOneCert>(b.record); }},
      {5, [](const PkiBody& b) { return std::holds_alternative<PkiChallenges>(b.record); }},
      {6, [](const PkiBody& b) { return std::holds_alternative<PkiNothing>(b.record); }},
      {10, [](const PkiBody& b) { return std::holds_alternative<PkiKeyRecovery>(b.record); }},
      {11, [](const PkiBody& b) { return std::holds_alternative<PkiRevocations>(b.record); }},
      {12, [](const PkiBody& b) { return std::holds_alternative<PkiRevocationReply>(b.record); }},
      {15, [](const PkiBody& b) { return std::holds_alternative<PkiKeyUpdateAnnouncement>(b.record); }},
      {17, [](const PkiBody& b) { return std::holds_alternative<PkiCaAnnouncement>(b.record); }},
      {18, [](const PkiBody& b) { return std::holds_alternative<PkiCrlAnnouncement>(b.record); }},
      {19, [](const PkiBody& b) { return std::holds_alternative<PkiNothing>(b.record); }},
      {20, [](const PkiBody& b) { return std::holds_alternative<PkiNested>(b.record); }},
      {22, [](const PkiBody& b) { return std::holds_alternative<PkiGeneral>(b.record); }},
      {23, [](const PkiBody& b) { return std::holds_alternative<PkiErrorBody>(b.record); }},
  };
  for (const Case& c : cases) {
    PkiBodyPtr body = PkiBodyNew(c.kind);
    ASSERT_TRUE(body) << c.kind;
    EXPECT_EQ(body->kind, c.kind);
    EXPECT_TRUE(c.holds(*body)) << c.kind;
    // Freeing consumes the body and hands back null, so a caller can assign the result to its own
    // pointer.
    EXPECT_EQ(PkiBodyFree(std::move(body)), nullptr);
  }
  // 24 is the first number past the last kind in the table, -1 lies just below the first. A
  // refused kind gives no body and leaves the reason in the error word.
  for (std::int32_t bad : {24, -1, 1000}) {
    EXPECT_FALSE(PkiBodyNew(bad));
    EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "bad parameter");
    EXPECT_EQ(CryptoGetError() >> 16 & 0xFF, kModCmp);
  }
  EXPECT_EQ(PkiBodyFree(nullptr), nullptr);
}

// Builds a tree by hand, a general body (21) with three entries that own bodies themselves, and
// frees it through its root alone. The checks on the return value say little; a leak or a double
// release shows in the sanitizer.
TEST(PkiBodyTest, BodiesWithinBodiesAreReleasedOnce) {
  PkiBodyPtr general = PkiBodyNew(21);
  ASSERT_TRUE(general);
  // entries refers into general's record, so it may be used only until general is moved into
  // PkiBodyFree.
  auto& entries = std::get<PkiGeneral>(general->record).entries;
  for (int i = 0; i < 3; ++i) {
    PkiGeneralEntry entry;
    entry.body = PkiBodyNew(i == 2 ? 21 : 0);
    // The inner general body gets an entry whose own body was never set, so the release also has
    // to cope with an empty entry at depth.
    if (i == 2) std::get<PkiGeneral>(entry.body->record).entries.emplace_back();
    // One branch is filled further down: request, then public key and proof of possession, then
    // its signature. The -1 values mark a choice and an algorithm not yet set, so code reading
    // these records has to expect them.
    if (i == 0) {
      PkiCertRequest request;
      request.certTemplate.publicKey = KeyNew(kKeyRsaPublic);
      request.pop = std::make_unique<PkiProofOfPossession>();
      EXPECT_EQ(request.pop->kind, -1);
      request.pop->signature = std::make_unique<PkiAlgorithmAndValue>();
      EXPECT_EQ(request.pop->signature->algorithm.code, -1);
      std::get<PkiRequests>(entry.body->record).requests.push_back(std::move(request));
    }
    entries.push_back(std::move(entry));
  }
  PkiBodyPtr nested = PkiBodyNew(20);
  // Here the chain crosses record families: a PKI body owns a management message, which owns a
  // body of its own and has no header.
  std::get<PkiNested>(nested->record).message = MgmtMessageNew();
  std::get<PkiNested>(nested->record).message->body = std::make_unique<MgmtBody>();
  EXPECT_EQ(PkiBodyFree(std::move(general)), nullptr);
  EXPECT_EQ(PkiBodyFree(std::move(nested)), nullptr);

  PkiPublicationInfo info;
  for (const auto& m : info.methods) EXPECT_EQ(m.method, -1);
  PkiFlaggedPointer flagged{&info};
  EXPECT_EQ(flagged.flag, 0xFF);
}

TEST(PkiBodyTest, TemplatesCopyDeeply) {
  std::unique_ptr<CertTemplate> t = CertTemplateNew();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->version, -1);
  EXPECT_EQ(t->serial, -1);
  // A template without a key is valid: the copy has to carry the missing key over as null and not
  // take it for a key that failed to copy.
  std::unique_ptr<CertTemplate> bare = CertTemplateDup(t.get());
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->publicKey);
  EXPECT_TRUE(bare->extensions.empty());

  // A whole DER INTEGER, tag 02, length 05 and five value bytes, so the copy has to hold 7 bytes.
  t->serialDer = {0x02, 0x05, 1, 2, 3, 4, 5};
  t->subject.entries.resize(1);
  t->subject.entries[0].value = "Subject";
  // The numbers are set through the RSA type before the move, since the template knows the key
  // only as its base type.
  auto key = std::make_unique<RsaPublicKey>();
  BnSetWord(key->n, 0xC5);
  BnSetWord(key->e, 3);
  t->publicKey = std::move(key);
  t->extensions.resize(2);
  // Only the second of two extensions is critical, so a copy that lost the flag or swapped the
  // order would show.
  t->extensions[1].critical = true;
  std::unique_ptr<CertTemplate> copy = CertTemplateDup(t.get());
  ASSERT_TRUE(copy);
  t.reset();  // the copy owns its own parts
  EXPECT_EQ(copy->serialDer.size(), 7u);
  EXPECT_EQ(copy->subject.entries[0].value, "Subject");
  ASSERT_TRUE(copy->publicKey);
  // The cast holds only if the copy kept the concrete key type; 0xC5 fits in the lowest word, so
  // one word is enough to compare.
  EXPECT_EQ(static_cast<const RsaPublicKey&>(*copy->publicKey).n.words[0], 0xC5u);
  ASSERT_EQ(copy->extensions.size(), 2u);
  EXPECT_TRUE(copy->extensions[1].critical);

  EXPECT_FALSE(CertTemplateDup(nullptr));
  EXPECT_STREQ(CryptoReasonText(CryptoGetError()), "null pointer");
}

// A part that cannot be copied fails the whole copy with the template copy's
// own error word, whatever the failing step reported.
TEST(PkiBodyTest, TemplateCopyFailureNamesTheTemplateCopy) {
  std::unique_ptr<CertTemplate> t = CertTemplateNew();
  ASSERT_TRUE(t);
  // 999 is no kind the key code can copy, which makes the key step fail while the rest of the
  // template is in order.
  t->publicKey = std::make_unique<CryptoKey>(999);
  EXPECT_FALSE(CertTemplateDup(t.get()));
  // The word is packed as reason in the low 16 bits, module in the next 8 and a further number,
  // here 65, in the top 8. Comparing it whole shows that the outer copy has replaced what the key
  // step set.
  EXPECT_EQ(CryptoGetError(), kErrMemory | kModCmp << 16 | 65u << 24);
}

}  // namespace

}  // namespace pki_body_test
