// What a Type 1 program says about itself: names, style, clear-text keys,
// encoding, metrics, the glyph map and the Unicode value of glyph names.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "font/drv_glyph_names.h"
#include "font/drv_type1.h"
#include "font/drv_type1_cmap.h"
#include "font/drv_type1_text.h"
#include "foundation/drv_errlog.h"

namespace DRV_FONT {

using namespace Type1Text;

namespace {

struct TWeightWord {
  const char* Word;
  std::int32_t Weight;
};
// Longer words first where one starts with another.
const TWeightWord kWeights[] = {
    {"Thin", 100},     {"UltraLight", 200}, {"ExtraLight", 200}, {"Light", 300},    {"Book", 400},
    {"Regular", 400},  {"Normal", 400},     {"Medium", 500},     {"DemiBold", 600}, {"SemiBold", 600},
    {"Demi", 600},     {"Semi", 600},       {"ExtraBold", 800},  {"Bold", 700},     {"Heavy", 800},
    {"UltraBlack", 900}, {"Ultra", 900},    {"ExtraBlack", 1000}, {"Black", 900},   {"Fat", 1000},
};

// Matches a table word only at the start of the text, ignoring case, and only when no letter
// follows it. "Bold Condensed" gives 700, while "BoldCondensed" fits no row and falls through to
// 500. An empty text gives 500 too, so the result is never 0, which WalkClearText uses for "no
// /Weight key seen".
std::int32_t WeightOf(const std::string& text) {
  for (const TWeightWord& w : kWeights) {
    const std::size_t n = std::strlen(w.Word);
    if (text.size() < n) continue;
    bool same = true;
    for (std::size_t i = 0; i < n && same; ++i)
      same = std::tolower(static_cast<unsigned char>(text[i])) == std::tolower(static_cast<unsigned char>(w.Word[i]));
    if (!same) continue;
    // A whole word: what follows is no letter.
    if (text.size() == n || !std::isalpha(static_cast<unsigned char>(text[n]))) return w.Weight;
  }
  return 500;
}

// A literal or hexadecimal string value.
bool ReadString(const std::uint8_t*& p, const std::uint8_t* end, std::string& out) {
  // Moves p past whatever was read, also on failure. An unclosed literal string runs to the end
  // before it returns false and leaves a partial value in out, so callers must test the result
  // before using the text.
  SkipWhite(p, end);
  out.clear();
  if (p >= end) return false;
  if (*p == '(') {
    int depth = 0;
    while (p < end) {
      std::uint8_t c = *p++;
      if (c == '\\' && p < end) {
        c = *p++;
        if (c == 'n') c = '\n';
        else if (c == 'r') c = '\r';
        else if (c == 't') c = '\t';
        else if (c >= '0' && c <= '7') {
          // Up to three octal digits make one byte, and the cast keeps the low eight bits: \101
          // gives 65, and \501 gives 321, which also becomes 65.
          int v = c - '0';
          for (int k = 0; k < 2 && p < end && *p >= '0' && *p <= '7'; ++k) v = v * 8 + (*p++ - '0');
          c = static_cast<std::uint8_t>(v);
        }
        out += static_cast<char>(c);
        continue;
      }
      // Only the outermost pair of parentheses is dropped. For (a(b)c) the depth goes 1, 2, 1, 0,
      // the inner pair is copied to out, and the value is a(b)c.
      if (c == '(' && depth++ == 0) continue;
      if (c == ')' && --depth == 0) return true;
      out += static_cast<char>(c);
    }
    return false;
  }
  if (*p == '<') {
    ++p;
    int high = -1;
    while (p < end && *p != '>') {
      // Characters that are no hexadecimal digits are passed over, so digit pairs may be split by
      // white space. The end of the data closes this form just as '>' does.
      const int v = HexValue(*p++);
      if (v < 0) continue;
      if (high < 0) {
        high = v;
      } else {
        out += static_cast<char>(high << 4 | v);
        high = -1;
      }
    }
    if (p < end) ++p;
    return true;
  }
  return false;
}

// A /FontName value: the name token with #xx escapes resolved.
std::string ReadNameValue(const std::uint8_t*& p, const std::uint8_t* end) {
  SkipWhite(p, end);
  std::string out;
  if (p >= end || *p != '/') return out;
  ++p;
  while (p < end && !IsWhite(*p) && !IsDelim(*p)) {
    // The escape needs '#' and two hexadecimal digits inside the data: #41 becomes the byte 0x41,
    // 'A'. A '#' without them is copied as an ordinary character. An empty result is the failure
    // signal both callers turn into E_ERR_READING_FONT.
    if (*p == '#' && end - p >= 3 && HexValue(p[1]) >= 0 && HexValue(p[2]) >= 0) {
      out += static_cast<char>(HexValue(p[1]) << 4 | HexValue(p[2]));
      p += 3;
    } else {
      out += static_cast<char>(*p++);
    }
  }
  return out;
}

bool IsDingbatName(const std::string& name) {
  // A subset font carries a six-character tag and '+' before its name, so in ABCDEF+ZapfDingbats
  // the comparison starts at index 7.
  if (name.size() > 7 && name[6] == '+') return name.compare(7, std::string::npos, "ZapfDingbats") == 0;
  return name == "ZapfDingbats" || name == "Dingbats";
}

// Keeps the names in the order they are first met. An empty or repeated name is dropped without an
// error.
void AddName(std::vector<std::string>& list, const std::string& name) {
  if (name.empty() || std::find(list.begin(), list.end(), name) != list.end()) return;
  list.push_back(name);
}

// Bits 20 and up hold the weight as a number: 0x2BC is 700 and 0x190 is 400. A style without a
// weight gets one here, 700 when bit 1 is set and 400 otherwise, so an italic font with no /Weight
// key goes from 1 to 0x19000001. A weight already present is left alone.
std::uint32_t NormalizeStyle(std::uint32_t style) {
  style &= ~0x7F0u;
  if ((style >> 20) == 0) style = (style & 0xDu) | ((style & 2u) ? 0x2BC00000u : 0x19000000u);
  return style;
}

} // namespace

// Reads the value after the /Encoding key and leaves p behind it. ReadFontNames calls it with
// store false and no metrics, only to check the value and step over it; WalkClearText calls it
// again to keep the table. With store false no member changes, so the two passes do not disturb
// each other.
std::int32_t CType1::ParseEncoding(const std::uint8_t*& p, const std::uint8_t* end, bool store,
                                   TFontMetrics* metrics) {
  SkipWhite(p, end);
  // The position in this array is stored as m_EncodingKind, which other methods compare with the
  // t1e constants. Reordering the names changes the stored kind.
  const char* kStandard[] = {"ExpertEncoding", "ISOLatin1Encoding", "StandardEncoding"};
  for (int kind = 0; kind < 3; ++kind) {
    if (!IsKeyword(p, end, kStandard[kind])) continue;
    p += std::strlen(kStandard[kind]);
    SkipWhite(p, end);
    SkipName(p, end);  // def
    if (store) {
      m_EncodingKind = kind;
      m_Encoding.clear();
    }
    if (metrics) metrics->Symbolic = false;
    return 0;
  }
  if (store) m_EncodingKind = t1eCustom;
  if (metrics) metrics->Symbolic = true;
  std::vector<std::string> names(256);
  bool any = false;
  if (p < end && *p == '[') {
    ++p;
    SkipWhite(p, end);
    if (p >= end || *p != '/') return E_INVALID_ENCODING;
    // Takes the names in order from code 0 and stops at the first token that is no name, or after
    // 256 of them.
    for (int code = 0; code < 256 && p < end && *p == '/'; ++code) {
      ++p;
      const std::uint8_t* name = p;
      SkipName(p, end);
      names[static_cast<std::size_t>(code)].assign(reinterpret_cast<const char*>(name), static_cast<std::size_t>(p - name));
      any = true;
      SkipWhite(p, end);
    }
  } else {
    // The declared size is only checked for being a number up to 256. The table has 256 entries
    // whatever the size says, and the codes below are checked against that.
    std::uint32_t n = 0;
    if (!ParseCount(p, end, n) || n > 256) return E_INVALID_ENCODING;
    SkipWhite(p, end);
    SkipName(p, end);  // array
    SkipWhite(p, end);
    if (p < end && IsDigit(*p)) {
      // 0 1 255 {1 index exch /.notdef put} for
      while (p < end && *p != '{') ++p;
      if (p >= end) return E_INVALID_ENCODING;
      SkipNested(p, end);
      SkipWhite(p, end);
      SkipName(p, end);  // for
      SkipWhite(p, end);
      if (p >= end || *p != 'd') return E_INVALID_ENCODING;
    }
    // Reads entries of the form "dup 65 /A put". The loop ends at the first token that is not dup,
    // and a dup without a number after it ends the table too. When a code comes twice, the later
    // name replaces the earlier one.
    while (IsKeyword(p, end, "dup")) {
      p += 3;
      SkipWhite(p, end);
      std::uint32_t code = 0;
      if (!ParseCount(p, end, code)) break;
      if (code >= 256) return E_INVALID_ENCODING;
      SkipWhite(p, end);
      if (p >= end || *p != '/') return E_INVALID_ENCODING;
      ++p;
      const std::uint8_t* name = p;
      SkipName(p, end);
      names[code].assign(reinterpret_cast<const char*>(name), static_cast<std::size_t>(p - name));
      any = true;
      SkipWhite(p, end);
      SkipName(p, end);  // put
      SkipWhite(p, end);
    }
  }
  // Every name counts for the encoded range, .notdef included: an array of
  // 256 names covers codes 0 to 255.
  int first = -1, last = -1;
  for (int code = 0; code < 256; ++code) {
    if (names[static_cast<std::size_t>(code)].empty()) continue;
    // Code 255 alone never sets first. A table whose only name is at 255 leaves first at -1, and
    // the store below then uses last for both ends, giving the range 255 to 255.
    if (first < 0 && code < 255) first = code;
    last = code;
  }
  if (!any || last < 0) return E_INVALID_ENCODING;
  // A table with nothing but .notdef at code 0 names no character, so the font is treated as
  // having the standard encoding instead of a custom one.
  if (last == 0 && names[0] == ".notdef") {
    if (store) m_EncodingKind = t1eStandard;
    if (metrics) metrics->Symbolic = false;
    return 0;
  }
  if (store) {
    // A code named .notdef selects no character: the stored table leaves it
    // empty, so that lookups find no glyph for it.
    for (std::string& name : names)
      if (name == ".notdef") name.clear();
    m_Encoding.swap(names);
    m_FirstCode = static_cast<std::uint8_t>(first < 0 ? last : first);
    m_LastCode = static_cast<std::uint8_t>(last);
  }
  return 0;
}

// Scans the clear text byte by byte and reacts to known keys wherever they stand, so keys inside a
// nested dictionary are found without tracking its depth. Comments, strings and procedures are
// skipped as units, so a slash inside them is not taken for a key. The walk ends at eexec or at
// limit, and a repeated key overrides its earlier value.
std::int32_t CType1::WalkClearText(std::uint32_t start, std::uint32_t end, TFontMetrics& metrics, bool embedded) {
  const std::uint8_t* const base = m_Buf.data();
  const std::uint8_t* p = base + start;
  const std::uint8_t* const limit = base + std::min<std::size_t>(end, m_Buf.size());
  m_ItalicAngle = 0;
  m_Weight = 0;
  while (p < limit) {
    const std::uint8_t c = *p;
    if (c == '%') {
      SkipComment(p, limit);
    } else if (c == '(') {
      SkipString(p, limit);
    } else if (c == '{') {
      SkipNested(p, limit);
    } else if (c == 'e' && IsKeyword(p, limit, "eexec") && (p == base || IsWhite(p[-1]))) {
      break;
    } else if (c == '/') {
      ++p;
      const std::uint8_t* name = p;
      SkipName(p, limit);
      const std::string key(reinterpret_cast<const char*>(name), static_cast<std::size_t>(p - name));
      if (key == "Blend") return E_MULTIPLE_MASTER;
      if (key == "Encoding") {
        const std::int32_t rc = ParseEncoding(p, limit, true, &metrics);
        if (rc != 0) return rc;
      } else if (key == "FontBBox") {
        SkipWhite(p, limit);
        if (p < limit && (*p == '[' || *p == '{')) ++p;
        double box[4];
        for (double& v : box) {
          SkipWhite(p, limit);
          if (!ParseNumber(p, limit, v)) return E_ERR_READING_FONT;
        }
        // Each value is held at the 16-bit limits: a box value beyond them
        // wrapped to the other sign would turn the box inside out.
        for (int i = 0; i < 4; ++i)
          metrics.FontBBox[i] = static_cast<std::int16_t>(std::max(-32768.0, std::min(32767.0, box[i])));
        // Only a box with a positive width and height counts. The common placeholder [0 0 0 0]
        // leaves the flag as it was, and GetFontMetrics then takes m_BBox unless the flag is set
        // by other means.
        if (metrics.FontBBox[0] < metrics.FontBBox[2] && metrics.FontBBox[1] < metrics.FontBBox[3])
          m_Flags |= kValidBBox;
      } else if (key == "FontMatrix") {
        SkipWhite(p, limit);
        if (p >= limit || *p != '[') return E_ERR_READING_FONT;
        ++p;
        double m[6];
        for (double& v : m) {
          SkipWhite(p, limit);
          if (!ParseNumber(p, limit, v)) return E_ERR_READING_FONT;
        }
        // The member changes only after all six numbers were read, so a broken matrix leaves the
        // previous one in place. The units per em are derived from it and must be recomputed with
        // it.
        std::copy(m, m + 6, m_FontMatrix);
        ComputeUnitsPerEm();
      } else if (key == "FontName" && embedded) {
        // Only an embedded program's name is read here (for the dingbat
        // test); a font file's came with its names.
        m_FontName = ReadNameValue(p, limit);
        if (m_FontName.empty()) return E_ERR_READING_FONT;
      } else if (key == "isFixedPitch") {
        SkipWhite(p, limit);
        metrics.FixedPitch = IsKeyword(p, limit, "true");
      } else if (key == "ItalicAngle") {
        SkipWhite(p, limit);
        double v = 0;
        // An angle has no meaning beyond a full turn; held there, it stays a
        // finite number of every type it is converted to and written as.
        if (ParseNumber(p, limit, v)) m_ItalicAngle = std::max(-360.0, std::min(360.0, v));
      } else if (key == "UnderlinePosition" || key == "UnderlineThickness") {
        SkipWhite(p, limit);
        double v = 0;
        if (ParseNumber(p, limit, v)) {
          const std::int32_t i = static_cast<std::int32_t>(std::max(-32768.0, std::min(32767.0, v)));
          (key == "UnderlinePosition" ? metrics.UnderlinePosition : metrics.UnderlineWidth) = i;
        }
      } else if (key == "Weight") {
        std::string text;
        if (ReadString(p, limit, text)) m_Weight = WeightOf(text);
      }
    } else {
      ++p;
    }
  }
  metrics.ItalicAngle = static_cast<float>(m_ItalicAngle);
  // An embedded program's weight stays the reader's own: the PDF font object
  // takes its weight from the font descriptor.
  if (m_Weight && !embedded) metrics.Weight = m_Weight;
  // The key gives the middle of the line, so half the thickness is taken off: -100 with a
  // thickness of 50 becomes -125. This waits until the walk is over because the thickness may come
  // after the position. A position of 0 means none was given, and GetFontMetrics fills it in.
  if (metrics.UnderlinePosition != 0) metrics.UnderlinePosition -= metrics.UnderlineWidth >> 1;
  return 0;
}

// First reading step of Open. It collects the names and style and works out the lengths of the
// clear-text and binary parts, which Open then passes to SplitSections. It needs both a /FontName
// and an eexec; a file lacking either is refused.
std::int32_t CType1::ReadFontNames(TType1Names& names) {
  std::uint32_t text = 0, header = 0;
  if (FindHeader(text, &header) != 0) return E_ERR_READING_FONT;
  const std::uint8_t* const base = m_Buf.data();
  const std::uint8_t* p = base + text;
  const std::uint8_t* const limit = base + m_Buf.size();
  std::string fontName;
  std::uint32_t style = 0;
  std::uint32_t eexecEnd = 0;
  names = TType1Names{};
  while (p < limit) {
    const std::uint8_t c = *p;
    if (c == '%') {
      SkipComment(p, limit);
    } else if (c == '(') {
      SkipString(p, limit);
    } else if (c == '{') {
      SkipNested(p, limit);
    } else if (c == 'e' && IsKeyword(p, limit, "eexec") && (p == base || IsWhite(p[-1]))) {
      eexecEnd = EexecSectionStart(static_cast<std::uint32_t>(p + 5 - base), 0);
      if (m_Buf.size() - eexecEnd < 6) return E_ERR_READING_FONT;
      break;
    } else if (c == '/') {
      ++p;
      const std::uint8_t* name = p;
      SkipName(p, limit);
      const std::string key(reinterpret_cast<const char*>(name), static_cast<std::size_t>(p - name));
      if (key == "Blend") return E_MULTIPLE_MASTER;
      if (key == "Encoding") {
        const std::int32_t rc = ParseEncoding(p, limit, false, nullptr);
        if (rc != 0) return rc;
      } else if (key == "FontName") {
        fontName = ReadNameValue(p, limit);
        if (fontName.empty()) return E_ERR_READING_FONT;
      } else if (key == "FamilyName" || key == "FullName") {
        std::string value;
        if (!ReadString(p, limit, value)) return E_ERR_READING_FONT;
        AddName(key == "FamilyName" ? names.FamilyNames : names.FullNames, value);
      } else if (key == "isFixedPitch") {
        SkipWhite(p, limit);
        names.FixedPitch = IsKeyword(p, limit, "true");
      } else if (key == "ItalicAngle") {
        SkipWhite(p, limit);
        double v = 0;
        // An angle within 0.01 of zero counts as upright, so only a real slant sets the italic
        // bit.
        if (ParseNumber(p, limit, v) && std::fabs(v) > 0.01) style |= 1;
      } else if (key == "Weight") {
        std::string value;
        if (ReadString(p, limit, value)) {
          const std::int32_t w = WeightOf(value);
          if (w > 600) style |= 2;
          // The weight goes into bits 20 and up, where NormalizeStyle looks for it: 700 becomes
          // 0x2BC00000. Weights above 600 also set bit 1, so 700 sets it and 600 does not.
          style |= static_cast<std::uint32_t>(w / 100 * 100) << 20;
        }
      }
    } else {
      ++p;
    }
  }
  if (eexecEnd == 0 || fontName.empty()) return E_ERR_READING_FONT;
  if (IsDingbatName(fontName)) m_Flags |= kDingbats;
  names.PostScriptName = fontName;
  if (names.FamilyNames.empty()) names.FamilyNames.push_back(fontName);
  names.Style = NormalizeStyle(style);
  // A PFB file says exactly where its binary part starts.
  const std::uint32_t binary = m_PfbBinaryStart ? m_PfbBinaryStart : eexecEnd;
  // Both values are offsets into the buffer, and Length1 counts from the header, not from the
  // buffer's start. Without this test the unsigned subtraction could wrap to a huge length.
  if (binary < header) return E_ERR_READING_FONT;
  names.Length1 = binary - header;
  // The binary part ends before the trailer: zeros, white space and
  // "cleartomark" (searched near the end only).
  const std::uint32_t size = static_cast<std::uint32_t>(m_Buf.size());
  std::uint32_t end = size;
  // The search covers at most the last 2048 bytes and never goes below the start of the binary
  // part. It runs backwards, so the last "cleartomark" wins. The index is unsigned, which is why
  // the loop leaves at 0 before it would be decremented.
  const std::uint32_t lowest = std::max(binary, size > 2048 ? size - 2048 : 0u);
  for (std::uint32_t i = size >= 11 ? size - 11 : 0; i >= lowest && i + 11 <= size; --i) {
    if (std::memcmp(base + i, "cleartomark", 11) == 0) {
      end = i;
      break;
    }
    if (i == 0) break;
  }
  // The trailer's 512 zeros (and the white space between them) go; bytes
  // before them belong to the section even when they look like trailer.
  std::uint32_t zeros = 0;
  auto trailerByte = [](std::uint8_t c) { return c == '0' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // Runs backwards and stops as soon as the 512th zero is taken, so white space in front of that
  // zero stays in the section. When no "cleartomark" was found, end is still the buffer's end and
  // the same trimming applies from there.
  while (end > binary && zeros < 512 && trailerByte(base[end - 1])) {
    if (base[end - 1] == '0') ++zeros;
    --end;
  }
  names.Length2 = end - binary;
  return 0;
}

std::int32_t CType1::ReadFontInfo(TFontMetrics& metrics) {
  if (!m_HaveDict) return 0;
  // LoadEmbedded sets m_DictEnd to length1 - 6; with that convention the added 6 carries the walk
  // to the end of the clear text. WalkClearText holds the end at the buffer's size.
  return WalkClearText(m_DictStart, m_DictEnd + 6, metrics, false);
}

// The font matrix maps glyph units to a one-unit em, so its inverse tells how many glyph units
// make an em. For 0.001 0 0 0.001 the determinant is 0.000001 and the inverse has 1000 on its
// diagonal, giving 1000. A singular matrix has no inverse; its own values go on to the range test
// below.
void CType1::ComputeUnitsPerEm() noexcept {
  double a = m_FontMatrix[0], b = m_FontMatrix[1], c = m_FontMatrix[2], d = m_FontMatrix[3];
  const double det = a * d - b * c;
  if (det != 0) {
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    a = ia;
    b = ib;
    c = ic;
    d = id;
  }
  const double upem = a > 0 ? std::fabs(a) + std::fabs(c) : std::fabs(b) + std::fabs(d);
  // A degenerate matrix would divide every width by zero: keep 1000.
  if (!(upem >= 1 && upem <= 65535)) {
    m_UnitsPerEm = 1000;
    return;
  }
  // The small addend guards the truncation: a quotient such as 999.9999999 becomes 1000 and not
  // 999.
  m_UnitsPerEm = static_cast<std::uint16_t>(upem + 1e-6);
}

// Runs last in both Open and LoadEmbedded, because it reads the glyph advances, the Unicode values
// CreateGlyphMap stored in m_Glyphs, and the encoding range. It completes the record WalkClearText
// began and keeps the underline values found there.
void CType1::GetFontMetrics(TFontMetrics& m) {
  if ((m_Flags & kValidBBox) == 0)
    for (int i = 0; i < 4; ++i) m.FontBBox[i] = m_BBox[i];
  const std::int32_t lly = m.FontBBox[1], ury = m.FontBBox[3];
  m.Ascent = ury;
  m.Descent = lly;
  // Estimates from the box alone. With a top of 900 and a bottom of -200 the cap height is 700,
  // the line height 1100 and the strikeout position 350. For a font without a custom encoding, the
  // real tops of H and x replace the cap height and x-height further down.
  m.CapHeight = ury + lly;
  m.LineHeight = ury - lly;
  m.StrikeoutPosition = (ury + lly) >> 1;
  m.XHeight = static_cast<std::int32_t>((ury + lly) * 0.7);
  const std::int64_t upem = m_UnitsPerEm ? m_UnitsPerEm : 1000;
  const std::int32_t width0 =
      m_Glyphs.empty() ? 0 : static_cast<std::int32_t>(static_cast<std::int64_t>(m_Glyphs[0].AdvanceX) * 1000 / upem);
  // Glyph 0 supplies the width for missing characters, scaled to 1000 units per em: an advance of
  // 500 at 2000 units gives 250. The product is formed in 64 bits so that a large advance cannot
  // overflow.
  m.MissingWidth = m.DefaultWidth = width0;
  if (m.UnderlineWidth <= 0) {
    m.UnderlineWidth = 50;
    m.StrikeoutWidth = 50;
  } else {
    m.StrikeoutWidth = m.UnderlineWidth;
  }
  // Gives the same result as a font that states -100 itself: with the default thickness of 50, it
  // is -125.
  if (m.UnderlinePosition == 0) m.UnderlinePosition = -100 - (m.UnderlineWidth >> 1);
  if (m_EncodingKind == t1eCustom) {
    m.FirstChar = m_FirstCode;
    m.LastChar = m_LastCode;
    m.Symbolic = true;
  } else {
    // The glyphs the glyph map gives for H and x, whatever their names: the
    // map holds each glyph under its value, the first glyph of a value
    // first. No glyph of the value, or glyph 0, leaves the estimate.
    auto topOf = [&](std::uint16_t unicode) -> std::int32_t {
      for (std::size_t i = 0; i < m_Glyphs.size(); ++i)
        if (m_Glyphs[i].Unicode == unicode) return i > 0 ? m_Glyphs[i].Top : 0;
      return 0;
    };
    if (const std::int32_t h = topOf(0x48)) m.CapHeight = h;
    if (const std::int32_t x = topOf(0x78)) m.XHeight = x;
    // The smallest value below a first character the record has already.
    std::uint32_t first = m.FirstChar ? m.FirstChar : 0xFFFF;
    for (const T1Glyph& g : m_Glyphs)
      if (g.Unicode != 0 && g.Unicode < first) first = g.Unicode;
    // A first value above 255 does not fit the one-byte range, so the space, 32, stands in. The
    // last character is then estimated from the glyph count: 95 glyphs from 32 give 126, and 300
    // glyphs would give 331 and are held at 255.
    if (first > 255) first = 32;
    m.FirstChar = static_cast<std::uint16_t>(first);
    m.LastChar = static_cast<std::uint16_t>(std::min<std::uint32_t>(255, first + m_Glyphs.size() - 1));
    m.Symbolic = false;
  }
  m.ItalicAngle = static_cast<float>(m_ItalicAngle);
}

// Returns the code the encoding gives a name, else the glyph's index in the private-use area
// (glyph 5 gives 0xF005), else -1. Callers that cast the result to 16 bits see -1 as 0xFFFF.
std::int32_t CType1::FindCode(const char* name) const noexcept {
  if (!name) return -1;
  if (!m_Encoding.empty()) {
    // The search closes in from both ends, so a name with several codes yields the one nearest an
    // end of the range, not the lowest. In the range 32 to 255, a name at 100 and 250 gives 250. A
    // plain forward loop would change the codes of such glyphs.
    for (int lo = m_FirstCode, hi = m_LastCode; lo <= hi; ++lo, --hi) {
      if (m_Encoding[static_cast<std::size_t>(lo)] == name) return lo;
      if (m_Encoding[static_cast<std::size_t>(hi)] == name) return hi;
    }
  }
  const std::int32_t g = FindGlyph(name);
  return g >= 0 ? (g | 0xF000) : -1;
}

// For a custom encoding the pointer refers to the string inside m_Encoding, so it is valid only
// while that table is unchanged. An unused code gives a null pointer.
const char* CType1::EncodingName(std::uint32_t code) const noexcept {
  if (m_EncodingKind == t1eCustom) {
    if (code >= m_Encoding.size() || m_Encoding[code].empty()) return nullptr;
    return m_Encoding[code].c_str();
  }
  return StandardEncodingName(code);
}

// Starts as the identity, which stays in force outside the encoded range. Inside it, an unnamed
// code becomes 0xFFFF and a named one the code FindCode picks for that name. Codes sharing a name
// therefore end up with one value: if 100 and 250 share a name in the range 32 to 255, both
// entries become 250.
void CType1::GetCodeToGlyphMap(std::uint16_t table[256]) const noexcept {
  for (std::uint32_t code = 0; code < 256; ++code) table[code] = static_cast<std::uint16_t>(code);
  if (m_Encoding.empty()) return;
  for (std::uint32_t code = m_FirstCode; code <= m_LastCode; ++code) {
    const std::string& name = m_Encoding[code];
    if (name.empty()) {
      table[code] = 0xFFFF;
      continue;
    }
    const std::int32_t v = FindCode(name.c_str());
    table[code] = v < 0 ? 0xFFFF : static_cast<std::uint16_t>(v);
  }
}

// Gives each glyph a 16-bit value, sorts the glyphs by it and builds the lookup map. It also
// writes Index and Unicode back into m_Glyphs, so GetUnicode and GetFontMetrics depend on it
// having run. The output pointer is set only on success.
std::int32_t CType1::CreateGlyphMap(std::unique_ptr<IGlyphManager>& out, bool symbolic) {
  if (m_EncodingKind == t1eCustom && m_Encoding.empty()) return E_ERR_READING_FONT;
  std::vector<TGlyph> list(m_Glyphs.size());
  bool haveDefault = false;
  std::uint16_t defaultGlyph = 0;
  for (std::size_t i = 0; i < m_Glyphs.size(); ++i) {
    T1Glyph& g = m_Glyphs[i];
    g.Index = static_cast<std::uint16_t>(i);
    std::uint32_t v = 0;
    // Only the first .notdef becomes the default glyph, with value 0. A later one is given a value
    // like an ordinary glyph.
    if (!haveDefault && g.Name == ".notdef") {
      haveDefault = true;
      defaultGlyph = static_cast<std::uint16_t>(i);
    } else if (m_EncodingKind != t1eCustom) {
      v = GlyphNameToUnicode(g.Name.c_str());
      // A glyph whose name has no Unicode value still needs one to be reachable, so it is given
      // its index in the 0xFF00 range: glyph 5 gets 0xFF05.
      if (v == 0) v = static_cast<std::uint32_t>(i) | 0xFF00;
    } else if (symbolic) {
      // GetUnicode tests this flag first, so that names are later resolved through FindCode, the
      // same way the map's values are made here.
      m_SymbolicMap = true;
      v = static_cast<std::uint16_t>(FindCode(g.Name.c_str()));
    } else if (IsDingbats()) {
      v = DingbatsNameToCode(g.Name.c_str());
      if (v == 0) v = static_cast<std::uint16_t>(FindCode(g.Name.c_str()));
    } else {
      v = GlyphNameToUnicode(g.Name.c_str());
      if (v == 0) v = static_cast<std::uint16_t>(FindCode(g.Name.c_str()));
    }
    g.Unicode = static_cast<std::uint16_t>(v);
    list[i] = TGlyph{static_cast<std::uint16_t>(i), 0, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i),
                     static_cast<std::uint16_t>(v)};
  }
  // The sort must be stable: glyphs sharing a value keep their order in the program, which is the
  // order topOf in GetFontMetrics relies on when it takes the first one.
  std::stable_sort(list.begin(), list.end(), [](const TGlyph& a, const TGlyph& b) { return a.Unicode < b.Unicode; });
  auto map = std::make_unique<CType1CMAP>();
  if (haveDefault) map->SetDefaultGlyph(defaultGlyph);
  // The map keeps a plain pointer to this object for its widths, so the object must outlive the
  // map.
  const std::int32_t rc = map->SetFont(this, list);
  if (rc != 0) return rc;
  out = std::move(map);
  return 0;
}

// Resolves a name in the same order of cases as the map was built: symbolic, then dingbats, then
// by name. The symbolic case reports an unknown name as 0xFFFF, the last case as 0.
std::uint32_t CType1::GetUnicode(const char* name) {
  if (!name) return m_EncodingKind == t1eCustom ? 0xFFFF : 0;
  if (m_SymbolicMap) return static_cast<std::uint16_t>(FindCode(name));
  if (IsDingbats()) return DingbatsNameToCode(name);
  auto stored = [&]() -> std::int32_t {
    const std::int32_t g = FindGlyph(name);
    return g >= 0 ? m_Glyphs[static_cast<std::size_t>(g)].Unicode : -1;
  };
  // The search starts at the second character, so the leading dot of .notdef does not count as a
  // suffix. For names like a.alt or f_i the value stored for the glyph comes first, and the name
  // is interpreted only if the program has no such glyph.
  const char* rest = name[0] ? name + 1 : name;
  if (std::strchr(rest, '.') || std::strchr(rest, '_')) {
    const std::int32_t v = stored();
    return v >= 0 ? static_cast<std::uint32_t>(v) : GlyphNameToUnicode(name);
  }
  if (const std::uint16_t v = GlyphNameToUnicodeExact(name)) return v;
  const std::int32_t v = stored();
  return v >= 0 ? static_cast<std::uint32_t>(v) : 0;
}

// Each step uses what the one before left behind: the lengths split the sections, and the glyph
// map needs the encoding from ReadFontInfo. The first error code stops the chain and is returned,
// and names or metrics may be partly filled by then.
std::int32_t CType1::Open(std::vector<std::uint8_t> data, TType1Names& names, TFontMetrics& metrics,
                          std::unique_ptr<IGlyphManager>& map, bool symbolic) {
  SetBuffer(std::move(data));
  std::int32_t rc = ReadFontNames(names);
  if (rc == 0) rc = SplitSections(names.Length1, names.Length2);
  if (rc == 0) rc = ReadFontInfo(metrics);
  if (rc == 0) rc = CreateGlyphMap(map, symbolic);
  if (rc == 0) GetFontMetrics(metrics);
  return rc;
}

void CType1::LoadEmbedded(DOCDRV::CErrLog* log, const std::uint8_t* data, std::uint32_t size, std::uint32_t length1,
                          std::uint32_t length2, TFontMetrics& metrics, std::unique_ptr<IGlyphManager>& map,
                          bool symbolic) {
  // The sum is formed in 64 bits, since two large lengths could wrap in 32 bits and pass the test.
  // Unlike Open, this method reports failures by throwing.
  if (!data || static_cast<std::uint64_t>(length1) + length2 > size || length1 == 0 || length2 == 0)
    Throw(E_ERR_READING_FONT);
  SetBuffer(std::vector<std::uint8_t>(data, data + length1 + length2));
  std::uint32_t text = 0;
  if (FindHeader(text) != 0) Throw(E_ERR_READING_FONT);
  // /Length1 is checked against where "eexec" really ends.
  if (length1 > 10) {
    const std::uint8_t* const base = m_Buf.data();
    const std::uint32_t total = static_cast<std::uint32_t>(m_Buf.size());
    std::uint32_t found = 0;
    // Tries up to 101 positions from ten bytes before the stated end. With a length1 of 1000 that
    // is 990 to 1090, and the first eexec found is taken. If there is none, the stated length
    // stands.
    for (std::uint32_t i = length1 - 10, n = 0; n < 101 && i + 5 <= total; ++i, ++n) {
      if (std::memcmp(base + i, "eexec", 5) == 0) {
        found = i + 5;
        break;
      }
    }
    if (found) {
      if (total - found < 6) Throw(E_ERR_READING_FONT);
      found = EexecSectionStart(found, length1);
      if (found != length1) {
        if (log) log->AddMessage("source/font/drv_type1_info", __LINE__, "Length1 key of embedded Type1 font is incorrect!",
                                 -1, -1);
        // Unsigned arithmetic works in both directions here: with length1 1000, length2 5000 and
        // the real start at 1006, length2 becomes 4994 and the total stays 6000. It must come
        // before length1 is overwritten.
        length2 += length1 - found;  // the binary part keeps its end
        length1 = found;
      }
    }
  }
  m_Length1 = length1;
  m_Length2 = length2;
  m_DictStart = text;
  m_DictEnd = length1 >= 6 ? length1 - 6 : text;
  m_HaveDict = true;
  m_ClearStart = 0;  // a stream's /Length1 counts from its start
  m_ClearLength = length1;
  std::int32_t rc = WalkClearText(m_DictStart, length1, metrics, true);
  if (rc != 0) Throw(rc);
  // The name is known only after the walk, and CreateGlyphMap asks IsDingbats() when it assigns
  // values, so the flag is set between the two.
  if (IsDingbatName(m_FontName)) m_Flags |= kDingbats;
  // No measuring pass: a damaged glyph fails when it is drawn, not the whole
  // program, and the metrics take no computed box and no glyph tops. The
  // glyph map still gives the program's widths: each glyph's advance is
  // read from its hsbw or sbw, and a glyph that fails before it has none.
  rc = ParsePrivate(length1, length1 + length2, false);
  if (rc != 0) Throw(rc);
  if (m_Glyphs.empty()) Throw(E_ERR_READING_FONT);
  // Set even when the program gave no usable box, so that GetFontMetrics keeps the box already in
  // the metrics record instead of m_BBox, which has no measured values on this path.
  m_Flags |= kValidBBox;
  // Must come before GetFontMetrics, which takes the default width from the advance of glyph 0.
  ReadAdvances();
  rc = CreateGlyphMap(map, symbolic);
  if (rc != 0) Throw(rc);
  GetFontMetrics(metrics);
}

} // namespace DRV_FONT
