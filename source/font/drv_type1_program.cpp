// Type 1 programs: taking the bytes, finding the clear text and the eexec
// section, decrypting it and reading its subroutines and charstrings.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "font/drv_font_errors.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_type1.h"
#include "font/drv_type1_text.h"

namespace DRV_FONT {

using namespace Type1Text;

namespace {

constexpr std::uint16_t kEexecKey = 55665;
constexpr std::uint16_t kCharStringKey = 4330;
constexpr std::uint32_t kMaxCount = 65535;
// The zeros of a PFA file's trailer, and how many make a run of them one.
constexpr std::uint32_t kTrailerZeros = 512;
constexpr std::uint32_t kMinTrailerZeros = 64;

// A PFB file is a chain of segments (0x80, type, 32-bit little-endian
// length): type 1 text, type 2 binary, type 3 end. The segments are joined
// so the buffer looks like the clear text followed by the binary section;
// binaryStart receives where the first binary segment begins.
bool JoinPfbSegments(std::vector<std::uint8_t>& data, std::uint32_t& binaryStart) {
  if (data.size() < 6 || data[0] != 0x80 || data[1] != 1) return false;
  std::vector<std::uint8_t> joined;
  joined.reserve(data.size());
  std::size_t at = 0;
  binaryStart = 0;
  while (at + 2 <= data.size() && data[at] == 0x80) {
    const std::uint8_t type = data[at + 1];
    if (type == 3 || at + 6 > data.size()) break;
    const std::uint32_t n = static_cast<std::uint32_t>(data[at + 2]) | static_cast<std::uint32_t>(data[at + 3]) << 8 |
                            static_cast<std::uint32_t>(data[at + 4]) << 16 |
                            static_cast<std::uint32_t>(data[at + 5]) << 24;
    at += 6;
    const std::size_t take = std::min<std::size_t>(n, data.size() - at);
    if (type == 2 && binaryStart == 0) binaryStart = static_cast<std::uint32_t>(joined.size());
    joined.insert(joined.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                  data.begin() + static_cast<std::ptrdiff_t>(at + take));
    at += take;
    if (take < n) break;
  }
  data.swap(joined);
  return true;
}

// Converts hexadecimal digits in place (white space skipped, anything else
// ends the data); returns the byte count.
std::uint32_t HexToBytes(std::uint8_t* p, std::uint32_t size) noexcept {
  std::uint32_t out = 0;
  int high = -1;
  for (std::uint32_t i = 0; i < size; ++i) {
    const int v = HexValue(p[i]);
    if (v < 0) {
      if (IsWhite(p[i])) continue;
      break;
    }
    if (high < 0) {
      high = v;
    } else {
      p[out++] = static_cast<std::uint8_t>(high << 4 | v);
      high = -1;
    }
  }
  return out;
}

bool StartsHex(const std::uint8_t* p, const std::uint8_t* end) noexcept {
  if (end - p < 4) return false;
  for (int i = 0; i < 4; ++i)
    if (HexValue(p[i]) < 0) return false;
  return true;
}

// Whether an eexec section could begin at p: its first bytes decrypt to
// the text of a private dictionary (the 4 random bytes aside). Decrypting
// from a wrong start never falls back into step, so a wrong start gives
// bytes that are not text.
bool DecryptsToText(const std::uint8_t* p, const std::uint8_t* end) noexcept {
  constexpr std::size_t kProbe = 4 + 32;
  if (end - p < 5) return false;
  std::uint8_t probe[kProbe];
  const std::size_t n = std::min<std::size_t>(kProbe, static_cast<std::size_t>(end - p));
  std::memcpy(probe, p, n);
  CType1::Decrypt(probe, n, kEexecKey);
  for (std::size_t i = 4; i < n; ++i) {
    const std::uint8_t c = probe[i];
    if (!(c == '\t' || c == '\n' || c == '\r' || c == '\f' || (c >= 32 && c < 127))) return false;
  }
  return true;
}

// Whether the text holds the word as a whole token.
bool HasWord(const std::uint8_t* p, const std::uint8_t* end, const char* word) noexcept {
  for (const std::uint8_t* q = p; q < end; ++q)
    if ((q == p || IsWhite(q[-1]) || IsDelim(q[-1])) && IsKeyword(q, end, word)) return true;
  return false;
}

// How far the white space after the eexec keyword is searched for the start
// of a binary section.
constexpr std::uint32_t kMaxEexecSeparator = 256;

} // namespace

CType1::~CType1() = default;

// The white space after the keyword separates it from the section, but the
// first bytes of a binary section may look like white space too, so the
// start is a choice among the positions inside that white space: the
// caller's split (hint, a /Length1) when it lies there, else the end of the
// keyword's line, unless that start does not decrypt to text and another
// one does. A hexadecimal section skips white space itself.
std::uint32_t CType1::EexecSectionStart(std::uint32_t keywordEnd, std::uint32_t hint) const noexcept {
  const std::uint8_t* const b = m_Buf.data();
  const std::uint32_t size = static_cast<std::uint32_t>(m_Buf.size());
  if (keywordEnd >= size) return keywordEnd;
  std::uint32_t white = keywordEnd;
  while (white < size && white - keywordEnd < kMaxEexecSeparator && IsWhite(b[white])) ++white;
  const std::uint32_t preferred =
      hint > keywordEnd && hint <= white ? hint
                                         : static_cast<std::uint32_t>(SkipEexecSeparator(b + keywordEnd, b + size) - b);
  if (StartsHex(b + white, b + size) || DecryptsToText(b + preferred, b + size)) return preferred;
  for (std::uint32_t at = keywordEnd + 1; at <= white; ++at)
    if (at != preferred && DecryptsToText(b + at, b + size)) return at;
  return preferred;
}

void CType1::SetBuffer(std::vector<std::uint8_t> data) {
  m_Buf = std::move(data);
  std::uint32_t pfbBinary = 0;
  if (JoinPfbSegments(m_Buf, pfbBinary)) m_PfbBinaryStart = pfbBinary;
  m_Glyphs.clear();
  m_Subrs.clear();
  m_SubrsEnd = 0;
  m_CipherRanges.clear();
}

std::int32_t CType1::LoadFromFile(const char* path) {
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return E_CANNOT_OPEN_FONT_FILE;
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[65536];
  std::size_t n;
  bool tooLarge = false;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
    if (data.size() + n > kMaxProgramSize) {
      tooLarge = true;
      break;
    }
    data.insert(data.end(), chunk, chunk + n);
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed || tooLarge || data.empty()) return E_ERR_READING_FONT;
  SetBuffer(std::move(data));
  return 0;
}

