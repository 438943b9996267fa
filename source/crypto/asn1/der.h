#pragma once
// The toolkit's byte-level ASN.1 BER/DER layer (ITU-T X.690): readers that
// take one encoded element and the end of the bytes it lies in, writers that
// append one element to a byte vector, and in-place wrapping of written
// content into SEQUENCE, SET and context-specific elements.
//
// Every reader stays inside [element, end): a length that runs past the end,
// more than four length octets, a negative length, indefinite lengths nested
// deeper than kAsn1MaxDepth and oversized integers are failures. Failures set
// the toolkit error word (module 80) and return -1 or null.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace DOCDRV {

using Bytes = std::vector<std::uint8_t>;

// Deepest nesting of indefinite-length or constructed elements a reader walks.
constexpr int kAsn1MaxDepth = 32;

// Identifier octets of the universal types the toolkit reads and writes.
enum Asn1Tag : std::uint8_t {
  kTagBoolean = 0x01,
  kTagInteger = 0x02,
  kTagBitString = 0x03,
  kTagOctetString = 0x04,
  kTagNull = 0x05,
  kTagOid = 0x06,
  kTagEnumerated = 0x0A,
  kTagUtf8String = 0x0C,
  kTagPrintableString = 0x13,
  kTagT61String = 0x14,
  kTagIa5String = 0x16,
  kTagUtcTime = 0x17,
  kTagGeneralizedTime = 0x18,
  kTagVisibleString = 0x1A,
  kTagUniversalString = 0x1C,
  kTagBmpString = 0x1E,
  kTagSequence = 0x30,
  kTagSet = 0x31,
};

// --- navigation ---------------------------------------------------------

// Reads the length octets at p. count receives the number of length octets
// (1 to 5). Returns the length, 0 for the indefinite marker 0x80, or -1 when
// the octets run past end, there are more than four further octets or the
// value is negative.
std::int32_t Asn1GetLength(const std::uint8_t* p, const std::uint8_t* end, std::int32_t* count);
// 0 when the identifier octet is one the toolkit accepts, else -1.
int Asn1CheckTag(std::uint8_t identifier);
// Pointer just past the element (definite or indefinite length); total gets
// its whole size. Null when it is malformed or does not fit before end.
const std::uint8_t* Asn1Skip(const std::uint8_t* element, const std::uint8_t* end,
                             std::int32_t* total = nullptr);
// Enters a constructed element (its first content element) or steps over a
// primitive one. Null when the header is malformed or runs past end.
const std::uint8_t* Asn1Next(const std::uint8_t* element, const std::uint8_t* end,
                             std::int32_t* step = nullptr);
// Applies Asn1Next n times.
const std::uint8_t* Asn1SkipN(const std::uint8_t* element, const std::uint8_t* end, int n,
                              std::int32_t* sum = nullptr);
// Steps with Asn1Next until a universal or application element with the tag
// number; null when none follows before end.
const std::uint8_t* Asn1FindTag(const std::uint8_t* element, const std::uint8_t* end, int tag);
// Header size and content length of a definite-length element that fits
// before end; false (error word set at location) otherwise.
bool Asn1Header(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* header,
                std::int32_t* length, std::uint32_t location);

// Enters a constructed element with the identifier, definite or indefinite
// length: p moves to its first content octet and end to the end of its
// content (before the end-of-contents octets of an indefinite one). False,
// with p and end unchanged, when the element is not there or malformed.
bool Asn1Enter(const std::uint8_t*& p, const std::uint8_t*& end, std::uint8_t identifier);

// --- value readers -----------------------------------------------------
// size receives the element's total size; it is 0 after a failure.

// An INTEGER of at most 32 bits (a leading 00 octet allowed), read unsigned.
// A wider one is refused rather than cut. implicit: any identifier.
std::uint32_t Asn1GetInt(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
                         bool implicit = false);
