/*
 * Converts rows of image samples to RGB (target 0), CMYK (target 1) or gray (other targets),
 * directly, through lookup tables, through a colour space object or through an lcms2 transform.
 * Init comes first: it stores the target, component count and decode ranges, then lets the
 * converter derive its key and decode steps from them. ConvertRow then handles one row at a time.
 * With a colour key, the converters that test it append an alpha byte to each pixel, 0 for masked
 * and 255 for opaque, so the output row needs room for it.
 */
#include "image/drv_color_conv.h"

#include <lcms2.h>

#include <cstdlib>
#include <cstring>

#include "foundation/drv_exception.h"
#include "image/image_color_space.h"

namespace DOCDRV {
namespace CLR {

namespace {

// Masked pixels of every layout with alpha.
void WriteMasked(int target, std::uint8_t* d) noexcept {
  // Masked pixels are white without opacity; in CMYK white means no ink, hence all zeros. One byte
  // more than the target's component count is written.
  if (target == 0) {
    d[0] = d[1] = d[2] = 255;
    d[3] = 0;
  } else if (target == 1) {
    d[0] = d[1] = d[2] = d[3] = d[4] = 0;
  } else {
    d[0] = 255;
    d[1] = 0;
  }
}

// The weights add up to 256 and 128 rounds the result, so white stays exact: (255 * 256 + 128) >>
// 8 = 255.
std::uint8_t Gray(std::uint32_t r, std::uint32_t g, std::uint32_t b) noexcept {
  return static_cast<std::uint8_t>((77 * r + 151 * g + 28 * b + 128) >> 8);
}

std::uint8_t CMYKToGray(std::uint32_t c, std::uint32_t m, std::uint32_t y, std::uint32_t k) noexcept {
  std::uint32_t s = ((77 * c + 151 * m + 28 * y + 128) >> 8) + k;
  return s >= 256 ? 0 : static_cast<std::uint8_t>(255 - s);
}

// Combines ink and black as c + k - c * k, scaled to bytes. Adding 255 before the shift keeps full
// ink exact: for c = k = 255 the product term is 255 and the result 0.
std::uint8_t CMYKToAdditive(int c, int k) noexcept {
  int v = 255 - (c + k - ((c * k + 255) >> 8));
  return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Writes one device pixel of n source components (3 RGB, 4 CMYK, else gray)
// in the target's model; returns the bytes written.
int WriteDevicePixel(const std::uint8_t* s, int n, int target, std::uint8_t* d) noexcept {
  if (n == 3) {
    if (target == 0) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      return 3;
    }
    if (target == 1) {
      std::uint8_t c = static_cast<std::uint8_t>(255 - s[0]);
      std::uint8_t m = static_cast<std::uint8_t>(255 - s[1]);
      std::uint8_t y = static_cast<std::uint8_t>(255 - s[2]);
      // The ink common to all three moves to black: RGB 200, 100, 50 inverts to 55, 155, 205, so k
      // is 55 and the output is 0, 100, 150, 55.
      std::uint8_t k = c < m ? c : m;
      if (y < k) k = y;
      d[0] = static_cast<std::uint8_t>(c - k);
      d[1] = static_cast<std::uint8_t>(m - k);
      d[2] = static_cast<std::uint8_t>(y - k);
      d[3] = k;
      return 4;
    }
    d[0] = Gray(s[0], s[1], s[2]);
    return 1;
  }
  if (n == 4) {
    if (target == 0) {
      d[0] = CMYKToAdditive(s[0], s[3]);
      d[1] = CMYKToAdditive(s[1], s[3]);
      d[2] = CMYKToAdditive(s[2], s[3]);
      return 3;
    }
    if (target == 1) {
      std::memcpy(d, s, 4);
      return 4;
    }
    d[0] = CMYKToGray(s[0], s[1], s[2], s[3]);
    return 1;
  }
  if (target == 0) {
    d[0] = d[1] = d[2] = s[0];
    return 3;
  }
  if (target == 1) {
    d[0] = d[1] = d[2] = 0;
    d[3] = static_cast<std::uint8_t>(255 - s[0]);
    return 4;
  }
  d[0] = s[0];
  return 1;
}

// Maps 0..1 to 0..255 with rounding: 0.5 gives 127.5 + 0.5 = 128. Range checks precede the cast
// because converting an out-of-range double to int is undefined.
std::uint8_t DecodeByte(float v) noexcept {
  double x = static_cast<double>(v) * 255.0;
  x += x > 0 ? 0.5 : -0.5;
  if (!(x >= 1.0)) return 0;  // negatives, values that truncate to 0, NaN
  if (x >= 255) return 255;
  return static_cast<std::uint8_t>(static_cast<int>(x));
}

} // namespace

int ColorConvTargetComponents(int target) noexcept { return target == 0 ? 3 : target == 1 ? 4 : 1; }

IColorConv::IColorConv() noexcept {
  for (int i = 0; i < kMaxComponents; ++i) {
    m_Decode[2 * i] = 0;
    m_Decode[2 * i + 1] = 255;
  }
}

IColorConv::~IColorConv() = default;

void IColorConv::Init(const float* decode, std::uint32_t decodeCount, bool colorKey,
                      const std::uint16_t* keyRanges, IImageColorSpace* cs, int components,
                      int target) {
  m_ColorSpace = cs;
  m_Target = target;
  m_ColorKey = colorKey ? 1 : 0;
  // A colour space overrides the caller's component count. The clamp that follows keeps later
  // loops within the fixed-size arrays.
  m_Components = cs ? cs->GetNumComponents() : components;
  if (m_Components < 0) m_Components = 0;
  if (m_Components > kMaxComponents) m_Components = kMaxComponents;
  std::uint32_t need = 2u * static_cast<std::uint32_t>(m_Components);
  // A decode array with fewer than two values per component is ignored as a whole, leaving the
  // full range 0 to 255.
  if (decode && need > 0 && decodeCount >= need) {
    m_DecodeFlag = 1;
    for (std::uint32_t i = 0; i < need; ++i) m_Decode[i] = DecodeByte(decode[i]);
  } else {
    m_DecodeFlag = 0;
    for (int i = 0; i < kMaxComponents; ++i) {
      m_Decode[2 * i] = 0;
      m_Decode[2 * i + 1] = 255;
    }
  }
  // Must follow the assignments above: the converters' versions of SetColorKey and PrepareDecode
  // read m_Components and m_Decode.
  if (m_ColorKey && keyRanges) SetColorKey(keyRanges);
  PrepareDecode();
}

// ---------------------------------------------------------------------------
// Device to device

int CConvDeviceToDevice::SourceComponents() const noexcept {
  return m_Components == 3 ? 3 : m_Components == 4 ? 4 : 1;
}

// Stores each pair with the upper limit first, the reverse of the incoming order; ConvertRow
// compares accordingly. CConvPDFCSToDevice keeps the lower limit first, so the two key layouts are
// not interchangeable.
void CConvDeviceToDevice::SetColorKey(const std::uint16_t* ranges) {
  int n = m_Components == 3 || m_Components == 4 ? m_Components : 1;
  for (int i = 0; i < n; ++i) {
    m_Key[2 * i] = static_cast<std::uint8_t>(ranges[2 * i + 1]);
    m_Key[2 * i + 1] = static_cast<std::uint8_t>(ranges[2 * i]);
  }
}

void CConvDeviceToDevice::PrepareDecode() {
  int n = m_Components;
  if (n != 1 && n != 3 && n != 4) return;
  for (int i = 0; i < n; ++i) {
    m_Steps[i].Min = m_Decode[2 * i];
    // The range is signed: an inverted decode pair of 1 and 0 gives Min 255 and Range -255.
    m_Steps[i].Range = static_cast<int>(m_Decode[2 * i + 1]) - static_cast<int>(m_Decode[2 * i]);
  }
}

void CConvDeviceToDevice::ConvertRow(const std::uint8_t* src, std::uint8_t* dst, int count) {
  const int n = SourceComponents();
  // A gray source of another component count still advances by its own
  // pixel size.
  const int stride = m_Components > 0 ? m_Components : 1;
  const int outN = ColorConvTargetComponents(m_Target);
  if (!m_DecodeFlag && !m_ColorKey) {
    // A plain copy is valid only if source and target share the colour model and pixels are
    // tightly packed. Two-component input, for instance, has n = 1 but stride 2.
    if (n == outN && ((n == 1 && m_Target != 0 && m_Target != 1) || (n == 3 && m_Target == 0) ||
                      (n == 4 && m_Target == 1)) && stride == n) {
      std::memcpy(dst, src, static_cast<std::size_t>(count) * static_cast<std::size_t>(n));
      return;
    }
    for (int i = 0; i < count; ++i, src += stride) dst += WriteDevicePixel(src, n, m_Target, dst);
    return;
  }
  std::uint8_t px[4];
  for (int i = 0; i < count; ++i, src += stride) {
    if (m_ColorKey) {
      bool masked = true;
      for (int c = 0; c < n; ++c) {
        // The key is compared with the raw samples, before the decode step changes them.
        if (src[c] < m_Key[2 * c + 1] || src[c] > m_Key[2 * c]) {
          masked = false;
          break;
        }
      }
      if (masked) {
        WriteMasked(m_Target, dst);
        dst += outN + 1;
        continue;
      }
    }
    for (int c = 0; c < n; ++c) px[c] = m_Steps[c].Apply(src[c]);
    dst += WriteDevicePixel(px, n, m_Target, dst);
    if (m_ColorKey) *dst++ = 255;
  }
}

// ---------------------------------------------------------------------------
// 1-bit lookup

int CConv1LutToDevice::EntrySize() const noexcept {
  return ColorConvTargetComponents(m_Target) + (m_Alpha ? 1 : 0);
}

// m_Source holds the entries for bit 0 and bit 1 back to back. They are swapped when exactly one
// flag is set, as two inversions cancel out. The entry size depends on m_Target, so this has to
// run after Init.
void CConv1LutToDevice::SetPolarity(bool decodeInverted, std::uint8_t decoderInverted) {
  const int size = EntrySize();
  const bool swap = decodeInverted != (decoderInverted != 0);
  std::memcpy(m_Pair[swap ? 1 : 0], m_Source, static_cast<std::size_t>(size));
  std::memcpy(m_Pair[swap ? 0 : 1], m_Source + size, static_cast<std::size_t>(size));
  m_PairReady = true;
}

void CConv1LutToDevice::ConvertRow(const std::uint8_t* src, std::uint8_t* dst, int count) {
  if (!m_PairReady) SetPolarity(false, 0);
  const int size = EntrySize();
  for (int i = 0; i < count; ++i) {
    // Pixels are packed from the most significant bit: pixel 10 is in byte 1, at shift 7 - 2 = 5.
    const int bit = (src[i >> 3] >> (7 - (i & 7))) & 1;
    const std::uint8_t* e = m_Pair[bit];
    for (int c = 0; c < size; ++c) dst[c] = e[c];
    dst += size;
  }
}

// ---------------------------------------------------------------------------
// 8-bit lookup

void CConvLutToDevice::PrepareDecode() {
  m_Step.Min = m_Decode[0];
  m_Step.Range = static_cast<int>(m_Decode[1]) - static_cast<int>(m_Decode[0]);
}

void CConvLutToDevice::ConvertRow(const std::uint8_t* src, std::uint8_t* dst, int count) {
  const int size = ColorConvTargetComponents(m_Target) + (m_Alpha ? 1 : 0);
  for (int i = 0; i < count; ++i) {
    // Decoding changes the table index, not the colour, so the table must also cover the decoded
    // indexes.
    const std::uint8_t index = m_DecodeFlag ? m_Step.Apply(src[i]) : src[i];
    const std::uint8_t* e = m_Table + static_cast<std::size_t>(index) * static_cast<std::size_t>(size);
    for (int c = 0; c < size; ++c) dst[c] = e[c];
    dst += size;
  }
}

// ---------------------------------------------------------------------------
// Through the PDF colour space

void CConvPDFCSToDevice::SetColorKey(const std::uint16_t* ranges) {
  for (int i = 0; i < m_Components; ++i) {
    m_Key[2 * i] = static_cast<std::uint8_t>(ranges[2 * i]);
    m_Key[2 * i + 1] = static_cast<std::uint8_t>(ranges[2 * i + 1]);
  }
}

void CConvPDFCSToDevice::PrepareDecode() {
  for (int i = 0; i < m_Components; ++i) {
    m_Steps[i].Min = m_Decode[2 * i];
    m_Steps[i].Range = static_cast<int>(m_Decode[2 * i + 1]) - static_cast<int>(m_Decode[2 * i]);
  }
}

void CConvPDFCSToDevice::ConvertRow(const std::uint8_t* src, std::uint8_t* dst, int count) {
  const int n = m_Components;
  const int outN = ColorConvTargetComponents(m_Target);
  IImageColorSpace* cs = m_ColorSpace;
  for (int i = 0; i < count; ++i, src += n) {
    const std::uint8_t* px = src;
    if (m_ColorKey) {
      bool masked = true;
      for (int c = 0; c < n; ++c) {
        if (src[c] < m_Key[2 * c] || src[c] > m_Key[2 * c + 1]) {
          masked = false;
          break;
        }
      }
      // With a key but no colour space there is nothing to convert with, so every pixel comes out
      // as masked.
      if (masked || !cs) {
        WriteMasked(m_Target, dst);
        dst += outN + 1;
        continue;
      }
    }
    // Decoded samples go to a scratch pixel, which leaves the source row unmodified.
    if (m_DecodeFlag || m_ColorKey) {
      for (int c = 0; c < n; ++c) m_Scratch[c] = m_Steps[c].Apply(src[c]);
      px = m_Scratch;
    }
    if (cs) {
      if (m_Target == 0) cs->ConvertToRGB(px, dst);
      else if (m_Target == 1) cs->ConvertToCMYK(px, dst);
      else cs->ConvertToGray(px, dst);
    } else {
      // Zeros mean black for RGB and gray, but no ink for CMYK.
      std::memset(dst, 0, static_cast<std::size_t>(outN));
    }
    dst += outN;
    if (m_ColorKey) *dst++ = 255;
  }
}

// ---------------------------------------------------------------------------
// Colour-managed

CConvICCToDevice::~CConvICCToDevice() { std::free(m_Row); }

// Reads four pairs whatever the component count, so ranges must hold eight values. The upper limit
// is stored first, as Masked and ConvertTable expect.
void CConvICCToDevice::SetColorKey(const std::uint16_t* ranges) {
  for (int i = 0; i < 4; ++i) {
    m_Key[2 * i] = static_cast<std::uint8_t>(ranges[2 * i + 1]);
    m_Key[2 * i + 1] = static_cast<std::uint8_t>(ranges[2 * i]);
  }
  m_ColorKey = 1;
}

void CConvICCToDevice::PrepareDecode() {
  for (int i = 0; i < 4; ++i) {
    m_Steps[i].Min = m_Decode[2 * i];
    m_Steps[i].Range = static_cast<int>(m_Decode[2 * i + 1]) - static_cast<int>(m_Decode[2 * i]);
  }
}

// Call after Init, since it reads the target and decode flag, and before ConvertRow. The row
// buffer is needed only for decoding whole rows ahead of a transform; tables need none, and keyed
// rows go pixel by pixel. width must cover the largest count converted later.
void CConvICCToDevice::PrepareOutput(void* transform, const std::uint8_t* table, int width) {
  m_Transform = transform;
  m_Table = table;
  m_OutComponents = ColorConvTargetComponents(m_Target);
  if (table || !m_DecodeFlag || m_ColorKey || width <= 0) return;
  const std::uint64_t need = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(
                                 m_Components > 0 ? m_Components : 1);
  if (need <= m_RowCapacity) return;
  if (need > 0x7FFFFFFFu) throw CDrvException(E_OUT_OF_MEMORY);
  // The result goes to a local first, so on failure m_Row still owns the old block and the
  // destructor frees it.
  void* grown = std::realloc(m_Row, static_cast<std::size_t>(need));
  if (!grown) throw CDrvException(E_OUT_OF_MEMORY);
  m_Row = static_cast<std::uint8_t*>(grown);
  m_RowCapacity = static_cast<std::uint32_t>(need);
}

bool CConvICCToDevice::Masked(const std::uint8_t* px) const noexcept {
  const int n = m_Components < 4 ? m_Components : 4;
  for (int c = 0; c < n; ++c)
    if (px[c] < m_Key[2 * c + 1] || px[c] > m_Key[2 * c]) return false;
  return true;
}

void CConvICCToDevice::ConvertTable(const std::uint8_t* src, std::uint8_t* dst, int count) const {
  const int size = m_OutComponents;
  for (int i = 0; i < count; ++i) {
    if (m_ColorKey && src[i] >= m_Key[1] && src[i] <= m_Key[0]) {
      WriteMasked(m_Target, dst);
      dst += size + 1;
      continue;
    }
    const std::uint8_t index = m_DecodeFlag ? m_Steps[0].Apply(src[i]) : src[i];
    std::memcpy(dst, m_Table + static_cast<std::size_t>(index) * static_cast<std::size_t>(size),
                static_cast<std::size_t>(size));
    dst += size;
    if (m_ColorKey) *dst++ = 255;
  }
}

void CConvICCToDevice::ConvertTransform(const std::uint8_t* src, std::uint8_t* dst, int count) {
  if (!m_Transform || count <= 0) return;
  const int n = m_Components;
  if (!m_DecodeFlag && !m_ColorKey) {
    cmsDoTransform(static_cast<cmsHTRANSFORM>(m_Transform), src, dst, static_cast<cmsUInt32Number>(count));
    return;
  }
  if (n != 1 && n != 3 && n != 4) return;
  if (!m_ColorKey) {
    // A missing or short buffer leaves dst unwritten, which is why PrepareOutput must have seen a
    // sufficient width.
    if (!m_Row || m_RowCapacity < static_cast<std::uint32_t>(count) * static_cast<std::uint32_t>(n)) return;
    const std::size_t total = static_cast<std::size_t>(count) * static_cast<std::size_t>(n);
    // The remainder selects the component's step: with three components, sample 7 uses step 1.
    for (std::size_t i = 0; i < total; ++i) m_Row[i] = m_Steps[i % static_cast<std::size_t>(n)].Apply(src[i]);
    cmsDoTransform(static_cast<cmsHTRANSFORM>(m_Transform), m_Row, dst, static_cast<cmsUInt32Number>(count));
    return;
  }
  // Each pixel is transformed singly because an alpha byte follows it in the output. Unlike in the
  // table path, a masked pixel keeps its converted colour and only its alpha is 0.
  for (int i = 0; i < count; ++i, src += n) {
    for (int c = 0; c < n; ++c) m_Pixel[c] = m_Steps[c].Apply(src[c]);
    cmsDoTransform(static_cast<cmsHTRANSFORM>(m_Transform), m_Pixel, dst, 1);
    dst += m_OutComponents;
    *dst++ = Masked(src) ? 0 : 255;
  }
}

void CConvICCToDevice::ConvertRow(const std::uint8_t* src, std::uint8_t* dst, int count) {
  if (m_Table) ConvertTable(src, dst, count);
  else ConvertTransform(src, dst, count);
}

} // namespace CLR
} // namespace DOCDRV
