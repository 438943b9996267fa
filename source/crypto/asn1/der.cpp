/*
 * Reads, walks and writes DER elements in memory, and loads or stores them as files. Readers work
 * on a range from element to end: they check the identifier, let Asn1GetLength decode the length
 * octets, and copy the content once it is known to fit. The walkers move from element to element
 * in the same way, and Asn1Skip also follows indefinite lengths to their closing octets. Writers
 * append to a byte vector; the wrap functions put a header in front of content already written, so
 * inner elements are finished before outer ones. Readers report the octets they consumed through
 * size, and most failures go through one helper that records a reason and a location.
 */
#include "crypto/asn1/der.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "crypto/error/crypto_error.h"

namespace DOCDRV {
namespace {

// Failure locations of this layer (module 80).
enum : std::uint32_t {
  // Booleans report under this location as well, and so do enumerated values whose tag was right
  // but whose content was not.
  kLocInt = 16,
  kLocEnum = 17,
  kLocBitString = 18,
  kLocOctetString = 19,
  kLocOid = 20,
  // Shared by the typed string readers for a bad length; a wrong identifier is reported under the
  // location of the type asked for.
  kLocString = 21,
  kLocPrintable = 22,
  kLocUtf8 = 23,
  kLocT61 = 24,
  kLocIa5 = 25,
  kLocVisible = 26,
  kLocBmp = 27,
  kLocUtcTime = 28,
  kLocGeneralizedTime = 29,
  kLocNext = 30,
  kLocSkip = 31,
  kLocFileRead = 64,
  kLocFileWrite = 65,
  kLocSetPrintable = 164,
  kLocSetIa5 = 165,
  kLocSetUtcTime = 166,
};

// Returns -1 so that a reader can record the error and leave in one statement. Functions returning
// a pointer or bool discard the value with a comma, and Asn1GetInt casts it to 0xFFFFFFFF.
int Fail(std::uint32_t reason, std::uint32_t location) {
  CryptoSetError(reason, kModAsn1, location, 0);
  return -1;
}

// Signed, so it compares directly with a decoded length before that length is added to a pointer.
std::ptrdiff_t Room(const std::uint8_t* p, const std::uint8_t* end) { return end - p; }

// Reads a tagged primitive string element into text.
int GetTagged(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
              std::string* text, std::uint8_t identifier, std::uint32_t reason,
              std::uint32_t location) {
  // Compares the whole identifier octet, so a constructed form of the same string type is refused.
  if (!element || element >= end || *element != identifier) return Fail(reason, location);
  return Asn1GetString(element, end, size, text);
}

// Appends to octets, calling itself for the segments of a constructed string. 24 80 04 01 41 04 01
// 42 00 00 yields 41 42 with size 10. A failure can leave earlier segments behind, which
// Asn1GetOctetString clears.
int ReadOctets(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
               Bytes* octets, bool implicit, int depth) {
  *size = 0;
  if (!element || element >= end) return Fail(kErrAsn1InvalidLength, kLocOctetString);
  // Compares the tag number alone, so the primitive 04 and the constructed 24 both pass.
  if (!implicit && (*element & 0x1F) != kTagOctetString)
    return Fail(kErrAsn1NotOctetString, kLocOctetString);
  std::int32_t count = 0;
  const std::int32_t length = Asn1GetLength(element + 1, end, &count);
  if (length < 0) return Fail(kErrAsn1InvalidLength, kLocOctetString);
  const std::uint8_t* content = element + 1 + count;
  // Reading element[1] is in bounds here, since Asn1GetLength fails when no octet follows the
  // identifier.
  const bool indefinite = element[1] == 0x80;
  if (!(*element & 0x20)) {
    if (indefinite || Room(content, end) < length)
      return Fail(kErrAsn1InvalidLength, kLocOctetString);
    octets->insert(octets->end(), content, content + length);
    *size = 1 + count + length;
    return 0;
  }
  // Constructed: segments, each again an OCTET STRING, up to the declared end
  // or the end-of-contents octets.
  if (depth >= kAsn1MaxDepth) return Fail(kErrAsn1InvalidLength, kLocOctetString);
  const std::uint8_t* stop = indefinite ? end : content + length;
  if (!indefinite && Room(content, end) < length)
    return Fail(kErrAsn1InvalidLength, kLocOctetString);
  const std::uint8_t* p = content;
  for (;;) {
    // Reaching stop is the normal end of a definite length, but with an indefinite one it means
    // the closing octets are absent.
    if (p >= stop) {
      if (indefinite) return Fail(kErrAsn1InvalidLength, kLocOctetString);
      break;
    }
    if (indefinite && *p == 0) {
      if (Room(p, stop) < 2 || p[1] != 0) return Fail(kErrAsn1InvalidLength, kLocOctetString);
      p += 2;
      break;
    }
    std::int32_t inner = 0;
    // Passing stop as the end keeps a segment inside its parent. implicit is false here because a
    // replaced tag applies to the outermost element, not to its segments.
    if (ReadOctets(p, stop, &inner, octets, false, depth + 1) != 0) return -1;
    p += inner;
  }
  *size = static_cast<std::int32_t>(p - element);
  return 0;
}

void PutLength(Bytes& out, std::size_t at, std::int32_t length) {
  Bytes header;
  Asn1SetLength(header, length);
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), header.begin(), header.end());
}

