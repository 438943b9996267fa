// XObjects, PostScript XObjects and inline images of the content parser.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/rewriter/content_color_target.h"

#include "foundation/drv_decode_params.h"
#include "foundation/drv_decode_stream.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_flate_compress.h"
#include "foundation/drv_stream_errors.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/interpreter/inline_image_dict.h"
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
  bool Fraction = false;                     // a width or height with a fraction
  bool HasDecode = false;
  // The decode entry, from its key to its closing bracket, and the numbers
  // its array holds.
  const std::uint8_t* DecodeBegin = nullptr;
  const std::uint8_t* DecodeEnd = nullptr;
  std::size_t DecodeCount = 0;
  std::string Intent;                        // the name, or empty
  const std::uint8_t* SpaceArray = nullptr;  // after the [ of a colour space array
  const std::uint8_t* Parms = nullptr;       // the decode parameters value
  // An inline indexed space whose lookup table holds fewer colours than its
  // highest index names: where that index stands in the content, and the
  // highest index the table covers (-1: the table is whole).
  const std::uint8_t* HivalBegin = nullptr;
  const std::uint8_t* HivalEnd = nullptr;
  std::int64_t TableHival = -1;
};

namespace {

// The number a token begins with (sign, digits, fraction; what follows,
// an exponent too, is not read); false when it begins with none.
bool LeadingNumber(const std::string& t, double& value) {
  std::size_t i = 0;
  double sign = 1;
  if (i < t.size() && (t[i] == '-' || t[i] == '+' || static_cast<std::uint8_t>(t[i]) == 0xAD))
    sign = t[i++] == '+' ? 1 : -1;
  bool digits = false;
  double v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = v * 10 + (t[i] - '0'), digits = true;
  if (i < t.size() && t[i] == '.') {
    double scale = 0.1;
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v += (t[i] - '0') * scale, scale /= 10, digits = true;
  }
  value = sign * v;
  return digits;
}

// The position after the literal string that begins at p, or the end of
// the content when the string does not end.
const std::uint8_t* PassLiteralString(const std::uint8_t* p, const std::uint8_t* end) {
  for (int depth = 0; p < end; ++p) {
    if (*p == '\\') {
      if (++p >= end) break;
    } else if (*p == '(') {
      ++depth;
    } else if (*p == ')' && --depth == 0) {
      return p + 1;
    }
  }
  return end;
}

bool IsSizeKey(const std::string& key) {
  return key == "/W" || key == "/Width" || key == "/H" || key == "/Height" || key == "/BPC" ||
         key == "/BitsPerComponent";
}

bool IsDecodeKey(const std::string& key) { return key == "/D" || key == "/Decode"; }

// Passes one object of an inline image dictionary (a name, number,
// keyword, string, array or dictionary) and the white space before it.
const std::uint8_t* SkipInlineObject(const std::uint8_t* p, const std::uint8_t* end) {
  while (p < end && IsSyntaxWhite(*p)) ++p;
  if (p >= end) return p;
  int depth = 0;
  do {
    const std::uint8_t c = *p;
    if (c == '(') {
      p = PassLiteralString(p, end);
    } else if (c == '[' || (c == '<' && p + 1 < end && p[1] == '<')) {
      ++depth;
      p += c == '[' ? 1 : 2;
    } else if (c == ']' || (c == '>' && p + 1 < end && p[1] == '>')) {
      --depth;
      p += c == ']' ? 1 : 2;
    } else if (c == '<') {
      while (p < end && *p != '>') ++p;
      if (p < end) ++p;
    } else if (IsSyntaxWhite(c)) {
      ++p;
    } else {
      // A name or a regular token.
      ++p;
      while (p < end && !IsSyntaxWhite(*p) && *p != '/' && *p != '[' && *p != ']' && *p != '(' && *p != '<' &&
             *p != '>')
        ++p;
    }
  } while (depth > 0 && p < end);
  return p;
}

// The ID that ends an inline image dictionary, read from p key by key:
// each key is passed with its value, comments, strings, arrays and
// dictionaries as a whole, other bytes one by one. An I that does not begin
// ID is an undefined operator (thrown); null when the content ends first.
const std::uint8_t* FindImageDataKeyword(const std::uint8_t* p, const std::uint8_t* end) {
  while (p < end) {
    const std::uint8_t c = *p;
    if (c == '%') {
      while (p < end && *p != '\n' && *p != '\r') ++p;
    } else if (c == '/') {
      p = SkipInlineObject(p, end);
      // A key without its value leaves the next key, or the ID, in place.
      const std::uint8_t* value = p;
      while (value < end && IsSyntaxWhite(*value)) ++value;
      if (value < end && *value != '/' && !(*value == 'I' && value + 1 < end && value[1] == 'D'))
        p = SkipInlineObject(value, end);
    } else if (c == '(' || c == '[' || c == '<') {
      p = SkipInlineObject(p, end);
    } else if (c == 'I') {
      if (p + 1 < end && p[1] == 'D') return p;
      throw DOCDRV::CDrvException(kErrUndefinedOperator);
    } else {
      ++p;
    }
  }
  return nullptr;
}

// Reads the dictionary between BI and ID: names, numbers, the word true,
// arrays (of names: the filters and colour spaces); strings, comments and
// nested dictionaries are skipped. A width, height or bits per component
// that is no number, or a decode value that is no array, leaves the image
// unreadable: the content is taken as holding undefined operators (thrown).
TInlineDict ReadInlineImageDict(const std::uint8_t* p, const std::uint8_t* end) {
  TInlineDict d;
  std::string key;
  const std::uint8_t* start = p;  // of the last token
  auto token = [&](std::string& out) {
    out.clear();
    for (;;) {
      while (p < end && IsSyntaxWhite(*p)) ++p;
      if (p >= end || *p != '%') break;
      while (p < end && *p != '\n' && *p != '\r') ++p;
    }
    start = p;
    if (p >= end) return;
    if (*p == '(') {
      p = PassLiteralString(p, end);
      out = "(";
      return;
    }
    // A dictionary (the decode parameters) or a hexadecimal string is one
    // value: its keys are none of the image's.
    if (*p == '<') {
      p = SkipInlineObject(p, end);
      out = "<";
      return;
    }
    if (*p == '[' || *p == ']' || *p == '>') {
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
  const std::uint8_t* keyBegin = nullptr;
  for (token(t); !t.empty(); token(t)) {
    double number = 0;
    if (depth == 0 && IsSizeKey(key) && !LeadingNumber(t, number)) throw DOCDRV::CDrvException(kErrUndefinedOperator);
    if (depth == 0 && IsDecodeKey(key) && t != "[") throw DOCDRV::CDrvException(kErrUndefinedOperator);
    if (t == "[") {
      if (depth++ == 0) {
        arrayKey = key;
        if (IsDecodeKey(key)) {
          d.HasDecode = true;
          d.DecodeBegin = keyBegin;
          d.DecodeEnd = nullptr;
          d.DecodeCount = 0;
        }
        if (key == "/CS" || key == "/ColorSpace") d.SpaceArray = p;
        if (key == "/DP" || key == "/DecodeParms") d.Parms = start;
      }
      continue;
    }
    if (t == "]") {
      if (depth > 0 && --depth == 0) {
        if (IsDecodeKey(arrayKey)) d.DecodeEnd = p;
        key.clear();
      }
      continue;
    }
    if (depth > 0) {
      if (depth == 1 && IsDecodeKey(arrayKey) && LeadingNumber(t, number)) ++d.DecodeCount;
      if (t[0] != '/') continue;
      if (arrayKey == "/F" || arrayKey == "/Filter") d.Filters.push_back(t);
      else if ((arrayKey == "/CS" || arrayKey == "/ColorSpace") && d.Space.empty()) d.Space = "[" + t;
      continue;
    }
    if (key.empty()) {
      if (t[0] == '/') {
        key = t;
        keyBegin = start;
      }
      continue;
    }
    if (key == "/W" || key == "/Width" || key == "/H" || key == "/Height") {
      // The fraction of a size is dropped, as a defect of the content.
      d.Fraction = d.Fraction || t.find('.') != std::string::npos;
      (key == "/W" || key == "/Width" ? d.Width : d.Height) = std::floor(number);
    }
    else if (key == "/BPC" || key == "/BitsPerComponent") d.Bpc = number;
    else if (key == "/IM" || key == "/ImageMask") d.ImageMask = t == "true";
    else if (key == "/I" || key == "/Interpolate") d.Interpolate = t == "true";
    else if (key == "/CS" || key == "/ColorSpace") d.Space = t;
    else if (key == "/F" || key == "/Filter") d.Filters.push_back(t);
    else if (key == "/DP" || key == "/DecodeParms") d.Parms = start;
    else if (key == "/Intent") d.Intent = t;
    // A value ends the entry; the keys of the decode parameters, a
    // dictionary, are read as keys of their own.
    key.clear();
  }
  // A size or decode key without its value.
  if (IsSizeKey(key) || IsDecodeKey(key)) throw DOCDRV::CDrvException(kErrUndefinedOperator);
  return d;
}

// An inline image whose data are the samples, stored with Flate in
// hexadecimal text (binary data could hold an EI token): the dictionary
// between BI and ID as it stood but for its filters and their parameters.
// Returns the image from BI to EI; dictLength receives where its ID stands.
std::string InlineImageWithFlate(const std::uint8_t* dict, const std::uint8_t* dictEnd,
                                 const std::uint8_t* samples, std::size_t size, std::int32_t& dictLength) {
  std::string out = "BI";
  const std::uint8_t* p = dict;
  while (p < dictEnd) {
    const std::uint8_t* key = p;
    while (key < dictEnd && IsSyntaxWhite(*key)) ++key;
    if (key >= dictEnd) break;
    const std::uint8_t* keyEnd = SkipInlineObject(key, dictEnd);
    const std::uint8_t* valueEnd = SkipInlineObject(keyEnd, dictEnd);
    const std::string name(reinterpret_cast<const char*>(key), static_cast<std::size_t>(keyEnd - key));
    if (name != "/F" && name != "/Filter" && name != "/DP" && name != "/DecodeParms")
      out.append(" ").append(reinterpret_cast<const char*>(key), static_cast<std::size_t>(valueEnd - key));
    if (valueEnd <= p) break;
    p = valueEnd;
  }
  std::uint8_t* packed = nullptr;
  std::uint32_t packedSize = 0, capacity = 0;
  const std::int32_t rc = DOCDRV::FlateCompressBuffer(samples, static_cast<std::uint32_t>(size), 3, &packed,
                                                      &packedSize, &capacity);
  if (rc < 0) throw DOCDRV::CDrvException(rc);
  static const char kHex[] = "0123456789abcdef";
  out += " /F [/AHx /Fl] ";
  dictLength = static_cast<std::int32_t>(out.size());
  out += "ID ";
  out.reserve(out.size() + 2 * static_cast<std::size_t>(packedSize) + 5);
  for (std::uint32_t i = 0; i < packedSize; ++i) {
    out.push_back(kHex[packed[i] >> 4]);
    out.push_back(kHex[packed[i] & 15]);
  }
  std::free(packed);
  out += "> EI";
  return out;
}

bool NamesLZW(const TInlineDict& d) {
  for (const std::string& name : d.Filters)
    if (name == "/LZW" || name == "/LZWDecode") return true;
  return false;
}

} // namespace

void CPDFContentParser::OpD() {
  ++m_Cur;
  // D ending the content cannot be completed; D ending a stream goes on in
  // the next one (which then holds the whole rest of the token).
  const bool split = AtEnd();
  if (split && !NextStream()) throw DOCDRV::CDrvException(kErrUndefinedOperator);
  if ((*m_Cur == 'o' || *m_Cur == 'P') && (m_Cur + 1 >= m_End || IsDelimiter(m_Cur[1]))) {
    const bool mark = *m_Cur == 'P';
    if (mark && m_Name2.empty() && m_Carry.empty()) {
      // A marked point needs its properties: without them DP is no operator.
      if (!split) --m_Cur;
      return SkipUnknownOperator();
    }
    ++m_Cur;
    SkipSpaces();
    if (mark) return AddMarkPoint();
    return OpDo();
  }
  if (*m_Cur == 'o' || *m_Cur == 'P') {
    if (!split) --m_Cur;
    return SkipUnknownOperator();
  }
  // No operator but Do and DP begins with D: D and the byte after it are
  // passed over quietly and what follows is read as the next token. A
  // delimiter after D is left in place, so that the string, name or array
  // it begins is still read whole.
  if (!IsDelimiter(*m_Cur) || IsWhite(*m_Cur)) ++m_Cur;
  SkipSpaces();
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
    Report(__LINE__, "Missing XObject resource object!");
    DiscardOperands();
    return;
  }
  // Hidden by the marked content around it or by its own layer.
  const bool skip = (!m_Visible || hidden) && (m_Options & kRemoveOptionalContent);
  if (kind == xkForm) {
    if (skip) return;
    FlushTextState();
    FlushFillState();
    FlushStrokeState();
    DrawFormOp(name, form, m_Visible && !hidden);
    bool known = false;
    for (const TNestedContent& f : m_Forms) known = known || f.Identity == form.Identity;
    if (!known && m_Forms.size() < 4096) m_Forms.push_back(std::move(form));
    return;
  }
  if (kind == xkPostScript && (m_Options & kDeletePostScript)) {
    // Deleted on request: logged, but no defect of the content.
    Note(__LINE__, "PostScript XObject deleted!", false);
    return;
  }
  // A PostScript XObject is kept whatever its visibility: no reader draws
  // it, and only the request to delete such objects removes it. A dropped
  // image leaves the pending state for the next operator that needs it.
  if (skip && kind != xkPostScript) return;
  FlushExtGState();
  if (kind == xkImage && image.ImageMask) FlushFillState();
  if (kind == xkPostScript) {
    auto* r = static_cast<PostScriptRecord*>(m_List.AddOp(okDrawPostScript));
    r->Name = m_List.CopyString(name.data(), name.size());
    r->Identity = image.Identity;
    r->XObject = image.Resource;
    return;
  }
  auto* r = static_cast<ImageRecord*>(m_List.AddOp(okDrawImage));
  r->Name = m_List.CopyString(name.data(), name.size());
  r->Identity = image.Identity;
  r->Image = image.Resource;
  for (int i = 0; i < 6; ++i) r->CTM[i] = static_cast<float>(m_GState.CTM[i]);
  r->Visible = m_Visible && !hidden ? 1 : 0;
  r->Width = image.Width, r->Height = image.Height, r->BitsPerComponent = image.BitsPerComponent;
  r->ImageMask = image.ImageMask ? 1 : 0;
}

// The inline image is kept as it stands in the content, from BI to EI, so
// that its data need not be decoded and encoded again. The data ends at
// an EI that stands alone as a token.
// The size of the samples the dictionary names, in bytes before any
// filter: 0 when it cannot be checked (too large, or an unknown colour
// space already logged with ok false).
std::uint64_t CPDFContentParser::InlineImageSize(TInlineDict& d, bool& ok, std::int32_t& samples) {
  ok = true;
  samples = 1;
  // An image without its size is reported and goes on: it holds no samples.
  if (d.Width < 1 || d.Height < 1) Report(__LINE__, "Content stream contains a damaged inline image!");
  if (d.Fraction) Flags |= pfError;
  std::int32_t components = 1;
  bool spaceKnown = true;
  const std::string& cs = d.Space;
  if (d.ImageMask || cs.empty() || cs == "/G" || cs == "/DeviceGray") {
    components = 1;
  } else if (cs == "/RGB" || cs == "/DeviceRGB") {
    components = 3;
  } else if (cs == "/CMYK" || cs == "/DeviceCMYK") {
    components = 4;
  } else if (cs.compare(0, 1, "[") == 0 && (cs == "[/I" || cs == "[/Indexed")) {
    components = 1;
    if (!InlineIndexedIntact(d)) {
      ok = false;
      return 0;
    }
  } else {
    TContentColorSpace space;
    const std::string name = cs.compare(0, 1, "[") == 0 ? cs.substr(1) : cs;
    if (!m_Resources || !m_Resources->ColorSpace(name.c_str(), space)) {
      // Kept as it stands, measured as one component of one bit.
      Note(__LINE__, "Missing color space resource of an inline image!");
      spaceKnown = false;
    } else {
      components = space.Components > 0 ? space.Components : 1;
    }
  }
  samples = components;
  const double bpc = d.ImageMask || d.Bpc <= 0 || !spaceKnown ? 1 : d.Bpc;
  const double rowBytes = std::floor((components * bpc * d.Width + 7) / 8);
  const double total = rowBytes * d.Height;
  if (total <= 0 || total > static_cast<double>(kMaxCheckedInlineImage)) return 0;
  return static_cast<std::uint64_t>(total);
}

// The name of the colour-space resource an inline image's /ColorSpace
// names (alone, or as the first element of an array that is not an
// inline indexed space); empty for device spaces and names the resources
// lack.
std::string CPDFContentParser::InlineSpaceResourceName(const TInlineDict& d) {
  const std::string& cs = d.Space;
  if (cs.empty() || cs == "/G" || cs == "/DeviceGray" || cs == "/RGB" || cs == "/DeviceRGB" || cs == "/CMYK" ||
      cs == "/DeviceCMYK" || cs == "[/I" || cs == "[/Indexed")
    return std::string();
  const std::string name = cs[0] == '[' ? cs.substr(1) : cs;
  TContentColorSpace space;
  if (name.size() < 2 || name[0] != '/' || !m_Resources || !m_Resources->ColorSpace(name.c_str(), space))
    return std::string();
  return name;
}

// With colours converted to a device family, an inline image of another
// device space is written again with its samples converted: 8 bits per
// component, in hexadecimal text (binary samples could hold an EI token).
// Images with a Decode array, image masks and images of other spaces stay
// as they are.
bool CPDFContentParser::ConvertInlineImage(const TInlineDict& d, std::uint64_t expected,
                                           const std::vector<std::uint8_t>& samples, std::string& out) {
  if (d.ImageMask || d.HasDecode || expected == 0 || samples.size() < expected) return false;
  const std::string& cs = d.Space;
  std::int32_t kind = -1, n = 0;
  if (cs.empty() || cs == "/G" || cs == "/DeviceGray") kind = esDeviceGray, n = 1;
  else if (cs == "/RGB" || cs == "/DeviceRGB") kind = esDeviceRGB, n = 3;
  else if (cs == "/CMYK" || cs == "/DeviceCMYK") kind = esDeviceCMYK, n = 4;
  const std::int32_t bpc = d.Bpc > 0 ? static_cast<std::int32_t>(d.Bpc) : 1;
  if (kind < 0 || kind == m_ColorTarget->Family() || (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16))
    return false;
  ContentColor color;
  color.Kind = kind;
  color.Count = n;
  if (!m_ColorTarget->Converts(color) || !ConversionPrepared(color)) return false;
  const std::int32_t family = m_ColorTarget->Family();
  const std::int32_t outComponents = family == esDeviceRGB ? 3 : family == esDeviceCMYK ? 4 : 1;
  const std::size_t width = static_cast<std::size_t>(d.Width), height = static_cast<std::size_t>(d.Height);
  const std::size_t rowBytes = (static_cast<std::size_t>(n) * static_cast<std::size_t>(bpc) * width + 7) / 8;
  const std::uint32_t maxValue = (1u << std::min(bpc, 8)) - 1;
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(width * height * static_cast<std::size_t>(outComponents) * 2 + 2);
  // Equal pixels convert once.
  std::map<std::uint32_t, std::array<std::uint8_t, 4>> known;
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* row = samples.data() + y * rowBytes;
    for (std::size_t x = 0; x < width; ++x) {
      std::uint32_t key = 0;
      for (std::int32_t c = 0; c < n; ++c) {
        const std::size_t index = x * static_cast<std::size_t>(n) + static_cast<std::size_t>(c);
        std::uint32_t v = 0;
        if (bpc == 16) v = row[2 * index];
        else if (bpc == 8) v = row[index];
        else v = (row[index * bpc / 8] >> (8 - bpc - (index * bpc) % 8)) & maxValue;
        key = key << 8 | v;
      }
      auto it = known.find(key);
      if (it == known.end()) {
        for (std::int32_t c = 0; c < n; ++c)
          color.Comps[c] = static_cast<float>((key >> (8 * (n - 1 - c))) & 0xFF) / static_cast<float>(maxValue);
        float converted[4] = {0, 0, 0, 0};
        m_ColorTarget->Convert(color, m_GState.Intent(), converted);
        std::array<std::uint8_t, 4> bytes{};
        for (std::int32_t c = 0; c < outComponents; ++c)
          bytes[static_cast<std::size_t>(c)] =
              static_cast<std::uint8_t>(std::lround(std::min(1.0f, std::max(0.0f, converted[c])) * 255.0f));
        it = known.emplace(key, bytes).first;
      }
      for (std::int32_t c = 0; c < outComponents; ++c) {
        const std::uint8_t b = it->second[static_cast<std::size_t>(c)];
        hex.push_back(kHex[b >> 4]);
        hex.push_back(kHex[b & 15]);
      }
    }
  }
  static const char* const kSpaces[] = {"/DeviceRGB", "/DeviceCMYK", "/DeviceGray"};
  out = "BI /W " + std::to_string(width) + " /H " + std::to_string(height) + " /BPC 8 /CS " + kSpaces[family];
  if (d.Interpolate) out += " /I true";
  if (!d.Intent.empty()) out += " /Intent " + d.Intent;
  out += " /F /AHx ID " + hex + "> EI";
  return true;
}

