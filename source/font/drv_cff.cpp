// Reading a CFF program: header, INDEXes, DICTs, charset, encoding, FDArray
// and FDSelect; glyph widths and outlines through the charstring
// interpreter. The subset writer is in drv_cff_subset.cpp.
#include "font/drv_cff.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "font/drv_font_stream.h"
#include "font/drv_glyph_names.h"
#include "foundation/drv_crc32.h"
#include "foundation/drv_errlog.h"
#include "font/drv_glyph_outline.h"
#include "font/drv_standard_strings.h"
#include "font/drv_type2_charstring.h"

namespace DRV_FONT {

namespace {

const char kCFFSourceFile[] = "source/font/drv_cff";

constexpr int kMaxDictOperands = 97;

// A CFF real operand: nibbles of digits, '.', 'E', 'E-', '-' up to 0xF.
// Returns the position after it; throws when it runs past the end.
const std::uint8_t* ReadReal(const std::uint8_t* p, const std::uint8_t* end, double& value) {
  double mantissa = 0, scale = 1;
  bool negative = false, afterPoint = false, inExponent = false, expNegative = false;
  int exponent = 0;
  for (;;) {
    if (p >= end) Throw(E_ERR_READING_FONT);
    const std::uint8_t byte = *p++;
    for (int half = 0; half < 2; ++half) {
      const int nib = half == 0 ? byte >> 4 : byte & 0xF;
      if (nib == 0xF) {
        double v = mantissa / scale;
        if (inExponent) {
          if (exponent > 300) exponent = 300;
          v *= std::pow(10.0, expNegative ? -exponent : exponent);
        }
        value = negative ? -v : v;
        return p;
      }
      if (nib <= 9) {
        if (inExponent) {
          if (exponent < 1000) exponent = exponent * 10 + nib;
        } else {
          mantissa = mantissa * 10 + nib;
          if (afterPoint) scale *= 10;
        }
      } else if (nib == 0xA) {
        afterPoint = true;
      } else if (nib == 0xB || nib == 0xC) {
        inExponent = true;
        expNegative = nib == 0xC;
      } else if (nib == 0xE) {
        negative = true;
      }
    }
  }
}

// A DICT number as the font's fields hold it: fraction digits past the
// seventh say nothing, and the rest is taken to the nearest 1/65536.
// Outside the 16.16 range (or not a number) it counts as 0.
std::int64_t Fixed16(double v) noexcept {
  if (!(v == v) || v >= 32768.0 || v <= -32768.0) return 0;
  const double cut = std::trunc(v * 1e7 + (v < 0 ? -1e-6 : 1e-6)) / 1e7;
  return std::llround(cut * 65536.0);
}

// A 16.16 number to the nearest integer, halves away from zero.
std::int32_t RoundHalfAway(double v) noexcept {
  if (v == std::floor(v) && v <= 2147483647.0 && v >= -2147483647.0) return static_cast<std::int32_t>(v);
  const std::int64_t f = Fixed16(v);
  const std::int64_t a = ((f < 0 ? -f : f) + 0x8000) >> 16;
  return static_cast<std::int32_t>(f < 0 ? -a : a);
}

// A FontMatrix value times 1000 in 16.16, kept within 32 bits. The
// matrix keeps every fraction digit it is given: cut to seven, 1/4096
// would read as 0.0002441 and give 4097 units per em (1/16384 gives
// 16392), and the glyphs would no longer fill the em they are drawn in.
std::int64_t Fixed1000(double v) noexcept {
  const double f = v * 1000.0 * 65536.0;
  if (!(f == f)) return 0;
  if (f > 2147483647.0) return 2147483647;
  if (f < -2147483647.0) return -2147483647;
  return std::llround(f);
}

// A Private DICT value kept times 1000 in 16.16 (BlueScale,
// ExpansionFactor): read like every other real, to seven fraction digits,
// then scaled, so a value that differs from the default only past the
// seventh digit is the default.
std::int64_t CutFixed1000(double v) noexcept {
  if (!(v == v)) return 0;
  const double cut = std::trunc(v * 1e7 + (v < 0 ? -1e-6 : 1e-6)) / 1e7;
  return Fixed1000(cut);
}

// Units per em from the FontMatrix: a matrix scaling by 1.0 or more is
// first divided by its scale; then the reciprocal of the first value,
// rounded, whose low 16 bits are the units per em (1000 and the identity
// matrix when they are 0).
void SetFontMatrix(TCFFFontDict& dict) noexcept {
  std::int64_t* v = dict.Matrix1000;
  for (int i = 0; i < 6; ++i) v[i] = Fixed1000(dict.FontMatrix[i]);
  std::int64_t m = v[0] < 0 ? -v[0] : v[0];
  dict.MatrixRescaled = m > 65535999;
  if (dict.MatrixRescaled) {
    for (int i = 0; i < 6; ++i) {
      const std::int64_t a = v[i] < 0 ? -v[i] : v[i];
      const std::int64_t r = (a * 65536 + m / 2) / m;
      v[i] = v[i] < 0 ? -r : r;
    }
    m = v[3] < 0 ? -v[3] : v[3];
  }
  const std::int64_t q = (m * 65536 + 500) / 1000;
  const std::uint64_t u = q == 0 ? 0xFFFFFFFFu : ((std::uint64_t{1} << 32) + static_cast<std::uint64_t>(q / 2)) /
                                                       static_cast<std::uint64_t>(q);
  if ((u & 0xFFFF) == 0) {
    const std::int64_t identity[6] = {65536, 0, 0, 65536, 0, 0};
    std::copy(identity, identity + 6, v);
    dict.UnitsPerEm = 1000;
  } else {
    dict.UnitsPerEm = static_cast<std::uint16_t>(u & 0xFFFF);
  }
  for (int i = 0; i < 6; ++i) dict.FontMatrix[i] = static_cast<double>(v[i]) / 65536.0 / 1000.0;
}

// An integer field's value: the integer part of the 16.16 number, taken
// toward minus infinity. Offsets and sizes are integers the 16.16 range
// cannot hold, so an integer operand passes as it is.
std::int32_t Int(double v) noexcept {
  if (!(v == v) || v > 2147483647.0 || v < -2147483648.0) return 0;
  if (v == std::floor(v)) return static_cast<std::int32_t>(v);
  return static_cast<std::int32_t>(Fixed16(v) >> 16);
}

} // namespace

std::int32_t CFFSubrBias(std::uint32_t count) noexcept {
  if (count < 1240) return 107;
  if (count < 33900) return 1131;
  return 32768;
}

CCFF::CCFF(CFontStream* stream, CFontOutput* output, std::uint32_t position)
    : m_Stream(stream), m_Output(output), m_Position(position) {}

CCFF::~CCFF() = default;

void CCFF::Need(std::uint64_t pos, std::uint64_t n) const {
  if (pos > m_Size || n > m_Size - pos) Throw(E_ERR_READING_FONT);
}

std::uint8_t CCFF::U8(std::uint32_t pos) const {
  Need(pos, 1);
  return m_Data[pos];
}

std::uint16_t CCFF::U16(std::uint32_t pos) const {
  Need(pos, 2);
  return static_cast<std::uint16_t>(m_Data[pos] << 8 | m_Data[pos + 1]);
}

void CCFF::ReadIndex(std::uint32_t pos, TCFFIndex& index, bool required, std::uint32_t* endPos) {
  index = TCFFIndex{};
  if (static_cast<std::uint64_t>(pos) + 2 > m_Size) {
    if (required) Throw(E_ERR_READING_FONT);
    if (endPos) *endPos = pos;
    return;
  }
  const std::uint32_t count = U16(pos);
  if (count == 0) {
    if (required) Throw(E_ERR_READING_FONT);
    if (endPos) *endPos = pos + 2;
    return;
  }
  const std::uint8_t offSize = U8(pos + 2);
  const std::uint64_t offsetsPos = static_cast<std::uint64_t>(pos) + 3;
  if (offSize < 1 || offSize > 4) {
    // No offset can be read in such a size: every offset counts as 1 and
    // takes no bytes, so the INDEX holds count empty elements and ends
    // right after its three header bytes.
    index.OffSize = offSize;
    index.Offsets.assign(count + 1, 1);
    index.DataPos = static_cast<std::uint32_t>(offsetsPos);
    if (endPos) *endPos = index.DataPos;
    return;
  }
  Need(offsetsPos, static_cast<std::uint64_t>(count + 1) * offSize);
  index.OffSize = offSize;
  index.Offsets.resize(count + 1);
  const std::uint8_t* p = m_Data + offsetsPos;
  std::uint32_t previous = 1;
  for (std::uint32_t i = 0; i <= count; ++i) {
    std::uint32_t v = 0;
    for (std::uint8_t k = 0; k < offSize; ++k) v = v << 8 | *p++;
    // An offset of 0 marks an element with no data: it is skipped, and the
    // element before it ends at the next offset that is not 0. The others
    // count from 1 and never go back: an offset below the one before it
    // would give an element that ends before it starts.
    if (v != 0 && v < previous) Throw(E_ERR_READING_FONT);
    index.Offsets[i] = v;
    if (v != 0) previous = v;
  }
  index.DataPos = static_cast<std::uint32_t>(offsetsPos + static_cast<std::uint64_t>(count + 1) * offSize);
  // The INDEX ends with its last offset that is not 0.
  Need(index.DataPos, previous - 1);
  if (endPos) *endPos = index.DataPos + previous - 1;
}

void CCFF::ElementRange(const TCFFIndex& index, std::uint32_t element, const std::uint8_t*& start,
                        const std::uint8_t*& end) const {
  if (element >= index.Count()) Throw(E_ERR_READING_FONT);
  const std::uint32_t first = index.Offsets[element];
  std::uint32_t last = first;
  for (std::uint32_t i = element + 1; first != 0 && i <= index.Count(); ++i)
    if (index.Offsets[i] != 0) {
      last = index.Offsets[i];
      break;
    }
  // An element at offset 0, or one no later offset ends, holds no data.
  if (first == 0) last = 1;
  start = m_Data + index.DataPos + (first == 0 ? 1 : first) - 1;
  end = m_Data + index.DataPos + last - 1;
}

void CCFF::ParseDict(const std::uint8_t* p, const std::uint8_t* end, std::vector<TCFFDictEntry>& entries) {
  TCFFDictEntry current;
  const std::uint8_t* operandStart = p;
  int operands = 0;
  while (p < end) {
    const std::uint8_t b = *p;
    if (b <= 26 || b == 31) {
      // An operator (12 b is the two-byte form).
      std::uint16_t op = b;
      if (b == 12) {
        if (end - p < 2) Throw(E_ERR_READING_FONT);
        op = static_cast<std::uint16_t>(256 + p[1]);
        current.Raw.assign(reinterpret_cast<const char*>(operandStart), static_cast<std::size_t>(p - operandStart));
        p += 2;
      } else {
        current.Raw.assign(reinterpret_cast<const char*>(operandStart), static_cast<std::size_t>(p - operandStart));
        p += 1;
      }
      current.Op = op;
      entries.push_back(std::move(current));
      current = TCFFDictEntry{};
      operandStart = p;
      operands = 0;
      continue;
    }
    if (++operands > kMaxDictOperands) Throw(E_CFF_STACK_OVERFLOW);
    double v = 0;
    if (b == 28) {
      if (end - p < 3) Throw(E_ERR_READING_FONT);
      v = static_cast<std::int16_t>(p[1] << 8 | p[2]);
      p += 3;
    } else if (b == 29) {
      if (end - p < 5) Throw(E_ERR_READING_FONT);
      v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[1]) << 24 | p[2] << 16 | p[3] << 8 | p[4]);
      p += 5;
    } else if (b == 30) {
      p = ReadReal(p + 1, end, v);
    } else if (b >= 247 && b <= 250) {
      if (end - p < 2) Throw(E_ERR_READING_FONT);
      v = (b - 247) * 256 + p[1] + 108;
      p += 2;
    } else if (b >= 251 && b <= 254) {
      if (end - p < 2) Throw(E_ERR_READING_FONT);
      v = -(b - 251) * 256 - p[1] - 108;
      p += 2;
    } else if (b == 255) {
      // Reserved: read like the negative two-byte form.
      if (end - p < 2) Throw(E_ERR_READING_FONT);
      v = -(255 - 251) * 256 - p[1] - 108;
      p += 2;
    } else {
      v = static_cast<int>(b) - 139;  // 27 and 32..246
      p += 1;
    }
    current.Values.push_back(v);
  }
}