// Measures the content first, then inserts the length and, in front of it, the identifier. Content
// 02 01 05 becomes 30 03 02 01 05 and the result is 5, the size of the whole element. Offsets into
// out beyond start are shifted by the header.
std::size_t Wrap(Bytes& out, std::size_t start, std::uint8_t identifier) {
  const std::size_t n = out.size() - start;
  PutLength(out, start, static_cast<std::int32_t>(n));
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), identifier);
  return out.size() - start;
}

bool Printable(std::uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating zero of its string, so a zero octet has to be excluded
  // separately.
  return std::strchr(" '()+,-./:=?", c) != nullptr && c != 0;
}

}  // namespace

// Decodes the length octets at p and sets count to how many there are: 82 01 00 gives 256 with
// count 3. An indefinite length returns 0 with count 1, just like an empty element, so callers
// have to test for the 0x80 octet themselves.
std::int32_t Asn1GetLength(const std::uint8_t* p, const std::uint8_t* end, std::int32_t* count) {
  *count = 0;
  if (!p || p >= end) return -1;
  const std::uint8_t first = *p;
  *count = 1;
  if (first < 0x80) return first;
  if (first == 0x80) return 0;
  const int n = first & 0x7F;
  *count = 1 + n;
  if (n > 4 || Room(p + 1, end) < n) return -1;
  std::uint32_t value = 0;
  for (int i = 1; i <= n; ++i) value = value << 8 | p[i];
  // Keeps the result within a non-negative int32, so that -1 can stand for failure alone.
  if (value > 0x7FFFFFFFu) return -1;
  return static_cast<std::int32_t>(value);
}

// Decides which identifiers Asn1Skip walks over. Application and private classes are refused, and
// context-specific tags pass up to number 23. Universal primitives pass, but universal constructed
// ones just as SEQUENCE, SET or the segmented OCTET STRING 24. So A3 is accepted while 98, number
// 24, is not.
int Asn1CheckTag(std::uint8_t t) {
  if ((t & 0xC0) == 0x40 || (t & 0xC0) == 0xC0) return Fail(kErrUnsupportedParameter, kLocSkip);
  if ((t & 0xC0) == 0x80) return (t & 0x1F) <= 23 ? 0 : Fail(kErrNotAsn1, kLocSkip);
  if (!(t & 0x20)) return 0;
  if (t == kTagSequence || t == kTagSet || t == 0x24) return 0;
  return Fail(kErrNotAsn1, kLocSkip);
}

