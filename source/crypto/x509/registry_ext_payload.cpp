/*
 * Decodes the payloads of eight certificate extension kinds into one shared CertRegistryPayload
 * record. RegistryExtPayloadDecode picks a reader by kind, opens the outer element and passes a
 * cursor over its content. The readers consume fields strictly in order and just return false on a
 * mismatch. The dispatcher alone then clears the record and sets the error word, so a caller sees
 * either a complete payload or an empty one. CertReadTextValue turns a string element into text,
 * both for the cursor and for outside callers.
 */
#include "crypto/x509/registry_ext_payload.h"

#include "crypto/asn1/oid_table.h"
#include "crypto/asn1/string_kinds.h"
#include "crypto/error/crypto_error.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocRegistryPayload = 36;
constexpr std::uint32_t kLocNotString = 34;

// A cursor over the content of one element: each reader takes the element
// at the position and moves past it.
struct RegistryCursor {
  const std::uint8_t* p = nullptr;
  const std::uint8_t* end = nullptr;

  bool AtEnd() const { return p >= end; }
  // Returns 0 at the end, which matches none of the identifiers tested here, so an optional field
  // at the end simply reads as absent.
  std::uint8_t Peek() const { return AtEnd() ? 0 : *p; }
  // Enters the element at the position when it has the identifier; the
  // cursor then moves past it and inner walks its content.
  bool Enter(std::uint8_t identifier, RegistryCursor* inner) {
    // The end of the element is found first, because Asn1Enter narrows the range it is given. It
    // works on the copy c, so a failed call changes neither this cursor nor inner.
    const std::uint8_t* next = AtEnd() ? nullptr : Asn1Skip(p, end);
    RegistryCursor c{p, end};
    if (!next || !Asn1Enter(c.p, c.end, identifier)) return false;
    *inner = c;
    p = next;
    return true;
  }
  bool Skip(Bytes* copy = nullptr) {
    const std::uint8_t* next = AtEnd() ? nullptr : Asn1Skip(p, end);
    if (!next) return false;
    // The copy includes identifier and length, not just the content.
    if (copy) copy->assign(p, next);
    p = next;
    return true;
  }
  // Only a negative code is a failure. The output is written even then, so it means nothing after
  // a false return.
  bool Id(std::int32_t* id) {
    std::int32_t size = 0;
    *id = CryptoOidRead(p, end, &size);
    if (*id < 0) return false;
    p += size;
    return true;
  }
  bool Int(std::int32_t* value) {
    std::int32_t size = 0;
    const std::uint32_t v = Asn1GetInt(p, end, &size);
    // A size of 0 marks a failed read; values that would turn negative in the signed result are
    // refused.
    if (!size || v > 0x7FFFFFFF) return false;
    *value = static_cast<std::int32_t>(v);
    p += size;
    return true;
  }
  bool Text(std::string* text) {
    std::int32_t size = 0;
    if (!CertReadTextValue(p, end, text, &size)) return false;
    p += size;
    return true;
  }
};

// Stops at kRegistryMaxTriples and still succeeds, leaving further triples unread. The list is
// passed by value, so the caller's cursor, already past the whole list, is unaffected.
bool ReadTriples(RegistryCursor list, CertRegistryPayload* out) {
  while (!list.AtEnd() && out->triples.size() < kRegistryMaxTriples) {
    RegistryCursor t;
    CertIdTriple triple{};
    if (!list.Enter(kTagSequence, &t) || !t.Id(&triple[0]) || !t.Id(&triple[1]) || !t.Id(&triple[2]) ||
        !t.AtEnd())
      return false;
    out->triples.push_back(triple);
  }
  return true;
}

// Optional texts tagged A0, A1 and so on, each stored at the index of its tag, so an absent one
// leaves its slot empty. The tags must ascend: with A1 before A0, the A0 is passed over at i = 0,
// stays unread and fails the final AtEnd.
bool ReadCorporation(RegistryCursor v, CertRegistryPayload* out) {
  for (std::size_t i = 0; i < kRegistryMaxTexts; ++i) {
    RegistryCursor tagged;
    if (v.Peek() != 0xA0 + i) continue;
    if (!v.Enter(static_cast<std::uint8_t>(0xA0 + i), &tagged) || !tagged.Text(&out->texts[i]) || !tagged.AtEnd())
      return false;
  }
  return v.AtEnd();
}