// Filter names the engine knows, and no decode parameters for JBIG2 data
// (its globals cannot be named inside content). Such an image is reported
// where it stands and dropped alone, and the reading goes on after its EI:
// ending the reading here would leave out of the new content everything
// drawn after the image, which viewers still show.
bool CPDFContentParser::InlineFiltersKnown(const TInlineDict& d) {
  for (const std::string& name : d.Filters) {
    const std::int32_t code = InlineFilterCode(name);
    if (code < 0) {
      Report(__LINE__, "Image stream uses an unknown filter!");
      return false;
    }
    if (code == DOCDRV::dfJBIG2Decode && d.Parms) {
      Report(__LINE__, "Enum constant is not defined!");
      return false;
    }
  }
  return true;
}

bool CPDFContentParser::InlineIndexedIntact(TInlineDict& d) {
  if (!d.SpaceArray) return true;
  const std::uint8_t* p = d.SpaceArray;
  CInlineDictReader r(p, m_End);
  r.SkipSpace();
  r.Name();  // /I or /Indexed
  r.SkipSpace();
  const std::string base = r.Name();
  std::int32_t baseComponents = 0;
  if (base == "/G" || base == "/DeviceGray") baseComponents = 1;
  else if (base == "/RGB" || base == "/DeviceRGB") baseComponents = 3;
  else if (base == "/CMYK" || base == "/DeviceCMYK") baseComponents = 4;
  std::int64_t hival = 0;
  std::size_t table = 0;
  r.SkipSpace();
  const std::uint8_t* const hivalBegin = p;
  bool readable = baseComponents > 0 && r.Unsigned(hival) && hival <= 255;
  const std::uint8_t* const hivalEnd = p;
  if (readable) {
    r.SkipSpace();
    readable = LookupLength(p, m_End, table);
  }
  if (!readable) {
    Report(__LINE__, "Invalid inline color space found!");
    return false;
  }
  // A short table is reported, and the image is written with the colours
  // it has: its highest index becomes the last whole entry of the table.
  // A table without one whole entry keeps its index, as no index is
  // smaller than 0.
  const std::size_t colors = table / static_cast<std::size_t>(baseComponents);
  if (colors < static_cast<std::size_t>(hival + 1)) {
    Note(__LINE__, "Color table of inline indexed color space is shorter than expected!");
    if (colors > 0) {
      d.HivalBegin = hivalBegin;
      d.HivalEnd = hivalEnd;
      d.TableHival = static_cast<std::int64_t>(colors) - 1;
    }
  }
  return true;
}