// Sets header to the identifier plus length octets and length to the content size, both on success
// alone. The caller passes its own location, so the error names the reader that failed.
bool Asn1Header(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* header,
                std::int32_t* length, std::uint32_t location) {
  if (!element || element >= end) return Fail(kErrAsn1InvalidLength, location), false;
  std::int32_t count = 0;
  const std::int32_t len = Asn1GetLength(element + 1, end, &count);
  // The 0x80 length octet means "indefinite", which no primitive element
  // may use; it is refused rather than read as length 0, which would take
  // the element's content octets for the next element. The same holds in
  // the readers below.
  if (len < 0 || element[1] == 0x80 || Room(element + 1 + count, end) < len)
    return Fail(kErrAsn1InvalidLength, location), false;
  *header = 1 + count;
  *length = len;
  return true;
}

// Returns the position after the whole element. A definite length is jumped over without looking
// at the content, so nested errors go unnoticed there; an indefinite one has to be walked.
const std::uint8_t* Asn1Skip(const std::uint8_t* element, const std::uint8_t* end,
                             std::int32_t* total) {
  if (total) *total = 0;
  if (!element) return Fail(kErrNullPointer, kLocSkip), nullptr;
  if (element >= end) return Fail(kErrAsn1InvalidLength, kLocSkip), nullptr;
  if (Asn1CheckTag(*element) != 0) return nullptr;
  std::int32_t count = 0;
  const std::int32_t length = Asn1GetLength(element + 1, end, &count);
  if (length < 0) return Fail(kErrAsn1InvalidLength, kLocSkip), nullptr;
  if (element[1] != 0x80) {
    if (Room(element, end) - 1 - count < length)
      return Fail(kErrAsn1InvalidLength, kLocSkip), nullptr;
    if (total) *total = 1 + count + length;
    return element + 1 + count + length;
  }
  // Indefinite length: only a constructed element may have one. Walk its
  // content, entering nested indefinite elements, to the end-of-contents
  // octets that close it.
  if (!(*element & 0x20)) return Fail(kErrAsn1InvalidLength, kLocSkip), nullptr;
  const std::uint8_t* p = element + 2;
  // Counts nested indefinite elements still open, not the outer one. In 30 80 30 80 02 01 05 00 00
  // 00 00 the first pair of zeros takes depth from 1 to 0, the second ends the walk, and total is
  // 11.
  int depth = 0;
  for (;;) {
    if (p >= end) return Fail(kErrAsn1InvalidLength, kLocSkip), nullptr;
    if (*p == 0) {
      if (Room(p, end) < 2 || p[1] != 0) return Fail(kErrAsn1InvalidLength, kLocSkip), nullptr;
      p += 2;
      if (depth == 0) break;
      --depth;
      continue;
    }
    if (Asn1CheckTag(*p) != 0) return nullptr;
    const std::int32_t inner = Asn1GetLength(p + 1, end, &count);
    if (inner < 0) return Fail(kErrAsn1InvalidLength, kLocSkip), nullptr;
    if (p[1] == 0x80) {
      // Bounds the nesting; just indefinite elements count, as definite ones are stepped over
      // whole below.
      if (!(*p & 0x20) || ++depth > kAsn1MaxDepth)
        return Fail(kErrAsn1InvalidLength, kLocSkip), nullptr;
      p += 1 + count;
    } else {
      if (Room(p, end) - 1 - count < inner) return Fail(kErrAsn1InvalidLength, kLocSkip), nullptr;
      p += 1 + count + inner;
    }
  }
  if (total) *total = static_cast<std::int32_t>(p - element);
  return p;
}

