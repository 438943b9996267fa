// Inline images: BI dictionary ID data EI. The dictionary is read from the
// content bytes, the data decoded where the engine's filters can and
// copied otherwise, and the image reported to the receiver.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"
#include "foundation/drv_decode_stream.h"
#include "foundation/drv_stream_errors.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace Tarvoni {

namespace {

struct TNamedCode {
  const char* Name;
  std::int32_t Code;
};

constexpr TNamedCode kFilters[] = {
    {"/A85", DOCDRV::dfASCII85Decode},  {"/ASCII85Decode", DOCDRV::dfASCII85Decode},
    {"/AHx", DOCDRV::dfASCIIHexDecode}, {"/ASCIIHexDecode", DOCDRV::dfASCIIHexDecode},
    {"/CCF", DOCDRV::dfCCITTFaxDecode}, {"/CCITTFaxDecode", DOCDRV::dfCCITTFaxDecode},
    {"/DCT", DOCDRV::dfDCTDecode},      {"/DCTDecode", DOCDRV::dfDCTDecode},
    {"/Fl", DOCDRV::dfFlateDecode},     {"/FlateDecode", DOCDRV::dfFlateDecode},
    {"/JBIG2Decode", DOCDRV::dfJBIG2Decode}, {"/JPXDecode", DOCDRV::dfJPXDecode},
    {"/LZW", DOCDRV::dfLZWDecode},      {"/LZWDecode", DOCDRV::dfLZWDecode},
    {"/RL", DOCDRV::dfRunLengthDecode}, {"/RunLengthDecode", DOCDRV::dfRunLengthDecode},
};

constexpr TNamedCode kDeviceSpaces[] = {
    {"/G", 1}, {"/DeviceGray", 1}, {"/RGB", 3}, {"/DeviceRGB", 3}, {"/CMYK", 4}, {"/DeviceCMYK", 4},
};

// The reader of one inline image dictionary over [p, e).
class CInlineReader {
 public:
  CInlineReader(const std::uint8_t*& p, const std::uint8_t* e) : m_P(p), m_E(e) {}

  void SkipSpace() {
    while (m_P < m_E && (*m_P <= 0x20 || *m_P == '%')) {
      if (*m_P == '%') {
        while (m_P < m_E && *m_P != '\n' && *m_P != '\r') ++m_P;
      } else {
        ++m_P;
      }
    }
  }
  static bool IsDelimiter(std::uint8_t c) {
    return c <= 0x20 || c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' ||
           c == ']' || c == '{' || c == '}';
  }
  std::string Name() {
    std::string out;
    if (m_P >= m_E || *m_P != '/') return out;
    out.push_back('/');
    ++m_P;
    while (m_P < m_E && !IsDelimiter(*m_P)) out.push_back(static_cast<char>(*m_P++));
    return out;
  }
  // An unsigned number; a fraction after it is skipped. False when none.
  bool Unsigned(std::int64_t& out) {
    SkipSpace();
    if (m_P >= m_E || *m_P < '0' || *m_P > '9') return false;
    std::int64_t v = 0;
    while (m_P < m_E && *m_P >= '0' && *m_P <= '9') {
      if (v < 0x7FFFFFFF) v = v * 10 + (*m_P - '0');
      ++m_P;
    }
    if (m_P < m_E && *m_P == '.') {
      ++m_P;
      while (m_P < m_E && *m_P >= '0' && *m_P <= '9') ++m_P;
    }
    out = v > 0x7FFFFFFF ? 0x7FFFFFFF : v;
    return true;
  }
  bool Number(double& out) {
    SkipSpace();
    const char* start = reinterpret_cast<const char*>(m_P);
    std::size_t n = 0;
    char buf[40];
    while (m_P < m_E && n + 1 < sizeof(buf) && (std::strchr("+-.0123456789", *m_P) && *m_P)) buf[n++] = static_cast<char>(*m_P++);
    buf[n] = 0;
    if (!n) return false;
    (void)start;
    out = std::strtod(buf, nullptr);
    return true;
  }
  bool Word(const char* word) {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(m_E - m_P) >= n && std::memcmp(m_P, word, n) == 0 &&
        (m_P + n >= m_E || IsDelimiter(m_P[n]))) {
      m_P += n;
      return true;
    }
    return false;
  }
  // Steps over one value: name, number, string, array or dictionary. Every
  // step consumes at least one byte, so damaged values (a stray ")" or "}",
  // a lone ">", a closing bracket without an opening one) end the value.
  void SkipValue() {
    SkipSpace();
    int depth = 0;
    do {
      if (m_P >= m_E) return;
      const std::uint8_t c = *m_P;
      if (c == '[' || (c == '<' && m_P + 1 < m_E && m_P[1] == '<')) {
        ++depth;
        m_P += c == '[' ? 1 : 2;
      } else if (c == ']' || (c == '>' && m_P + 1 < m_E && m_P[1] == '>')) {
        if (depth > 0) --depth;
        m_P += c == ']' ? 1 : 2;
      } else if (c == '(') {
        int parens = 1;
        ++m_P;
        while (m_P < m_E && parens) {
          if (*m_P == '\\' && m_P + 1 < m_E) ++m_P;
          else if (*m_P == '(') ++parens;
          else if (*m_P == ')') --parens;
          ++m_P;
        }
      } else if (c == '<') {
        while (m_P < m_E && *m_P != '>') ++m_P;
        if (m_P < m_E) ++m_P;
      } else if (c == '/') {
        ++m_P;
        while (m_P < m_E && !IsDelimiter(*m_P)) ++m_P;
      } else if (c <= 0x20 || c == '%') {
        const std::uint8_t* before = m_P;
        SkipSpace();
        if (m_P == before) ++m_P;
      } else if (IsDelimiter(c)) {
        ++m_P;  // ")", "{", "}" or a lone ">": no value starts here
      } else {
        while (m_P < m_E && !IsDelimiter(*m_P)) ++m_P;
      }
    } while (depth > 0);
  }
  const std::uint8_t*& m_P;
  const std::uint8_t* m_E;
};

