/*
 * Compares, searches, copies and converts text and byte blocks, held as 8-bit or 16-bit units, and
 * joins path parts. The comparison, duplication and extension functions are thin wrappers that
 * pick a unit type, and for comparisons a character mapping, for the templates in the unnamed
 * namespace. Nothing is kept between calls. Functions that return new text allocate it with malloc
 * and leave it to the caller to free; the others write into the caller's buffer or return an index
 * or a pointer into the input.
 */
#include "foundation/drv_strfunc.h"

#include <cstdlib>
#include <cstring>

#include "foundation/drv_codetables.h"

namespace DOCDRV {

namespace {

// Units outside A-Z pass unchanged, so accented capitals and their small letters stay different.
inline std::uint32_t Fold(std::uint32_t c) noexcept { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

template <class A, class B, class Map>
int CompareTexts(const A* a, const B* b, Map map) noexcept {
  if (!a || !b) return (!a && !b) ? 0 : -1;
  for (;; ++a, ++b) {
    // Both units are widened to 32 bits before mapping, which lets 8-bit text be compared with
    // 16-bit text.
    std::uint32_t ca = map(static_cast<std::uint32_t>(*a)), cb = map(static_cast<std::uint32_t>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    // Equal units of 0 mean both texts ended together. If only one ends, its 0 is the smaller unit
    // above, so "ab" ranks before "abc".
    if (ca == 0) return 0;
  }
}

inline std::uint32_t Same(std::uint32_t c) noexcept { return c; }

template <class T>
std::uint32_t Dup(const T* src, T** out, std::uint32_t n) noexcept {
  // Apart from this case *out is cleared first, so a failed call never leaves an old pointer
  // there.
  if (!out) return 0;
  *out = nullptr;
  if (!src || n == 0) return 0;
  // Widening n before adding the terminator keeps n = 0xFFFFFFFF from wrapping to 0 where size_t
  // has 64 bits.
  auto* buf = static_cast<T*>(std::malloc((static_cast<std::size_t>(n) + 1) * sizeof(T)));
  if (!buf) return 0;
  std::memcpy(buf, src, static_cast<std::size_t>(n) * sizeof(T));
  buf[n] = 0;
  *out = buf;
  return n;
}

template <class T>
const T* FindExt(const T* name, std::uint32_t length) noexcept {
  if (!name || length <= 2) return nullptr;
  // Stopping at 1 keeps name[i - 1] in range and means a leading dot never starts an extension.
  for (std::uint32_t i = length - 1; i >= 1; --i) {
    if (name[i] != '.') continue;
    T prev = name[i - 1];
    if (prev == '.' || prev == '/' || prev == ':' || prev == '\\') return nullptr;
    // Points into name, not to a copy. For "abc." this is name + length, so the name needs its
    // terminator to be read from here.
    return name + i + 1;
  }
  return nullptr;
}

} // namespace

std::uint32_t TextLength(const char* text) noexcept {
  return text ? static_cast<std::uint32_t>(std::strlen(text)) : 0u;
}

std::uint32_t TextLength(const std::uint16_t* text) noexcept {
  std::uint32_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

int StrComp(const char* a, const char* b) noexcept {
  // The casts to unsigned char make bytes from 0x80 rank above ASCII, whatever the sign of char.
  return CompareTexts(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b), Same);
}
int StrCompWA(const std::uint16_t* a, const char* b) noexcept {
  return CompareTexts(a, reinterpret_cast<const unsigned char*>(b), Same);
}
int StrCompW(const std::uint16_t* a, const std::uint16_t* b) noexcept { return CompareTexts(a, b, Same); }
int StrICompA(const char* a, const char* b) noexcept {
  return CompareTexts(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b), Fold);
}
int StrICompAW(const char* a, const std::uint16_t* b) noexcept {
  return CompareTexts(reinterpret_cast<const unsigned char*>(a), b, Fold);
}
int StrICompW(const std::uint16_t* a, const std::uint16_t* b) noexcept { return CompareTexts(a, b, Fold); }

int StrICompNoSpaces(const char* a, const char* b) noexcept {
  if (!a || !b) return (!a && !b) ? 0 : -1;
  const auto* p = reinterpret_cast<const unsigned char*>(a);
  const auto* q = reinterpret_cast<const unsigned char*>(b);
  while (*p && *q) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    if (*q == ' ') {
      ++q;
      continue;
    }
    std::uint32_t ca = Fold(*p), cb = Fold(*q);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++p;
    ++q;
  }
  // One text has ended: the rest of the other counts as it stands.
  std::uint32_t ca = Fold(*p), cb = Fold(*q);
  // "a b" equals "ab", but "ab " against "ab" gives 1: the second text has ended, so the trailing
  // space counts as 32 against 0.
  if (ca == cb) return 0;
  return ca < cb ? -1 : 1;
}

int MemCompLen(const void* a, std::uint32_t lenA, const void* b, std::uint32_t lenB) noexcept {
  if (lenA < lenB) return 1;
  if (lenA > lenB) return -1;
  // Two empty blocks are equal before memcmp is reached, so their pointers may be null.
  if (lenA == 0) return 0;
  int r = std::memcmp(a, b, lenA);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CompareInt32(const void* a, const void* b) noexcept {
  std::int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  // Unsigned subtraction wraps without undefined overflow: 3 and 5 give 0xFFFFFFFE, returned as
  // -2. The sign follows numeric order while the values lie less than 2^31 apart.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) - static_cast<std::uint32_t>(y));
}

bool MemEqualLen(const void* a, std::uint32_t lenA, const void* b, std::uint32_t lenB) noexcept {
  if (lenA != lenB) return false;
  if (lenA == 0) return true;
  if (!a || !b) return false;
  return std::memcmp(a, b, lenA) == 0;
}

// Unlike MemEqualLen, a null pointer gives false here even when n is 0.
bool MemEqual(const void* a, const void* b, std::uint32_t n) noexcept {
  if (!a || !b) return false;
  return n == 0 || std::memcmp(a, b, n) == 0;
}
bool MemEqualN(const void* a, const void* b, std::uint32_t n) noexcept { return MemEqual(a, b, n); }

std::int32_t FindStr(const char* const* table, std::int32_t count, const char* text) noexcept {
  if (!table) return -1;
  // With count 5 the order is 0, 4, 1, 3, 2. Among duplicates the first one reached wins, so equal
  // entries at 1 and 4 give 4.
  for (std::int32_t i = 0; i <= count - 1 - i; ++i) {
    if (StrComp(table[i], text) == 0) return i;
    std::int32_t j = count - 1 - i;
    if (StrComp(table[j], text) == 0) return j;
  }
  return -1;
}

std::uint32_t DupBytes(const char* src, char** out, std::uint32_t n) noexcept { return Dup(src, out, n); }
std::uint32_t DupBytesN(const std::uint8_t* src, std::uint8_t** out, std::uint32_t n) noexcept { return Dup(src, out, n); }
std::uint32_t DupWChars(const std::uint16_t* src, std::uint16_t** out, std::uint32_t n) noexcept { return Dup(src, out, n); }

char* StrDup(const char* text) noexcept {
  if (!text) return nullptr;
  std::size_t len = std::strlen(text);
  auto* copy = static_cast<char*>(std::malloc(len + 2));
  if (!copy) return nullptr;
  std::memcpy(copy, text, len + 1);
  copy[len + 1] = 0;
  return copy;
}

char* UnicodeToAnsi(const std::uint16_t* units, std::uint32_t n) noexcept {
  if (!units || n == 0) return nullptr;
  auto* out = static_cast<char*>(std::malloc(static_cast<std::size_t>(n) + 1));
  if (!out) return nullptr;
  // Units are converted singly, so a surrogate pair takes two output bytes and the length stays n.
  for (std::uint32_t i = 0; i < n; ++i) out[i] = static_cast<char>(UnicodeToWinAnsiByte(units[i]));
  out[n] = 0;
  return out;
}

void UnicodeToAnsiWithTable(const std::uint16_t* units, std::uint32_t n, char* dest,
                            const std::uint16_t* table) noexcept {
  if (!dest) return;
  for (std::uint32_t i = 0; units && table && i < n; ++i) {
    std::uint32_t u = units[i];
    if (u == 0) {
      dest[i] = '?';
      continue;
    }
    if (u < 0x80) {
      dest[i] = static_cast<char>(u);
      continue;
    }
    int found = 0;
    // The two ends meet at 191 and 192, so 64 rounds cover all 128 upper entries.
    for (int lo = 128, hi = 255; lo <= hi; ++lo, --hi) {
      if (table[lo] == u) {
        found = lo;
        break;
      }
      if (table[hi] == u) {
        found = hi;
        break;
      }
    }
    // An absent character stores a 0 byte inside the text, so callers must go by n rather than
    // strlen.
    dest[i] = static_cast<char>(found);
  }
  dest[(units && table) ? n : 0] = 0;
}

std::int32_t FindRTLChar(const std::uint16_t* text) noexcept {
  if (!text) return -1;
  for (std::int32_t i = 0; text[i]; ++i) {
    std::uint32_t c = text[i];
    // Code units are tested singly, so letters stored as surrogate pairs do not match. The last
    // range stops at 0xFEFE to leave out the byte order mark 0xFEFF.
    if ((c >= 0x0590 && c <= 0x074F) || (c >= 0x0780 && c <= 0x07BF) || c == 0x200E || c == 0x200F ||
        (c >= 0x202A && c <= 0x202E) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE))
      return i + 1;
  }
  return -1;
}

const char* FindFileExt(const char* name, std::uint32_t length) noexcept { return FindExt(name, length); }
const std::uint16_t* FindFileExtW(const std::uint16_t* name, std::uint32_t length) noexcept {
  return FindExt(name, length);
}

std::uint32_t JoinPath(const char* directory, const char* file, char* dest, std::uint32_t size) noexcept {
  if (!dest) return 0;
  std::size_t dl = directory ? std::strlen(directory) : 0;
  std::size_t fl = file ? std::strlen(file) : 0;
  // Room for a separator is always required, even if none gets written: "dir/" and "a" need size 7
  // although the result takes 6 bytes.
  if (dl + 1 + fl + 1 > size) {
    if (size > 0) dest[0] = 0;
    return 0;
  }
  if (dl) std::memcpy(dest, directory, dl);
  std::size_t pos = dl;
  // An empty directory gets no separator: the file name stands alone.
  bool dirSep = dl > 0 && (directory[dl - 1] == '/' || directory[dl - 1] == '\\');
  bool fileSep = fl > 0 && (file[0] == '/' || file[0] == '\\');
  // One separator on either side is enough; if both parts bring one, both stay, as in "a//b".
  if (dl > 0 && !dirSep && !fileSep) dest[pos++] = '/';
  if (fl) std::memcpy(dest + pos, file, fl);
  pos += fl;
  dest[pos] = 0;
  return static_cast<std::uint32_t>(pos);
}

} // namespace DOCDRV
