/*
 * Reads GeneralName elements and the structures built from them out of DER, and writes the records
 * back. Each reader bounds its element with ElementContent, walks the content and reports the
 * element's whole size, so that the list readers can step to the next one. GeneralNameDecode does
 * the work for single names, and the name lists, subtrees and distribution points all go through
 * it. The writers append content to the caller's buffer first and wrap it from a remembered offset
 * afterwards. A failing writer cuts the buffer back to that offset, so the caller's earlier bytes
 * survive.
 */
#include "crypto/x509/general_name.h"

#include "crypto/asn1/oid_table.h"
#include "crypto/error/crypto_error.h"
#include "crypto/x509/cert_write.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kLocGeneralName = 209;
constexpr std::uint32_t kLocPointName = 213;
constexpr std::uint32_t kLocGeneralNameWrite = 24;

// Always returns -1, so callers can record the error and leave in one statement. The defaults suit
// the readers; the writers pass their own location and module.
int GeneralNameFail(std::uint32_t reason, std::uint32_t location = kLocGeneralName,
                    std::uint32_t module = kModAsn1) {
  CryptoSetError(reason, module, location, 0);
  return -1;
}

// Content range and whole size of a definite-length element with any
// identifier.
bool ElementContent(const std::uint8_t* p, const std::uint8_t* end, const std::uint8_t** content,
                    const std::uint8_t** contentEnd, std::int32_t* size) {
  // For 82 03 61 62 63 the header is 2 and the length 3, so content covers the last three octets
  // and size is 5.
  std::int32_t header = 0, length = 0;
  if (!p || p >= end || !Asn1Header(p, end, &header, &length, kLocGeneralName)) return false;
  *content = p + header;
  *contentEnd = p + header + length;
  *size = header + length;
  return true;
}

// Takes the content of the [0] choice, which is an OID followed by the wrapped value, and requires
// the two to fill it exactly.
bool ReadOtherName(const std::uint8_t* c, const std::uint8_t* e, CertOtherName* other) {
  std::int32_t size = 0;
  Bytes oid;
  if (Asn1GetOid(c, e, &size, &oid) != 0) return false;
  other->typeText = OidContentToText(oid.data(), oid.size());
  other->typeId = CryptoOidRead(c, e);
  // An id of 0 passes, since the dotted text still identifies the type; only a negative id means
  // that the OID could not be read.
  if (other->typeText.empty() || other->typeId < 0) return false;
  c += size;
  // value [0] EXPLICIT ANY: the element inside the wrapper is kept.
  const std::uint8_t *v = nullptr, *vEnd = nullptr;
  if (c >= e || *c != 0xA0 || !ElementContent(c, e, &v, &vEnd, &size) || c + size != e) return false;
  // The wrapper must hold exactly one element; with a second one behind it, valueEnd would stop
  // short of vEnd.
  const std::uint8_t* valueEnd = Asn1Skip(v, vEnd);
  if (!valueEnd || valueEnd != vEnd) return false;
  other->valueDer.assign(v, vEnd);
  return true;
}

}  // namespace

// Splits the identifier into class, form and choice number, then fills only the fields which that
// choice uses. The size is set last and stays 0 on failure, while the name may then be partly
// filled.
int GeneralNameDecode(const std::uint8_t* element, const std::uint8_t* end, CertGeneralName* name,
                      std::int32_t* size) {
  *size = 0;
  *name = CertGeneralName();
  const std::uint8_t *c = nullptr, *e = nullptr;
  std::int32_t total = 0;
  if (!ElementContent(element, end, &c, &e, &total)) return GeneralNameFail(kErrBadFormat);
  const std::uint8_t tag = *element;
  // For example, 0x82 is context class, primitive, choice 2 (a DNS name), and 0xA4 is context
  // class, constructed, choice 4 (a directory name).
  const std::int32_t type = tag & 0x1F;
  // Every choice is context-tagged; [0], [3], [4] and [5] are constructed,
  // the others primitive. An iPAddress takes its content octets in either
  // form: certificates carrying the constructed one are read, not refused.
  const bool constructed = (tag & 0x20) != 0;
  if ((tag & 0xC0) != 0x80 || type > kGnRegisteredId) return GeneralNameFail(kErrBadFormat);
  const bool wantConstructed =
      type == kGnOtherName || type == kGnX400Address || type == kGnDirectoryName || type == kGnEdiPartyName;
  if (constructed != wantConstructed && type != kGnIpAddress) return GeneralNameFail(kErrBadFormat);
  name->type = type;
  switch (type) {
    case kGnOtherName:
      if (!ReadOtherName(c, e, &name->other)) return GeneralNameFail(kErrBadFormat);
      break;
    case kGnRfc822Name:
    case kGnDnsName:
    case kGnUri:
      // The octets are copied as they stand; the IA5 check takes place in GeneralNameToDER.
      name->text.assign(c, e);
      break;
    // Name is itself a CHOICE, so its tag is explicit and the content is a whole Name element,
    // which must end where the wrapper ends.
    case kGnDirectoryName: {
      std::int32_t nameSize = 0;
      if (DNDecode(c, e, name->directory, &nameSize) != 0 || c + nameSize != e)
        return GeneralNameFail(kErrBadFormat);
      break;
    }
    case kGnIpAddress:
      name->octets.assign(c, e);
      break;
    case kGnRegisteredId:
      // The tag is implicit, so the content is the bare OID octets with no 06 header, unlike the
      // OID inside an otherName.
      name->text = OidContentToText(c, static_cast<std::size_t>(e - c));
      if (name->text.empty()) return GeneralNameFail(kErrAsn1BadOid);
      break;
    // These succeed so that a list holding one can still be read past it, but GeneralNameToDER
    // refuses to write them.
    default:  // X.400 and EDI-party names: the type only
      break;
  }
  *size = total;
  return 0;
}