std::int32_t CType1::FindHeader(std::uint32_t& textStart, std::uint32_t* header) const noexcept {
  const std::uint8_t* b = m_Buf.data();
  const std::size_t size = m_Buf.size();
  std::size_t i = 0;
  for (; i + 1 < size; ++i)
    if (b[i] == '%' && b[i + 1] == '!') break;
  // The '!' and at least 18 further bytes must lie inside the data.
  if (i + 1 >= size || i + 1 + 18 >= size) return E_ERR_READING_FONT;
  std::size_t p;
  if (std::memcmp(b + i, "%!PS-AdobeFont-1", 16) == 0)
    p = i + 16;
  else if (std::memcmp(b + i, "%!FontType", 10) == 0)
    p = i + 10;
  else
    return E_ERR_READING_FONT;
  while (p < size && b[p] != '\r' && b[p] != '\n') ++p;
  while (p < size && IsWhite(b[p])) ++p;
  textStart = static_cast<std::uint32_t>(p);
  if (header) *header = static_cast<std::uint32_t>(i);
  return 0;
}

std::int32_t CType1::SplitSections(std::uint32_t length1, std::uint32_t length2) {
  const std::uint32_t size = static_cast<std::uint32_t>(m_Buf.size());
  m_Length1 = length1;
  m_Length2 = length2;
  m_HaveDict = false;
  // Length1 counts from the header's "%!": bytes before it are no part of
  // the clear text.
  std::uint32_t header = 0;
  if (length1 != 0) {
    std::uint32_t text = 0;
    if (FindHeader(text, &header) != 0) return E_ERR_READING_FONT;
    if (static_cast<std::uint64_t>(header) + length1 > size || text > header + length1) return E_ERR_READING_FONT;
    m_DictStart = text;
    m_HaveDict = true;
  }
  const std::uint32_t binary = header + length1;
  m_BinaryStart = binary;
  m_ClearStart = header;
  m_ClearLength = length1;
  if (length1 >= 2 && m_Buf[binary - 2] == '\r' && m_Buf[binary - 1] == '\n') {
    m_Buf[binary - 2] = '\n';
    m_ClearLength = length1 - 1;
  }
  m_DictEnd = binary >= 6 ? binary - 6 : 0;
  if (m_DictEnd < m_DictStart) m_DictEnd = m_DictStart;
  if (static_cast<std::uint64_t>(binary) + length2 > size) return E_ERR_READING_FONT;
  std::uint8_t* bin = m_Buf.data() + binary;
  std::uint32_t at = 0;
  while (at < length2 && IsWhite(bin[at])) ++at;
  if (StartsHex(bin + at, bin + length2)) {
    // PFA: the section is hexadecimal and becomes bytes in place. A length
    // that takes in the trailer's zeros loses them; at most the trailer's
    // 512 go, and only a run long enough to be a trailer, since the digits
    // of the section itself may end in zeros.
    std::uint32_t digits = length2, zeros = 0;
    while (digits > at && zeros < kTrailerZeros && (bin[digits - 1] == '0' || IsWhite(bin[digits - 1]))) {
      if (bin[digits - 1] == '0') ++zeros;
      --digits;
    }
    if (zeros < kMinTrailerZeros) digits = length2;
    m_Length2 = HexToBytes(bin + at, digits - at);
    if (at) std::memmove(bin, bin + at, m_Length2);
  }
  return ParsePrivate(m_BinaryStart, m_BinaryStart + m_Length2, true);
}