// Steps over a primitive element, but over the header alone of a constructed one, and so enters
// its content. In 30 03 02 01 05 the first step is 2 and the second 3. To pass a constructed
// element with its content, use Asn1Skip.
const std::uint8_t* Asn1Next(const std::uint8_t* element, const std::uint8_t* end,
                             std::int32_t* step) {
  if (step) *step = 0;
  if (!element) return Fail(kErrNullPointer, kLocNext), nullptr;
  if (element >= end) return Fail(kErrAsn1InvalidLength, kLocNext), nullptr;
  std::int32_t count = 0;
  const std::int32_t length = Asn1GetLength(element + 1, end, &count);
  if (length < 0) return Fail(kErrAsn1InvalidLength, kLocNext), nullptr;
  std::int32_t n = 1 + count;
  if (!(*element & 0x20)) {
    if (element[1] == 0x80 || Room(element, end) - n < length)
      return Fail(kErrAsn1InvalidLength, kLocNext), nullptr;
    n += length;
  }
  if (step) *step = n;
  return element + n;
}

// n counts steps of Asn1Next, so children of a constructed element count as well as siblings. On
// failure the result is null and sum holds the steps made before it.
const std::uint8_t* Asn1SkipN(const std::uint8_t* element, const std::uint8_t* end, int n,
                              std::int32_t* sum) {
  std::int32_t total = 0;
  for (int i = 0; i < n && element; ++i) {
    std::int32_t step = 0;
    element = Asn1Next(element, end, &step);
    total += step;
  }
  if (sum) *sum = total;
  return element;
}

// Searches in depth-first order, starting with element itself. tag is the bare number, 16 for a
// SEQUENCE rather than 30 hex, since the identifier is masked to five bits. Octets with the top
// bit set, as in context-specific tags, are passed over.
const std::uint8_t* Asn1FindTag(const std::uint8_t* element, const std::uint8_t* end, int tag) {
  while (element && element < end) {
    if ((*element & 0x1F) == tag && !(*element & 0x80)) return element;
    element = Asn1Next(element, end);
  }
  return nullptr;
}

// Reads the content as unsigned: 02 02 00 80 gives 128 with size 4. Failure returns 0xFFFFFFFF,
// which 02 05 00 FF FF FF FF also gives as a real value, so callers tell them apart by size, which
// is 0 on failure.
std::uint32_t Asn1GetInt(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
                         bool implicit) {
  *size = 0;
  if (!element || element >= end || (!implicit && *element != kTagInteger))
    return static_cast<std::uint32_t>(Fail(kErrAsn1NotInteger, kLocInt));
  std::int32_t header = 0, length = 0;
  if (!Asn1Header(element, end, &header, &length, kLocInt)) return 0xFFFFFFFFu;
  const std::uint8_t* content = element + header;
  // Wider than 32 bits (beyond a leading 00 octet) is refused, not cut. An
  // INTEGER without content octets (02 00) is no encoding at all; the
  // certificate, revocation-list and signature readers go through here and
  // must not accept forms no signer's DER can contain, so it is refused
  // rather than read as 0.
  if (length == 0 || length > 5 || (length == 5 && content[0] != 0))
    return static_cast<std::uint32_t>(Fail(kErrAsn1InvalidLength, kLocInt));
  std::uint32_t value = 0;
  for (std::int32_t i = 0; i < length; ++i) value = value << 8 | content[i];
  *size = header + length;
  return value;
}

std::uint32_t Asn1GetEnum(const std::uint8_t* element, const std::uint8_t* end,
                          std::int32_t* size) {
  *size = 0;
  if (!element || element >= end || *element != kTagEnumerated)
    return static_cast<std::uint32_t>(Fail(kErrAsn1NotEnumerated, kLocEnum));
  // The tag has been checked above, so implicit is set to stop Asn1GetInt from insisting on an
  // INTEGER.
  return Asn1GetInt(element, end, size, true);
}