// With implicit set, a context tag stands in place of the SEQUENCE identifier, so the identifier
// is not checked. An empty list is accepted. On failure the names are cleared, so no partial list
// is returned.
int GeneralNamesDecode(const std::uint8_t* element, const std::uint8_t* end,
                       std::vector<CertGeneralName>* names, std::int32_t* size, bool implicit) {
  names->clear();
  *size = 0;
  const std::uint8_t *c = nullptr, *e = nullptr;
  std::int32_t total = 0;
  if (!ElementContent(element, end, &c, &e, &total) || (!implicit && *element != kTagSequence))
    return GeneralNameFail(kErrBadFormat);
  while (c < e) {
    CertGeneralName name;
    std::int32_t one = 0;
    // The limit is tested before decoding, so 64 names are read and a 65th fails the whole list.
    if (names->size() >= kCertMaxGeneralNames || GeneralNameDecode(c, e, &name, &one) != 0) {
      names->clear();
      return GeneralNameFail(kErrBadFormat);
    }
    names->push_back(std::move(name));
    c += one;
  }
  *size = total;
  return 0;
}

// Each entry is a SEQUENCE of a base name and two optional bounds; s moves through it while c
// steps from entry to entry. As with the name list, one bad entry empties the result.
int GeneralSubtreesDecode(const std::uint8_t* element, const std::uint8_t* end,
                          std::vector<CertGeneralSubtree>* subtrees, std::int32_t* size, bool implicit) {
  subtrees->clear();
  *size = 0;
  const std::uint8_t *c = nullptr, *e = nullptr;
  std::int32_t total = 0;
  if (!ElementContent(element, end, &c, &e, &total) || (!implicit && *element != kTagSequence))
    return GeneralNameFail(kErrBadFormat);
  while (c < e) {
    const std::uint8_t *s = nullptr, *sEnd = nullptr;
    std::int32_t one = 0, part = 0;
    CertGeneralSubtree subtree;
    if (subtrees->size() >= kCertMaxGeneralNames || *c != kTagSequence ||
        !ElementContent(c, e, &s, &sEnd, &one) || GeneralNameDecode(s, sEnd, &subtree.base, &part) != 0) {
      subtrees->clear();
      return GeneralNameFail(kErrBadFormat);
    }
    s += part;
    // minimum [0] and maximum [1], implicit INTEGERs.
    for (std::uint8_t tag : {std::uint8_t{0x80}, std::uint8_t{0x81}}) {
      // An absent bound keeps its default. The tags are tried in ascending order, so a maximum
      // placed before a minimum leaves the minimum unread and fails the s != sEnd test below.
      if (s >= sEnd || *s != tag) continue;
      const std::uint32_t v = Asn1GetInt(s, sEnd, &part, true);
      // A part of 0 means that the integer could not be read. Larger values would turn negative in
      // the signed field, where a negative maximum means absent.
      if (!part || v > 0x7FFFFFFF) {
        subtrees->clear();
        return GeneralNameFail(kErrBadFormat);
      }
      (tag == 0x80 ? subtree.minimum : subtree.maximum) = static_cast<std::int32_t>(v);
      s += part;
    }
    if (s != sEnd) {
      subtrees->clear();
      return GeneralNameFail(kErrBadFormat);
    }
    subtrees->push_back(std::move(subtree));
    c += one;
  }
  *size = total;
  return 0;
}

// Unwraps the explicit [0] and decodes the choice inside. The kind is set last, so it stays
// kPointNameNone on failure.
int DistributionPointNameDecode(const std::uint8_t* element, const std::uint8_t* end,
                                std::int32_t* kind, std::vector<CertGeneralName>* names) {
  *kind = kPointNameNone;
  names->clear();
  const std::uint8_t *c = nullptr, *e = nullptr;
  std::int32_t total = 0, inner = 0;
  if (!element || element >= end || *element != 0xA0 || !ElementContent(element, end, &c, &e, &total) ||
      c >= e)
    return GeneralNameFail(kErrBadFormat, kLocPointName);
  // Adding 1 keeps 0 free for "none": 0xA0 gives 1 (full name) and 0xA1 gives 2 (relative name).
  const std::int32_t choice = (*c & 0x1F) + 1;
  if ((*c & 0xC0) != 0x80 || (choice != kPointNameFull && choice != kPointNameRelative))
    return GeneralNameFail(kErrBadParameter, kLocPointName);
  if (choice == kPointNameFull) {
    // The [0] tag replaces the SEQUENCE identifier of the name list, hence the implicit reading.
    if (*c != 0xA0 || GeneralNamesDecode(c, e, names, &inner, true) != 0 || c + inner != e)
      return GeneralNameFail(kErrBadFormat, kLocPointName);
  } else if (!Asn1Skip(c, e)) {
    // A relative name is only checked for being a skippable element; names stays empty for it.
    return GeneralNameFail(kErrBadFormat, kLocPointName);
  }
  *kind = choice;
  return 0;
}