std::int32_t CType1::ParsePrivate(std::uint32_t start, std::uint32_t end, bool measure) {
  if (end > m_Buf.size() || start > end) return E_ERR_READING_FONT;
  std::uint8_t* b = m_Buf.data();
  // A split given at the end of the eexec line leaves its LF in front. The
  // first byte of a binary section may be an LF as well, so it is passed
  // over only when the section decrypts to text after it and not from it.
  if (start < end && b[start] == '\n' && !StartsHex(b + start + 1, b + end) && !DecryptsToText(b + start, b + end) &&
      DecryptsToText(b + start + 1, b + end)) {
    if (m_ClearStart + m_ClearLength == start) ++m_ClearLength;  // the LF stays with the clear text
    ++start;
  }
  m_BinaryStart = start;
  if (!measure) {
    std::uint32_t at = start;
    while (at < end && IsWhite(b[at])) ++at;
    if (StartsHex(b + at, b + end)) {
      const std::uint32_t n = HexToBytes(b + at, end - at);
      std::memmove(b + start, b + at, n);
      end = start + n;
    }
  }
  m_Length2 = end - start;
  if (end - start < 4) return E_ERR_READING_FONT;
  Decrypt(b + start, end - start, kEexecKey);
  const std::uint8_t* p = b + start + 4;
  const std::uint8_t* stop = end - start >= 26 ? b + end - 22 : b + start + 4;
  const std::uint8_t* limit = b + end;
  while (p < stop) {
    const std::uint8_t c = *p;
    if (c == '%') {
      SkipComment(p, limit);
    } else if (c == '(') {
      SkipString(p, limit);
    } else if (c == '<') {
      if (p + 1 < limit && p[1] == '<')
        SkipDictionary(p, limit);
      else
        SkipHexString(p, limit);
    } else if (c == '{' || c == '[') {
      SkipNested(p, limit);
    } else if (c == '/' && limit - p >= 6) {
      ++p;
      const std::uint8_t* name = p;
      SkipName(p, limit);
      const std::size_t len = static_cast<std::size_t>(p - name);
      auto is = [&](const char* key) { return len == std::strlen(key) && std::memcmp(name, key, len) == 0; };
      if (is("CharStrings")) {
        const std::int32_t rc = ParseCharStrings(p, limit);
        if (rc != 0) return rc;
      } else if (is("lenIV")) {
        SkipWhite(p, limit);
        double v = 0;
        if (!ParseNumber(p, limit, v) || std::floor(v) != v) return E_ERR_READING_FONT;
        // Any negative value stores the charstrings plain; one longer than
        // a charstring fails where that charstring is read.
        m_LenIV = static_cast<std::int32_t>(std::max(-2147483648.0, std::min(2147483647.0, v)));
      } else if (is("password")) {
        SkipWhite(p, limit);
        std::uint32_t v = 0;
        if (!ParseCount(p, limit, v)) return E_ERR_READING_FONT;
      } else if (is("Subrs")) {
        // A second array replaces the first, except in a hybrid program:
        // its second array, for high-resolution devices, is defined under a
        // save that its "hires" test restores away at the usual
        // resolutions, where the first one holds.
        const bool hybrid = !m_Subrs.empty() && m_SubrsEnd != 0 && HasWord(b + m_SubrsEnd, name - 1, "hires");
        const std::int32_t rc = ParseSubrs(p, limit, !hybrid);
        if (rc != 0) return rc;
      }
    } else {
      ++p;
    }
  }
  if (measure) return MeasureGlyphs();
  return 0;
}