namespace {

// Operands a Top or Font DICT operator takes (0 for unknown operators,
// which are skipped).
std::size_t TopDictOperands(std::uint16_t op) noexcept {
  switch (op) {
    case 0: case 1: case 2: case 3: case 4: case 13: case 15: case 16: case 17:
    case 256 + 0: case 256 + 1: case 256 + 2: case 256 + 3: case 256 + 4: case 256 + 5: case 256 + 6:
    case 256 + 8: case 256 + 20: case 256 + 21: case 256 + 31: case 256 + 32: case 256 + 33: case 256 + 34:
    case 256 + 35: case 256 + 36: case 256 + 37: case 256 + 38:
      return 1;
    case 18: return 2;
    case 256 + 30: return 3;
    case 5: return 4;
    case 256 + 7: return 6;
    default: return 0;
  }
}

// Operands a Private DICT operator takes; the delta arrays may be empty.
std::size_t PrivateDictOperands(std::uint16_t op) noexcept {
  switch (op) {
    case 10: case 11: case 19: case 20: case 21:
    case 256 + 9: case 256 + 10: case 256 + 11: case 256 + 14: case 256 + 17: case 256 + 18: case 256 + 19:
      return 1;
    default: return 0;
  }
}

// A delta array: the first operands up to the array's size, each the
// running sum of the integer parts before it.
void ReadDeltas(const std::vector<double>& v, std::size_t most, std::vector<std::int32_t>& out) {
  out.clear();
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < v.size() && i < most; ++i) {
    sum += Int(v[i]);
    out.push_back(static_cast<std::int32_t>(std::max<std::int64_t>(INT32_MIN, std::min<std::int64_t>(INT32_MAX, sum))));
  }
}