bool ReadBool(CInlineReader& r) {
  r.SkipSpace();
  const bool value = r.Word("true");
  if (!value) r.SkipValue();
  return value;
}

// Reads a parameter dictionary for one filter.
std::unique_ptr<DOCDRV::CBaseDecodeParams> ReadParams(CInlineReader& r, std::uint32_t code) {
  r.SkipSpace();
  std::unique_ptr<DOCDRV::CBaseDecodeParams> params;
  if (code == DOCDRV::dfFlateDecode || code == DOCDRV::dfLZWDecode) params.reset(new DOCDRV::CFlateDecodeParams());
  else if (code == DOCDRV::dfCCITTFaxDecode) params.reset(new DOCDRV::CCCITTDecodeParams());
  else if (code == DOCDRV::dfDCTDecode) params.reset(new DOCDRV::CDCTDecodeParams());
  if (!(r.m_P + 1 < r.m_E && r.m_P[0] == '<' && r.m_P[1] == '<')) {
    r.SkipValue();  // null or anything else
    return params;
  }
  r.m_P += 2;
  for (;;) {
    r.SkipSpace();
    if (r.m_P >= r.m_E) break;
    if (r.m_P + 1 < r.m_E && r.m_P[0] == '>' && r.m_P[1] == '>') {
      r.m_P += 2;
      break;
    }
    if (*r.m_P != '/') {
      r.SkipValue();
      continue;
    }
    const std::string key = r.Name();
    double v = 0;
    auto number = [&](std::int32_t& out) {
      if (r.Number(v)) out = static_cast<std::int32_t>(v < 0 ? (key == "/K" ? v : 0) : (v > 1e9 ? 1e9 : v));
      else r.SkipValue();
    };
    auto flag = [&](std::uint8_t& out) { out = ReadBool(r) ? 1 : 0; };
    if (auto* f = dynamic_cast<DOCDRV::CFlateDecodeParams*>(params.get())) {
      if (key == "/BitsPerComponent") number(f->BitsPerComponent);
      else if (key == "/Colors") number(f->Colors);
      else if (key == "/Columns") number(f->Columns);
      else if (key == "/EarlyChange") number(f->EarlyChange);
      else if (key == "/Predictor") number(f->Predictor);
      else r.SkipValue();
    } else if (auto* c = dynamic_cast<DOCDRV::CCCITTDecodeParams*>(params.get())) {
      if (key == "/BlackIs1") flag(c->BlackIs1);
      else if (key == "/Columns") number(c->Columns);
      else if (key == "/DamagedRowsBeforeError") number(c->DamagedRowsBeforeError);
      else if (key == "/EncodedByteAlign") flag(c->EncodedByteAlign);
      else if (key == "/EndOfBlock") flag(c->EndOfBlock);
      else if (key == "/EndOfLine") flag(c->EndOfLine);
      else if (key == "/K") number(c->K);
      else if (key == "/Rows") number(c->Rows);
      else r.SkipValue();
    } else if (auto* d = dynamic_cast<DOCDRV::CDCTDecodeParams*>(params.get())) {
      if (key == "/ColorTransform") number(d->ColorTransform);
      else r.SkipValue();
    } else {
      r.SkipValue();
    }
  }
  return params;
}

} // namespace

