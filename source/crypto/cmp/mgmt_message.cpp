/*
 * Parses one DER PKIMessage from memory into an owned tree of header, body, protection and extra
 * certificates. MgmtMessageDecode rejects an empty input and hands the range to Decode, which
 * enters the outer SEQUENCE and moves one cursor through the parts in their fixed order. Decode
 * and ReadBody call each other for nested messages, and a depth count bounds that recursion.
 * Optional fields are tried by tag, and the closing test that the cursor reached the end catches
 * whatever was not consumed. On malformed input the result is null and the partly filled message
 * is released with its unique_ptr.
 */
#include "crypto/cmp/mgmt_message.h"

#include <algorithm>
#include <new>

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocNew = 0x10;     // CMP:CMP(0)
constexpr std::uint32_t kLocHeader = 0x20;  // CMP:CMPHDR(0)
// Offsets from this base tell the parts apart: +0 is the outer SEQUENCE or bytes left over after
// the last field, +1 the body or an InfoTypeAndValue, +2 the protection, +3 the extra
// certificates.
constexpr std::uint32_t kLocDecode = 0x30;  // CMP:CMPASN(0)
// The outermost message has depth 0 and a nested body is refused at depth 8, so at most eight
// levels can lie below the outermost one.
constexpr int kMaxNesting = 8;
// More certificates than any enrolment carries; a bound on hostile lists.
constexpr std::size_t kMaxExtraCerts = 256;

// Returning nullptr_t lets one helper serve functions that return different unique_ptr types.
std::nullptr_t FailNull(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModCmp, location, 0);
  return nullptr;
}

// The element at p, which must fit before end; false when malformed.
bool Element(const std::uint8_t* p, const std::uint8_t* end, const std::uint8_t** next) {
  *next = p < end ? Asn1Skip(p, end) : nullptr;
  return *next != nullptr && *next <= end;
}

// Returns false so that a caller can set the error word and fail in one return statement.
bool InfoTypeMalformed() {
  CryptoSetError(kErrBadFormat, kModCmp, kLocDecode + 1, 0);
  return false;
}

// Reads the [n] EXPLICIT wrapper at p when it carries the tag: inner
// receives its content range. Advances p past it.
bool Explicit(const std::uint8_t*& p, const std::uint8_t* end, int number,
              const std::uint8_t** inner, const std::uint8_t** innerEnd) {
  // An absent field and a broken wrapper both return false with p unmoved. Callers take that as
  // absent; a broken wrapper still fails the message, because the cursor then never reaches the
  // end of its range.
  if (p >= end || *p != (0xA0 | number)) return false;
  const std::uint8_t* next = nullptr;
  if (!Element(p, end, &next)) return false;
  const std::uint8_t* q = p;
  const std::uint8_t* e = next;
  if (!Asn1Enter(q, e, static_cast<std::uint8_t>(0xA0 | number))) return false;
  *inner = q;
  *innerEnd = e;
  p = next;
  return true;
}

// A GeneralName: the element as encoded, and the name when it is a
// directoryName ([4] EXPLICIT Name).
bool ReadGeneralName(const std::uint8_t*& p, const std::uint8_t* end, Bytes& raw, CertDN& name) {
  const std::uint8_t* next = nullptr;
  if (!Element(p, end, &next)) return false;
  // The raw element is kept for every choice of name, while the parsed name is filled only for tag
  // 0xA4.
  raw.assign(p, next);
  if (*p == 0xA4) {
    const std::uint8_t* q = p;
    const std::uint8_t* e = next;
    std::int32_t size = 0;
    if (!Asn1Enter(q, e, 0xA4) || DNDecode(q, e, name, &size) != 0) return false;
  }
  p = next;
  return true;
}

bool ReadOctets(const std::uint8_t* p, const std::uint8_t* end, Bytes& out) {
  std::int32_t size = 0;
  return Asn1GetOctetString(p, end, &size, &out) == 0;
}