// One Private DICT entry into the record; unknown operators are not counted.
void ReadPrivateValue(const TCFFDictEntry& e, TCFFPrivateDict& p) {
  const std::vector<double>& v = e.Values;
  const double last = v.empty() ? 0 : v.back();
  switch (e.Op) {
    case 6: ReadDeltas(v, 14, p.BlueValues); break;
    case 7: ReadDeltas(v, 10, p.OtherBlues); break;
    case 8: ReadDeltas(v, 14, p.FamilyBlues); break;
    case 9: ReadDeltas(v, 10, p.FamilyOtherBlues); break;
    case 256 + 12: ReadDeltas(v, 13, p.StemSnapH); break;
    case 256 + 13: ReadDeltas(v, 13, p.StemSnapV); break;
    case 10: p.StdHW = Int(last); break;
    case 11: p.StdVW = Int(last); break;
    case 19: p.HasSubrs = true; break;
    case 20: p.DefaultWidthX = Int(last); break;
    case 21: p.NominalWidthX = Int(last); break;
    case 256 + 9: p.BlueScale1000 = CutFixed1000(last); break;
    case 256 + 10: p.BlueShift = Int(last); break;
    case 256 + 11: p.BlueFuzz = Int(last); break;
    case 256 + 14: p.ForceBold = last != 0; break;
    case 256 + 17: p.LanguageGroup = Int(last); break;
    case 256 + 18: p.ExpansionFactor1000 = CutFixed1000(last); break;
    case 256 + 19: p.InitialRandomSeed = Int(last); break;
    default: return;
  }
  ++p.KnownOperators;
}

} // namespace

