/*
 * Stores the string value's buffer, re-encodes it between WinAnsi, PDFDoc, raw bytes and UTF-16,
 * and compares such values. Length and class share one word that decides how the buffer is read,
 * so a change to the buffer must be matched by a change to the word. Text comes in as a copy or as
 * an adopted malloc'd buffer, is converted through the code tables, and goes out by move or as a
 * copy into caller memory. Comparisons check the classes first, then wrap both sides in a TSide
 * and map the characters pair by pair while walking them.
 */
#include "foundation/drv_string.h"

#include <cstring>

#include "foundation/drv_codetables.h"

namespace DOCDRV {

namespace {

constexpr std::int32_t kInvalidClass = E_UNKNOWN_ERROR;

// The four class bits can form other patterns, such as kBigEndian alone or two classes combined;
// those are refused here because no code table fits them.
bool IsValidClass(std::uint32_t cls) noexcept {
  return cls == CString::kWinAnsi || cls == CString::kRawBytes || cls == CString::kUnicode ||
         cls == CString::kPDFDoc;
}

// One side of a comparison: a character source of a given class.
struct TSide {
  const void* data;
  std::uint32_t cls;
  // Widens either storage form to 32 bits, so the loops below need no separate 8-bit and 16-bit
  // versions. The index counts characters, not bytes, and is not checked.
  std::uint32_t At(std::uint32_t i) const noexcept {
    return cls == CString::kUnicode ? static_cast<const std::uint16_t*>(data)[i]
                                    : static_cast<const unsigned char*>(data)[i];
  }
};

// Maps the raw characters a (of the value's class) and b (of the other
// side's class) into one comparable space, as the cross-class rules say.
inline void MapPair(std::uint32_t valueCls, std::uint32_t otherCls, std::uint32_t& a, std::uint32_t& b) noexcept {
  // Against UTF-16 the byte side is lifted to Unicode, whichever side it is on. Between two byte
  // encodings b is brought into the value's own encoding, so the order found is that of the
  // value's byte codes. Raw bytes on the other side match no branch and are compared by number.
  switch (valueCls) {
    case CString::kUnicode:
      if (otherCls == CString::kPDFDoc) b = PDFDocToUnicode[b];
      else if (otherCls == CString::kWinAnsi) b = WinAnsiToUnicode[b];
      break;
    case CString::kPDFDoc:
      if (otherCls == CString::kUnicode) a = PDFDocToUnicode[a];
      else if (otherCls == CString::kWinAnsi) b = WinAnsiToPDFDoc[b];
      break;
    default:  // WinAnsi
      if (otherCls == CString::kUnicode) a = WinAnsiToUnicode[a];
      else if (otherCls == CString::kPDFDoc) b = PDFDocToWinAnsi[b];
      break;
  }
}

void CheckClasses(std::uint32_t valueCls, std::uint32_t otherCls) {
  // Raw bytes are refused for the value but accepted for the other side, which is why MapPair has
  // no case for a raw value.
  if (!IsValidClass(valueCls) || !IsValidClass(otherCls) || valueCls == CString::kRawBytes)
    throw CDrvException(kInvalidClass);
}

// Zero-terminated comparison; the value side is also bounded by its length.
int CompareTerminated(const TSide& value, std::uint32_t valueLen, const TSide& other,
                      std::uint32_t otherLimit) noexcept {
  if (!value.data || !other.data) return (!value.data && !other.data) ? 0 : -1;
  for (std::uint32_t i = 0;; ++i) {
    // Past its length the value reads as zero, so its buffer needs no terminator here. The test
    // for zero comes before the mapping, so it sees the stored characters and not table results.
    // With "ab" against "abc", i = 2 gives a = 0 and b = 'c', hence -1.
    std::uint32_t a = i < valueLen ? value.At(i) : 0;
    std::uint32_t b = i < otherLimit ? other.At(i) : 0;
    if (a == 0 || b == 0) {
      if (a == b) return 0;
      return a == 0 ? -1 : 1;
    }
    MapPair(value.cls, other.cls, a, b);
    if (a != b) return a < b ? -1 : 1;
  }
}

int CompareCounted(const TSide& value, std::uint32_t valueLen, const TSide& other,
                   std::uint32_t otherLen) noexcept {
  // Length decides before content, so "b" sorts before "aa". Zeros inside the text are compared
  // like other characters, unlike in CompareTerminated.
  if (valueLen != otherLen) return valueLen < otherLen ? -1 : 1;
  for (std::uint32_t i = 0; i < valueLen; ++i) {
    std::uint32_t a = value.At(i), b = other.At(i);
    MapPair(value.cls, other.cls, a, b);
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

inline std::uint32_t ToUnicodeChar(std::uint32_t cls, std::uint32_t c) noexcept {
  // The mask keeps the index inside a 256-entry table. Raw bytes and UTF-16 units pass through
  // unchanged.
  if (cls == CString::kWinAnsi) return WinAnsiToUnicode[c & 0xFF];
  if (cls == CString::kPDFDoc) return PDFDocToUnicode[c & 0xFF];
  return c;
}

// Folds just the ASCII letters, for example 'b' (0x62) to 'B' (0x42); accented letters must match
// exactly.
inline std::uint32_t FoldUpper(std::uint32_t c) noexcept { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

} // namespace

// ---------------------------------------------------------------- setters

std::int32_t CString::SetValue(const void* bytes, std::uint32_t n, std::uint32_t flags) noexcept {
  // A length above 28 bits would spill into the class bits of the word, so it is refused before
  // anything is allocated.
  if (n > kLengthMask || (n && !bytes)) return E_OUT_OF_MEMORY;
  const auto* p = static_cast<const unsigned char*>(bytes);
  if (!(flags & kUnicode)) {
    void* buf = nullptr;
    if (n) {
      // The new buffer is filled before the old one is freed. A failed allocation therefore leaves
      // the value as it was, and bytes may point into the current buffer.
      buf = std::malloc(n + 1);
      if (!buf) return E_OUT_OF_MEMORY;
      std::memcpy(buf, p, n);
      static_cast<char*>(buf)[n] = 0;
    }
    std::free(m_Data);
    m_Data = buf;
    // kBigEndian describes the input and is no class, so it must not reach the stored word.
    m_Word = n | (flags & kClassMask & ~kBigEndian);
    return 0;
  }
  bool bigEndian = (flags & kBigEndian) != 0;
  // For UTF-16 input n counts bytes, and an odd last byte is dropped. A byte-order mark overrides
  // the flag and is not stored: FE FF 00 41 has n = 4, m falls to 2, and one unit 0x0041 remains.
  std::uint32_t m = n & ~1u;
  if (n > 1 && p[0] == 0xFE && p[1] == 0xFF) {
    bigEndian = true;
    p += 2;
    m -= 2;
  } else if (n > 1 && p[0] == 0xFF && p[1] == 0xFE) {
    bigEndian = false;
    p += 2;
    m -= 2;
  }
  auto* buf = static_cast<unsigned char*>(std::malloc(m + 2));
  if (!buf) return E_OUT_OF_MEMORY;
  auto* units = reinterpret_cast<std::uint16_t*>(buf);
  std::uint32_t count = m / 2;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t b0 = p[2 * i], b1 = p[2 * i + 1];
    // Building the unit by shifts gives host byte order on either kind of machine, and p need not
    // be aligned.
    units[i] = bigEndian ? static_cast<std::uint16_t>((b0 << 8) | b1) : static_cast<std::uint16_t>((b1 << 8) | b0);
  }
  units[count] = 0;
  std::free(m_Data);
  m_Data = buf;
  m_Word = count | kUnicode;
  return 0;
}

bool CString::IsAnsiChar(std::uint32_t codePoint) noexcept {
  return codePoint < 0x80 || FindWinAnsiByte(codePoint) >= 0;
}

std::int32_t CString::SetUnicode(const std::uint16_t* units, std::uint32_t count, std::uint32_t extraFlags) noexcept {
  if (count > kLengthMask || (count && !units)) return E_OUT_OF_MEMORY;
  bool ansi = true;
  // One character without a WinAnsi byte ends the scan and keeps the whole text in UTF-16;
  // otherwise the text is stored in half the space. Callers must look at the class afterwards,
  // since a successful call can leave either form. Empty input counts as WinAnsi and gets a
  // one-byte buffer.
  for (std::uint32_t i = 0; i < count && ansi; ++i) ansi = IsAnsiChar(units[i]);
  if (ansi) {
    auto* buf = static_cast<unsigned char*>(std::malloc(count + 1));
    if (!buf) return E_OUT_OF_MEMORY;
    for (std::uint32_t i = 0; i < count; ++i) buf[i] = UnicodeToWinAnsiByte(units[i]);
    buf[count] = 0;
    std::free(m_Data);
    m_Data = buf;
    m_Word = count;
    return 0;
  }
  auto* buf = static_cast<std::uint16_t*>(std::malloc(2 * static_cast<std::size_t>(count) + 2));
  if (!buf) return E_OUT_OF_MEMORY;
  std::memcpy(buf, units, 2 * static_cast<std::size_t>(count));
  buf[count] = 0;
  std::free(m_Data);
  m_Data = buf;
  m_Word = count | kUnicode | (extraFlags & kClassMask & ~kUnicode & ~kBigEndian & ~kPDFDoc & ~kRawBytes);
  return 0;
}

std::int32_t CString::SetAnsiAsUnicode(const char* bytes, std::uint32_t count) noexcept {
  // The old content goes first, so a failure leaves the value empty, and bytes must not point into
  // this value's buffer.
  Free();
  if (count > kLengthMask || (count && !bytes)) return E_OUT_OF_MEMORY;
  auto* buf = static_cast<std::uint16_t*>(std::malloc(2 * (static_cast<std::size_t>(count) + 1)));
  if (!buf) return E_OUT_OF_MEMORY;
  for (std::uint32_t i = 0; i < count; ++i) buf[i] = WinAnsiToUnicode[static_cast<unsigned char>(bytes[i])];
  buf[count] = 0;
  m_Data = buf;
  m_Word = count | kUnicode;
  return 0;
}

// The length is in characters, so a UTF-16 caller passes units. The buffer must come from malloc,
// because Free hands it to std::free, and must not be the one already held. Clearing the caller's
// pointer leaves a single owner.
void CString::Adopt(void** buffer, std::uint32_t length, std::uint32_t flags) noexcept {
  std::free(m_Data);
  m_Data = *buffer;
  m_Word = (length & kLengthMask) | (flags & kClassMask);
  *buffer = nullptr;
}

std::int32_t CString::CopyTo(CString& target) const noexcept {
  if (&target == this) return 0;
  if (!m_Data) {
    target.Free();
    return 0;
  }
  std::size_t bytes = IsUnicode() ? 2 * static_cast<std::size_t>(Length()) + 2 : Length() + 1;
  auto* buf = static_cast<char*>(std::malloc(bytes));
  if (!buf) {
    target.Free();
    return E_OUT_OF_MEMORY;
  }
  // Copies the characters without their terminator and writes a fresh one, because a source sized
  // by Resize or Allocate may have nothing after its last byte.
  std::size_t avail = bytes - (IsUnicode() ? 2 : 1);
  std::memcpy(buf, m_Data, avail);
  std::memset(buf + avail, 0, bytes - avail);
  target.Free();
  target.m_Data = buf;
  target.m_Word = m_Word;
  return 0;
}

void CString::MoveTo(CString& target) noexcept {
  // Without this test, moving a value onto itself would free the buffer and lose the text. The
  // move allocates nothing and so cannot fail.
  if (&target == this) return;
  target.Free();
  target.m_Data = m_Data;
  target.m_Word = m_Word;
  m_Data = nullptr;
  m_Word = 0;
}

void CString::Truncate(std::uint32_t n) noexcept {
  if (n >= Length()) return;
  if (n == 0) {
    Free();
    return;
  }
  // The class is kept, so the IsUnicode test below still holds after the word has changed. The
  // buffer keeps its size; cutting to 0 instead frees it and resets the class to WinAnsi.
  m_Word = n | Class();
  if (IsUnicode()) static_cast<std::uint16_t*>(m_Data)[n] = 0;
  else static_cast<char*>(m_Data)[n] = 0;
}

void CString::Free() noexcept {
  std::free(m_Data);
  m_Data = nullptr;
  m_Word = 0;
}

// ---------------------------------------------------------------- byte buffers

std::int32_t CString::SetBytes(const void* bytes, std::uint32_t n) noexcept {
  // Empty or null input leaves the present content in place. Success returns the byte count, not 0
  // as in SetValue.
  if (n == 0 || !bytes) return 0;
  if (n > kLengthMask) return E_OUT_OF_MEMORY;
  auto* buf = static_cast<char*>(std::malloc(static_cast<std::size_t>(n) + 1));
  if (!buf) {
    m_Word = 0;
    return E_OUT_OF_MEMORY;
  }
  std::memcpy(buf, bytes, n);
  buf[n] = 0;
  std::free(m_Data);
  m_Data = buf;
  m_Word = n;
  return static_cast<std::int32_t>(n);
}

std::int32_t CString::Assign(CString& target) const noexcept {
  // Returns what a real copy would have returned, the byte count.
  if (&target == this) return static_cast<std::int32_t>(Length());
  // Plain byte values carry no class bits, so the word is the byte count.
  return target.SetBytes(m_Data, Length());
}

void CString::AdoptBytes(void** buffer, std::uint32_t* length) noexcept {
  std::free(m_Data);
  m_Data = *buffer;
  m_Word = *length & kLengthMask;
  *buffer = nullptr;
  *length = 0;
}

std::int32_t CString::Resize(std::uint32_t n) noexcept {
  if (n == 0) {
    Free();
    return 0;
  }
  if (n > kLengthMask) return E_OUT_OF_MEMORY;
  // On failure realloc leaves the old block valid, so m_Data is replaced only after the check.
  // Exactly n bytes are reserved, with no room for a terminator; bytes gained by growing are
  // uninitialised, and the class becomes 0.
  void* grown = std::realloc(m_Data, n);
  if (!grown) return E_OUT_OF_MEMORY;
  m_Data = grown;
  m_Word = n;
  return 0;
}

std::int32_t CString::Allocate(std::uint32_t n) noexcept {
  std::free(m_Data);
  m_Data = nullptr;
  if (n > kLengthMask) return E_OUT_OF_MEMORY;
  // Asking for at least one byte makes a null result mean failure, even for n = 0. Unlike Resize,
  // the old content is not carried over.
  m_Data = std::malloc(n ? n : 1);
  if (!m_Data) return E_OUT_OF_MEMORY;
  m_Word = n;
  return 0;
}

// ---------------------------------------------------------------- in-place edits

void CString::RemoveSpaces() noexcept {
  std::uint32_t len = Length();
  if (!m_Data || !len) return;
  std::uint32_t out = 0;
  if (IsUnicode()) {
    auto* u = static_cast<std::uint16_t*>(m_Data);
    // The write index never passes the read index, so compacting in place overwrites no unread
    // character. If nothing is removed, the terminator lands at index len, so the buffer needs
    // room for one character more than the length.
    for (std::uint32_t i = 0; i < len; ++i)
      if (u[i] != 0x20 && u[i] != 0xA0) u[out++] = u[i];
    u[out] = 0;
  } else {
    auto* b = static_cast<unsigned char*>(m_Data);
    for (std::uint32_t i = 0; i < len; ++i)
      if (b[i] != 0x20 && b[i] != 0xA0) b[out++] = b[i];
    b[out] = 0;
  }
  m_Word = out | Class();
}

void CString::TrimTrailingZeros() noexcept {
  std::uint32_t len = Length();
  if (!m_Data) return;
  TSide s{m_Data, Class()};
  while (len > 0 && s.At(len - 1) == 0) --len;
  // Only the count shrinks; the buffer stays, even when the length reaches 0. For UTF-16 a whole
  // zero unit counts as one character.
  m_Word = len | Class();
}

void CString::SplitAtComma() noexcept {
  std::uint32_t len = Length();
  // Texts of up to four characters, and texts with a leading comma, stay whole. "Arial,Bold" has
  // its comma at index 5, which becomes the terminator and the new length; the tail stays in the
  // buffer, no longer counted.
  if (len <= 4 || !m_Data) return;
  TSide s{m_Data, Class()};
  for (std::uint32_t i = 0; i < len; ++i) {
    if (s.At(i) == ',') {
      if (i == 0) return;
      if (IsUnicode()) static_cast<std::uint16_t*>(m_Data)[i] = 0;
      else static_cast<char*>(m_Data)[i] = 0;
      m_Word = i | Class();
      return;
    }
  }
}

// ---------------------------------------------------------------- conversions

void CString::ToAnsi() noexcept {
  std::uint32_t len = Length();
  if (!m_Data) {
    // With no buffer there is nothing to convert, but the class must still change so that callers
    // no longer see UTF-16 or PDFDoc. Raw bytes keep their class and content in both cases.
    if (Class() == kUnicode || Class() == kPDFDoc) m_Word = 0;
    return;
  }
  if (IsUnicode()) {
    // Narrowing in place is safe: byte i is written after unit i was read.
    const auto* u = static_cast<const std::uint16_t*>(m_Data);
    auto* b = static_cast<unsigned char*>(m_Data);
    for (std::uint32_t i = 0; i < len; ++i) {
      std::uint16_t c = u[i];
      b[i] = UnicodeToWinAnsiByte(c);
    }
    b[len] = 0;
    m_Word = len;
  } else if (Class() == kPDFDoc) {
    auto* b = static_cast<unsigned char*>(m_Data);
    for (std::uint32_t i = 0; i < len; ++i) b[i] = PDFDocToWinAnsi[b[i]];
    m_Word = len;
  }
}

void CString::ToAltCodePage() noexcept {
  // Other classes are left alone. As WinAnsi has class bits 0, setting the PDFDoc bit below is
  // enough to change the class.
  if (Class() != kWinAnsi) return;
  auto* b = static_cast<unsigned char*>(m_Data);
  std::uint32_t len = Length();
  for (std::uint32_t i = 0; b && i < len; ++i) b[i] = WinAnsiToPDFDoc[b[i]];
  m_Word |= kPDFDoc;
}

void CString::NarrowUnicode() noexcept {
  if (!IsUnicode()) return;
  std::uint32_t len = Length();
  if (m_Data) {
    const auto* u = static_cast<const std::uint16_t*>(m_Data);
    auto* b = static_cast<unsigned char*>(m_Data);
    for (std::uint32_t i = 0; i < len; ++i) {
      std::uint16_t c = u[i];
      // Keeps the low byte with no table lookup, so 0x0141 becomes 0x41; ToAnsi maps by character
      // instead.
      b[i] = static_cast<unsigned char>(c);
    }
    b[len] = 0;
  }
  m_Word = len;
}

std::int32_t CString::ToUnicodeWithTable(const std::uint16_t* table) noexcept {
  if (IsUnicode()) return 0;
  std::uint32_t len = Length();
  std::uint32_t cls = Class();
  auto* buf = static_cast<std::uint16_t*>(std::malloc(2 * (static_cast<std::size_t>(len) + 1)));
  if (!buf) return E_OUT_OF_MEMORY;
  const auto* b = static_cast<const unsigned char*>(m_Data);
  for (std::uint32_t i = 0; i < len; ++i) {
    std::uint8_t c = b[i];
    // The caller's table serves WinAnsi text and must cover 256 entries. PDFDoc text uses its own
    // table and raw bytes are zero-extended. The value changes only after the new buffer is
    // complete, so a failed allocation leaves it intact.
    if (cls == kPDFDoc) buf[i] = PDFDocToUnicode[c];
    else if (cls == kRawBytes) buf[i] = c;
    else buf[i] = table[c];
  }
  buf[len] = 0;
  std::free(m_Data);
  m_Data = buf;
  m_Word = len | kUnicode;
  return 0;
}

std::int32_t CString::ToUnicode() noexcept { return ToUnicodeWithTable(WinAnsiToUnicode); }

std::uint32_t CString::GetBuffer(const char*& ansi, const std::uint16_t*& wide) noexcept {
  if (IsUnicode()) {
    ansi = nullptr;
    wide = static_cast<const std::uint16_t*>(m_Data);
    return Length();
  }
  // This changes the value itself: PDFDoc text is WinAnsi from here on. The pointer handed out
  // still belongs to the value and ends with its buffer. The length is read after the conversion,
  // which can reset the word.
  ToAnsi();
  ansi = static_cast<const char*>(m_Data);
  wide = nullptr;
  return Length();
}

std::uint32_t CString::ToAnsiBuffer(char* buf, std::uint32_t n) const noexcept {
  std::uint32_t cls = Class();
  if (!buf || !IsValidClass(cls)) return 0;
  std::uint32_t count = Length() < n ? Length() : n;
  if (!m_Data) count = 0;
  auto* out = reinterpret_cast<unsigned char*>(buf);
  TSide s{m_Data, cls};
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t c = s.At(i);
    switch (cls) {
      case kRawBytes: out[i] = static_cast<unsigned char>(c); break;
      case kPDFDoc: out[i] = PDFDocToWinAnsi[c]; break;
      case kUnicode: out[i] = UnicodeToWinAnsiByte(c); break;
      // WinAnsi bytes go to Unicode and back, so they leave through the same final mapping as
      // UTF-16 text instead of being copied verbatim.
      default: out[i] = UnicodeToWinAnsiByte(WinAnsiToUnicode[c]); break;
    }
  }
  out[count] = 0;
  return count;
}

std::uint32_t CString::ToUTF16Buffer(std::uint16_t* buf, std::uint32_t n) const noexcept {
  std::uint32_t cls = Class();
  if (!buf || !IsValidClass(cls)) return 0;
  std::uint32_t count = Length() < n ? Length() : n;
  if (!m_Data) count = 0;
  TSide s{m_Data, cls};
  // The limit n counts units without regard to surrogate pairs, so a cut can fall between two
  // halves.
  for (std::uint32_t i = 0; i < count; ++i) buf[i] = static_cast<std::uint16_t>(ToUnicodeChar(cls, s.At(i)));
  buf[count] = 0;
  return count;
}

// ---------------------------------------------------------------- comparisons

int CString::Compare(const CString& other) const {
  CheckClasses(Class(), other.Class());
  // A zero length is passed as null, so an empty value that still holds a buffer equals one that
  // holds none.
  TSide a{Length() ? m_Data : nullptr, Class()};
  TSide b{other.Length() ? other.m_Data : nullptr, other.Class()};
  return CompareTerminated(a, Length(), b, other.Length());
}

int CString::CompareStr(const char* text, std::uint32_t textClass) const {
  CheckClasses(Class(), textClass);
  // A char pointer cannot supply 16-bit units, so this class is refused here although CheckClasses
  // accepts it.
  if (textClass == kUnicode) throw CDrvException(kInvalidClass);
  TSide a{Length() ? m_Data : nullptr, Class()};
  TSide b{text, textClass};
  // The limit puts no practical bound on the text, which must therefore end with a zero.
  return CompareTerminated(a, Length(), b, 0xFFFFFFFFu);
}

int CString::CompareW(const std::uint16_t* text) const {
  CheckClasses(Class(), kUnicode);
  TSide a{Length() ? m_Data : nullptr, Class()};
  TSide b{text, kUnicode};
  return CompareTerminated(a, Length(), b, 0xFFFFFFFFu);
}

int CString::CompareN(const char* text, std::uint32_t length, std::uint32_t textClass) const {
  CheckClasses(Class(), textClass);
  if (textClass == kUnicode) throw CDrvException(kInvalidClass);
  // Settles unequal lengths first, so the counted loop runs with one length valid for both sides.
  // The length is in characters, and text needs no terminator.
  if (Length() != length) return Length() < length ? -1 : 1;
  if (!length) return 0;
  if (!m_Data || !text) return (!m_Data && !text) ? 0 : -1;
  return CompareCounted(TSide{m_Data, Class()}, Length(), TSide{text, textClass}, length);
}

int CString::CompareNW(const std::uint16_t* text, std::uint32_t length) const {
  CheckClasses(Class(), kUnicode);
  if (Length() != length) return Length() < length ? -1 : 1;
  if (!length) return 0;
  if (!m_Data || !text) return (!m_Data && !text) ? 0 : -1;
  return CompareCounted(TSide{m_Data, Class()}, Length(), TSide{text, kUnicode}, length);
}

bool CString::Contains(const CString& pattern) const noexcept {
  std::uint32_t plen = pattern.m_Data ? pattern.Length() : 0;
  std::uint32_t tlen = m_Data ? Length() : 0;
  // An empty pattern is found only in an empty text.
  if (plen == 0) return tlen == 0;
  TSide t{m_Data, Class()}, p{pattern.m_Data, pattern.Class()};
  std::uint32_t k = 0;
  for (std::uint32_t i = 0; i < tlen; ++i) {
    // Both characters go to Unicode before folding, so the two values may differ in class. Looking
    // for "BOLD" in "SemiBold", k stays 0 through "Semi", then counts 1 to 4 and the search ends
    // with true at i = 7.
    std::uint32_t a = FoldUpper(ToUnicodeChar(t.cls, t.At(i)));
    std::uint32_t b = FoldUpper(ToUnicodeChar(p.cls, p.At(k)));
    if (a == b) {
      if (++k >= plen) return true;
    } else {
      // The differing character is not tried against the pattern's start.
      k = 0;
    }
  }
  return false;
}

} // namespace DOCDRV