// The element must be used up exactly: version, sender and recipient are required, then the
// optional fields [0] to [8] follow in ascending order.
bool ReadHeader(const std::uint8_t* p, const std::uint8_t* end, MgmtHeader& h) {
  if (!Asn1Enter(p, end, kTagSequence)) return false;
  std::int32_t size = 0;
  h.version = static_cast<std::int32_t>(Asn1GetInt(p, end, &size));
  // A size of zero is how a failed integer read shows, since the returned value alone could be a
  // valid version.
  if (!size) return false;
  p += size;
  if (!ReadGeneralName(p, end, h.senderName, h.sender) ||
      !ReadGeneralName(p, end, h.recipientName, h.recipient))
    return false;
  const std::uint8_t *in = nullptr, *inEnd = nullptr;
  if (Explicit(p, end, 0, &in, &inEnd) && Asn1GetGeneralizedTime(in, inEnd, &size, &h.messageTime) != 0)
    return false;
  if (Explicit(p, end, 1, &in, &inEnd)) {
    const std::uint8_t* q = in;
    const std::uint8_t* e = inEnd;
    if (!Asn1Enter(q, e, kTagSequence)) return false;
    Bytes content;
    if (Asn1GetOid(q, e, &size, &content) != 0) return false;
    h.protectionAlgorithmOid = OidContentToText(content.data(), content.size());
    // The dotted text is stored before the lookup, so an algorithm the table lacks can still be
    // identified from its text. Only a negative code fails the header.
    h.protectionAlgorithm = CryptoOidRead(q, e);
    if (h.protectionAlgorithm < 0) return false;
  }
  struct {
    int number;
    Bytes* field;
  } const octetFields[] = {{2, &h.senderKeyId},
                           {3, &h.recipientKeyId},
                           {4, &h.transactionId},
                           {5, &h.senderNonce},
                           {6, &h.recipientNonce}};
  // The fields are tried once each in tag order. If [5] came before [4], the pass for 4 would find
  // nothing, the pass for 5 would consume [5], and the late [4] would stop the cursor short of the
  // end, which fails the header.
  for (const auto& f : octetFields)
    if (Explicit(p, end, f.number, &in, &inEnd) && !ReadOctets(in, inEnd, *f.field)) return false;
  if (Explicit(p, end, 7, &in, &inEnd)) {
    if (!Asn1Enter(in, inEnd, kTagSequence)) return false;
    for (const std::uint8_t* q = in; q < inEnd; q += size) {
      std::string text;
      // A size of zero or less would keep q from advancing and the loop from ending, so it counts
      // as malformed.
      if (Asn1GetUTF8String(q, inEnd, &size, &text) != 0 || size <= 0) return false;
      h.freeText.push_back(std::move(text));
    }
  }
  if (Explicit(p, end, 8, &in, &inEnd)) {
    if (!Asn1Enter(in, inEnd, kTagSequence)) return false;
    for (const std::uint8_t* q = in; q < inEnd;) {
      const std::uint8_t* next = nullptr;
      const std::uint8_t* e = nullptr;
      if (!Element(q, inEnd, &next)) return false;
      e = next;
      // Entering moves q into the entry's content; next keeps the start of the following entry for
      // the step at the loop's end.
      if (!Asn1Enter(q, e, kTagSequence)) return false;
      MgmtInfoType info;
      if (!MgmtInfoTypeRead(q, e, &info)) return false;
      h.generalInfo.push_back(std::move(info));
      q = next;
    }
  }
  return p == end;
}

// Declared ahead because ReadBody and Decode are mutually recursive.
MgmtMessagePtr Decode(const std::uint8_t* der, const std::uint8_t* end, int depth);

bool ReadBody(const std::uint8_t*& p, const std::uint8_t* end, MgmtBody& body, int depth) {
  // The choice must be a context-specific constructed tag in the one-byte form. For example 0xB4
  // passes and gives 0x14, type 20, a nested message; low bits of 0x1F announce a multi-byte tag
  // and are refused.
  if (p >= end || (*p & 0xE0) != 0xA0 || (*p & 0x1F) == 0x1F) return false;
  const std::uint8_t* next = nullptr;
  if (!Element(p, end, &next)) return false;
  body.type = *p & 0x1F;
  if (body.type > kMgmtPollResponse) return false;
  const std::uint8_t* in = p;
  const std::uint8_t* inEnd = next;
  if (!Asn1Enter(in, inEnd, *p)) return false;
  // Only the explicit wrapper is removed, so content still begins with the tag of the inner
  // element. A nested body keeps these bytes as well as the parsed messages.
  body.content.assign(in, inEnd);
  if (body.type == kMgmtNested) {
    // NestedMessageContent: SEQUENCE OF PKIMessage.
    if (depth >= kMaxNesting) return false;
    if (!Asn1Enter(in, inEnd, kTagSequence)) return false;
    while (in < inEnd) {
      const std::uint8_t* after = nullptr;
      if (!Element(in, inEnd, &after)) return false;
      // The range passed down is exactly one element, as Decode demands, and the depth grows by
      // one per level.
      MgmtMessagePtr inner = Decode(in, after, depth + 1);
      if (!inner) return false;
      body.nested.push_back(std::move(inner));
      in = after;
    }
  }
  p = next;
  return true;
}