// Each case returns on success; a break leads to the shared failure at the end, which removes
// whatever was appended since start.
int GeneralNameToDER(const CertGeneralName& name, Bytes& out) {
  const std::size_t start = out.size();
  switch (name.type) {
    case kGnOtherName: {
      const Bytes& value = name.other.valueDer;
      // The stored value is copied verbatim into the wrapper, so it must be exactly one complete
      // element or the result would not parse.
      if (value.empty() || Asn1Skip(value.data(), value.data() + value.size()) != value.data() + value.size())
        break;
      // The type by its code when the table has one, else by its dotted text.
      if (name.other.typeId <= 0 || CryptoOidWrite(name.other.typeId, out) != 0) {
        const Bytes oid = OidTextToContent(name.other.typeText);
        if (oid.empty()) break;
        Asn1SetTLV(out, kTagOid, oid.data(), oid.size());
      }
      // The value is wrapped first, so that the outer length also counts the inner header. The
      // outer [0] takes the place of the SEQUENCE identifier and gives A0 len, OID, A0 len, value.
      const std::size_t wrapped = out.size();
      out.insert(out.end(), value.begin(), value.end());
      Asn1WrapContext(out, wrapped, 0);
      Asn1WrapContext(out, start, 0);
      return 0;
    }
    case kGnRfc822Name:
    case kGnDnsName:
    case kGnUri:
      if (Asn1SetIA5String(out, name.text) != 0) {
        out.resize(start);
        return GeneralNameFail(kErrAsn1NotIa5, 165);
      }
      // The implicit tag replaces only the identifier octet and leaves length and content alone:
      // the 0x16 of an IA5String becomes 0x82 for a DNS name or 0x86 for a URI.
      out[start] = static_cast<std::uint8_t>(0x80 + name.type);
      return 0;
    case kGnDirectoryName:
      if (CertWriteName(name.directory, out) != 0) break;
      Asn1WrapContext(out, start, kGnDirectoryName);
      return 0;
    case kGnIpAddress:
      // The primitive form is written even for an address that was read from a constructed one.
      Asn1SetTLV(out, 0x87, name.octets.data(), name.octets.size());
      return 0;
    case kGnRegisteredId: {
      const Bytes oid = OidTextToContent(name.text);
      if (oid.empty()) break;
      Asn1SetTLV(out, 0x88, oid.data(), oid.size());
      return 0;
    }
    default:
      out.resize(start);
      return GeneralNameFail(kErrUnsupportedParameter, kLocGeneralNameWrite, kModExt);
  }
  out.resize(start);
  return GeneralNameFail(kErrBadParameter, kLocGeneralNameWrite, kModExt);
}

int GeneralNamesToDER(const std::vector<CertGeneralName>& names, Bytes& out) {
  const std::size_t start = out.size();
  for (const CertGeneralName& name : names) {
    if (GeneralNameToDER(name, out) != 0) {
      // The failing name has removed only its own bytes; this also drops the names written before
      // it.
      out.resize(start);
      return -1;
    }
  }
  Asn1WrapSequence(out, start);
  return 0;
}

int GeneralSubtreesToDER(const std::vector<CertGeneralSubtree>& subtrees, Bytes& out) {
  const std::size_t start = out.size();
  for (const CertGeneralSubtree& subtree : subtrees) {
    const std::size_t at = out.size();
    // A negative minimum is refused, because the unsigned cast below would turn it into a huge
    // bound.
    if (GeneralNameToDER(subtree.base, out) != 0 || subtree.minimum < 0) {
      out.resize(start);
      return -1;
    }
    // DER leaves out the default minimum of 0; both bounds are implicit
    // INTEGERs.
    if (subtree.minimum > 0) {
      const std::size_t tag = out.size();
      Asn1SetInt(out, static_cast<std::uint32_t>(subtree.minimum));
      out[tag] = 0x80;
    }
    // Unlike the minimum, a maximum of 0 is written, as 81 01 00, because absence is marked by -1.
    if (subtree.maximum >= 0) {
      const std::size_t tag = out.size();
      Asn1SetInt(out, static_cast<std::uint32_t>(subtree.maximum));
      out[tag] = 0x81;
    }
    Asn1WrapSequence(out, at);
  }
  Asn1WrapSequence(out, start);
  return 0;
}

}  // namespace DOCDRV
