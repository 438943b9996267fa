// XObjects, PostScript XObjects and inline images of the content parser.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tarvoni/fonts/pdf_ifont.h"

#include "foundation/drv_exception.h"
#include "foundation/drv_stream_filters.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/rewriter/content_parser.h"

namespace Tarvoni {

namespace {
// White space as the file syntax knows it, which ends the EI of an image.
bool IsSyntaxWhite(std::uint8_t c) noexcept { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// Decoded inline image data is checked up to this size; larger images
// are kept unchecked rather than inflated in memory.
constexpr std::uint64_t kMaxCheckedInlineImage = 64ull << 20;

} // namespace

// The entries of an inline image dictionary the checks need, each under
// its abbreviated or its full key.
struct TInlineDict {
  double Width = 0, Height = 0, Bpc = 0;
  bool ImageMask = false;
  bool Interpolate = false;
  std::string Space;        // a name, or "[" + the first name for an array
  std::vector<std::string> Filters;
  double Predictor = 1;
};

namespace {

// Reads the dictionary between BI and ID: names, numbers, the word true,
// arrays (of names: the filters and colour spaces); strings and nested
// dictionaries are skipped.
TInlineDict ReadInlineImageDict(const std::uint8_t* p, const std::uint8_t* end) {
  TInlineDict d;
  std::string key;
  auto token = [&](std::string& out) {
    out.clear();
    while (p < end && IsSyntaxWhite(*p)) ++p;
    if (p >= end) return;
    if (*p == '(') {
      for (int depth = 0; p < end; ++p) {
        if (*p == '\\') ++p;
        else if (*p == '(') ++depth;
        else if (*p == ')' && --depth == 0) break;
      }
      ++p;
      out = "(";
      return;
    }
    if (*p == '[' || *p == ']' || *p == '<' || *p == '>') {
      out.assign(1, static_cast<char>(*p++));
      return;
    }
    out.push_back(static_cast<char>(*p++));
    while (p < end && !IsSyntaxWhite(*p) && *p != '/' && *p != '[' && *p != ']' && *p != '(' && *p != '<' &&
           *p != '>')
      out.push_back(static_cast<char>(*p++));
  };
  std::string t;
  int depth = 0;
  std::string arrayKey;
  for (token(t); !t.empty(); token(t)) {
    if (t == "[") {
      if (depth++ == 0) arrayKey = key;
      continue;
    }
    if (t == "]") {
      if (depth > 0 && --depth == 0) key.clear();
      continue;
    }
    if (depth > 0) {
      if (t[0] != '/') continue;
      if (arrayKey == "/F" || arrayKey == "/Filter") d.Filters.push_back(t);
      else if ((arrayKey == "/CS" || arrayKey == "/ColorSpace") && d.Space.empty()) d.Space = "[" + t;
      continue;
    }
    if (key.empty()) {
      if (t[0] == '/') key = t;
      continue;
    }
    if (key == "/W" || key == "/Width") d.Width = std::atof(t.c_str());
    else if (key == "/H" || key == "/Height") d.Height = std::atof(t.c_str());
    else if (key == "/BPC" || key == "/BitsPerComponent") d.Bpc = std::atof(t.c_str());
    else if (key == "/IM" || key == "/ImageMask") d.ImageMask = t == "true";
    else if (key == "/I" || key == "/Interpolate") d.Interpolate = t == "true";
    else if (key == "/CS" || key == "/ColorSpace") d.Space = t;
    else if (key == "/F" || key == "/Filter") d.Filters.push_back(t);
    else if (key == "/Predictor") d.Predictor = std::atof(t.c_str());
    // A value ends the entry; the keys of the decode parameters, a
    // dictionary, are read as keys of their own.
    key.clear();
  }
  return d;
}

} // namespace

void CPDFContentParser::OpD() {
  ++m_Cur;
  if (!AtEnd() && (*m_Cur == 'o' || *m_Cur == 'P') && (m_Cur + 1 >= m_End || IsDelimiter(m_Cur[1]))) {
    const bool mark = *m_Cur == 'P';
    ++m_Cur;
    SkipSpaces();
    if (mark) {
      if (m_Name2.empty() && m_Carry.empty()) return SkipUnknownOperator("Number of parameters do not match with operator!");
      return AddMarkPoint();
    }
    return OpDo();
  }
  --m_Cur;
  SkipUnknownOperator();
}

void CPDFContentParser::OpDo() {
  if (!CheckName()) return;
  const std::string name(m_Name.begin(), m_Name.end());
  m_Name.clear(), m_Name2.clear();
  EmptyOperands();
  TNestedContent form;
  TContentImage image;
  bool hidden = false;
  const TXObjectKind kind = m_Resources ? m_Resources->XObject(name.c_str(), form, image, hidden) : xkNone;
  if (kind == xkNone) {
    Report(__LINE__, "Template resource not found!");
    DiscardOperands();
    return;
  }
  const bool skip = !m_Visible && (m_Options & kRemoveOptionalContent);
  if (kind == xkForm) {
    FlushTextState();
    FlushFillState();
    FlushStrokeState();
    if (skip) return;
    auto* r = static_cast<ResourceRecord*>(m_List.AddOp(okDrawForm));
    r->Name = m_List.CopyString(name.data(), name.size());
    r->Identity = form.Identity;
    bool known = false;
    for (const TNestedContent& f : m_Forms) known = known || f.Identity == form.Identity;
    if (!known && m_Forms.size() < 4096) m_Forms.push_back(std::move(form));
    return;
  }
  if (kind == xkPostScript && (m_Options & kDeletePostScript)) {
    // Deleted on request: logged, but no defect of the content.
    const std::uint32_t error = Flags & pfError;
    Report(__LINE__, "PostScript XObject deleted!", false);
    Flags = (Flags & ~pfError) | error;
    return;
  }
  FlushExtGState();
  if (kind == xkImage && image.ImageMask) FlushFillState();
  if (skip) return;
  auto* r = static_cast<ResourceRecord*>(m_List.AddOp(kind == xkImage ? okDrawImage : okDrawPostScript));
  r->Name = m_List.CopyString(name.data(), name.size());
  r->Identity = image.Identity;
}

// The inline image is kept as it stands in the content, from BI to EI, so
// that its data need not be decoded and encoded again. The data ends at
// an EI that stands alone as a token.
// The size of the samples the dictionary names, in bytes before any
// filter: 0 when it cannot be checked (too large, or an unknown colour
// space already logged with ok false).
std::uint64_t CPDFContentParser::InlineImageSize(const TInlineDict& d, bool& ok) {
  ok = true;
  if (d.Width < 1 || d.Height < 1) {
    Report(__LINE__, "Content stream contains a damaged inline image!");
    ok = false;
    return 0;
  }
  std::int32_t components = 1;
  const std::string& cs = d.Space;
  if (d.ImageMask || cs.empty() || cs == "/G" || cs == "/DeviceGray" || cs.compare(0, 2, "[/") == 0) {
    components = 1;  // indexed spaces have one component too
  } else if (cs == "/RGB" || cs == "/DeviceRGB") {
    components = 3;
  } else if (cs == "/CMYK" || cs == "/DeviceCMYK") {
    components = 4;
  } else {
    TContentColorSpace space;
    if (!m_Resources || !m_Resources->ColorSpace(cs.c_str(), space)) {
      Report(__LINE__, "Missing color space resource of an inline image!");
      ok = false;
      return 0;
    }
    components = space.Components > 0 ? space.Components : 1;
  }
  const double bpc = d.ImageMask || d.Bpc <= 0 ? 1 : d.Bpc;
  const double rowBytes = std::floor((components * bpc * d.Width + 7) / 8) + (d.Predictor >= 10 ? 1 : 0);
  const double total = rowBytes * std::floor(d.Height);
  if (total <= 0 || total > static_cast<double>(kMaxCheckedInlineImage)) return 0;
  return static_cast<std::uint64_t>(total);
}

// Plain data must hold the samples, Flate data must decode to them; an
// image that does not is logged and dropped. Data in other filters is kept
// unchecked.
bool CPDFContentParser::InlineImageIntact(const TInlineDict& d, std::uint64_t expected, const std::uint8_t* data,
                                          const std::uint8_t* ei) {
  if (expected == 0) return true;
  // The data ends with the white space before EI.
  const std::size_t length = ei > data ? static_cast<std::size_t>(ei - data) : 0;
  if (d.Filters.empty()) {
    if (length >= expected) return true;
    Report(__LINE__, "Insufficient data for an inline image!");
    return false;
  }
  if (d.Filters.size() != 1 || (d.Filters[0] != "/Fl" && d.Filters[0] != "/FlateDecode")) return true;
  std::uint8_t* decoded = const_cast<std::uint8_t*>(data);
  std::uint32_t consumed = 0;
  const std::int32_t n = DOCDRV::FlateDecode(decoded, static_cast<std::uint32_t>(length),
                                             static_cast<std::uint32_t>(expected), false, consumed, false,
                                             static_cast<std::uint32_t>(expected));
  std::free(decoded);
  if (n < 0) {
    Report(__LINE__, "Failed to decompress inline image!");
    return false;
  }
  if (static_cast<std::uint64_t>(n) >= expected) return true;
  Report(__LINE__, "Insufficient data for an inline image!");
  return false;
}

// The end of the data: an EI that stands alone as a token, looked for from
// `from`; the position after it, or null.
const std::uint8_t* CPDFContentParser::FindInlineImageEnd(const std::uint8_t* data, const std::uint8_t* from) const {
  for (const std::uint8_t* q = from; q + 1 < m_End; ++q) {
    if (q[0] == 'E' && q[1] == 'I' && (q == data || q == from || IsSyntaxWhite(q[-1])) &&
        (q + 2 >= m_End || IsSyntaxWhite(q[2])))
      return q + 2;
  }
  return nullptr;
}

void CPDFContentParser::OpBI() {
  const std::uint8_t* begin = m_Cur - 1;  // the B
  EmptyOperands();
  const std::uint8_t* p = m_Cur + 1;
  bool imageMask = false;
  // The dictionary: up to the ID token.
  const std::uint8_t* id = nullptr;
  while (p + 1 < m_End) {
    if (p[0] == 'I' && p[1] == 'D' && IsWhite(p[-1]) == true && (p + 2 >= m_End || IsWhite(p[2]))) {
      id = p;
      break;
    }
    if (p[0] == '(') {
      int depth = 0;
      while (p < m_End) {
        if (*p == '\\') { p += 2; continue; }
        if (*p == '(') ++depth;
        else if (*p == ')' && --depth == 0) break;
        ++p;
      }
    }
    if (m_End - p >= 3 && (std::memcmp(p, "/IM", 3) == 0)) {
      const std::uint8_t* q = p + 3;
      if (q < m_End && (m_End - q >= 10 && std::memcmp(q, "ageMask", 7) == 0)) q += 7;
      while (q < m_End && IsWhite(*q)) ++q;
      if (m_End - q >= 4 && std::memcmp(q, "true", 4) == 0) imageMask = true;
    }
    ++p;
  }
  if (!id) {
    Report(__LINE__, "Content stream contains a damaged or invalid inline image!");
    m_Cur = m_End;
    return;
  }
  // One white-space byte follows ID; the data runs to the EI token. Plain
  // data holds the samples the dictionary names: EI is looked for after them.
  const std::uint8_t* data = id + 3;
  const TInlineDict dict = ReadInlineImageDict(begin + 2, id);
  bool sized = true;
  const std::uint64_t expected = InlineImageSize(dict, sized);
  const std::uint8_t* searchFrom = data;
  if (sized && dict.Filters.empty() && expected > 0 && expected < static_cast<std::uint64_t>(m_End - data))
    searchFrom = data + expected;
  // Short plain data has no EI behind its samples: the first EI ends it.
  const std::uint8_t* end = FindInlineImageEnd(data, searchFrom);
  if (!end && searchFrom != data) end = FindInlineImageEnd(data, data);
  if (!end) {
    Report(__LINE__, "Content stream contains a damaged or invalid inline image!");
    m_Cur = m_End;
    return;
  }
  m_Cur = end;
  SkipSpaces();
  if (!sized || !InlineImageIntact(dict, expected, data, end - 2)) return;
  // The image is drawn with the graphics state's alpha and blend mode too.
  FlushExtGState();
  if (imageMask) FlushFillState();
  if (!m_Visible && (m_Options & kRemoveOptionalContent)) return;
  auto* r = static_cast<InlineImageRecord*>(m_List.AddOp(okInlineImage));
  r->Length = static_cast<std::int32_t>(end - begin);
  r->Bytes = reinterpret_cast<const std::uint8_t*>(m_List.CopyString(reinterpret_cast<const char*>(begin), end - begin));
  r->Visible = m_Visible ? 1 : 0;
  r->DictLength = static_cast<std::int32_t>(id - begin);
  r->Interpolate = dict.Interpolate ? 1 : 0;
}

} // namespace Tarvoni