// The byte count of the string at p: a literal string with its escapes, or
// hexadecimal text; false when there is none or it does not end.
bool CPDFContentParser::LookupLength(const std::uint8_t* p, const std::uint8_t* end, std::size_t& length) {
  length = 0;
  if (p >= end) return false;
  if (*p == '<') {
    std::size_t digits = 0;
    for (++p; p < end && *p != '>'; ++p) {
      if (std::isxdigit(*p)) ++digits;
      else if (!IsSyntaxWhite(*p)) return false;
    }
    length = (digits + 1) / 2;
    return p < end;
  }
  if (*p != '(') return false;
  int depth = 1;
  for (++p; p < end; ++p) {
    const std::uint8_t c = *p;
    if (c == '\\') {
      if (++p >= end) return false;
      if (*p >= '0' && *p <= '7') {
        for (int i = 0; i < 2 && p + 1 < end && p[1] >= '0' && p[1] <= '7'; ++i) ++p;
      } else if (*p == '\r' || *p == '\n') {
        if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p;
        continue;  // a line continuation
      }
      ++length;
      continue;
    }
    if (c == '(') ++depth;
    else if (c == ')' && --depth == 0) return true;
    ++length;
  }
  return false;
}

// The data must hold the samples the dictionary names: plain data as it
// stands, filtered data once the filters are undone (image filters the
// engine cannot undo leave it unchecked). An image that does not is logged
// and dropped. consumed receives the bytes the filters read (0: unknown).
bool CPDFContentParser::InlineImageIntact(const TInlineDict& d, std::uint64_t expected, std::int32_t samples,
                                          const std::uint8_t* data, std::uint32_t& consumed,
                                          std::vector<std::uint8_t>* decodedOut) {
  consumed = 0;
  // Plain data is measured against the EI that ends it.
  if (d.Filters.empty()) return true;
  DOCDRV::CFilterList chain;
  std::vector<std::uint32_t> codes;
  for (const std::string& name : d.Filters) codes.push_back(static_cast<std::uint32_t>(InlineFilterCode(name)));
  // One parameter value per filter, optionally in an array.
  std::vector<std::unique_ptr<DOCDRV::CBaseDecodeParams>> params(codes.size());
  if (d.Parms) {
    const std::uint8_t* p = d.Parms;
    CInlineDictReader r(p, m_End);
    const bool array = p < m_End && *p == '[';
    if (array) ++p;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      params[i] = ReadInlineDecodeParams(r, codes[i]);
      if (!array) break;
    }
  }
  for (std::size_t i = 0; i < codes.size(); ++i) chain.Append(codes[i], params[i].release());
  DOCDRV::TDecodeBuffer buffer;
  buffer.Data = const_cast<std::uint8_t*>(data);
  buffer.Size = static_cast<std::uint32_t>(m_End - data);
  buffer.Bits = d.Bpc > 0 && d.Bpc <= 16 ? static_cast<std::int32_t>(d.Bpc) : 1;
  // An image without its size (reported) is decoded as one of none.
  buffer.Width = static_cast<std::int32_t>(std::max(0.0, std::min(d.Width, 1e9)));
  buffer.Height = static_cast<std::int32_t>(std::max(0.0, std::min(d.Height, 1e9)));
  buffer.Components = samples;
  buffer.ColorModel = samples == 4 ? DOCDRV::csDeviceCMYK : samples == 3 ? DOCDRV::csDeviceRGB : DOCDRV::csDeviceGray;
  bool owned = false, tableOwned = false;
  const std::int32_t rc =
      DOCDRV::DecodeStream(buffer, DOCDRV::kDecodeDCTAlways | DOCDRV::kDecodeKeepJPX, owned, tableOwned, chain, true);
  if (tableOwned) std::free(buffer.ColorTable);
  const std::uint32_t decoded = buffer.Size;
  if (decodedOut && rc >= 0 && buffer.StopCode == 0 && buffer.Data)
    decodedOut->assign(buffer.Data, buffer.Data + decoded);
  if (owned) std::free(buffer.Data);
  if (rc == DOCDRV::E_OUT_OF_MEMORY) throw DOCDRV::CDrvException(rc);
  // A filter the engine has no decoder for: the data stays as it is.
  if (rc == DOCDRV::ERR_UNSUPPORTED_FILTER || (rc >= 0 && buffer.StopCode != 0)) return true;
  if (rc < 0) {
    Report(__LINE__, "Failed to decompress inline image!");
    return false;
  }
  consumed = static_cast<std::uint32_t>(rc);
  if (expected == 0 || decoded >= expected) return true;
  Report(__LINE__, "Insufficient data for an inline image!");
  return false;
}