void CCFF::ReadFontDict(const std::uint8_t* p, const std::uint8_t* end, TCFFFontDict& dict) {
  ParseDict(p, end, dict.Entries);
  for (const TCFFDictEntry& e : dict.Entries) {
    const std::vector<double>& v = e.Values;
    if (v.size() < TopDictOperands(e.Op)) Throw(E_CFF_STACK_UNDERFLOW);
    auto need = [&](std::size_t k) {
      if (v.size() < k) Throw(E_CFF_STACK_UNDERFLOW);
    };
    auto last = [&](std::size_t k) { return v[v.size() - k]; };
    switch (e.Op) {
      case 15: need(1); dict.Charset = static_cast<std::uint32_t>(Int(last(1))); break;
      case 16: need(1); dict.Encoding = static_cast<std::uint32_t>(Int(last(1))); break;
      case 17: need(1); dict.CharStrings = static_cast<std::uint32_t>(Int(last(1))); break;
      case 18:
        need(2);
        dict.PrivateSize = static_cast<std::uint32_t>(Int(last(2)));
        dict.PrivateOffset = static_cast<std::uint32_t>(Int(last(1)));
        break;
      case 5:
        need(4);
        for (int i = 0; i < 4; ++i) dict.FontBBox[i] = RoundHalfAway(last(4 - i));
        break;
      case 256 + 1: need(1); dict.FixedPitch = last(1) != 0; break;
      case 256 + 2: need(1); dict.ItalicAngle = Int(last(1)); break;
      case 256 + 3: need(1); dict.UnderlinePosition = Int(last(1)); break;
      case 256 + 4: need(1); dict.UnderlineThickness = Int(last(1)); break;
      case 256 + 6: need(1); dict.CharstringType = Int(last(1)); break;
      case 256 + 7:
        need(6);
        for (int i = 0; i < 6; ++i) dict.FontMatrix[i] = last(6 - i);
        dict.HasFontMatrix = true;
        SetFontMatrix(dict);
        break;
      case 256 + 30:
        need(3);
        dict.Registry = static_cast<std::uint16_t>(Int(last(3)));
        dict.Ordering = static_cast<std::uint16_t>(Int(last(2)));
        dict.Supplement = Int(last(1));
        break;
      case 256 + 36: need(1); dict.FDArray = static_cast<std::uint32_t>(Int(last(1))); break;
      case 256 + 37: need(1); dict.FDSelect = static_cast<std::uint32_t>(Int(last(1))); break;
      default: break;
    }
  }
  if (dict.CharstringType != 1 && dict.CharstringType != 2) Throw(E_CFF_UNKNOWN_CHARSTRING);
  if (dict.PrivateSize && dict.PrivateOffset) {
    const std::uint64_t at = static_cast<std::uint64_t>(m_Position) + dict.PrivateOffset;
    Need(at, dict.PrivateSize);
    ParseDict(m_Data + at, m_Data + at + dict.PrivateSize, dict.Private);
    for (const TCFFDictEntry& e : dict.Private) {
      if (e.Values.size() < PrivateDictOperands(e.Op)) Throw(E_CFF_STACK_UNDERFLOW);
      ReadPrivateValue(e, dict.PrivateValues);
      if (e.Values.empty()) continue;
      const double v = e.Values.back();
      if (e.Op == 19) dict.Subrs = Int(v);
      else if (e.Op == 20) dict.DefaultWidthX = Int(v);
      else if (e.Op == 21) dict.NominalWidthX = Int(v);
      else if (e.Op == 11) dict.StdVW = Int(v);
    }
    if (dict.Subrs > 0) {
      ReadIndex(static_cast<std::uint32_t>(at + static_cast<std::uint32_t>(dict.Subrs)), dict.LocalSubrs, false,
                nullptr);
      dict.LocalBias = CFFSubrBias(dict.LocalSubrs.Count());
    }
  }
}