// Has three results: 1, 0, and -1 for failure. Testing it as a plain condition would take a
// failure for true. A nonzero content octet counts as true, not just FF.
int Asn1GetBool(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size) {
  *size = 0;
  if (!element || element >= end || *element != kTagBoolean)
    return Fail(kErrAsn1NotBoolean, kLocInt);
  std::int32_t header = 0, length = 0;
  if (!Asn1Header(element, end, &header, &length, kLocInt)) return -1;
  // A BOOLEAN has exactly one content octet; a longer one (01 02 01 00) is
  // refused for the same reason as an empty INTEGER.
  if (length != 1) return Fail(kErrAsn1InvalidLength, kLocInt);
  *size = header + length;
  return element[header] != 0 ? 1 : 0;
}

// Accepts whatever identifier the element has. On failure text and size keep their former values,
// so the return value has to be checked first.
int Asn1GetString(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
                  std::string* text) {
  std::int32_t header = 0, length = 0;
  if (!Asn1Header(element, end, &header, &length, kLocString)) return -1;
  text->assign(reinterpret_cast<const char*>(element + header), static_cast<std::size_t>(length));
  *size = header + length;
  return 0;
}

int Asn1GetUTF8String(const std::uint8_t* e, const std::uint8_t* end, std::int32_t* size,
                      std::string* text) {
  return GetTagged(e, end, size, text, kTagUtf8String, kErrAsn1NotUtf8, kLocUtf8);
}
int Asn1GetPrintableString(const std::uint8_t* e, const std::uint8_t* end, std::int32_t* size,
                           std::string* text) {
  return GetTagged(e, end, size, text, kTagPrintableString, kErrAsn1NotPrintable, kLocPrintable);
}
int Asn1GetT61String(const std::uint8_t* e, const std::uint8_t* end, std::int32_t* size,
                     std::string* text) {
  return GetTagged(e, end, size, text, kTagT61String, kErrAsn1NotT61, kLocT61);
}
int Asn1GetIA5String(const std::uint8_t* e, const std::uint8_t* end, std::int32_t* size,
                     std::string* text) {
  return GetTagged(e, end, size, text, kTagIa5String, kErrAsn1NotIa5, kLocIa5);
}
int Asn1GetUTCTime(const std::uint8_t* e, const std::uint8_t* end, std::int32_t* size,
                   std::string* text) {
  return GetTagged(e, end, size, text, kTagUtcTime, kErrAsn1NotUtcTime, kLocUtcTime);
}
int Asn1GetGeneralizedTime(const std::uint8_t* e, const std::uint8_t* end, std::int32_t* size,
                           std::string* text) {
  return GetTagged(e, end, size, text, kTagGeneralizedTime, kErrAsn1NotGeneralizedTime,
                   kLocGeneralizedTime);
}
int Asn1GetVisibleString(const std::uint8_t* e, const std::uint8_t* end, std::int32_t* size,
                         std::string* text) {
  return GetTagged(e, end, size, text, kTagVisibleString, kErrAsn1NotVisible, kLocVisible);
}
// The text receives the raw octets, two to a character, zeros included; it is not converted.
int Asn1GetBMPString(const std::uint8_t* e, const std::uint8_t* end, std::int32_t* size,
                     std::string* text) {
  return GetTagged(e, end, size, text, kTagBmpString, kErrAsn1NotBmp, kLocBmp);
}

// Delivers the content octets still encoded, without identifier and length, not the dotted text.
int Asn1GetOid(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
               Bytes* content, bool implicit) {
  *size = 0;
  if (!element || element >= end || (!implicit && *element != kTagOid))
    return Fail(kErrAsn1NotOid, kLocOid);
  std::int32_t header = 0, length = 0;
  if (!Asn1Header(element, end, &header, &length, kLocOid)) return -1;
  // An empty OID (06 00) names nothing; refused like an empty INTEGER.
  if (length == 0) return Fail(kErrAsn1InvalidLength, kLocOid);
  content->assign(element + header, element + header + length);
  *size = header + length;
  return 0;
}