MgmtMessagePtr Decode(const std::uint8_t* der, const std::uint8_t* end, int depth) {
  const std::uint8_t* p = der;
  const std::uint8_t* stop = end;
  // The SEQUENCE must span the whole range: bytes after it are refused just like a truncated
  // element.
  if (!der || der >= end || *p != kTagSequence || Asn1Skip(p, end) != end ||
      !Asn1Enter(p, stop, kTagSequence))
    return FailNull(kErrBadFormat, kLocDecode);
  MgmtMessagePtr m = MgmtMessageNew();
  const std::uint8_t* next = nullptr;
  m->header = std::make_unique<MgmtHeader>();
  if (!Element(p, stop, &next) || !ReadHeader(p, next, *m->header))
    return FailNull(kErrBadFormat, kLocHeader);
  p = next;
  m->body = std::make_unique<MgmtBody>();
  // Cleared so that a nonzero word after ReadBody must come from reading this body. Without it, an
  // older error would be mistaken for a nested message's own and the bad-format word would not be
  // set.
  CryptoClearError();
  if (!ReadBody(p, stop, *m->body, depth)) {
    // A nested message that failed has set its own error word.
    if (CryptoGetError() == 0) CryptoSetError(kErrBadFormat, kModCmp, kLocDecode + 1, 0);
    return nullptr;
  }
  const std::uint8_t *in = nullptr, *inEnd = nullptr;
  if (Explicit(p, stop, 0, &in, &inEnd)) {
    Bytes bits;
    std::int32_t size = 0;
    int unused = 0;
    if (Asn1GetBitString(in, inEnd, &size, &bits, &unused) != 0)
      return FailNull(kErrBadFormat, kLocDecode + 2);
    m->protectionLength = static_cast<std::uint32_t>(bits.size());
    // At least one byte is allocated, so a non-null pointer means the field was present even when
    // its length is 0.
    m->protection.reset(new std::uint8_t[bits.size() ? bits.size() : 1]);
    std::copy(bits.begin(), bits.end(), m->protection.get());
  }
  if (Explicit(p, stop, 1, &in, &inEnd)) {
    if (!Asn1Enter(in, inEnd, kTagSequence)) return FailNull(kErrBadFormat, kLocDecode + 3);
    while (in < inEnd) {
      const std::uint8_t* after = nullptr;
      if (!Element(in, inEnd, &after) || m->extraCerts.size() >= kMaxExtraCerts)
        return FailNull(kErrBadFormat, kLocDecode + 3);
      // The certificate gets just its own element, so the entries after it stay outside its range.
      auto cert = CertDecode(in, static_cast<std::size_t>(after - in));
      if (!cert) return nullptr;
      m->extraCerts.push_back(std::move(cert));
      in = after;
    }
  }
  if (p != stop) return FailNull(kErrBadFormat, kLocDecode);
  return m;
}

}  // namespace

// The raw value is stored before any typed reading, so types without a case below still succeed
// and keep their bytes.
bool MgmtInfoTypeRead(const std::uint8_t* p, const std::uint8_t* end, MgmtInfoType* info) {
  std::int32_t size = 0;
  Bytes content;
  if (Asn1GetOid(p, end, &size, &content) != 0) return InfoTypeMalformed();
  info->oid = OidContentToText(content.data(), content.size());
  info->id = CryptoOidRead(p, end);
  if (info->id < 0) return false;
  const std::uint8_t* value = p + size;
  // The value is optional: with nothing after the object identifier, the entry is complete with an
  // empty value.
  if (value >= end) return true;
  info->value.assign(value, end);
  const std::uint8_t* next = nullptr;
  switch (info->id) {
    case kOidItCaProtEncCert:
      info->cert = CertDecode(value, static_cast<std::size_t>(end - value));
      return info->cert != nullptr;
    case kOidItCurrentCrl:
      info->crl = CrlDecode(value, static_cast<std::size_t>(end - value));
      return info->crl != nullptr;
    case kOidItCaKeyUpdateInfo: {
      const std::uint8_t* q = value;
      const std::uint8_t* e = end;
      if (!Asn1Enter(q, e, kTagSequence)) return InfoTypeMalformed();
      // Exactly three certificates are required. A missing one fails in Element, and an extra one
      // leaves q short of e.
      for (std::unique_ptr<Cert>& cert : info->keyUpdate) {
        if (!Element(q, e, &next)) return InfoTypeMalformed();
        cert = CertDecode(q, static_cast<std::size_t>(next - q));
        if (!cert) return false;
        q = next;
      }
      // InfoTypeMalformed returns false, so leftover bytes set the error word and make the whole
      // expression false.
      return q == e || InfoTypeMalformed();
    }
    default:
      return true;
  }
}

std::unique_ptr<MgmtHeader> MgmtHeaderNew() {
  // The nothrow form turns a failed allocation of the record into null and the memory error
  // instead of an exception.
  std::unique_ptr<MgmtHeader> header(new (std::nothrow) MgmtHeader());
  if (!header) return FailNull(kErrMemory, kLocHeader);
  return header;
}

MgmtMessagePtr MgmtMessageNew() {
  MgmtMessagePtr m(new (std::nothrow) MgmtMessage());
  if (!m) return FailNull(kErrMemory, kLocNew);
  return m;
}

// The message is taken by value, so the caller gives up ownership and the record itself goes when
// the parameter is destroyed.
void MgmtMessageFree(MgmtMessagePtr message) {
  if (!message) return;
  // The order of release: header, body (with the messages it nests),
  // protection, extra certificates, then the record.
  message->header.reset();
  message->body.reset();
  message->protection.reset();
  message->protectionLength = 0;
  message->extraCerts.clear();
}

MgmtMessagePtr MgmtMessageDecode(const std::uint8_t* der, std::size_t length) {
  // Missing input is reported as a null-pointer error, apart from the bad-format error for bytes
  // that do not parse.
  if (!der || length == 0) return FailNull(kErrNullPointer, kLocDecode);
  return Decode(der, der + length, 0);
}

}  // namespace DOCDRV