void CCFF::ReadFont() {
  if (!m_Stream || !m_Stream->IsOpen()) Throw(E_ERR_READING_FONT);
  m_Data = m_Stream->At(0);
  m_Size = static_cast<std::uint32_t>(m_Stream->Size());
  Need(m_Position, 4);
  m_Major = m_Data[m_Position];
  m_Minor = m_Data[m_Position + 1];
  const std::uint8_t hdrSize = m_Data[m_Position + 2], offSize = m_Data[m_Position + 3];
  if (m_Major != 1 || hdrSize < 4 || offSize > 4) Throw(E_ERR_READING_FONT);
  std::uint32_t pos = m_Position + hdrSize;
  ReadIndex(pos, m_Names, true, &pos);
  ReadIndex(pos, m_TopDicts, true, &pos);
  ReadIndex(pos, m_Strings, false, &pos);
  ReadIndex(pos, m_GlobalSubrs, false, &pos);
  m_GlobalBias = CFFSubrBias(m_GlobalSubrs.Count());

  const std::uint8_t *s, *e;
  ElementRange(m_Names, 0, s, e);
  m_FontName.assign(reinterpret_cast<const char*>(s), static_cast<std::size_t>(e - s));
  if (m_FontName.size() >= 8 && m_FontName[6] == '+') m_FontName.erase(0, 7);

  ElementRange(m_TopDicts, 0, s, e);
  ReadFontDict(s, e, m_Top);
  if (m_Top.CharStrings == 0) Throw(E_ERR_READING_FONT);
  ReadIndex(m_Position + m_Top.CharStrings, m_CharStrings, true, nullptr);
  if (m_CharStrings.Count() > 65535) Throw(E_ERR_READING_FONT);
  m_GlyphCount = static_cast<std::uint16_t>(m_CharStrings.Count());

  ReadCharset();
  if (IsCIDKeyed()) ReadFDArray();
  else ReadEncoding();

  // The font's units per em: those its (first) glyphs are drawn in. Glyphs
  // of other font dicts are brought to them when drawn or measured.
  m_UnitsPerEm = IsCIDKeyed() && !m_FDs.empty() ? UnitsPerEmOf(m_FDs[0]) : m_Top.UnitsPerEm;
  m_SubsetOfGlyph.assign(m_GlyphCount, -1);
}

std::int32_t CCFF::ReadROS(TCFFROS& ros, bool& found) noexcept {
  found = false;
  try {
    if (!m_Stream || !m_Stream->IsOpen()) return E_ERR_READING_FONT;
    m_Data = m_Stream->At(0);
    m_Size = static_cast<std::uint32_t>(m_Stream->Size());
    Need(m_Position, 4);
    const std::uint8_t hdrSize = m_Data[m_Position + 2];
    if (m_Data[m_Position] != 1 || hdrSize < 4) return E_ERR_READING_FONT;
    std::uint32_t pos = m_Position + hdrSize;
    ReadIndex(pos, m_Names, true, &pos);
    ReadIndex(pos, m_TopDicts, true, &pos);
    // The quick look needs the first Top DICT whole: offsets of 0 there
    // (an element the full reader would take as empty) are damage.
    if (m_TopDicts.Offsets.size() < 2 || m_TopDicts.Offsets[0] == 0 || m_TopDicts.Offsets[1] == 0)
      return E_ERR_READING_FONT;
    ReadIndex(pos, m_Strings, false, &pos);
    const std::uint8_t *s, *e;
    ElementRange(m_TopDicts, 0, s, e);
    if (e - s > 128) e = s + 128;
    // Exactly three integer operands, then 12 30.
    std::int32_t values[3];
    int count = 0;
    const std::uint8_t* p = s;
    while (p < e && count < 4) {
      const std::uint8_t b = *p;
      if (b == 12 || b <= 21) break;
      if (b == 30) return E_ERR_READING_FONT;  // a real where the collection is
      std::int32_t v = 0;
      if (b == 28) {
        if (e - p < 3) return E_ERR_READING_FONT;
        v = static_cast<std::int16_t>(p[1] << 8 | p[2]);
        p += 3;
      } else if (b == 29) {
        if (e - p < 5) return E_ERR_READING_FONT;
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[1]) << 24 | p[2] << 16 | p[3] << 8 | p[4]);
        p += 5;
      } else if (b >= 247 && b <= 254) {
        if (e - p < 2) return E_ERR_READING_FONT;
        v = b <= 250 ? (b - 247) * 256 + p[1] + 108 : -(b - 251) * 256 - p[1] - 108;
        p += 2;
      } else if (b >= 32 && b <= 246) {
        v = b - 139;
        p += 1;
      } else {
        return 0;
      }
      if (count < 3) values[count] = v;
      ++count;
    }
    if (count != 3 || e - p < 2 || p[0] != 12 || p[1] != 30) return 0;
    if (values[0] < 0 || values[0] > 0xFFFF || values[1] < 0 || values[1] > 0xFFFF) return E_ERR_READING_FONT;
    // The collection's names come straight from the String INDEX: an empty
    // or missing element names no collection.
    auto name = [&](std::int32_t sid) -> std::string {
      if (static_cast<std::uint32_t>(sid) < kStandardStringCount) return StandardString(static_cast<std::uint32_t>(sid));
      const std::uint32_t i = static_cast<std::uint32_t>(sid) - kStandardStringCount;
      if (i >= m_Strings.Count()) Throw(E_ERR_READING_FONT);
      const std::uint8_t *from, *to;
      ElementRange(m_Strings, i, from, to);
      if (from == to) Throw(E_ERR_READING_FONT);
      return std::string(reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from));
    };
    ros.Registry = name(values[0]);
    ros.Ordering = name(values[1]);
    ros.Supplement = values[2];
    std::uint32_t state = 0xFFFFFFFFu;
    DOCDRV::CRC32Str(state, 2, ros.Registry.c_str());
    ros.Key = DOCDRV::CRC32Str(state, 2, ros.Ordering.c_str());
    found = true;
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (...) {
    return DOCDRV::E_UNKNOWN_ERROR;
  }
}