bool ReadKeyData(RegistryCursor v, CertRegistryPayload* out) {
  Bytes octets;
  std::int32_t size = 0;
  if (!v.Id(&out->objectId) || Asn1GetOctetString(v.p, v.end, &size, &octets) != 0) return false;
  // The octet string was read straight from the cursor's pointers, so the position has to be moved
  // by hand.
  v.p += size;
  // The full length is recorded before the cut below, so keyLength can exceed the number of octets
  // kept.
  out->keyLength = static_cast<std::int32_t>(octets.size());
  if (octets.size() > kRegistryMaxKeyOctets) octets.resize(kRegistryMaxKeyOctets);
  out->octets = std::move(octets);
  return v.AtEnd();
}

// An absent name counts as success and leaves both the cursor and the name as they were; false
// means that it is present but malformed. The cursor is a reference, so the caller goes on behind
// the name.
bool ReadName(RegistryCursor& v, std::uint8_t identifier, CertDN* name) {
  RegistryCursor tagged;
  if (v.Peek() != identifier) return true;
  std::int32_t size = 0;
  if (!v.Enter(identifier, &tagged) || DNDecode(tagged.p, tagged.end, *name, &size) != 0) return false;
  tagged.p += size;
  return tagged.AtEnd();
}

// SEQUENCE { SEQUENCE { [1] IMPLICIT INTEGER OPTIONAL, [3] Name OPTIONAL },
//            BIT STRING, INTEGER, [3] { OID } OPTIONAL, BIT STRING }
bool ReadRegistryCertificate(RegistryCursor v, CertRegistryPayload* out) {
  RegistryCursor first;
  if (!v.Enter(kTagSequence, &first)) return false;
  if (first.Peek() == 0x81) {
    // Identifier, length and at least one content octet make 3, so an empty integer (81 00) is
    // refused.
    if (!first.Skip(&out->serialDer) || out->serialDer.size() < 3) return false;
    // Restores the universal identifier that the implicit tag replaced: 81 02 12 34 becomes 02 02
    // 12 34, an ordinary INTEGER element.
    out->serialDer[0] = kTagInteger;
  }
  if (!ReadName(first, 0xA3, &out->name) || !first.AtEnd()) return false;
  Bytes bits;
  std::int32_t size = 0;
  if (Asn1GetBitString(v.p, v.end, &size, &bits) != 0) return false;
  v.p += size;
  // Only the first octet of the bit string is kept; an empty string gives 0.
  out->flags = bits.empty() ? 0 : bits[0];
  if (!v.Int(&out->number)) return false;
  if (v.Peek() == 0xA3) {
    RegistryCursor algorithm;
    if (!v.Enter(0xA3, &algorithm) || !algorithm.Id(&out->objectId)) return false;
  }
  // The last bit string is kept as a whole element. It is decoded from the copy only to prove it
  // well formed, and the bits are dropped.
  if (v.Peek() != kTagBitString || !v.Skip(&out->trailingDer) ||
      Asn1GetBitString(out->trailingDer.data(), out->trailingDer.data() + out->trailingDer.size(), &size, &bits) != 0)
    return false;
  return v.AtEnd();
}

// SEQUENCE { SEQUENCE { INTEGER, ... }, SEQUENCE { [4] Name OPTIONAL, element } }
bool ReadRegistryReference(RegistryCursor v, CertRegistryPayload* out) {
  // Only the leading INTEGER of the first sequence is read, and whatever follows it there is
  // ignored. The second must hold an optional name and exactly one more element, kept undecoded.
  RegistryCursor first, second;
  if (!v.Enter(kTagSequence, &first) || !first.Int(&out->number)) return false;
  if (!v.Enter(kTagSequence, &second) || !ReadName(second, 0xA4, &out->name) ||
      !second.Skip(&out->trailingDer))
    return false;
  return second.AtEnd() && v.AtEnd();
}

}  // namespace