// /Subrs n array dup i len RD <bytes> NP ...
// An array read into the table replaces the one before, as the definition
// read last does in PostScript: the glyphs run the subroutines it defines,
// and an entry it leaves undefined holds no bytes. An array read over keeps
// its bytes as stored.
std::int32_t CType1::ParseSubrs(const std::uint8_t*& p, const std::uint8_t* end, bool keep) {
  SkipWhite(p, end);
  std::uint32_t n = 0;
  if (!ParseCount(p, end, n) || n > kMaxCount) return E_ERR_READING_FONT;
  if (n == 0) return 0;
  if (keep) m_Subrs.assign(n, T1Subr{});
  SkipWhite(p, end);
  SkipName(p, end);  // array
  SkipWhite(p, end);
  if (!IsKeyword(p, end, "dup")) return E_ERR_READING_FONT;
  std::uint8_t* const base = m_Buf.data();
  for (std::uint32_t read = 0; read < n; ++read) {
    if (!IsKeyword(p, end, "dup")) break;
    p += 3;
    SkipWhite(p, end);
    std::uint32_t index = 0, length = 0;
    if (!ParseCount(p, end, index)) break;
    if (index >= n) return E_ERR_READING_FONT;
    SkipWhite(p, end);
    if (!ParseCount(p, end, length)) break;
    SkipWhite(p, end);
    SkipName(p, end);  // RD or -|
    if (p >= end) break;
    ++p;  // the one space before the bytes
    if (length > static_cast<std::uint32_t>(end - p)) break;
    std::uint8_t* bytes = base + (p - base);
    if (m_LenIV >= 0 && length < static_cast<std::uint32_t>(m_LenIV)) return E_ERR_READING_FONT;
    if (!keep) {
      // An array read over.
    } else if (m_LenIV >= 0) {
      Decrypt(bytes, length, kCharStringKey);
      m_CipherRanges.push_back({static_cast<std::uint32_t>(bytes - base), length});
      m_Subrs[index] = T1Subr{static_cast<std::uint32_t>(bytes - base) + static_cast<std::uint32_t>(m_LenIV),
                              length - static_cast<std::uint32_t>(m_LenIV)};
    } else {
      m_Subrs[index] = T1Subr{static_cast<std::uint32_t>(bytes - base), length};
    }
    p += length;
    SkipWhite(p, end);
    SkipName(p, end);  // NP, | or noaccess
    SkipWhite(p, end);
    if (p < end && *p == 'p') {  // noaccess put
      SkipName(p, end);
      SkipWhite(p, end);
    }
  }
  if (keep) m_SubrsEnd = static_cast<std::uint32_t>(p - base);
  return 0;
}