void CCFF::ReadCharset() {
  const std::uint32_t n = m_GlyphCount;
  m_Charset.assign(n, 0);
  const std::uint32_t c = m_Top.Charset;
  if (c == 0) {
    for (std::uint32_t g = 0; g < n; ++g) m_Charset[g] = static_cast<std::uint16_t>(g);
  } else if (c == 1 || c == 2) {
    std::uint32_t count = 0;
    const std::uint16_t* sids = c == 1 ? ExpertCharset(count) : ExpertSubsetCharset(count);
    if (n > count) Throw(E_ERR_READING_FONT);
    for (std::uint32_t g = 0; g < n; ++g) m_Charset[g] = sids[g];
  } else {
    std::uint32_t pos = m_Position + c;
    if (static_cast<std::uint64_t>(m_Position) + c > m_Size) Throw(E_ERR_READING_FONT);
    const std::uint8_t format = U8(pos++);
    std::uint32_t g = 1;
    if (format == 0) {
      for (; g < n; ++g, pos += 2) m_Charset[g] = U16(pos);
    } else if (format == 1 || format == 2) {
      while (g < n) {
        std::uint32_t first = U16(pos);
        std::uint32_t left = format == 1 ? U8(pos + 2) : U16(pos + 2);
        pos += format == 1 ? 3 : 4;
        for (std::uint32_t k = 0; k <= left && g < n; ++k) m_Charset[g++] = static_cast<std::uint16_t>(first + k);
      }
    } else {
      Throw(E_ERR_READING_FONT);
    }
  }
  // A name-keyed glyph names a standard string or a String INDEX entry;
  // a SID past both is a damaged charset.
  if (!IsCIDKeyed()) {
    const std::uint32_t sidBound = kStandardStringCount + m_Strings.Count();
    for (std::uint32_t g = 0; g < n; ++g)
      if (m_Charset[g] >= sidBound) Throw(E_ERR_READING_FONT);
  }
  // SID and glyph in one key, sorted, for the lookups of names and
  // encodings.
  m_SIDOrder.clear();
  m_SIDOrder.reserve(n);
  for (std::uint32_t g = 1; g < n; ++g) m_SIDOrder.push_back(static_cast<std::uint32_t>(m_Charset[g]) << 16 | g);
  std::sort(m_SIDOrder.begin(), m_SIDOrder.end());
  if (IsCIDKeyed()) {
    std::uint32_t bound = 0;
    for (std::uint32_t g = 0; g < n; ++g)
      if (m_Charset[g] + 1u > bound) bound = m_Charset[g] + 1u;
    m_CIDToGlyph.assign(bound, 0);
    for (std::uint32_t g = 0; g < n; ++g) m_CIDToGlyph[m_Charset[g]] = static_cast<std::uint16_t>(g);
  }
}

std::uint16_t CCFF::GlyphOfSID(std::uint16_t sid) const noexcept {
  // The first glyph from glyph 1 on with that SID.
  const std::uint32_t key = static_cast<std::uint32_t>(sid) << 16;
  auto it = std::lower_bound(m_SIDOrder.begin(), m_SIDOrder.end(), key);
  if (it == m_SIDOrder.end() || (*it >> 16) != sid) return 0;
  return static_cast<std::uint16_t>(*it & 0xFFFF);
}

void CCFF::ReadEncoding() {
  std::memset(m_CodeToGlyph, 0, sizeof(m_CodeToGlyph));
  const std::uint32_t e = m_Top.Encoding;
  if (e > 1) {
    m_BuiltInEncoding = true;
    std::uint32_t pos = m_Position + e;
    if (static_cast<std::uint64_t>(m_Position) + e > m_Size) Throw(E_ERR_READING_FONT);
    const std::uint8_t format = U8(pos);
    const std::uint32_t count = U8(pos + 1);
    pos += 2;
    std::uint32_t g = 1;
    if ((format & 0x7F) == 0) {
      for (std::uint32_t k = 0; k < count; ++k, ++g) {
        const std::uint8_t code = U8(pos++);
        if (g < m_GlyphCount) m_CodeToGlyph[code] = static_cast<std::uint16_t>(g);
      }
    } else if ((format & 0x7F) == 1) {
      for (std::uint32_t r = 0; r < count; ++r) {
        const std::uint32_t first = U8(pos), left = U8(pos + 1);
        pos += 2;
        for (std::uint32_t k = 0; k <= left && first + k < 256; ++k, ++g)
          if (g < m_GlyphCount) m_CodeToGlyph[first + k] = static_cast<std::uint16_t>(g);
      }
    } else {
      Throw(E_ERR_READING_FONT);
    }
    if (format & 0x80) {
      const std::uint32_t sups = U8(pos++);
      for (std::uint32_t k = 0; k < sups; ++k, pos += 3) {
        // The first glyph with that SID; SID 0 is .notdef, glyph 0.
        const std::uint8_t code = U8(pos);
        const std::uint16_t sid = U16(pos + 1);
        const std::uint16_t glyph = GlyphOfSID(sid);
        if (glyph || sid == 0) m_CodeToGlyph[code] = glyph;
      }
    }
  } else {
    // The predefined Standard (0) or Expert (1) encoding names each code by
    // SID; the code draws the glyph the charset gives that SID.
    for (std::uint32_t code = 0; code < 256; ++code) {
      const std::uint8_t c8 = static_cast<std::uint8_t>(code);
      const std::uint16_t sid = e == 0 ? StandardEncodingSID(c8) : ExpertEncodingSID(c8);
      if (sid) m_CodeToGlyph[code] = GlyphOfSID(sid);
    }
  }
}

