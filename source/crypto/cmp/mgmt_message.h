#pragma once
// Certificate-management messages (PKIMessage of RFC 4210): the record of
// a message with its header, body, protection and extra certificates, and
// the reader that fills it from DER. Nested messages (body type 20) are
// read into the body as messages of their own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crypto/asn1/der.h"
#include "crypto/x509/cert.h"
#include "crypto/x509/cert_name.h"
#include "crypto/x509/crl.h"

namespace DOCDRV {

// One InfoTypeAndValue of generalInfo: its object id code (0 when the
// table lacks it), dotted form and the value element as encoded.
struct MgmtInfoType {
  std::int32_t id = 0;
  std::string oid;
  Bytes value;
  // The value read by its type: the CA's certificate (caProtEncCert), the
  // current revocation list (currentCRL), or the old-with-new, new-with-old
  // and new-with-new certificates of a CA key update (caKeyUpdateInfo).
  std::unique_ptr<Cert> cert;
  std::unique_ptr<Crl> crl;
  std::array<std::unique_ptr<Cert>, 3> keyUpdate;
};

// Reads the content of one InfoTypeAndValue (the type's OBJECT IDENTIFIER
// and its optional value) into info, with the typed value of the types
// above. False with the error word set (module 144) when malformed.
bool MgmtInfoTypeRead(const std::uint8_t* p, const std::uint8_t* end, MgmtInfoType* info);

struct MgmtHeader {
  std::int32_t version = 0;  // pvno: 1 (cmp1999), 2 (cmp2000) or 3
  // sender and recipient when they are directory names (the usual form);
  // the GeneralName elements as encoded in any case.
  CertDN sender, recipient;
  Bytes senderName, recipientName;
  std::string messageTime;  // GeneralizedTime text, empty when absent
  std::int32_t protectionAlgorithm = 0;  // object id code; 0 when absent
  std::string protectionAlgorithmOid;    // dotted form when present
  Bytes senderKeyId, recipientKeyId, transactionId, senderNonce, recipientNonce;
  std::vector<std::string> freeText;  // UTF-8
  std::vector<MgmtInfoType> generalInfo;
};

enum MgmtBodyType : std::int32_t {
  kMgmtInitRequest = 0,
  kMgmtInitResponse = 1,
  kMgmtCertRequest = 2,
  kMgmtCertResponse = 3,
  kMgmtPkcs10Request = 4,
  kMgmtKeyUpdateRequest = 7,
  kMgmtKeyUpdateResponse = 8,
  kMgmtRevocationRequest = 11,
  kMgmtRevocationResponse = 12,
  kMgmtConfirm = 19,
  kMgmtNested = 20,
  kMgmtGeneralMessage = 21,
  kMgmtGeneralResponse = 22,
  kMgmtError = 23,
  kMgmtCertConfirm = 24,
  kMgmtPollRequest = 25,
  kMgmtPollResponse = 26,
};

struct MgmtMessage;

struct MgmtBody {
  std::int32_t type = -1;  // the PKIBody choice number
  Bytes content;           // the choice's content element as encoded
  std::vector<std::unique_ptr<MgmtMessage>> nested;  // type 20 only
};

struct MgmtMessage {
  std::unique_ptr<MgmtHeader> header;
  std::unique_ptr<MgmtBody> body;
  std::uint32_t protectionLength = 0;
  std::unique_ptr<std::uint8_t[]> protection;  // the BIT STRING's octets
  std::vector<std::unique_ptr<Cert>> extraCerts;
};

using MgmtMessagePtr = std::unique_ptr<MgmtMessage>;

// A message with every field empty.
MgmtMessagePtr MgmtMessageNew();
// A header with every field empty (version 0, no names, no information).
std::unique_ptr<MgmtHeader> MgmtHeaderNew();
// Releases the header, the body (nested messages with it), the protection
// and the extra certificates; a null message does nothing.
void MgmtMessageFree(MgmtMessagePtr message);

// Reads one PKIMessage that fills the range; nested messages go at most 8
// deep. Null with the error word set (module 144) when malformed.
MgmtMessagePtr MgmtMessageDecode(const std::uint8_t* der, std::size_t length);

}  // namespace DOCDRV
