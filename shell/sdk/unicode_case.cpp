/*
 * Changes the case of UTF-8 and 16-bit text, compares such text with or without case, and steps
 * through UTF-8 by code point. Case mapping rests on two hash maps, filled from parallel pair
 * tables on first use: one finds a pair's row by its upper member, the other by its lower member,
 * and the opposite column is the answer. UTF-8 results are allocated with malloc and 16-bit ones
 * with new[], so the caller must release each in the matching way.
 */
#include "shell/sdk/unicode_case.h"

#include <cstdlib>
#include <cstring>

#include "shell/sdk/int_map.h"

namespace shellsdk {
namespace {

IntMap<unsigned short> gUpperIndex;
IntMap<unsigned short> gLowerIndex;
bool gCaseMapsLoaded = false;

// Folding-only members of the upper column: the micro sign and the combining
// ypogegrammeni fold to mu and iota, but they are not the capitals of those
// letters, so they must not answer when mu or iota is upper-cased.
bool IsFoldingOnlyUpper(uint16_t cp) { return cp == 0x00B5 || cp == 0x0345; }

void LoadCaseMaps() {
  if (gCaseMapsLoaded) return;
  // Walking down lets the smallest index win for a lower-case code point
  // shared by several pairs (s goes back to S, not to the long s).
  for (int i = kCasePairCount - 1; i >= 0; --i) {
    // AddEntry replaces the value of a key it already has, so the row stored last, the one with
    // the smallest index, stays.
    gUpperIndex.AddEntry(kCaseUpper[i], static_cast<unsigned short>(i));
    if (!IsFoldingOnlyUpper(kCaseUpper[i]))
      gLowerIndex.AddEntry(kCaseLower[i], static_cast<unsigned short>(i));
  }
  gCaseMapsLoaded = true;
}

bool IsWhiteSpace(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 ||
         cp == 0x1680 || cp == 0x180E || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
         cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// Uses the same lead-byte masks as UTF8Decode, so the distance stepped matches the bytes decoded.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 4;
}

// Decodes like UTF8Decode but never reads at or past end: missing
// continuation bytes of a cut sequence count as empty ones.
uint32_t DecodeBounded(const unsigned char*& p, const unsigned char* end) {
  // The filler 0x80 carries six zero data bits: E2 82, cut before its third byte, decodes as
  // 0x2080. At least one byte must be left on entry, because *p is read at once.
  unsigned char seq[4] = {0x80, 0x80, 0x80, 0x80};
  const int want = SequenceLength(*p);
  int have = 0;
  while (have < want && p < end) seq[have++] = *p++;
  return UTF8Decode(seq);
}

enum class CaseOp { Lower, Upper, Capitalize };

// With out null only the size is delivered and the buffer is freed again. If the allocation fails
// neither output is written, so callers should set both beforehand. The size leaves out the
// closing zero.
void MapUTF8(const unsigned char* text, size_t bytes, unsigned char** out, size_t* outBytes,
             CaseOp op) {
  if (!out && !outBytes) return;
  unsigned char* buffer = static_cast<unsigned char*>(std::malloc(bytes + 5));
  if (!buffer) return;
  size_t pos = 0;
  const unsigned char* p = text;
  const unsigned char* end = text + bytes;
  // Starting as if after a space capitalizes the first code point.
  bool afterSpace = true;
  // The buffer holds bytes + 5, so one more sequence of at most 4 bytes and
  // its zero byte always fit while pos has not passed the input size.
  while (p < end && pos <= bytes) {
    uint32_t cp = DecodeBounded(p, end);
    switch (op) {
      case CaseOp::Lower: cp = UnicodeCharToLower(cp); break;
      case CaseOp::Upper: cp = UnicodeCharToUpper(cp); break;
      case CaseOp::Capitalize:
        cp = afterSpace ? UnicodeCharToUpper(cp) : UnicodeCharToLower(cp);
        afterSpace = IsWhiteSpace(cp);
        break;
    }
    pos += static_cast<size_t>(UTF8Encode(cp, buffer + pos));
  }
  buffer[pos] = 0;
  if (out)
    *out = buffer;
  else
    std::free(buffer);
  if (outBytes) *outBytes = pos;
}

uint16_t* MapUCS2(const uint16_t* units, size_t bytes, uint32_t (*map)(uint32_t)) {
  // One zeroed unit per input byte is twice what the text needs: 6 bytes give 6 units, 3 of them
  // text, so a zero follows it. For 0 bytes the array is empty and must not be read.
  uint16_t* result = new uint16_t[bytes]();
  const size_t n = bytes / 2;
  for (size_t i = 0; i < n; ++i) result[i] = static_cast<uint16_t>(map(units[i]));
  return result;
}

}  // namespace

// Needs up to five bytes at out, the closing zero included. U+20AC becomes E2 82 AC and returns 3;
// above 0x1FFFFF only the zero is written and 0 is returned.
int UTF8Encode(uint32_t cp, unsigned char* out) {
  int n;
  if (cp < 0x80) {
    out[0] = static_cast<unsigned char>(cp);
    n = 1;
  } else if (cp < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    n = 3;
  } else if (cp <= 0x1FFFFF) {
    out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    n = 4;
  } else {
    n = 0;
  }
  out[n] = 0;
  return n;
}

// Takes the length from the lead byte and does not check the bytes after it, so up to three more
// must be readable. DecodeBounded provides them near the end of a text.
uint32_t UTF8Decode(const unsigned char* p) {
  const uint32_t lead = p[0];
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) return ((lead & 0x1F) << 6) | (p[1] & 0x3Fu);
  if ((lead & 0xF0) == 0xE0)
    return ((lead & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
  return ((lead & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) |
         (p[3] & 0x3Fu);
}

uint32_t UTF8DecodeAndAdvance(const unsigned char** cursor) {
  const uint32_t cp = UTF8Decode(*cursor);
  *cursor += SequenceLength(**cursor);
  return cp;
}

void AdvanceUTF8(const unsigned char** cursor, const unsigned char* end, int count) {
  const unsigned char* p = *cursor;
  for (int i = 0; i < count && p < end; ++i) {
    // Steps over one byte whatever it is, then over continuation bytes, so the cursor stops at a
    // non-continuation byte or at end.
    ++p;
    while (p < end && *p >= 0x80 && *p <= 0xBF) ++p;
  }
  *cursor = p;
}

void BackupUTF8(const unsigned char** cursor, const unsigned char* begin, int count) {
  const unsigned char* p = *cursor;
  for (int i = 0; i < count && p > begin; ++i) {
    // The mirror of AdvanceUTF8: back one byte, then on through continuation bytes to the one that
    // starts the sequence, but not before begin.
    --p;
    while (p > begin && *p >= 0x80 && *p <= 0xBF) --p;
  }
  *cursor = p;
}

// Finds the row whose upper member is cp, or -1. A hit means that cp has a lower-case partner,
// which is why UnicodeCharToLower asks here and UnicodeCharToUpper asks LowerCaseIndex.
int UpperCaseIndex(uint32_t cp) {
  LoadCaseMaps();
  unsigned short index;
  return gUpperIndex.GetEntry(static_cast<int32_t>(cp & 0xFFFF), index) ? index : -1;
}

int LowerCaseIndex(uint32_t cp) {
  LoadCaseMaps();
  unsigned short index;
  return gLowerIndex.GetEntry(static_cast<int32_t>(cp & 0xFFFF), index) ? index : -1;
}

uint32_t UnicodeCharToLower(uint32_t cp) {
  const int i = UpperCaseIndex(cp);
  return i < 0 ? cp : kCaseLower[i];
}

uint32_t UnicodeCharToUpper(uint32_t cp) {
  const int i = LowerCaseIndex(cp);
  return i < 0 ? cp : kCaseUpper[i];
}

uint16_t* UCS2ToLower(const uint16_t* units, size_t bytes) {
  return MapUCS2(units, bytes, UnicodeCharToLower);
}

uint16_t* UCS2ToUpper(const uint16_t* units, size_t bytes) {
  return MapUCS2(units, bytes, UnicodeCharToUpper);
}

uint16_t* UCS2Capitalize(const uint16_t* units, size_t bytes) {
  uint16_t* result = new uint16_t[bytes]();
  if (bytes < 2) return result;
  const size_t n = bytes / 2;
  result[0] = static_cast<uint16_t>(UnicodeCharToUpper(units[0]));
  for (size_t i = 1; i < n; ++i) {
    // Looks at the source unit before this one, not at the result; the first unit was handled
    // above, so i - 1 is valid.
    result[i] = static_cast<uint16_t>(IsWhiteSpace(units[i - 1]) ? UnicodeCharToUpper(units[i])
                                                                  : UnicodeCharToLower(units[i]));
  }
  return result;
}

int UCS2StringCompare(const uint16_t* a, size_t aBytes, const uint16_t* b, size_t bBytes,
                      bool ignoreCase) {
  const size_t an = aBytes / 2, bn = bBytes / 2;
  const size_t n = an < bn ? an : bn;
  for (size_t i = 0; i < n; ++i) {
    uint32_t x = a[i], y = b[i];
    if (ignoreCase) {
      // Folding to upper case also affects the order: s (0x73) sorts after the underscore (0x5F)
      // with case, but before it as S (0x53) without.
      x = UnicodeCharToUpper(x);
      y = UnicodeCharToUpper(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  // The common part is equal, so the shorter text comes first. An odd last byte was dropped by the
  // halving and does not count.
  if (an == bn) return 0;
  return an < bn ? -1 : 1;
}

void UTF8ToLower(const unsigned char* text, size_t bytes, unsigned char** out, size_t* outBytes) {
  MapUTF8(text, bytes, out, outBytes, CaseOp::Lower);
}

void UTF8ToUpper(const unsigned char* text, size_t bytes, unsigned char** out, size_t* outBytes) {
  MapUTF8(text, bytes, out, outBytes, CaseOp::Upper);
}

void UTF8Capitalize(const unsigned char* text, size_t bytes, unsigned char** out,
                    size_t* outBytes) {
  MapUTF8(text, bytes, out, outBytes, CaseOp::Capitalize);
}

int UTF8StringCompare(const unsigned char* a, size_t aBytes, const unsigned char* b,
                      size_t bBytes, bool ignoreCase) {
  const unsigned char* pa = a;
  const unsigned char* pb = b;
  const unsigned char* ea = a + aBytes;
  const unsigned char* eb = b + bBytes;
  while (pa < ea && pb < eb) {
    uint32_t x = DecodeBounded(pa, ea);
    uint32_t y = DecodeBounded(pb, eb);
    // Equal code points stay equal after folding, so the map lookups can be skipped.
    if (x == y) continue;
    if (ignoreCase) {
      x = UnicodeCharToUpper(x);
      y = UnicodeCharToUpper(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  if (aBytes == bBytes) return 0;
  return aBytes < bBytes ? -1 : 1;
}

bool UTF8IsCaseless(const unsigned char* text, size_t bytes) {
  const unsigned char* p = text;
  const unsigned char* end = text + bytes;
  while (p < end) {
    const uint32_t cp = DecodeBounded(p, end);
    // One partner in either direction is enough to give the text case, so the scan stops at the
    // first hit; an empty text is caseless.
    if (UpperCaseIndex(cp) >= 0 || LowerCaseIndex(cp) >= 0) return false;
  }
  return true;
}

}  // namespace shellsdk