void CCFF::ReadFDArray() {
  TCFFIndex fdArray;
  // Offset 0 is the header, never an FDArray: a CID-keyed font without one
  // has no font dict to draw with.
  if (m_Top.FDArray == 0) Throw(E_ERR_READING_FONT);
  ReadIndex(m_Position + m_Top.FDArray, fdArray, true, nullptr);
  m_FDs.resize(fdArray.Count());
  for (std::uint32_t i = 0; i < fdArray.Count(); ++i) {
    const std::uint8_t *s, *e;
    ElementRange(fdArray, i, s, e);
    ReadFontDict(s, e, m_FDs[i]);
  }
  // FDSelect: a format other than 0 and 3 (also what a missing FDSelect,
  // offset 0, finds: the header's version byte) has no table, and every
  // glyph then uses the first font dict.
  std::uint32_t pos = m_Position + m_Top.FDSelect;
  if (static_cast<std::uint64_t>(m_Position) + m_Top.FDSelect > m_Size) Throw(E_ERR_READING_FONT);
  m_FDSelectFormat = U8(pos++);
  std::uint32_t size = 0;
  if (m_FDSelectFormat == 0) {
    size = m_GlyphCount;
  } else if (m_FDSelectFormat == 3) {
    size = static_cast<std::uint32_t>(U16(pos)) * 3 + 4;
    if (size <= 4) Throw(E_ERR_READING_FONT);
  }
  Need(pos, size);
  m_FDSelect.assign(m_Data + pos, m_Data + pos + size);
}

std::uint8_t CCFF::GetFDIndex(std::uint16_t glyph) const noexcept {
  if (m_FDSelectFormat == 0) return glyph < m_FDSelect.size() ? m_FDSelect[glyph] : 0;
  if (m_FDSelectFormat != 3 || m_FDSelect.size() < 4) return 0;
  const std::uint32_t ranges = static_cast<std::uint32_t>(m_FDSelect[0] << 8 | m_FDSelect[1]);
  const std::uint8_t* r = m_FDSelect.data() + 2;
  for (std::uint32_t i = 0; i < ranges; ++i, r += 3) {
    const std::uint32_t first = static_cast<std::uint32_t>(r[0] << 8 | r[1]);
    const std::uint32_t next = static_cast<std::uint32_t>(r[3] << 8 | r[4]);
    if (glyph < first) return 0;
    if (glyph < next) return r[2];
  }
  return 0;
}

std::uint16_t CCFF::CIDToGID(std::uint32_t cid) const noexcept {
  if (IsCIDKeyed()) return cid < m_CIDToGlyph.size() ? m_CIDToGlyph[cid] : 0;
  return cid < m_GlyphCount ? static_cast<std::uint16_t>(cid) : 0;
}

const TCFFFontDict& CCFF::FontDictOf(std::uint16_t glyph) const {
  if (!IsCIDKeyed()) return m_Top;
  const std::uint8_t fd = GetFDIndex(glyph);
  if (fd >= m_FDs.size()) Throw(E_ERR_READING_FONT);
  return m_FDs[fd];
}

std::uint16_t CCFF::UnitsPerEmOf(const TCFFFontDict& dict) const noexcept {
  const TCFFFontDict& scaling = &dict != &m_Top && dict.IsIdentityMatrix() ? m_Top : dict;
  return scaling.UnitsPerEm ? scaling.UnitsPerEm : 1000;
}

CType2CharString& CCFF::Interpreter(const TCFFFontDict& dict) {
  // Type 1 charstrings in CFF are read but give no glyphs.
  if (dict.CharstringType != 2) Throw(E_CFF_NOT_IMPLEMENTED);
  if (!m_Type2) m_Type2 = std::make_unique<CType2CharString>(*this);
  return *m_Type2;
}

std::int32_t CCFF::GetGlyphWidth(std::uint16_t glyph) {
  if (glyph >= m_GlyphCount) Throw(E_ERR_READING_FONT);
  const TCFFFontDict& dict = FontDictOf(glyph);
  const std::uint8_t *s, *e;
  ElementRange(m_CharStrings, glyph, s, e);
  // The width is the font's (a default width may be any 32-bit number):
  // scaled in 64 bits, and refused when no 32-bit width stands for it.
  const std::int64_t width =
      static_cast<std::int64_t>(Interpreter(dict).GetGlyphWidth(s, e, dict)) * 1000 / UnitsPerEmOf(dict);
  if (width > INT32_MAX || width < INT32_MIN) Throw(E_ERR_READING_FONT);
  return static_cast<std::int32_t>(width);
}