std::uint32_t Asn1GetEnum(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size);
// 1 or 0; -1 on failure.
int Asn1GetBool(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size);
// The content octets of any element as text; 0 or -1.
int Asn1GetString(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
                  std::string* text);
int Asn1GetUTF8String(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
                      std::string* text);
int Asn1GetPrintableString(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
                           std::string* text);
int Asn1GetT61String(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
                     std::string* text);
int Asn1GetIA5String(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
                     std::string* text);
int Asn1GetUTCTime(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
                   std::string* text);
int Asn1GetGeneralizedTime(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
                           std::string* text);
int Asn1GetVisibleString(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
                         std::string* text);
// The 16-bit text stays big-endian.
int Asn1GetBMPString(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
                     std::string* text);
// The content octets of an OBJECT IDENTIFIER.
int Asn1GetOid(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
               Bytes* content, bool implicit = false);
// The bit octets (unused bits read as zero) and the unused-bits count.
int Asn1GetBitString(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
                     Bytes* bits, int* unused = nullptr, bool implicit = false);
// The octets of a primitive or constructed OCTET STRING (segments joined).
int Asn1GetOctetString(const std::uint8_t* element, const std::uint8_t* end, std::int32_t* size,
                       Bytes* octets, bool implicit = false);

// --- writers (append to out) ---------------------------------------------

void Asn1SetLength(Bytes& out, std::int32_t length);
void Asn1SetBool(Bytes& out, int value);
void Asn1SetInt(Bytes& out, std::uint32_t value);
void Asn1SetEnum(Bytes& out, std::uint32_t value);
void Asn1SetNull(Bytes& out);
void Asn1SetEndOfContents(Bytes& out);
void Asn1SetTLV(Bytes& out, std::uint8_t identifier, const std::uint8_t* content,
                std::size_t length);
void Asn1SetOctetString(Bytes& out, const std::uint8_t* octets, std::size_t length);
void Asn1SetBitString(Bytes& out, const std::uint8_t* bits, std::size_t length, int unused);
// A 16-bit big-endian text up to its 0x0000 unit (at an even offset).
void Asn1SetBMPString(Bytes& out, const std::uint8_t* text, std::size_t limit);
void Asn1SetString(Bytes& out, std::uint8_t identifier, const std::string& text);
void Asn1SetUTF8String(Bytes& out, const std::string& text);
void Asn1SetT61String(Bytes& out, const std::string& text);
// 0, or -1 when the text has characters the type cannot carry.
int Asn1SetIA5String(Bytes& out, const std::string& text);
int Asn1SetPrintableString(Bytes& out, const std::string& text);
int Asn1SetUTCTime(Bytes& out, const std::string& text);
// Wrap out[start ..] into one element in place; returns the wrapped size.
std::size_t Asn1WrapSequence(Bytes& out, std::size_t start);
std::size_t Asn1WrapSet(Bytes& out, std::size_t start);
std::size_t Asn1WrapContext(Bytes& out, std::size_t start, int number);

// --- utilities ------------------------------------------------------------

// Universal tag of the narrowest string type for a text: 19 PrintableString,
// 20 T61String, 12 UTF8String.
int Asn1StringKind(const std::string& text);
// Octets of a 16-bit text before its first 0x0000 unit at an even offset.
std::size_t Asn1BMPLength(const std::uint8_t* text, std::size_t limit);
// Octets of a named-bit list without its trailing zero octets, and the
// unused bits of its last octet.
void Asn1NamedBitsLength(const std::uint8_t* bits, std::size_t length, std::size_t* count,
                         int* unused);

// --- files ----------------------------------------------------------------

// Reads a whole DER file (it must start with a SEQUENCE); 0 or -1.
int Asn1ReadFile(const std::string& path, Bytes* der);
// Writes exactly the first element of der; 0 or -1.
int Asn1WriteFile(const std::uint8_t* der, std::size_t length, const std::string& path);

}  // namespace DOCDRV