int Asn1GetBitString(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
                     Bytes* bits, int* unused, bool implicit) {
  *size = 0;
  if (!element || element >= end || (!implicit && *element != kTagBitString))
    return Fail(kErrAsn1NotBitString, kLocBitString);
  std::int32_t header = 0, length = 0;
  if (!Asn1Header(element, end, &header, &length, kLocBitString)) return -1;
  if (length == 0) return Fail(kErrAsn1InvalidLength, kLocBitString);
  // The unused bits read as zero; a count of 8 or more (taken modulo 32)
  // clears the whole last octet, and callers that need whole octets check
  // the count themselves.
  const std::uint8_t u = element[header];
  // The first content octet holds the count of unused bits, so the bits start one later. 03 02 07
  // 80 gives the single octet 80 with unused 7, and 03 01 00 gives no octets.
  bits->assign(element + header + 1, element + header + length);
  if (!bits->empty()) bits->back() &= static_cast<std::uint8_t>(0xFFu << (u % 32));
  if (unused) *unused = u;
  *size = header + length;
  return 0;
}

int Asn1GetOctetString(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
                       Bytes* octets, bool implicit) {
  // ReadOctets appends, so old content has to go first.
  octets->clear();
  const int result = ReadOctets(element, end, size, octets, implicit, 0);
  if (result != 0) {
    octets->clear();
    *size = 0;
  }
  return result;
}

