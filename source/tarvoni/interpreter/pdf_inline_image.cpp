// Inline images: BI dictionary ID data EI. The dictionary is read from the
// content bytes, the data decoded where the engine's filters can and
// copied otherwise, and the image reported to the receiver.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"
#include "foundation/drv_decode_stream.h"
#include "foundation/drv_stream_errors.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/interpreter/inline_image_dict.h"
#include "tarvoni/interpreter/inline_image_space.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace Tarvoni {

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
  CInlineDictReader r(m_Cur, m_End);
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
    } else if (key == "/W" || key == "/Width" || key == "/H" || key == "/Height") {
      // A size written with a fraction is read as its integer part, and
      // the fraction is blanked in the content.
      const std::uint8_t* fraction = nullptr;
      if (!r.Unsigned(key[1] == 'W' ? width : height, &fraction)) return kErrUndefinedOperator;
      if (fraction) Repair(fraction, m_Cur, ' ');
    } else if (key == "/CS" || key == "/ColorSpace") {
      if (!ReadInlineColorSpace(r, m_Resources.get(), image.InlineSpace)) return kErrInlineColorSpace;
      components = image.InlineSpace.Space.Components;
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
        const std::int32_t code = InlineFilterCode(name);
        if (code < 0) return kErrUnknownImageFilter;
        codes.push_back(static_cast<std::uint32_t>(code));
        if (!array || codes.size() > 16) break;
      }
      if (array) {
        r.SkipSpace();
        if (m_Cur < m_End && *m_Cur == ']') ++m_Cur;
      }
    } else if (key == "/IM" || key == "/ImageMask") {
      image.ImageMask = ReadInlineBool(r);
    } else if (key == "/I" || key == "/Interpolate") {
      image.Interpolate = ReadInlineBool(r);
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
  // A dictionary that runs to the end of the content goes on with what it
  // gave: its data, which the content cannot hold, ends the run below.
  if (!sawID || width <= 0 || height <= 0) Log(__LINE__, "Content stream contains a damaged inline image!", false);
  if (sawID) {
    m_Cur += 2;                  // ID
    if (m_Cur < m_End) ++m_Cur;  // and the one byte after it
  }
  // A device space stands for the default space of its family where the
  // receiver draws with default spaces, as painted colours do.
  const TInlineColorSpace& named = image.InlineSpace;
  if (named.Given && named.Space.Kind >= esDeviceRGB && named.Space.Kind <= esDeviceGray) {
    if (!m_DefaultsRead) ReadDefaultSpaces();
    if (m_Defaults[named.Space.Kind].Kind >= 0) image.InlineSpace.Space = m_Defaults[named.Space.Kind];
  }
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
    CInlineDictReader pr(p, m_End);
    pr.SkipSpace();
    const bool array = p < m_End && *p == '[';
    if (array) ++p;
    // A single value belongs to the first filter; a JBIG2 filter anywhere
    // in the list has parameters it cannot take here.
    for (std::size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] == DOCDRV::dfJBIG2Decode) return kErrContentEnum;
      if (array || i == 0) params[i] = ReadInlineDecodeParams(pr, codes[i]);
    }
  }
  for (std::size_t i = 0; i < codes.size(); ++i) filters.Append(codes[i], params[i].release());

  // EI directly followed by a delimiter or the end of the content: the
  // cursor goes past it, and the result is where it starts (the content
  // end when there is none).
  auto findEndMarker = [&]() -> const std::uint8_t* {
    while (m_Cur + 1 < m_End) {
      if (m_Cur[0] == 'E' && m_Cur[1] == 'I' && (m_Cur + 2 >= m_End || CInlineDictReader::IsDelimiter(m_Cur[2]))) {
        const std::uint8_t* marker = m_Cur;
        m_Cur += 2;
        SkipSpace();
        return marker;
      }
      ++m_Cur;
    }
    m_Cur = m_End;
    return m_End;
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
      // The data are kept for receivers that decode them: up to the end
      // marker and without the white-space byte that must precede it.
      const std::uint8_t* dataStart = m_Cur;
      const std::uint8_t* dataEnd = findEndMarker();
      if (dataEnd > dataStart && dataEnd[-1] <= 0x20) --dataEnd;
      image.Undecoded = true;
      image.Data.assign(dataStart, dataEnd);
    } else {
      image.Data.assign(d.Data, d.Data + d.Size);
      if (owned) std::free(d.Data);
      if (rc > 0 && rc <= m_End - m_Cur) m_Cur += rc;
      findEndMarker();
      // Fax data decode with white as set bits and report the turn their
      // BlackIs1 asks for: one-bit rows, masks or gray, come back with the
      // bits they were made of, as those of an image object do.
      if (d.Invert && (image.ImageMask || (image.BitsPerComponent == 1 && components == 1)))
        for (std::uint8_t& b : image.Data) b = static_cast<std::uint8_t>(~b);
    }
  } else {
    const std::uint64_t bpc = bits ? static_cast<std::uint64_t>(bits) : 1u;
    const std::uint64_t comps = components > 0 ? static_cast<std::uint64_t>(components) : 1u;
    // Sizes whose product passes 64 bits would wrap to a short length; such
    // an image is longer than any content.
    const std::uint64_t available = static_cast<std::uint64_t>(m_End - m_Cur);
    const std::uint64_t pixelBits = bpc * comps;  // both below 2^31
    const std::uint64_t columns = static_cast<std::uint64_t>(width);
    if (columns != 0 && pixelBits > (UINT64_MAX - 7) / columns) return kErrDamagedInlineImage;
    const std::uint64_t row = (pixelBits * columns + 7) / 8;
    const std::uint64_t rows = static_cast<std::uint64_t>(height);
    if (row != 0 && rows > available / row) return kErrDamagedInlineImage;
    const std::uint64_t length = row * rows;
    if (length >= available) return kErrDamagedInlineImage;
    image.Data.assign(m_Cur, m_Cur + length);
    m_Cur += length;
    SkipSpace();
    // Up to the I of EI; stray bytes before it become line ends (an E is
    // kept: it may begin the EI).
    for (; m_Cur < m_End && *m_Cur != 'I'; ++m_Cur)
      if (*m_Cur != 'E') Repair(m_Cur, m_Cur + 1, '\n');
    if (m_Cur < m_End) ++m_Cur;
    SkipSpace();
  }
  m_Count = 0;
  if (!m_Visible) return 0;
  return m_Receiver.InsertImage(image, 0, true);
}

} // namespace Tarvoni