// Accepts six string types and refuses other identifiers with an error. BMPString is converted to
// UTF-8; the others are returned as Asn1GetString delivers them.
bool CertReadTextValue(const std::uint8_t* element, const std::uint8_t* end, std::string* text,
                       std::int32_t* size) {
  text->clear();
  *size = 0;
  if (!element || element >= end) return false;
  switch (*element) {
    case kTagUtf8String:
    case kTagPrintableString:
    case kTagT61String:
    case kTagIa5String:
    case kTagVisibleString:
      return Asn1GetString(element, end, size, text) == 0;
    case kTagBmpString: {
      std::string ucs2;
      Bytes utf8;
      // BMPString units are two octets, so an odd count cannot be converted. The size is already
      // set by then and is put back to 0 on failure.
      if (Asn1GetBMPString(element, end, size, &ucs2) != 0 || (ucs2.size() & 1) != 0 ||
          UconvConvert(kUconvUcs2, kUconvUtf8, reinterpret_cast<const std::uint8_t*>(ucs2.data()), ucs2.size(),
                       &utf8) < 0) {
        *size = 0;
        return false;
      }
      text->assign(utf8.begin(), utf8.end());
      return true;
    }
    default:
      CryptoSetError(kErrUnsupportedAlgorithm, kModAsn1, kLocNotString, 0);  // "not a string"
      return false;
  }
}

int RegistryExtPayloadDecode(std::int32_t kind, const std::uint8_t* value, const std::uint8_t* end,
                             CertRegistryPayload* payload) {
  *payload = CertRegistryPayload();
  RegistryCursor whole{value, end};
  RegistryCursor v;
  bool ok = false;
  switch (kind) {
    case kOidRegistryPolicies:
      // The policy reader takes the raw range and never moves whole, which is why the end check
      // below exempts this kind.
      ok = CertPoliciesRead(value, static_cast<std::size_t>(end - value), &payload->policies) == 0;
      break;
    case kOidRegistryCorporation: ok = whole.Enter(kTagSequence, &v) && ReadCorporation(v, payload); break;
    case kOidRegistryKeyData: ok = whole.Enter(kTagSequence, &v) && ReadKeyData(v, payload); break;
    case kOidRegistryOctets: {
      std::int32_t size = 0;
      ok = Asn1GetOctetString(value, end, &size, &payload->octets) == 0;
      payload->keyLength = static_cast<std::int32_t>(payload->octets.size());
      // Moved by hand so that the end check below can detect bytes after the octet string.
      whole.p += size;
      break;
    }
    case kOidRegistryIdTriples: ok = whole.Enter(kTagSequence, &v) && ReadTriples(v, payload); break;
    case kOidRegistryNumberedTriples: {
      RegistryCursor list;
      // Entering the list moves v past it, so v.AtEnd() tests for fields after the list, not for
      // unread triples.
      ok = whole.Enter(kTagSequence, &v) && v.Int(&payload->number) && v.Enter(kTagSequence, &list) &&
           ReadTriples(list, payload) && v.AtEnd();
      break;
    }
    case kOidRegistryCertificate: ok = whole.Enter(kTagSequence, &v) && ReadRegistryCertificate(v, payload); break;
    case kOidRegistryReference: ok = whole.Enter(kTagSequence, &v) && ReadRegistryReference(v, payload); break;
    default:
      // An unknown kind is not an error: it returns 0 with an empty payload.
      return 0;
  }
  // Bytes left after the outer element fail the decode even when the reader succeeded.
  if (!ok || (kind != kOidRegistryPolicies && !whole.AtEnd())) {
    *payload = CertRegistryPayload();
    CryptoSetError(kErrBadFormat, kModAsn1, kLocRegistryPayload, 0);
    return -1;
  }
  return 0;
}

}  // namespace DOCDRV