// /CharStrings n dict dup begin /name len RD <bytes> ND ... end
std::int32_t CType1::ParseCharStrings(const std::uint8_t*& p, const std::uint8_t* end) {
  SkipWhite(p, end);
  std::uint32_t n = 0;
  if (p < end && !IsDigit(*p)) return 0;  // a reference to the dictionary, not its definition
  if (!ParseCount(p, end, n)) return 0;
  if (n == 0 || n > kMaxCount) return E_ERR_READING_FONT;
  const std::size_t first = m_Glyphs.size();
  if (first + n > kMaxCount) return E_ERR_READING_FONT;
  m_Glyphs.reserve(first + n);
  while (p < end && *p != '/') ++p;
  std::uint8_t* const base = m_Buf.data();
  std::uint32_t read = 0;
  while (read < n && p < end && *p == '/') {
    ++p;
    const std::uint8_t* name = p;
    SkipName(p, end);
    T1Glyph glyph;
    glyph.Name.assign(reinterpret_cast<const char*>(name), static_cast<std::size_t>(p - name));
    SkipWhite(p, end);
    std::uint32_t length = 0;
    if (!ParseCount(p, end, length)) return E_ERR_READING_FONT;
    SkipWhite(p, end);
    SkipName(p, end);  // RD or -|
    if (p >= end) return E_ERR_READING_FONT;
    ++p;
    if (length > static_cast<std::uint32_t>(end - p)) return E_ERR_READING_FONT;
    std::uint8_t* bytes = base + (p - base);
    if (m_LenIV >= 0) {
      if (length < static_cast<std::uint32_t>(m_LenIV)) return E_ERR_READING_FONT;
      Decrypt(bytes, length, kCharStringKey);
      m_CipherRanges.push_back({static_cast<std::uint32_t>(bytes - base), length});
      glyph.Offset = static_cast<std::uint32_t>(bytes - base) + static_cast<std::uint32_t>(m_LenIV);
      glyph.Length = length - static_cast<std::uint32_t>(m_LenIV);
    } else {
      glyph.Offset = static_cast<std::uint32_t>(bytes - base);
      glyph.Length = length;
    }
    glyph.Index = static_cast<std::uint16_t>(m_Glyphs.size());
    m_Glyphs.push_back(std::move(glyph));
    ++read;
    p += length;
    SkipWhite(p, end);
    SkipName(p, end);  // ND or |-
    SkipWhite(p, end);
  }
  if (read == n) return 0;
  if (read > 0 && IsKeyword(p, end, "end")) {
    p += 3;
    return 0;
  }
  return E_ERR_READING_FONT;
}

std::int32_t CType1::FindGlyph(const char* name) const noexcept {
  if (!name) return -1;
  const std::size_t n = m_Glyphs.size();
  for (std::size_t i = 0; i < n && n - 1 - i >= i; ++i) {
    if (m_Glyphs[i].Name == name) return static_cast<std::int32_t>(i);
    if (m_Glyphs[n - 1 - i].Name == name) return static_cast<std::int32_t>(n - 1 - i);
  }
  return -1;
}

bool CType1::ParseCount(const std::uint8_t*& p, const std::uint8_t* end, std::uint32_t& value) noexcept {
  const std::uint8_t* q = p;
  std::uint64_t v = 0;
  if (q >= end || !IsDigit(*q)) return false;
  while (q < end && IsDigit(*q)) {
    v = v * 10 + static_cast<std::uint64_t>(*q++ - '0');
    if (v > 0xFFFFFFFFu) return false;
  }
  if (q < end && *q == '#') {
    // base#digits: letters are digits from 10 on, as PostScript reads them
    // (16#FF is 255); a character that is no digit of the base ends the
    // number.
    if (v < 2 || v > 36) return false;
    const std::uint64_t radix = v;
    ++q;
    v = 0;
    while (q < end && *q >= '0' && *q < 128) {
      std::uint8_t c = *q;
      std::uint64_t digit;
      if (c <= '9')
        digit = static_cast<std::uint64_t>(c - '0');
      else if (c >= 'a' && c <= 'z')
        digit = static_cast<std::uint64_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'Z')
        digit = static_cast<std::uint64_t>(c - 'A' + 10);
      else
        break;
      if (digit >= radix) break;
      v = v * radix + digit;
      if (v > 0xFFFFFFFFu) return false;
      ++q;
    }
  }
  value = static_cast<std::uint32_t>(v);
  p = q;
  return true;
}

