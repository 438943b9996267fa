// Password text: strict UTF-8, PDFDocEncoding and SASLprep over the Unicode
// 3.2 tables that RFC 3454 fixes.
#include "tarvoni/security/password_text.h"

#include <algorithm>

#include "foundation/drv_codetables.h"
#include "foundation/drv_utf8.h"
#include "tarvoni/security/pdf_encrypt_internal.h"
#include "tarvoni/security/saslprep_tables.h"

namespace DOCDRV {

namespace {

using namespace saslprep;

// Hangul syllables compose and decompose by arithmetic (Unicode 3.2, 3.12).
constexpr std::uint32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
// The 28 trailing slots include the case of no trailing consonant, so real trailing consonants sit
// at kTBase + 1 to kTBase + 27.
constexpr std::uint32_t kLCount = 19, kVCount = 21, kTCount = 28;
// One leading consonant covers 21 * 28 = 588 syllables and the whole block holds 19 * 588 = 11172,
// so the last syllable is U+D7A3.
constexpr std::uint32_t kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

// The list must be in ascending order, because the lookup is a binary search.
bool InList(const std::uint32_t* list, std::size_t count, std::uint32_t cp) {
  return std::binary_search(list, list + count, cp);
}

// The ranges must be sorted by First and must not overlap. The search finds the first range that
// starts beyond cp, which leaves the range just before it as the sole candidate. When there is
// none before it, cp lies below the whole table.
bool InRanges(const TCodeRange* ranges, std::size_t count, std::uint32_t cp) {
  const TCodeRange* end = ranges + count;
  const TCodeRange* r =
      std::upper_bound(ranges, end, cp, [](std::uint32_t c, const TCodeRange& range) { return c < range.First; });
  return r != ranges && cp <= (r - 1)->Last;
}

// Uses the same search as InRanges. A code point outside the table has class 0, so NormalizeNFKC
// treats it as a starter.
std::uint8_t CombiningClass(std::uint32_t cp) {
  const TCombiningClass* end = kCombiningClasses + kCombiningClassesCount;
  const TCombiningClass* r = std::upper_bound(kCombiningClasses, end, cp,
                                              [](std::uint32_t c, const TCombiningClass& run) { return c < run.First; });
  return r != kCombiningClasses && cp <= (r - 1)->Last ? (r - 1)->Class : 0;
}

void AppendDecomposition(std::uint32_t cp, std::vector<std::uint32_t>& out) {
  // For U+D55C, s is 10588: 10588 / 588 = 18 gives U+1112, the remainder 4 gives vowel 0 (U+1161)
  // and trailing index 4 gives U+11AB. A trailing index of 0 means the syllable has only two
  // parts.
  if (cp >= kSBase && cp < kSBase + kSCount) {
    const std::uint32_t s = cp - kSBase;
    out.push_back(kLBase + s / kNCount);
    out.push_back(kVBase + (s % kNCount) / kTCount);
    if (s % kTCount != 0) out.push_back(kTBase + s % kTCount);
    return;
  }
  const TDecomposition* end = kDecompositions + kDecompositionsCount;
  const TDecomposition* d = std::lower_bound(kDecompositions, end, cp,
                                             [](const TDecomposition& e, std::uint32_t c) { return e.CodePoint < c; });
  if (d == end || d->CodePoint != cp) {
    out.push_back(cp);
    return;
  }
  // The pool entries are copied without being decomposed again, so each table entry has to hold
  // the full decomposition.
  out.insert(out.end(), kDecompositionPool + d->Offset, kDecompositionPool + d->Offset + d->Count);
}

// The primary composite of a pair, or 0.
std::uint32_t Compose(std::uint32_t first, std::uint32_t second) {
  // A leading consonant and a vowel give a syllable without a trailing consonant: U+1112 and
  // U+1161 make U+D558.
  if (first >= kLBase && first < kLBase + kLCount && second >= kVBase && second < kVBase + kVCount)
    return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
  // Only a syllable whose trailing index is still 0 can take a trailing consonant. U+D558 with
  // U+11AB gives U+D55C, the reverse of the example in AppendDecomposition.
  if (first >= kSBase && first < kSBase + kSCount && (first - kSBase) % kTCount == 0 && second > kTBase &&
      second < kTBase + kTCount)
    return first + (second - kTBase);
  // The table must be sorted by First and then by Second, the order the comparison uses.
  const TComposition* end = kCompositions + kCompositionsCount;
  const TComposition* c = std::lower_bound(kCompositions, end, std::make_pair(first, second),
                                           [](const TComposition& e, const std::pair<std::uint32_t, std::uint32_t>& k) {
                                             return e.First != k.first ? e.First < k.first : e.Second < k.second;
                                           });
  return c != end && c->First == first && c->Second == second ? c->Composite : 0;
}

// NFKC: full compatibility decomposition, canonical order, canonical
// composition. A character is blocked from its starter by any character of
// class 0 or of a class not below its own in between (the definition as
// Unicode 4.1 corrected it, which keeps normalisation idempotent).
void NormalizeNFKC(std::vector<std::uint32_t>& text) {
  std::vector<std::uint32_t> d;
  d.reserve(text.size() * 2);
  for (std::uint32_t cp : text) AppendDecomposition(cp, d);
  // Canonical ordering: a stable sort of each run of non-starters by class.
  for (std::size_t i = 0; i < d.size();) {
    if (CombiningClass(d[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < d.size() && CombiningClass(d[j]) != 0) ++j;
    // Stability matters: marks of equal class must keep their typed order, since swapping them
    // would change the text.
    std::stable_sort(d.begin() + static_cast<std::ptrdiff_t>(i), d.begin() + static_cast<std::ptrdiff_t>(j),
                     [](std::uint32_t a, std::uint32_t b) { return CombiningClass(a) < CombiningClass(b); });
    i = j;
  }
  text.clear();
  if (d.empty()) return;
  // Index in text of the starter that later characters may combine with. It moves on only when a
  // character of class 0 is kept.
  std::size_t starter = 0;
  text.push_back(d[0]);
  // A text that starts with a non-starter has no starter to compose with.
  int lastClass = CombiningClass(d[0]) == 0 ? 0 : 256;
  for (std::size_t i = 1; i < d.size(); ++i) {
    const std::uint32_t cp = d[i];
    const int cls = CombiningClass(cp);
    // lastClass is the class of the last character kept, and 256 stands for no starter so far.
    const std::uint32_t composite = lastClass < 256 ? Compose(text[starter], cp) : 0;
    // A class of 0 here means nothing was kept since the starter. A composed character leaves
    // lastClass as it was because it vanishes into the starter: "a", U+0323, U+0302 become U+1EA1
    // and then U+1EAD. If a mark of class 230 was kept, another of class 230 is blocked.
    if (composite != 0 && (lastClass < cls || lastClass == 0)) {
      text[starter] = composite;
      continue;
    }
    if (cls == 0) starter = text.size();
    lastClass = cls;
    text.push_back(cp);
  }
}

} // namespace

// On failure, out keeps the characters decoded before the fault. ConvertsToPDFDocWhole relies on
// that to judge the start of a malformed text.
bool DecodeUTF8(const std::uint8_t* text, std::uint32_t length, std::vector<std::uint32_t>& out) {
  out.clear();
  for (std::uint32_t i = 0; i < length;) {
    const std::uint8_t c = text[i++];
    if (c < 0x80) {
      out.push_back(c);
      continue;
    }
    std::uint32_t more, cp, min;
    // Lead bytes 0xC0 and 0xC1 could only begin overlong forms, and those above 0xF4 only values
    // beyond U+10FFFF, so they are refused along with stray continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) more = 1, cp = c & 0x1Fu, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) more = 2, cp = c & 0x0Fu, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) more = 3, cp = c & 0x07u, min = 0x10000;
    else return false;
    // i never exceeds length, so the subtraction cannot wrap, whereas i + more could for a huge
    // length.
    if (length - i < more) return false;
    for (; more > 0; --more) {
      const std::uint8_t b = text[i++];
      if ((b & 0xC0) != 0x80) return false;
      cp = cp << 6 | (b & 0x3Fu);
    }
    // min catches the longer overlong forms: E0 80 80 decodes to 0, below 0x800. F4 90 80 80
    // decodes to 0x110000 and fails the upper limit.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
  }
  return true;
}

void EncodeUTF8(const std::vector<std::uint32_t>& text, std::vector<std::uint8_t>& out) {
  std::uint8_t bytes[8];
  for (std::uint32_t cp : text) out.insert(out.end(), bytes, bytes + UTF8EncodeChar(bytes, cp));
  // The buffer still holds bytes of the last character, which may belong to a password.
  WipeBytes(bytes, sizeof(bytes));
}

// On refusal the caller's text is left unchanged, because the work is done in a separate vector
// that is swapped in at the end.
bool SaslPrep(std::vector<std::uint32_t>& text, bool stored) {
  // Mapping (RFC 4013 2.1).
  std::vector<std::uint32_t> mapped;
  mapped.reserve(text.size());
  for (std::uint32_t cp : text) {
    if (InList(kMapToNothing, kMapToNothingCount, cp)) continue;
    mapped.push_back(InList(kNonAsciiSpace, kNonAsciiSpaceCount, cp) ? 0x20 : cp);
  }
  // The checks below must see the normalised text, since decomposition can bring in characters
  // that the input did not hold.
  NormalizeNFKC(mapped);
  // Prohibited output, and unassigned code points of stored strings.
  bool anyRandAL = false, anyL = false;
  for (std::uint32_t cp : mapped) {
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    if (InRanges(kProhibited, kProhibitedCount, cp)) return false;
    if (stored && InRanges(kUnassigned, kUnassignedCount, cp)) return false;
    // anyRandAL is set only if mapped holds a character, so the front() and back() calls after the
    // loop never meet an empty vector. An empty text passes and stays empty.
    anyRandAL = anyRandAL || InRanges(kRandAL, kRandALCount, cp);
    anyL = anyL || InRanges(kLeftToRight, kLeftToRightCount, cp);
  }
  // Bidirectional text (RFC 3454 6): right-to-left text holds no
  // left-to-right character and starts and ends with a right-to-left one.
  if (anyRandAL && (anyL || !InRanges(kRandAL, kRandALCount, mapped.front()) ||
                    !InRanges(kRandAL, kRandALCount, mapped.back())))
    return false;
  text.swap(mapped);
  return true;
}

} // namespace DOCDRV