// Uses the shortest form: 127 is 7F, 128 is 81 80 and 256 is 82 01 00. A negative length writes
// the indefinite mark, and the caller then has to close the element with Asn1SetEndOfContents.
void Asn1SetLength(Bytes& out, std::int32_t length) {
  if (length < 0) {
    out.push_back(0x80);
    return;
  }
  const std::uint32_t n = static_cast<std::uint32_t>(length);
  if (n < 0x80) {
    out.push_back(static_cast<std::uint8_t>(n));
    return;
  }
  int octets = n <= 0xFF ? 1 : n <= 0xFFFF ? 2 : n <= 0xFFFFFF ? 3 : 4;
  out.push_back(static_cast<std::uint8_t>(0x80 | octets));
  for (int i = octets - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
}

void Asn1SetBool(Bytes& out, int value) {
  out.insert(out.end(), {kTagBoolean, 0x01, static_cast<std::uint8_t>(value ? 0xFF : 0x00)});
}

void Asn1SetInt(Bytes& out, std::uint32_t value) {
  int octets = value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFF ? 3 : 4;
  // A leading bit of 1 would make the INTEGER negative, so a zero octet goes in front: 128 becomes
  // 02 02 00 80. At most five content octets result, which a single length octet can state and
  // Asn1GetInt accepts.
  const bool pad = (value >> (8 * (octets - 1))) & 0x80;
  out.push_back(kTagInteger);
  out.push_back(static_cast<std::uint8_t>(octets + (pad ? 1 : 0)));
  if (pad) out.push_back(0);
  for (int i = octets - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Asn1SetEnum(Bytes& out, std::uint32_t value) {
  // out may already hold other elements, so the position is kept to replace the INTEGER identifier
  // afterwards.
  const std::size_t at = out.size();
  Asn1SetInt(out, value);
  out[at] = kTagEnumerated;
}

void Asn1SetNull(Bytes& out) { out.insert(out.end(), {kTagNull, 0x00}); }
void Asn1SetEndOfContents(Bytes& out) { out.insert(out.end(), {0x00, 0x00}); }

// length has to fit in an int32, as Asn1SetLength takes a negative value for indefinite. content
// may be null when length is 0, but must not point into out, which can move as it grows.
void Asn1SetTLV(Bytes& out, std::uint8_t identifier, const std::uint8_t* content,
                std::size_t length) {
  out.push_back(identifier);
  Asn1SetLength(out, static_cast<std::int32_t>(length));
  if (length) out.insert(out.end(), content, content + length);
}

void Asn1SetOctetString(Bytes& out, const std::uint8_t* octets, std::size_t length) {
  Asn1SetTLV(out, kTagOctetString, octets, length);
}

// The length counts one octet more than the bits, for the unused count. The unused bits are
// written as given; Asn1NamedBitsLength computes suitable arguments for named flags.
void Asn1SetBitString(Bytes& out, const std::uint8_t* bits, std::size_t length, int unused) {
  out.push_back(kTagBitString);
  Asn1SetLength(out, static_cast<std::int32_t>(length + 1));
  out.push_back(static_cast<std::uint8_t>(unused));
  if (length) out.insert(out.end(), bits, bits + length);
}

void Asn1SetBMPString(Bytes& out, const std::uint8_t* text, std::size_t limit) {
  Asn1SetTLV(out, kTagBmpString, text, Asn1BMPLength(text, limit));
}

void Asn1SetString(Bytes& out, std::uint8_t identifier, const std::string& text) {
  Asn1SetTLV(out, identifier, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void Asn1SetUTF8String(Bytes& out, const std::string& text) {
  Asn1SetString(out, kTagUtf8String, text);
}
void Asn1SetT61String(Bytes& out, const std::string& text) {
  Asn1SetString(out, kTagT61String, text);
}

int Asn1SetIA5String(Bytes& out, const std::string& text) {
  // Asn1StringKind answers UTF-8 when it meets an octet of 0x80 or above, which IA5 text can't
  // hold. Nothing has been appended to out at this point.
  if (Asn1StringKind(text) == kTagUtf8String) return Fail(kErrAsn1NotIa5, kLocSetIa5);
  Asn1SetString(out, kTagIa5String, text);
  return 0;
}

int Asn1SetPrintableString(Bytes& out, const std::string& text) {
  if (Asn1StringKind(text) != kTagPrintableString)
    return Fail(kErrAsn1NotPrintable, kLocSetPrintable);
  Asn1SetString(out, kTagPrintableString, text);
  return 0;
}

// Checks the characters, not the layout of the date.
int Asn1SetUTCTime(Bytes& out, const std::string& text) {
  for (char c : text)
    if (!(c == '+' || c == '-' || c == '.' || c == 'Z' || (c >= '0' && c <= '9')))
      return Fail(kErrAsn1NotUtcTime, kLocSetUtcTime);
  Asn1SetString(out, kTagUtcTime, text);
  return 0;
}

// The caller notes out.size() before writing the content and passes it as start; what has been
// appended since becomes the content.
std::size_t Asn1WrapSequence(Bytes& out, std::size_t start) {
  return Wrap(out, start, kTagSequence);
}
std::size_t Asn1WrapSet(Bytes& out, std::size_t start) { return Wrap(out, start, kTagSet); }
// A0 is the constructed context-specific identifier with number 0, so 3 gives A3. Numbers above 30
// don't fit this one-octet form.
std::size_t Asn1WrapContext(Bytes& out, std::size_t start, int number) {
  return Wrap(out, start, static_cast<std::uint8_t>(0xA0 + number));
}

// Picks the narrowest of three types: "AB" is printable, "a@b" needs T61, and an octet of 0x80 or
// above needs UTF-8. That last one returns at once, while T61 scans on because a later octet may
// still demand UTF-8.
int Asn1StringKind(const std::string& text) {
  int kind = kTagPrintableString;
  for (unsigned char c : text) {
    if (c == 0) break;
    if (c >= 0x80) return kTagUtf8String;
    if (!Printable(c)) kind = kTagT61String;
  }
  return kind;
}

// Counts octets up to a 00 00 pair or the limit: 00 41 00 42 00 00 gives 4. With an odd limit the
// last octet is left out.
std::size_t Asn1BMPLength(const std::uint8_t* text, std::size_t limit) {
  std::size_t n = 0;
  while (n + 1 < limit && (text[n] || text[n + 1])) n += 2;
  return n;
}

// Drops trailing zero octets and counts the zero bits below the lowest one set, as DER wants for
// named bit lists. A0 00 gives count 1 and unused 5; bits that are all zero give 0 and 0.
void Asn1NamedBitsLength(const std::uint8_t* bits, std::size_t length, std::size_t* count,
                         int* unused) {
  *count = 0;
  *unused = 0;
  while (length > 0 && bits[length - 1] == 0) --length;
  if (length == 0) return;
  std::uint8_t last = bits[length - 1];
  int zeros = 0;
  // Ends because last is nonzero once the zero octets have been dropped.
  while (!(last & 1)) {
    last >>= 1;
    ++zeros;
  }
  *count = length;
  *unused = zeros;
}

// Narrows p and end to the content of the element. On false both are unchanged, so another
// identifier can be tried at the same place. The outer end is overwritten on success, so a caller
// that goes on after this element has to save it first.
bool Asn1Enter(const std::uint8_t*& p, const std::uint8_t*& end, std::uint8_t identifier) {
  if (!p || p >= end || end - p < 2 || *p != identifier) return false;
  std::int32_t count = 0;
  const std::int32_t length = Asn1GetLength(p + 1, end, &count);
  if (length < 0) return false;
  if (p[1] == 0x80) {
    std::int32_t total = 0;
    // Asn1Skip counts two header octets and two closing ones, so the smallest valid total is 4;
    // the closing pair is left outside the new range.
    if (!Asn1Skip(p, end, &total) || total < 4) return false;
    end = p + total - 2;
    p += 2;
    return true;
  }
  if (Room(p + 1 + count, end) < length) return false;
  p += 1 + count;
  end = p + length;
  return true;
}

int Asn1ReadFile(const std::string& path, Bytes* der) {
  der->clear();
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return Fail(kErrCannotOpenFile, kLocFileRead);
  if (fseeko(file.get(), 0, SEEK_END) != 0) return Fail(kErrCannotOpenFile, kLocFileRead);
  const off_t size = ftello(file.get());
  // DER files of keys and certificates are small; a huge one is refused
  // before anything is allocated.
  if (size <= 0) return Fail(kErrCannotOpenFile, kLocFileRead);
  // The limit is 2^28 octets, 256 MiB.
  if (size > (off_t{1} << 28)) return Fail(kErrMemory, kLocFileRead);
  std::rewind(file.get());
  der->resize(static_cast<std::size_t>(size));
  if (std::fread(der->data(), 1, der->size(), file.get()) != der->size()) {
    der->clear();
    return Fail(kErrCannotReadFile, kLocFileRead);
  }
  // Looks at the first octet alone; the rest is left for the readers to check. The size test above
  // guarantees that this octet exists.
  if ((*der)[0] != kTagSequence) {
    der->clear();
    return Fail(kErrNotAsn1, kLocFileRead);
  }
  return 0;
}

int Asn1WriteFile(const std::uint8_t* der, std::size_t length, const std::string& path) {
  if (!der) return -1;
  // The first element is written whole: an indefinite-length element with
  // its contents and end-of-contents octets (its header alone would leave a
  // truncated file). It is measured before the file is opened, so a
  // malformed buffer leaves an existing file untouched.
  std::int32_t total = 0;
  if (!Asn1Skip(der, der + length, &total)) return Fail(kErrCannotWriteFile, kLocFileWrite);
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "w+b"), &std::fclose);
  if (!file) return Fail(kErrCannotOpenFile, kLocFileWrite);
  if (std::fwrite(der, 1, static_cast<std::size_t>(total), file.get()) !=
      static_cast<std::size_t>(total))
    return Fail(kErrCannotWriteFile, kLocFileWrite);
  // Buffered data may reach the disk only on closing, so the result of fclose counts as part of
  // the write. release keeps the pointer from closing the file a second time.
  if (std::fclose(file.release()) != 0) return Fail(kErrCannotWriteFile, kLocFileWrite);
  return 0;
}

}  // namespace DOCDRV
