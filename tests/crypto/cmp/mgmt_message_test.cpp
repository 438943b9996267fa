// Certificate-management messages: the request and response of an
// enrolment run by `openssl cmp` against its built-in mock server are read
// into the message record (header, body, protection, extra certificates);
// nested messages are read once each; a fresh record frees cleanly; cut,
// bloated and too deeply nested messages are refused.
#include <gtest/gtest.h>

#include "crypto/asn1/oid_table.h"
#include "crypto/cmp/mgmt_message.h"
#include "crypto/error/crypto_error.h"
#include "crypto_test_util.h"

namespace mgmt_message_test {

namespace {

using namespace DOCDRV;
using crypto_test::OpenSsl;
using crypto_test::ReadFile;

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// SEQUENCE { pvno 2, sender [4] Name(CN=a), recipient [4] Name(CN=b) }.
Bytes SmallHeader() {
  // The wrap helpers take the offset where a value starts and enclose everything from there to the
  // end of out, so a value is appended first and wrapped afterwards, innermost layer first.
  Bytes out;
  Asn1SetInt(out, 2);
  for (const char* cn : {"a", "b"}) {
    // Both offsets mark the same place because the name holds a single RDN. For CN=a the 8 bytes
    // of OID and string grow to 10 as SEQUENCE, 12 as SET, 14 as Name and 16 inside [4]; wrapping
    // in another order would give a different structure.
    const std::size_t name = out.size();
    const std::size_t rdn = out.size();
    CryptoOidWrite(kOidCommonName, out);
    Asn1SetUTF8String(out, cn);
    Asn1WrapSequence(out, rdn);
    Asn1WrapSet(out, rdn);
    Asn1WrapSequence(out, name);
    Asn1WrapContext(out, name, 4);
  }
  Asn1WrapSequence(out, 0);
  return out;
}

// A PKIConfirm message (body [19] NULL) or a nested one holding inner.
Bytes Message(const std::vector<Bytes>& inner) {
  // An empty list gives the innermost message of a chain, a non-empty list gives a message around
  // those already encoded. The body has to be wrapped from its own offset before the whole is
  // wrapped from 0, else the header would end up inside the body.
  Bytes out = SmallHeader();
  const std::size_t body = out.size();
  if (inner.empty()) {
    Asn1SetNull(out);
    Asn1WrapContext(out, body, 19);
  } else {
    for (const Bytes& m : inner) out.insert(out.end(), m.begin(), m.end());
    Asn1WrapSequence(out, body);
    Asn1WrapContext(out, body, 20);
  }
  Asn1WrapSequence(out, 0);
  return out;
}

TEST(MgmtMessage, EnrolmentByOpenSslIsRead) {
  const std::string dir = crypto_test::TestDir();
  OpenSsl("req -x509 -newkey rsa:2048 -nodes -keyout " + dir + "/ca.key -out " + dir +
          "/ca.pem -subj /CN=Mgmt-CA -days 3");
  OpenSsl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + dir + "/ee.key");
  OpenSsl("req -new -key " + dir + "/ee.key -subj /CN=ee -out " + dir + "/ee.csr");
  OpenSsl("x509 -req -in " + dir + "/ee.csr -CA " + dir + "/ca.pem -CAkey " + dir +
          "/ca.key -set_serial 5 -out " + dir + "/ee.pem");
  // The mock server answers with the certificate issued above for the same ee.key, so that step
  // has to come first. The two DER files this run leaves behind are the input of the rest of the
  // test.
  OpenSsl("cmp -cmd ir -use_mock_srv -ref 1234 -secret pass:test -srv_secret pass:test -srv_ref 5678"
          " -newkey " + dir + "/ee.key -subject /CN=ee -rsp_cert " + dir + "/ee.pem -rsp_extracerts " +
          dir + "/ca.pem -recipient /CN=Mgmt-CA -reqout " + dir + "/ir.der -rspout " + dir +
          "/ip.der -certout " + dir + "/out.pem");

  const Bytes ir = ReadFile(dir + "/ir.der"), ip = ReadFile(dir + "/ip.der");
  MgmtMessagePtr request = MgmtMessageDecode(ir.data(), ir.size());
  ASSERT_TRUE(request) << CryptoErrorMessage();
  // h refers into request, which therefore has to stay alive until the response has been compared
  // with it further down.
  const MgmtHeader& h = *request->header;
  EXPECT_EQ(h.version, 2);
  ASSERT_EQ(h.recipient.Count(), 1);
  EXPECT_EQ(h.recipient.entries[0].value, "Mgmt-CA");
  EXPECT_EQ(Text(h.senderKeyId), "1234");
  EXPECT_EQ(h.protectionAlgorithmOid, "1.2.840.113533.7.66.13");  // password-based MAC
  EXPECT_EQ(h.transactionId.size(), 16u);
  EXPECT_EQ(h.senderNonce.size(), 16u);
  // A GeneralizedTime such as 20240131120000Z has 14 digits and the closing Z, 15 characters.
  EXPECT_EQ(h.messageTime.size(), 15u);
  EXPECT_EQ(request->body->type, kMgmtInitRequest);
  EXPECT_FALSE(request->body->content.empty());
  EXPECT_EQ(request->protectionLength, 20u);  // HMAC-SHA1
  EXPECT_TRUE(request->extraCerts.empty());