std::uint32_t CCFF::GetUnicode(const char* name) {
  if (!name || !*name) return 0;
  // The glyph of that name (.notdef, glyph 0, included); -1 when none.
  auto glyphNamed = [&](const char* text) -> std::int32_t {
    if (IsCIDKeyed()) return -1;
    for (std::uint32_t g = 0; g < m_Charset.size(); ++g)
      if (GetString(m_Charset[g]) == text) return static_cast<std::int32_t>(g);
    return -1;
  };
  // A font with its own encoding answers with its glyph index.
  if (m_BuiltInEncoding) return static_cast<std::uint32_t>(std::max(glyphNamed(name), 0));
  const bool suffixed = std::strpbrk(name + 1, "._") != nullptr;
  if (suffixed) {
    const std::int32_t g = glyphNamed(name);
    if (g >= 0) return (static_cast<std::uint32_t>(g) | 0xF000u) & 0xFFFF;
    return GlyphNameToUnicode(name);
  }
  if (const std::uint32_t u = GlyphNameToUnicodeExact(name)) return u;
  const std::int32_t g = glyphNamed(name);
  if (g >= 0) return (static_cast<std::uint32_t>(g) | 0xF000u) & 0xFFFF;
  return 0;
}

std::int32_t CCFF::LoadGlyphOutline(std::uint16_t glyph, IGlyphOutlineSink& sink, DOCDRV::CErrLog* log) {
  if (glyph >= m_GlyphCount) Throw(E_ERR_READING_FONT);
  if (IsCIDKeyed() && GetFDIndex(glyph) >= m_FDs.size()) {
    // No font dict to draw the glyph with: the page still renders, the
    // glyph stays empty and the log says why.
    if (log) log->AddMessage(kCFFSourceFile, 1350, "CFF font contains an invalid FDSelect index!", -1, -1);
    return 0;
  }
  const TCFFFontDict& dict = FontDictOf(glyph);
  const std::uint8_t *s, *e;
  ElementRange(m_CharStrings, glyph, s, e);
  // The font matrix the glyph is drawn with: its font dict's, or the top
  // DICT's when the font dict's is the identity. Its linear part places
  // every point (a matrix may stretch, slant or turn the glyph); its
  // translation moves the outline. Both are per 1000 units of the em, so the
  // result is brought to the font's units per em.
  const TCFFFontDict& scaling = &dict != &m_Top && dict.IsIdentityMatrix() ? m_Top : dict;
  if (scaling.IsIdentityMatrix() && UnitsPerEmOf(dict) == m_UnitsPerEm)
    return Interpreter(dict).BuildOutline(s, e, dict, sink);
  struct TransformedSink : IGlyphOutlineSink {
    IGlyphOutlineSink& To;
    double M[6];
    TransformedSink(IGlyphOutlineSink& to, const std::int64_t* matrix1000, double toFontUnits) : To(to) {
      for (int i = 0; i < 6; ++i) M[i] = static_cast<double>(matrix1000[i]) / 65536.0 * toFontUnits;
    }
    double X(double x, double y) const { return M[0] * x + M[2] * y + M[4]; }
    double Y(double x, double y) const { return M[1] * x + M[3] * y + M[5]; }
    void MoveTo(double x, double y) override { To.MoveTo(X(x, y), Y(x, y)); }
    void LineTo(double x, double y) override { To.LineTo(X(x, y), Y(x, y)); }
    void QuadTo(double cx, double cy, double x, double y) override {
      To.QuadTo(X(cx, cy), Y(cx, cy), X(x, y), Y(x, y));
    }
    void CubicTo(double ax, double ay, double bx, double by, double x, double y) override {
      To.CubicTo(X(ax, ay), Y(ax, ay), X(bx, by), Y(bx, by), X(x, y), Y(x, y));
    }
    void Close() override { To.Close(); }
  } transformed(sink, scaling.Matrix1000, static_cast<double>(m_UnitsPerEm) / 1000.0);
  const std::int32_t advance = Interpreter(dict).BuildOutline(s, e, dict, transformed);
  // The advance is a width along the baseline: only the units change.
  return static_cast<std::int32_t>(std::lround(advance * static_cast<double>(m_UnitsPerEm) / UnitsPerEmOf(dict)));
}

std::string CCFF::GetString(std::uint16_t sid) const {
  if (sid < kStandardStringCount) return StandardString(sid);
  const std::uint32_t i = sid - kStandardStringCount;
  if (i >= m_Strings.Count()) return std::string();
  const std::uint8_t *s, *e;
  ElementRange(m_Strings, i, s, e);
  if (s == e) return "undef" + std::to_string(i);
  return std::string(reinterpret_cast<const char*>(s), static_cast<std::size_t>(e - s));
}

std::string CCFF::GlyphName(std::uint16_t glyph) const {
  if (IsCIDKeyed() || glyph >= m_Charset.size()) return std::string();
  return GetString(m_Charset[glyph]);
}

} // namespace DRV_FONT