bool CType1::ParseNumber(const std::uint8_t*& p, const std::uint8_t* end, double& value) noexcept {
  const std::uint8_t* q = p;
  bool negative = false;
  if (q < end && (*q == '-' || *q == 0xAD || *q == '+')) {
    negative = *q != '+';
    ++q;
  }
  double v = 0;
  bool digits = false;
  while (q < end && IsDigit(*q)) {
    v = v * 10 + (*q++ - '0');
    digits = true;
  }
  bool fraction = false;
  if (q < end && *q == '.') {
    ++q;
    double scale = 0.1;
    while (q < end && IsDigit(*q)) {
      v += (*q++ - '0') * scale;
      scale *= 0.1;
      digits = true;
    }
    fraction = true;
  }
  if (!digits) return false;
  if (fraction && q < end && (*q == 'E' || *q == 'e' || *q == '-')) {
    const std::uint8_t* e = q;
    bool divide = false;
    if (*e == '-') {
      divide = true;
      ++e;
    } else {
      ++e;
      if (e < end && (*e == '-' || *e == 0xAD)) {
        divide = true;
        ++e;
      } else if (e < end && *e == '+') {
        ++e;
      }
    }
    int exponent = 0;
    bool any = false;
    while (e < end && IsDigit(*e)) {
      exponent = std::min(exponent * 10 + (*e++ - '0'), 10);
      any = true;
    }
    if (any) {
      for (int i = 0; i < exponent; ++i) v = divide ? v / 10 : v * 10;
      q = e;
    }
  }
  value = negative ? -v : v;
  p = q;
  return true;
}

void CType1::Decrypt(std::uint8_t* data, std::size_t size, std::uint16_t r) noexcept {
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t cipher = data[i];
    data[i] = static_cast<std::uint8_t>(cipher ^ (r >> 8));
    r = static_cast<std::uint16_t>((cipher + r) * 52845u + 22719u);
  }
}

void CType1::Encrypt(std::uint8_t* data, std::size_t size, std::uint16_t r) noexcept {
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t cipher = static_cast<std::uint8_t>(data[i] ^ (r >> 8));
    data[i] = cipher;
    r = static_cast<std::uint16_t>((cipher + r) * 52845u + 22719u);
  }
}

std::int32_t CType1::WriteProgram(std::vector<std::uint8_t>& out, std::uint32_t& length1,
                                  std::uint32_t& length2) const {
  if (m_BinaryStart + static_cast<std::uint64_t>(m_Length2) > m_Buf.size() ||
      m_ClearStart + static_cast<std::uint64_t>(m_ClearLength) > m_Buf.size())
    return E_ERR_READING_FONT;
  out.clear();
  out.reserve(m_ClearLength + m_Length2);
  out.insert(out.end(), m_Buf.begin() + m_ClearStart, m_Buf.begin() + m_ClearStart + m_ClearLength);
  const std::size_t binary = out.size();
  out.insert(out.end(), m_Buf.begin() + m_BinaryStart, m_Buf.begin() + m_BinaryStart + m_Length2);
  // The copy is encrypted again: charstrings and subroutines first, over
  // their lenIV prefix, then the whole section.
  for (const T1Subr& range : m_CipherRanges) {
    if (range.Offset < m_BinaryStart || range.Offset + static_cast<std::uint64_t>(range.Length) >
                                            m_BinaryStart + static_cast<std::uint64_t>(m_Length2))
      continue;
    Encrypt(out.data() + binary + (range.Offset - m_BinaryStart), range.Length, kCharStringKey);
  }
  Encrypt(out.data() + binary, m_Length2, kEexecKey);
  length1 = m_ClearLength;
  length2 = m_Length2;
  return 0;
}

std::string CType1::WriteCharSet() const {
  std::string out;
  for (const T1Glyph& g : m_Glyphs) {
    if (g.Name.empty() || g.Name == ".notdef") continue;
    out += '/';
    out += g.Name;
  }
  return out;
}

} // namespace DRV_FONT