// The end of the data, looked for from `from` by the rule given: the
// position after its EI, or null.
const std::uint8_t* CPDFContentParser::FindInlineImageEnd(const std::uint8_t* data, const std::uint8_t* from,
                                                          TImageEnd rule) const {
  for (const std::uint8_t* q = from; q + 1 < m_End; ++q) {
    if (q[0] != 'E' || q[1] != 'I') continue;
    if (rule == TImageEnd::AfterSamples) return q + 2;
    // The byte after the EI token: white space or a control byte, a
    // delimiter, the non-breaking space or the end of the content.
    if (q + 2 < m_End && !IsDelimiter(q[2]) && q[2] != 0xA0) continue;
    if (rule == TImageEnd::Unknown && q != data && !IsSyntaxWhite(q[-1])) continue;
    return q + 2;
  }
  return nullptr;
}

void CPDFContentParser::OpBI() {
  const std::uint8_t* begin = m_Cur - 1;  // the B
  EmptyOperands();
  // Bytes joined to BI are a token of their own, an unknown operator as
  // after BT: the dictionary begins behind them, and the image is written
  // without them, under a BI that other readers know.
  const std::uint8_t* dictBegin = m_Cur + 1;
  if (dictBegin < m_End && !IsDelimiter(*dictBegin)) {
    m_Cur = dictBegin;
    SkipUnknownOperator();
    dictBegin = m_Cur;
  }
  const bool joined = dictBegin != begin + 2;
  // The dictionary: up to the ID token.
  const std::uint8_t* id = FindImageDataKeyword(dictBegin, m_End);
  if (!id) {
    Report(__LINE__, "Content stream contains a damaged or invalid inline image!");
    m_Cur = m_End;
    return;
  }
  // One white-space byte follows ID; the data runs to the EI token. An ID
  // that ends the content has no data at all.
  const std::uint8_t* data = std::min(id + 3, m_End);
  TInlineDict dict = ReadInlineImageDict(dictBegin, id);
  const bool plain = dict.Filters.empty();
  bool sized = InlineFiltersKnown(dict);
  std::int32_t samples = 1;
  const std::uint64_t expected = sized ? InlineImageSize(dict, sized, samples) : 0;
  // Plain data holds the samples the dictionary names, filtered data ends
  // where the filters stop reading: EI is looked for after them.
  std::uint32_t consumed = 0;
  std::vector<std::uint8_t> decoded;
  const bool recodeLZW = (m_Options & kRecodeLZWImages) && NamesLZW(dict);
  const bool intact = sized && InlineImageIntact(dict, expected, samples, data, consumed,
                                                 m_ColorTarget || recodeLZW ? &decoded : nullptr);
  const std::uint64_t available = static_cast<std::uint64_t>(m_End - data);
  // The length of plain data is known unless too large to be checked; an
  // image without its size has no samples.
  const bool sizeless = dict.Width < 1 || dict.Height < 1;
  const bool measured = plain && sized && (expected > 0 || sizeless);
  const std::uint8_t* end = nullptr;
  if (measured && expected < available)
    end = FindInlineImageEnd(data, data + expected, TImageEnd::AfterSamples);
  else if (!plain && consumed > 0 && consumed < available)
    end = FindInlineImageEnd(data, data + consumed, TImageEnd::AfterFilters);
  // Short data has no EI behind what it should hold: the first EI ends it.
  if (!end) end = FindInlineImageEnd(data, data, TImageEnd::Unknown);
  if (!end) {
    // Plain samples that reach the end of the content leave no room for EI.
    if (measured && expected >= available) throw DOCDRV::CDrvException(kErrDamagedInlineImage);
    Report(__LINE__, "Content stream contains a damaged or invalid inline image!");
    m_Cur = m_End;
    return;
  }
  m_Cur = end;
  // A non-breaking space that ends the EI token goes with it, as white
  // space: read as an operator it would take the next token along.
  if (m_Cur < m_End && *m_Cur == 0xA0) ++m_Cur;
  SkipSpaces();
  if (!intact) return;
  // Bytes other than white space between plain samples and EI are damage.
  if (measured && expected < static_cast<std::uint64_t>(end - 2 - data)) {
    for (const std::uint8_t* q = data + expected; q < end - 2; ++q)
      if (!IsSyntaxWhite(*q)) Flags |= pfError;
  }
  // Plain data shorter than its samples reaches the EI found.
  if (plain && expected > static_cast<std::uint64_t>(end - 2 - data)) {
    Report(__LINE__, "Insufficient data for an inline image!");
    return;
  }
  // The image is drawn with the graphics state's alpha and blend mode too.
  FlushExtGState();
  if (dict.ImageMask) FlushFillState();
  if (!m_Visible && (m_Options & kRemoveOptionalContent)) return;
  auto* r = static_cast<InlineImageRecord*>(m_List.AddOp(okInlineImage));
  r->SpaceName = nullptr;
  // A colour space named by the resources is written under the name the
  // resource gets (new link names rename it with the other resources).
  const std::string spaceName = InlineSpaceResourceName(dict);
  if (!spaceName.empty()) r->SpaceName = m_List.CopyString(spaceName.data(), spaceName.size());
  std::string converted;
  if (plain) decoded.assign(data, data + std::min<std::uint64_t>(expected, end - 2 - data));
  // The dictionary as it is written: with the highest index a short lookup
  // table covers.
  std::string dictText(reinterpret_cast<const char*>(dictBegin), static_cast<std::size_t>(id - dictBegin));
  // A decode array needs two values per component: a shorter one is left
  // out (readers would each make up the rest their own way).
  std::size_t decodeAt = std::string::npos, decodeLength = 0;
  if (dict.HasDecode && dict.DecodeCount < 2 * static_cast<std::size_t>(samples) && dict.DecodeBegin >= dictBegin &&
      dict.DecodeEnd && dict.DecodeEnd <= id && dict.DecodeBegin < dict.DecodeEnd) {
    decodeAt = static_cast<std::size_t>(dict.DecodeBegin - dictBegin);
    decodeLength = static_cast<std::size_t>(dict.DecodeEnd - dict.DecodeBegin);
  }
  if (dict.TableHival >= 0 && dict.HivalBegin >= dictBegin && dict.HivalEnd <= id && dict.HivalBegin < dict.HivalEnd) {
    const std::size_t at = static_cast<std::size_t>(dict.HivalBegin - dictBegin);
    const std::size_t length = static_cast<std::size_t>(dict.HivalEnd - dict.HivalBegin);
    const std::string hival = std::to_string(dict.TableHival);
    dictText.replace(at, length, hival);
    if (decodeAt != std::string::npos && decodeAt > at) decodeAt = decodeAt + hival.size() - length;
  }
  if (decodeAt != std::string::npos) dictText.erase(decodeAt, decodeLength);
  const auto* const dictTextBegin = reinterpret_cast<const std::uint8_t*>(dictText.data());
  if (recodeLZW) {
    // Only the samples themselves can be stored anew: data an image codec
    // still holds (JPEG 2000) or samples of an unknown size cannot. An
    // image without its size holds none.
    if (!sizeless && (expected == 0 || decoded.size() < expected))
      throw DOCDRV::CDrvException(DOCDRV::E_UNKNOWN_ERROR);
    std::int32_t dictLength = 0;
    converted = InlineImageWithFlate(dictTextBegin, dictTextBegin + dictText.size(), decoded.data(), decoded.size(),
                                     dictLength);
    r->Length = static_cast<std::int32_t>(converted.size());
    r->Bytes = reinterpret_cast<const std::uint8_t*>(m_List.CopyString(converted.data(), converted.size()));
    r->Visible = m_Visible ? 1 : 0;
    r->DictLength = dictLength;
    r->Interpolate = dict.Interpolate ? 1 : 0;
    return;
  }
  if (m_ColorTarget && ConvertInlineImage(dict, expected, decoded, converted)) {
    r->SpaceName = nullptr;
    r->Length = static_cast<std::int32_t>(converted.size());
    r->Bytes = reinterpret_cast<const std::uint8_t*>(m_List.CopyString(converted.data(), converted.size()));
  } else {
    // BI, the dictionary and the data with its EI as they stood.
    std::string text = joined ? "BI " : std::string(reinterpret_cast<const char*>(begin), dictBegin - begin);
    text += dictText;
    text.append(reinterpret_cast<const char*>(id), static_cast<std::size_t>(end - id));
    r->Length = static_cast<std::int32_t>(text.size());
    r->Bytes = reinterpret_cast<const std::uint8_t*>(m_List.CopyString(text.data(), text.size()));
  }
  r->Visible = m_Visible ? 1 : 0;
  r->DictLength = static_cast<std::int32_t>((joined ? 3 : dictBegin - begin) + static_cast<std::ptrdiff_t>(dictText.size()));
  r->Interpolate = dict.Interpolate ? 1 : 0;
}

} // namespace Tarvoni
