/*
 * Stores PDF names and writes them out in escaped form. A name is a malloc'ed, NUL-terminated text
 * with a leading slash, plus a word that packs the stored length together with flags. The setters
 * bring WinAnsi, PDF text strings, UTF-16 or raw bytes into that form, and the flags record how
 * far the conversion went. Write reads the flags to decide whether bytes go out as they are,
 * through the PDFDoc table or through UTF-8, so text and word must change together.
 */
#include "foundation/drv_pdf_name.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/drv_codetables.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "foundation/drv_utf8.h"

namespace DOCDRV {

namespace {

// '#' belongs to the set because it introduces an escape itself. The parameter is wider than a
// byte since Write also passes code points.
bool InEscapeSet(std::uint32_t b) {
  if (b <= 0x20) return true;
  switch (b) {
    case '#': case '%': case '(': case ')': case '/': case '<': case '>':
    case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

// Collects the written bytes of a name and escapes what needs it.
class CNameWriter {
 public:
  void Plain(std::uint8_t b) { m_Out.push_back(b); }
  void Escaped(std::uint8_t b) {
    static const char hex[] = "0123456789ABCDEF";
    // The high nibble goes first: 0x2F becomes #2F.
    m_Out.push_back('#');
    m_Out.push_back(static_cast<std::uint8_t>(hex[b >> 4]));
    m_Out.push_back(static_cast<std::uint8_t>(hex[b & 15]));
  }
  // The rule for final bytes: the escape set and every byte above 0x80.
  void Byte(std::uint8_t b) {
    if (InEscapeSet(b) || b > 0x80) Escaped(b);
    else Plain(b);
  }
  std::int32_t Flush(CStream& out) {
    return out.Write(m_Out.data(), static_cast<std::uint32_t>(m_Out.size()));
  }

 private:
  // Starts with the slash, so callers add bytes from behind the stored one, and an empty name is
  // still written as "/".
  std::vector<std::uint8_t> m_Out{'/'};
};

// UTF-8 of WinAnsi text (each byte through WinAnsiToUnicode).
std::vector<std::uint8_t> WinAnsiToUTF8(const char* text, std::size_t n) {
  std::vector<std::uint8_t> out;
  // Three bytes cover a character such as the euro sign (0x80, U+20AC, E2 82 AC); this only saves
  // reallocations.
  out.reserve(n * 3);
  std::uint8_t buf[6];
  for (std::size_t i = 0; i < n; ++i) {
    // The cast keeps bytes from 0x80 up from becoming negative table indices where char is signed.
    std::uint32_t len = UTF8EncodeChar(buf, WinAnsiToUnicode[static_cast<std::uint8_t>(text[i])]);
    out.insert(out.end(), buf, buf + len);
  }
  return out;
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Null sorts before any string and equals only null; otherwise the result is reduced to -1, 0 or
// 1.
int CompareBytes(const char* a, const char* b) {
  if (!a) return b ? -1 : 0;
  if (!b) return 1;
  return Sign(std::strcmp(a, b));
}

} // namespace

// The lead byte fixes the sequence length and the range allowed for the second byte; later bytes
// need only be 80..BF. Stray continuation bytes and the leads C0 and C1, which could only start
// overlong forms, fall below C2 and are refused. Empty input is well formed.
bool IsWellFormedUTF8(const std::uint8_t* s, std::uint32_t n) {
  std::uint32_t i = 0;
  while (i < n) {
    std::uint8_t c = s[i];
    std::uint32_t len;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (c < 0x80) len = 1;
    else if (c < 0xC2) return false;
    else if (c < 0xE0) len = 2;
    else if (c < 0xF0) {
      len = 3;
      // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
      // encode a surrogate.
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c <= 0xF4) {
      len = 4;
      // F0 needs at least 90 to exceed U+FFFF, and F4 at most 8F to stay within U+10FFFF.
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // Subtracting cannot wrap because i < n, whereas i + len could overflow near the top of the
    // range.
    if (n - i < len) return false;
    for (std::uint32_t k = 1; k < len; ++k) {
      std::uint8_t d = s[i + k];
      if (k == 1 ? (d < lo || d > hi) : (d < 0x80 || d > 0xBF)) return false;
    }
    i += len;
  }
  return true;
}

void CPDFName::FreeData() {
  std::free(m_Text);
  m_Text = nullptr;
  m_Word = 0;
}

std::int32_t CPDFName::SetName(const char* bytes, std::uint32_t length, bool pdfDoc) {
  if (length == 0 || !bytes) {
    FreeData();
    return 0;
  }
  // Leaves room for an added slash, so the stored length cannot spill into the flag bits.
  if (length > kLengthMask - 2) return E_OUT_OF_MEMORY;
  bool slash = bytes[0] == '/';
  std::uint32_t stored = slash ? length : length + 1;
  std::uint32_t recorded = m_Text ? Length() : 0;
  // The buffer holds at least the recorded length plus a NUL. With "/ABCD" stored (5), "/XY" or
  // "ABC" reuses it, while "ABCD" gets a new one.
  bool reuse = m_Text && (slash ? recorded >= length : recorded >= length + 2);
  char* buf = m_Text;
  if (!reuse) {
    buf = static_cast<char*>(std::malloc(static_cast<std::size_t>(stored) + 1));
    if (!buf) return E_OUT_OF_MEMORY;  // the old text stays
    std::free(m_Text);
  }
  if (slash) {
    std::memmove(buf, bytes, length);
  } else {
    std::memmove(buf + 1, bytes, length);
    buf[0] = '/';
  }
  buf[stored] = 0;
  m_Text = buf;
  // Rebuilds the whole word, which drops kFinalBytes; callers that want that flag set it
  // afterwards.
  m_Word = stored | (pdfDoc ? kPDFDoc : 0);
  return 0;
}

std::int32_t CPDFName::SetStr(const char* text, bool raw) {
  if (!text || !*text) {
    FreeData();
    return 0;
  }
  std::size_t n = std::strlen(text);
  if (raw) {
    // Checked before the narrowing cast; SetName then applies its slightly stricter limit.
    if (n > kLengthMask) return E_OUT_OF_MEMORY;
    std::int32_t r = SetName(text, static_cast<std::uint32_t>(n), false);
    // Only on success: after a failure the old text remains and must keep its old flags.
    if (r == 0) m_Word |= kFinalBytes;
    return r;
  }
  std::vector<std::uint8_t> utf8 = WinAnsiToUTF8(text, n);
  if (utf8.size() > kLengthMask - 2) return E_OUT_OF_MEMORY;
  // Two extra bytes hold the slash and the NUL. The old text is freed only once this succeeds, so
  // a failure leaves the name unchanged.
  auto* buf = static_cast<char*>(std::malloc(utf8.size() + 2));
  if (!buf) return E_OUT_OF_MEMORY;
  buf[0] = '/';
  std::memcpy(buf + 1, utf8.data(), utf8.size());
  buf[utf8.size() + 1] = 0;
  std::free(m_Text);
  m_Text = buf;
  m_Word = static_cast<std::uint32_t>(utf8.size() + 1) | kFinalBytes;
  return 0;
}

// Bytes "/A" are stored as "//A" and written as "/#2FA". Length 0 gives a lone slash, not the
// cleared name that SetName would leave.
std::int32_t CPDFName::SetBytes(const char* bytes, std::uint32_t length) {
  if (length > kLengthMask - 2) return E_OUT_OF_MEMORY;
  // The slash is put in front here: a name whose first byte is a slash
  // (written #2F) keeps it.
  std::string text;
  try {
    text.reserve(static_cast<std::size_t>(length) + 1);
    text.push_back('/');
    if (bytes) text.append(bytes, length);
  } catch (const std::bad_alloc&) {
    return E_OUT_OF_MEMORY;
  }
  const std::int32_t r = SetName(text.data(), static_cast<std::uint32_t>(text.size()), false);
  if (r == 0) m_Word |= kFinalBytes;
  return r;
}

// Clears the name first, so a failure leaves it empty rather than with its old text.
std::int32_t CPDFName::SetTextString(const std::uint8_t* bytes, std::uint32_t n) {
  FreeData();
  std::vector<std::uint8_t> utf8;
  std::uint8_t buf[6];
  auto put = [&](std::uint32_t cp) {
    std::uint32_t len = UTF8EncodeChar(buf, cp);
    utf8.insert(utf8.end(), buf, buf + len);
  };
  // A byte order mark counts only with an even length; anything else is read byte by byte as
  // PDFDoc text.
  bool be = n >= 2 && n % 2 == 0 && bytes[0] == 0xFE && bytes[1] == 0xFF;
  bool le = n >= 2 && n % 2 == 0 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  if (be || le) {
    for (std::uint32_t i = 2; i + 1 < n; i += 2) {
      std::uint32_t u = be ? (bytes[i] << 8 | bytes[i + 1]) : (bytes[i + 1] << 8 | bytes[i]);
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (i + 3 >= n) break;  // a high surrogate in the last position ends the text
        std::uint32_t low = be ? (bytes[i + 2] << 8 | bytes[i + 3]) : (bytes[i + 3] << 8 | bytes[i + 2]);
        u = 0x10000 + (u - 0xD800) * 0x400 + (low - 0xDC00);
        i += 2;
      }
      put(u);
    }
  } else {
    for (std::uint32_t i = 0; i < n; ++i) put(PDFDocToUnicode[bytes[i]]);
  }
  // Empty input or a lone byte order mark leaves the name cleared.
  if (utf8.empty()) return 0;
  if (utf8.size() > kLengthMask - 2) return E_OUT_OF_MEMORY;
  auto* text = static_cast<char*>(std::malloc(utf8.size() + 2));
  if (!text) return E_OUT_OF_MEMORY;
  text[0] = '/';
  std::memcpy(text + 1, utf8.data(), utf8.size());
  text[utf8.size() + 1] = 0;
  m_Text = text;
  m_Word = static_cast<std::uint32_t>(utf8.size() + 1) | kFinalBytes;
  return 0;
}

std::int32_t CPDFName::SetUnicode(const std::uint16_t* units, std::uint32_t count) {
  if (count == 0 || !units) {
    FreeData();
    return 0;
  }
  // A leading slash is dropped here because one is put in front below.
  std::uint32_t i = units[0] == '/' ? 1 : 0;
  std::vector<std::uint8_t> utf8;
  std::uint8_t buf[6];
  for (; i < count; ++i) {
    std::uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600. A surrogate without its
      // partner goes to the encoder unchanged.
      u = 0x10000 + (u - 0xD800) * 0x400 + (units[i + 1] - 0xDC00u);
      ++i;
    }
    std::uint32_t len = UTF8EncodeChar(buf, u);
    utf8.insert(utf8.end(), buf, buf + len);
  }
  if (utf8.size() > kLengthMask - 2) return E_OUT_OF_MEMORY;
  auto* text = static_cast<char*>(std::malloc(utf8.size() + 2));
  if (!text) return E_OUT_OF_MEMORY;
  text[0] = '/';
  // An empty vector may return a null data pointer, which memcpy must not receive even for zero
  // bytes.
  if (!utf8.empty()) std::memcpy(text + 1, utf8.data(), utf8.size());
  text[utf8.size() + 1] = 0;
  std::free(m_Text);
  m_Text = text;
  m_Word = static_cast<std::uint32_t>(utf8.size() + 1) | kFinalBytes;
  return 0;
}

std::int32_t CPDFName::CopyTo(CPDFName& target) const {
  if (&target == this) return 0;
  if (IsEmpty()) {
    target.FreeData();
    return 0;
  }
  std::uint32_t n = Length();
  // Equal lengths allow the target's buffer to be overwritten, NUL included. Otherwise the target
  // is emptied first and stays empty if the allocation fails.
  if (target.m_Text && target.Length() == n) {
    std::memcpy(target.m_Text, m_Text, n + 1);
    target.m_Word = m_Word;
    return 0;
  }
  target.FreeData();
  auto* buf = static_cast<char*>(std::malloc(static_cast<std::size_t>(n) + 1));
  if (!buf) return E_OUT_OF_MEMORY;
  std::memcpy(buf, m_Text, n);
  buf[n] = 0;
  target.m_Text = buf;
  target.m_Word = m_Word;
  return 0;
}

// The stored slash is skipped when text has none, so "Font" and "/Font" both match. Positive means
// this name sorts after text.
int CPDFName::CompareStr(const char* text) const {
  const char* mine = m_Text;
  if (mine && text && text[0] != '/' && Length() > 0) ++mine;
  return CompareBytes(mine, text);
}

// The operands are swapped against CompareStr: for the name "/B" and text "A" this gives -1,
// CompareStr 1. Without raw, text is converted from WinAnsi to UTF-8 as SetStr does, and a null on
// either side gives -1, even on both.
int CPDFName::CompareText(const char* text, bool raw) const {
  if (raw) {
    const char* mine = m_Text;
    if (mine && text && text[0] != '/' && Length() > 0) ++mine;
    return CompareBytes(text, mine);
  }
  if (!text || !m_Text) return -1;
  if (text[0] == '/') ++text;
  std::vector<std::uint8_t> utf8 = WinAnsiToUTF8(text, std::strlen(text));
  // The converted bytes carry no terminator, and strcmp needs one.
  utf8.push_back(0);
  const char* mine = Length() > 0 ? m_Text + 1 : m_Text;
  return CompareBytes(reinterpret_cast<const char*>(utf8.data()), mine);
}

// Looks only at the bytes behind the slash; an empty name or a lone slash counts as valid.
bool CPDFName::IsValidUTF8() const {
  if (IsEmpty() || Length() < 2) return true;
  return IsWellFormedUTF8(reinterpret_cast<const std::uint8_t*>(m_Text) + 1, Length() - 1);
}

std::int32_t CPDFName::Write(CStream& out) const {
  CNameWriter w;
  std::uint32_t n = Length();
  const auto* t = reinterpret_cast<const std::uint8_t*>(m_Text);
  if (n == 0 || !t) return w.Flush(out);
  // Final bytes need escaping only; converting them again would encode UTF-8 twice.
  if (m_Word & kFinalBytes) {
    for (std::uint32_t i = t[0] == '/' ? 1 : 0; i < n; ++i) w.Byte(t[i]);
  } else if (m_Word & kPDFDoc) {
    for (std::uint32_t i = 1; i < n; ++i) w.Byte(WinAnsiToPDFDoc[t[i]]);
  } else {
    std::uint8_t buf[6];
    for (std::uint32_t i = 1; i < n; ++i) {
      std::uint32_t u = WinAnsiToUnicode[t[i]];
      // Byte 0xE9 is U+00E9, encoded as C3 A9 and written as #C3#A9.
      if (u > 0x80) {
        std::uint32_t len = UTF8EncodeChar(buf, u);
        for (std::uint32_t k = 0; k < len; ++k) w.Escaped(buf[k]);
      } else if (InEscapeSet(u)) {
        w.Escaped(static_cast<std::uint8_t>(u));
      } else {
        w.Plain(t[i]);
      }
    }
  }
  return w.Flush(out);
}

// No space is needed between key and value, since the name's own slash separates them, as in
// /Type/Font. A negative result from the key stops before the name is written.
std::int32_t WriteNameKey(const CPDFName& name, const char* key, CStream& out) {
  std::int32_t r = out.Write(key, static_cast<std::uint32_t>(std::strlen(key)));
  if (r < 0) return r;
  return name.Write(out);
}

} // namespace DOCDRV