  MgmtMessagePtr response = MgmtMessageDecode(ip.data(), ip.size());
  ASSERT_TRUE(response) << CryptoErrorMessage();
  EXPECT_EQ(response->body->type, kMgmtInitResponse);
  EXPECT_EQ(Text(response->header->senderKeyId), "5678");
  // The response answers the request: same transaction, nonce returned.
  EXPECT_TRUE(response->header->transactionId == h.transactionId);
  // The server sends the client's senderNonce back as recipientNonce, which ties the answer to
  // this very request.
  EXPECT_TRUE(response->header->recipientNonce == h.senderNonce);
  ASSERT_EQ(response->extraCerts.size(), 1u);
  EXPECT_NE(response->extraCerts[0]->subjectText.find("Mgmt-CA"), std::string::npos);
  // Freeing takes the pointer over, so response must not be used afterwards; a null pointer is
  // accepted as well.
  MgmtMessageFree(std::move(response));
  MgmtMessageFree(nullptr);
}

TEST(MgmtMessage, FreshRecordAndNestedMessages) {
  MgmtMessagePtr fresh = MgmtMessageNew();
  ASSERT_TRUE(fresh);
  // A new record starts without header and body, so code that fills one by hand has to attach both
  // before it reads through them.
  EXPECT_FALSE(fresh->header);
  EXPECT_FALSE(fresh->body);
  EXPECT_EQ(fresh->protectionLength, 0u);
  MgmtMessageFree(std::move(fresh));

  const Bytes leaf = Message({});
  // The same leaf is put in twice, yet decoding has to give two separate records, each owned by
  // the outer body.
  const Bytes nested = Message({leaf, leaf});
  MgmtMessagePtr m = MgmtMessageDecode(nested.data(), nested.size());
  ASSERT_TRUE(m) << CryptoErrorMessage();
  EXPECT_EQ(m->body->type, kMgmtNested);
  ASSERT_EQ(m->body->nested.size(), 2u);
  EXPECT_EQ(m->body->nested[1]->body->type, kMgmtConfirm);
  EXPECT_EQ(m->header->sender.entries[0].value, "a");
  MgmtMessageFree(std::move(m));  // LSan: each nested message freed once
}

TEST(MgmtMessage, HostileMessagesAreRefused) {
  Bytes deep = Message({});
  // Eight wraps around the leaf make nine messages in one another, the deepest chain still read.
  // The next wrap makes ten and is refused, so the pair of checks pins the limit from both sides.
  for (int level = 0; level < 8; ++level) deep = Message({deep});
  EXPECT_TRUE(MgmtMessageDecode(deep.data(), deep.size()));
  deep = Message({deep});
  EXPECT_FALSE(MgmtMessageDecode(deep.data(), deep.size()));
  // Bits 16 to 23 of the error word name the module that reported it.
  EXPECT_EQ((CryptoGetError() >> 16) & 0xFFu, kModCmp);

  const Bytes good = Message({Message({})});
  // Every proper prefix is tried, from zero bytes to all but the last, so a cut inside a tag, a
  // length or a value is covered.
  for (std::size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_FALSE(MgmtMessageDecode(good.data(), cut)) << cut;
  Bytes trailing = good;
  trailing.push_back(0);
  EXPECT_FALSE(MgmtMessageDecode(trailing.data(), trailing.size()));
  // A length that claims more than the message holds.
  Bytes bloated = good;
  // The message is short enough for a one-byte length: 37 bytes of header and 47 of body give 84.
  // With 0x7F it claims 127 bytes while 84 follow.
  bloated[1] = 0x7F;
  EXPECT_FALSE(MgmtMessageDecode(bloated.data(), bloated.size()));
  // A body choice beyond the last PKIBody type.
  Bytes header = SmallHeader();
  // Built by hand because Message() writes only the choices 19 and 20. The parts around the body
  // stay well formed, so the choice number is what is wrong here.
  const std::size_t body = header.size();
  Asn1SetNull(header);
  Asn1WrapContext(header, body, 30);
  Asn1WrapSequence(header, 0);
  EXPECT_FALSE(MgmtMessageDecode(header.data(), header.size()));
  EXPECT_FALSE(MgmtMessageDecode(nullptr, 10));
}

}  // namespace

}  // namespace mgmt_message_test