std::int32_t CPDFParser::ParseInlineImage() {
  // The cursor is on the I of BI.
  ++m_Cur;
  TContentImage& image = m_InlineImage;
  image = TContentImage();
  image.Inline = true;
  image.Identity = &m_InlineImage;
  DOCDRV::CFilterList filters;
  std::vector<std::uint32_t> codes;
  const std::uint8_t* parmsAt = nullptr;
  std::int64_t bits = 0, width = 0, height = 0;
  std::int32_t components = 0;
  CInlineReader r(m_Cur, m_End);
  bool sawID = false;
  while (m_Cur < m_End) {
    r.SkipSpace();
    if (m_Cur >= m_End) break;
    if (*m_Cur == 'I') {
      if (m_Cur + 1 < m_End && m_Cur[1] == 'D') {
        sawID = true;
        break;
      }
      return kErrUndefinedOperator;
    }
    if (*m_Cur != '/') {
      ++m_Cur;
      continue;
    }
    const std::string key = r.Name();
    if (key == "/BPC" || key == "/BitsPerComponent") {
      if (!r.Unsigned(bits)) return kErrUndefinedOperator;
    } else if (key == "/W" || key == "/Width") {
      if (!r.Unsigned(width)) return kErrUndefinedOperator;
    } else if (key == "/H" || key == "/Height") {
      if (!r.Unsigned(height)) return kErrUndefinedOperator;
    } else if (key == "/CS" || key == "/ColorSpace") {
      r.SkipSpace();
      const bool array = m_Cur < m_End && *m_Cur == '[';
      if (array) ++m_Cur;
      r.SkipSpace();
      const std::string name = r.Name();
      components = 0;
      for (const TNamedCode& d : kDeviceSpaces)
        if (name == d.Name) components = d.Code;
      if (name == "/I" || name == "/Indexed") {
        r.SkipSpace();
        const std::string base = r.Name();
        bool known = false;
        for (const TNamedCode& d : kDeviceSpaces)
          if (base == d.Name) known = true;
        std::int64_t hival = 0;
        if (!known || !r.Unsigned(hival) || hival > 255) return kErrInlineColorSpace;
        r.SkipSpace();
        if (m_Cur >= m_End || (*m_Cur != '(' && *m_Cur != '<')) return kErrInlineColorSpace;
        r.SkipValue();  // the lookup string
        components = 1;
        r.SkipSpace();
        if (array && m_Cur < m_End && *m_Cur == ']') ++m_Cur;
      } else if (components == 0) {
        TContentColorSpace cs;
        if (name.empty() || !m_Resources || !m_Resources->ColorSpace(name.c_str(), cs)) return kErrInlineColorSpace;
        components = cs.Components;
        if (array) {
          while (m_Cur < m_End && *m_Cur != ']') ++m_Cur;
          if (m_Cur < m_End) ++m_Cur;
        }
      } else if (array) {
        r.SkipSpace();
        if (m_Cur < m_End && *m_Cur == ']') ++m_Cur;
      }
    } else if (key == "/D" || key == "/Decode") {
      r.SkipSpace();
      if (m_Cur >= m_End || *m_Cur != '[') return kErrUndefinedOperator;
      ++m_Cur;
      double v = 0;
      while (image.Decode.size() < 64 && r.Number(v)) image.Decode.push_back(static_cast<float>(v));
      r.SkipSpace();
      while (m_Cur < m_End && *m_Cur != ']') ++m_Cur;
      if (m_Cur < m_End) ++m_Cur;
    } else if (key == "/DP" || key == "/DecodeParms") {
      r.SkipSpace();
      parmsAt = m_Cur;
      r.SkipValue();
    } else if (key == "/F" || key == "/Filter") {
      r.SkipSpace();
      const bool array = m_Cur < m_End && *m_Cur == '[';
      if (array) ++m_Cur;
      for (;;) {
        r.SkipSpace();
        if (m_Cur >= m_End || *m_Cur != '/') break;
        const std::string name = r.Name();
        std::int32_t code = -1;
        for (const TNamedCode& f : kFilters)
          if (name == f.Name) code = f.Code;
        if (code < 0) return kErrUnknownImageFilter;
        codes.push_back(static_cast<std::uint32_t>(code));
        if (!array || codes.size() > 16) break;
      }
      if (array) {
        r.SkipSpace();
        if (m_Cur < m_End && *m_Cur == ']') ++m_Cur;
      }
    } else if (key == "/IM" || key == "/ImageMask") {
      image.ImageMask = ReadBool(r);
    } else if (key == "/I" || key == "/Interpolate") {
      image.Interpolate = ReadBool(r);
    } else if (key == "/Intent") {
      r.SkipSpace();
      const std::string name = r.Name();
      static const char* const kIntents[] = {"/AbsoluteColorimetric", "/Perceptual", "/RelativeColorimetric",
                                             "/Saturation"};
      image.RenderingIntent = 4;
      for (std::int32_t i = 0; i < 4; ++i)
        if (name == kIntents[i]) image.RenderingIntent = i;
    } else {
      r.SkipValue();  // unknown keys and their values
    }
  }
  if (!sawID || width <= 0 || height <= 0) Log(__LINE__, "Content stream contains a damaged inline image!", false);
  if (!sawID) return 0;  // the dictionary ran to the end of the content
  m_Cur += 2;            // ID
  if (m_Cur < m_End) ++m_Cur;  // and the one byte after it
  if (image.RenderingIntent == 4) image.RenderingIntent = m_Receiver.GetRenderingIntent();
  if (image.ImageMask) components = 1;
  image.Width = static_cast<std::int32_t>(width);
  image.Height = static_cast<std::int32_t>(height);
  image.BitsPerComponent = static_cast<std::int32_t>(bits);
  image.Components = components;

  // The decode parameters, one per filter.
  std::vector<std::unique_ptr<DOCDRV::CBaseDecodeParams>> params(codes.size());
  if (parmsAt) {
    const std::uint8_t* p = parmsAt;
    CInlineReader pr(p, m_End);
    pr.SkipSpace();
    const bool array = p < m_End && *p == '[';
    if (array) ++p;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] == DOCDRV::dfJBIG2Decode) return kErrContentEnum;
      params[i] = ReadParams(pr, codes[i]);
      if (!array) break;
    }
  }
  for (std::size_t i = 0; i < codes.size(); ++i) filters.Append(codes[i], params[i].release());

  auto findEndMarker = [&]() {
    // EI directly followed by a delimiter or the end of the content.
    while (m_Cur + 1 < m_End) {
      if (m_Cur[0] == 'E' && m_Cur[1] == 'I' && (m_Cur + 2 >= m_End || CInlineReader::IsDelimiter(m_Cur[2]))) {
        m_Cur += 2;
        SkipSpace();
        return;
      }
      ++m_Cur;
    }
    m_Cur = m_End;
  };

  if (!codes.empty()) {
    DOCDRV::TDecodeBuffer d;
    d.Data = const_cast<std::uint8_t*>(m_Cur);
    d.Size = static_cast<std::uint32_t>(m_End - m_Cur);
    d.Bits = image.BitsPerComponent ? image.BitsPerComponent : 1;
    d.Width = image.Width;
    d.Height = image.Height;
    d.Components = components ? components : 1;
    d.ColorModel = components == 4 ? DOCDRV::csDeviceCMYK : (components == 3 ? DOCDRV::csDeviceRGB : DOCDRV::csDeviceGray);
    bool owned = false, tableOwned = false;
    std::int32_t rc = DOCDRV::DecodeStream(d, 0, owned, tableOwned, filters, true);
    if (tableOwned) std::free(d.ColorTable);
    if (rc == DOCDRV::ERR_UNSUPPORTED_FILTER) rc = -1;
    if (rc < -1) {
      if (owned) std::free(d.Data);
      return rc;
    }
    if (rc == -1 || d.StopCode != 0) {
      // Left encoded: reported as it is stored.
      if (owned) std::free(d.Data);
      const std::uint8_t* dataStart = m_Cur;
      findEndMarker();
      image.Undecoded = true;
      image.Data.assign(dataStart, m_Cur);
    } else {
      image.Data.assign(d.Data, d.Data + d.Size);
      if (owned) std::free(d.Data);
      if (rc > 0 && rc <= m_End - m_Cur) m_Cur += rc;
      findEndMarker();
      if (image.ImageMask && d.Invert)
        for (std::uint8_t& b : image.Data) b = static_cast<std::uint8_t>(~b);
    }
  } else {
    const std::uint64_t bpc = bits ? static_cast<std::uint64_t>(bits) : 1u;
    const std::uint64_t comps = components ? static_cast<std::uint64_t>(components) : 1u;
    const std::uint64_t length = (bpc * comps * static_cast<std::uint64_t>(width) + 7) / 8 * static_cast<std::uint64_t>(height);
    if (length >= static_cast<std::uint64_t>(m_End - m_Cur)) return kErrDamagedInlineImage;
    image.Data.assign(m_Cur, m_Cur + length);
    m_Cur += length;
    SkipSpace();
    // Up to the I of EI; stray bytes before it are passed over.
    while (m_Cur < m_End && *m_Cur != 'I') ++m_Cur;
    if (m_Cur < m_End) ++m_Cur;
    SkipSpace();
  }
  m_Count = 0;
  if (!m_Visible) return 0;
  return m_Receiver.InsertImage(image, 0, true);
}

} // namespace Tarvoni
