// Text encoding and measurement of the font interface: 8-bit and UTF-16
// text to the codes of a PDF string, widths with character spacing, word
// spacing, horizontal scaling and pair kerning, and the numbers of TJ arrays.
#include <cmath>
#include <cstdlib>

#include "foundation/drv_codepage.h"
#include "foundation/drv_codetables.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "foundation/drv_textutil.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace DRV_FONT {

namespace {

// Code points from here to kSymbolLast carry a font's own 8-bit code in their low byte. The
// functions below take that byte directly, so 0xF041 gives code 0x41.
constexpr std::uint32_t kSymbolFirst = 0xF000;
constexpr std::uint32_t kSymbolLast = 0xF8FF;

bool InSymbolRange(std::uint32_t u) noexcept { return u >= kSymbolFirst && u <= kSymbolLast; }

// The formats passed in have the form ")...(": they close the literal string that is open in the
// TJ array, place the number and open the next string. The caller must therefore be inside a
// string, and is inside one again afterwards. When the formatter returns zero or less nothing is
// written, so the string stays open and its syntax intact.
void WriteNumber(DOCDRV::CStream& out, const char* format, double value) {
  char buffer[64];
  const std::int32_t n = DOCDRV::FormatStr(buffer, buffer + sizeof(buffer) - 1, format, value);
  if (n > 0) out.Write(buffer, static_cast<std::uint32_t>(n));
}

// Integer counterpart of WriteNumber. A value of 50 becomes ")50(", so codes written before and
// after it end up in two separate strings of the same array.
void WriteInteger(DOCDRV::CStream& out, std::int32_t value) {
  char buffer[32];
  const std::int32_t n = DOCDRV::FormatStr(buffer, buffer + sizeof(buffer) - 1, ")%d(", value);
  if (n > 0) out.Write(buffer, static_cast<std::uint32_t>(n));
}

// Owns the UTF-16 buffer a CJK decoder fills.
struct TDecodedText {
  // Filled by the decoder through a pointer to this member. The destructor hands it to free(), so
  // the memory must come from the malloc family.
  std::uint16_t* Units = nullptr;
  std::uint32_t Capacity = 0;
  TDecodedText() = default;
  // A copy would hold the same pointer and release it twice, hence neither copying nor assignment.
  TDecodedText(const TDecodedText&) = delete;
  TDecodedText& operator=(const TDecodedText&) = delete;
  ~TDecodedText() { std::free(Units); }
};

// Decodes 8-bit CJK text; the length of the result or a value <= 0.
std::int32_t DecodeCJK(std::int32_t codePage, const char* text, std::uint32_t length,
                       TDecodedText& decoded) {
  const DOCDRV::TCJKDecoder decoder = DOCDRV::GetCJKDecoder(codePage);
  // A code page without decoder gives an error code in place of a length, so callers have to look
  // at the sign before they use the result as a count.
  if (!decoder) return E_CODEPAGE_NOT_SUPPORTED;
  return decoder(reinterpret_cast<const std::uint8_t*>(text), length, &decoded.Units,
                 &decoded.Capacity);
}

// The escaped form of one code byte of a literal string: 1 or 2 bytes in out.
std::uint32_t EscapeCodeByte(std::uint8_t byte, bool raw, std::uint8_t* out) noexcept {
  // Raw output passes the byte through unchanged, for streams that don't use the literal string
  // syntax. Otherwise a nonzero answer of the lookup is the character that follows the backslash.
  // The caller must provide room for two bytes in either case.
  const char escaped = raw ? 0 : DOCDRV::LiteralStringEscape(byte);
  if (escaped) {
    out[0] = '\\';
    out[1] = static_cast<std::uint8_t>(escaped);
    return 2;
  }
  out[0] = byte;
  return 1;
}

// The codes of single-byte text gathered into runs: the stream gets one
// write per run instead of one per character. Whatever else is written to
// the stream goes through Stream(), which writes the run first.
class CCodeRun {
 public:
  // The stream is held by reference and must outlive the run. The destructor writes nothing, so
  // the owner has to call Flush() before it leaves the scope or asks the stream for its position.
  CCodeRun(DOCDRV::CStream& out, bool raw) : m_Out(out), m_Raw(raw) {}
  CCodeRun(const CCodeRun&) = delete;
  CCodeRun& operator=(const CCodeRun&) = delete;
  void Put(std::uint8_t byte) {
    // Room for two bytes is required up front because one code can turn into a backslash pair.
    // With 511 bytes held, 513 exceeds 512 and the buffer is written first; an escape pair is thus
    // never split over two writes.
    if (m_Size + 2 > sizeof(m_Bytes)) Flush();
    m_Size += EscapeCodeByte(byte, m_Raw, m_Bytes + m_Size);
  }
  // Writing the pending codes before the stream is handed out keeps the order right: a kerning
  // number must follow the codes that were put before it.
  DOCDRV::CStream& Stream() {
    Flush();
    return m_Out;
  }
  void Flush() {
    if (m_Size == 0) return;
    m_Out.Write(m_Bytes, m_Size);
    m_Size = 0;
  }

 private:
  DOCDRV::CStream& m_Out;
  bool m_Raw;
  std::uint32_t m_Size = 0;
  // Left uninitialised on purpose of no reading past m_Size: only the first m_Size bytes are
  // defined.
  std::uint8_t m_Bytes[512];
};

}  // namespace

// ------------------------------------------------------------ small pieces

bool IFont::ReadUTF16(const std::uint16_t* text, std::uint32_t length, std::uint32_t& i,
                      std::uint32_t& character) noexcept {
  // The index moves on before any test, so callers that continue after a false result still make
  // progress. On entry i must be less than length.
  const std::uint32_t u = text[i++];
  if (u >= 0xD800 && u <= 0xDBFF) {
    if (i < length && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
      // Each surrogate adds ten bits above 0x10000. For 0xD83D 0xDE00 that is (0x3D << 10) + 0x200
      // + 0x10000 = 0x1F600. The index then steps over the second unit, so the pair counts as one
      // character.
      character = ((u - 0xD800) << 10) + (text[i] - 0xDC00u) + 0x10000;
      ++i;
      return true;
    }
    character = u;  // a lone high surrogate is a character of its own
    return true;
  }
  if (u >= 0xDC00 && u <= 0xDFFF) return false;  // a lone low surrogate is skipped
  character = u;
  return true;
}

// A character is present when the lookup gives something other than the default glyph. Type 1
// fonts are granted the space and the no-break space even without a glyph, since these show
// nothing.
bool IFont::HasGlyph(std::uint32_t value) {
  if (m_Glyphs && m_Glyphs->GetGlyph(value) != m_Glyphs->DefaultGlyph()) return true;
  return GetFontType() == ftType1 && (value == 0x20 || value == 0xA0);
}

// Finds the 8-bit code of a character. Values up to 0xFF are returned as they are, without a look
// at the table; above that the upper half of m_CodeToUnicode is searched. The result 0 means that
// no code was found, but it is also the answer for character 0, so callers must tell the two
// apart.
std::uint8_t IFont::FindCode(std::uint32_t unicode) const noexcept {
  if (unicode <= 0xFF) return static_cast<std::uint8_t>(unicode);
  // The search closes in from both ends of the range: 0x80, 0xFF, 0x81, 0xFE and so on to 0xBF and
  // 0xC0. Its 64 steps cover the 128 codes exactly. When a character is in the table twice, the
  // code closer to its end of the range wins.
  for (std::uint32_t step = 0; step < 64; ++step) {
    if (m_CodeToUnicode[0x80 + step] == unicode) return static_cast<std::uint8_t>(0x80 + step);
    if (m_CodeToUnicode[0xFF - step] == unicode) return static_cast<std::uint8_t>(0xFF - step);
  }
  return 0;
}

// Adds the fallbacks to FindCode. Symbol code points come back whole, 0xF041 as 0xF041, which is
// why callers mask the result with 0xFF. Anything else without a code is noted as a missing glyph
// and becomes '?', so this call can change the font's state.
std::uint32_t IFont::UnicodeToCode(std::uint32_t unicode) {
  const std::uint8_t code = FindCode(unicode);
  if (code != 0 || unicode == 0) return code;
  if (InSymbolRange(unicode)) return unicode;
  AddMissingGlyph(unicode);
  return 0x3F;
}

// Works without the font's own table and records no missing glyph. The soft hyphen is turned into
// a hyphen before the lookup, and a character outside WinAnsi becomes '?'.
std::uint8_t IFont::UnicodeToWinAnsi(std::uint32_t unicode) const {
  if (unicode < 0x80) return static_cast<std::uint8_t>(unicode);
  if (unicode == 0xAD) return 0x2D;
  const int byte = DOCDRV::FindWinAnsiByte(unicode);
  return byte < 0 ? static_cast<std::uint8_t>(0x3F) : static_cast<std::uint8_t>(byte);
}

void IFont::WriteByte(DOCDRV::CStream& out, std::uint8_t byte) {
  std::uint8_t escaped[2];
  out.Write(escaped, EscapeCodeByte(byte, (m_Flags2 & ffRawTextOutput) != 0, escaped));
}

// Writes the high byte first and escapes the two bytes separately, because an escape applies to
// bytes of the string and not to codes. If only the low byte needs one, three bytes go out; four
// is the maximum and the size of the buffer.
void IFont::WriteCode16(DOCDRV::CStream& out, std::uint16_t code) {
  const bool raw = (m_Flags2 & ffRawTextOutput) != 0;
  std::uint8_t escaped[4];
  std::uint32_t n = EscapeCodeByte(static_cast<std::uint8_t>(code >> 8), raw, escaped);
  n += EscapeCodeByte(static_cast<std::uint8_t>(code & 0xFF), raw, escaped + n);
  out.Write(escaped, n);
}

// Makes sure that the glyph manager holds a record for this pair of character and code, and
// returns the glyph's width in font units. Nothing is written to a stream here. The single-byte
// writers call it for each code they show, so the cache in front of the searches matters for
// speed. Without a glyph manager the width is 0.
std::uint32_t IFont::RecordCharCode(std::uint32_t unicode, std::uint16_t code) {
  if (!m_Glyphs) return 0;
  IGlyphManager& glyphs = *m_Glyphs;
  // A code written before with the same character needs no search.
  const bool byte = code <= 0xFF;
  // The cache is indexed by one byte, so codes above 0xFF go through the searches.
  if (byte) {
    if (const TGlyph* known = m_RecordCache.ByCode(glyphs, static_cast<std::uint8_t>(code), unicode))
      return known->Width;
  }
  std::uint32_t width = 0;
  TGlyph* mine = nullptr;  // the record of this code
  // A character may be in use under several codes, and this search can return the record of
  // another one. The second search by code then prevents a duplicate: the record found there is
  // taken only if it stands for the same character.
  TGlyph* record = glyphs.FindByUnicode(unicode);
  if (record != nullptr && record->Code != code) {
    // The character under another code: this code may have its record too.
    TGlyph* own = glyphs.FindByCode(code);
    if (own != nullptr && own->Unicode == unicode) record = own;
  }
  if (record != nullptr) {
    width = record->Width;
    mine = record;
    // The character is known, but not under this code. The new record takes over glyph and width
    // from the known one, which spares the glyph lookup.
    if (record->Code != code) {
      if (record->GlyphID == glyphs.DefaultGlyph()) AddMissingGlyph(code);
      const std::uint16_t glyph = record->GlyphID;
      mine = glyphs.Add(unicode, glyph, static_cast<std::uint16_t>(width), code);
    }
  } else {
    const std::uint16_t glyph = glyphs.GetGlyph(unicode);
    // The default glyph means that the font has no shape for the character. It is still recorded
    // and measured, so the text stays complete, and the code is reported as missing.
    if (glyph == glyphs.DefaultGlyph()) AddMissingGlyph(code);
    width = glyphs.GetGlyphWidth(glyph);
    mine = glyphs.Add(unicode, glyph, static_cast<std::uint16_t>(width), code);
  }
  // Remembered only now, when the record of this very code is settled; the next call with the same
  // code and character returns at the top.
  if (byte) m_RecordCache.RememberCode(glyphs, static_cast<std::uint8_t>(code), mine);
  return width;
}

// Records first and writes afterwards, returning the width of the recorded glyph. Just the low
// byte of code reaches the stream, so the code must fit into 8 bits.
std::uint32_t IFont::WriteCharCode(DOCDRV::CStream& out, std::uint32_t unicode,
                                   std::uint16_t code) {
  const std::uint32_t width = RecordCharCode(unicode, code);
  WriteByte(out, static_cast<std::uint8_t>(code));
  return width;
}

// Needs a glyph manager: m_Glyphs is dereferenced here.
TGlyph* IFont::KnownRecord(std::uint32_t unicode) { return m_RecordCache.ByUnicode(*m_Glyphs, unicode); }

// Returns the plain width of the space. The word spacing isn't part of it, because FinishWidth
// adds that later from the number of spaces; adding it here would count it twice.
std::uint32_t IFont::WriteWordSpacing(DOCDRV::CStream& out, double wordSpacingUnits) {
  // Tw has no effect on two-byte codes: the spacing follows as a TJ number.
  WriteCode16(out, m_SpaceCode16);
  WriteWordSpacingNumber(out, wordSpacingUnits);
  return m_SpaceWidth;
}

void IFont::WriteWordSpacingNumber(DOCDRV::CStream& out, double wordSpacingUnits) {
  // TJ numbers are subtracted from the position, so a widening needs a negative sign: 200 units of
  // word spacing become ")-200.0(". With no spacing the string isn't interrupted.
  if (wordSpacingUnits != 0.0) WriteNumber(out, ")%.1f(", -wordSpacingUnits);
}

// Corrects the position after a glyph whose natural advance differs from the wanted one; both are
// in scaled units. The difference is brought to TJ units, and what isn't written stays in
// m_KernRemainder for the next glyph. Rounding errors therefore don't add up along the line.
void IFont::WriteKerning(DOCDRV::CStream& out, double wanted, double natural) {
  const double scale = m_Scale;
  if (scale == 0.0) return;
  const double r = (natural - wanted + m_KernRemainder) / scale;
  double carried = r;
  // With a scale of 0.001, a natural advance of 0.58 and a wanted one of 0.5 give r = 80: 50 is
  // written and 30 carried. If the next glyph fits exactly, r is 30 and is written then. A wanted
  // advance of 0 skips the stepwise approach, since the glyph is meant to be taken back entirely.
  if (r > 10.0 && wanted != 0.0) {
    // Wanted advances narrower than the glyphs are approached in steps so
    // that a single glyph is never pulled far into its neighbour.
    if (r > 50.0) {
      WriteInteger(out, 50);
      carried = r - 50.0;
    } else {
      const auto i = static_cast<std::int32_t>(std::lround(r));
      if (i != 0) WriteInteger(out, i);
      carried = r - i;
    }
  } else if (r > 10.0 || r < -10.0) {
    // What is written is the rounded value: only the rest is carried on.
    const auto i = static_cast<std::int32_t>(std::lround(r));
    WriteInteger(out, i);
    carried = r - i;
  }
  // Kept in scaled units, as the sum at the top adds it to the advances before dividing.
  m_KernRemainder = static_cast<float>(carried * scale);
}

// An absent glyph is measured with whatever glyph the manager returns for it, so the result agrees
// with the text as shown. No record is created, unlike in RecordCharCode.
std::uint16_t IFont::WidthOfValue(std::uint32_t value) {
  if (!m_Glyphs) return 0;
  return m_Glyphs->GetGlyphWidth(m_Glyphs->GetGlyph(value));
}

// An explicit width table takes precedence over the glyph widths; it is indexed by the code itself
// and not by the character.
std::uint16_t IFont::WidthOfCode(std::uint8_t code) {
  if (m_Widths) return static_cast<std::uint16_t>(m_Widths[code]);
  return WidthOfValue(m_CodeToUnicode[code]);
}

// Maps one UTF-16 unit to the code that is written and to the character behind it. Writers and
// measurement share this function, which keeps the written codes and the measured widths in step.
// Code and value are replaced together by '?' when the code has no character in the table.
void IFont::SingleByteOf(std::uint32_t u, std::uint8_t& code, std::uint32_t& value) {
  if (IsSymbolic()) {
    if (u > kSymbolLast) {
      code = 0x3F;
      value = 0x3F;
      return;
    }
    // Three ranges for a symbolic font: 0x41 is taken as the code itself, a character such as
    // 0x20AC goes through WinAnsi, and 0xF041 gives its low byte 0x41.
    if (u < 0x100)
      code = static_cast<std::uint8_t>(u);
    else if (u < kSymbolFirst)
      code = UnicodeToWinAnsi(u);
    else
      code = static_cast<std::uint8_t>(u & 0xFF);
  } else {
    // The mask reduces symbol code points, which UnicodeToCode returns whole, to their 8-bit code.
    code = static_cast<std::uint8_t>(UnicodeToCode(u) & 0xFF);
  }
  value = m_CodeToUnicode[code];
  if (value == 0) {
    code = 0x3F;
    value = 0x3F;
  }
}

// ------------------------------------------------------------ writers

std::uint64_t IFont::WriteUnicodeRun(DOCDRV::CStream& out, const std::uint16_t* text,
                                     std::uint32_t length, double wsUnits, bool byCode,
                                     std::uint32_t& characters, std::uint32_t& spaces) {
  std::uint64_t sum = 0;
  std::uint32_t i = 0;
  while (i < length) {
    // The space is tested on the raw unit and ahead of the FirstChar filter, so it is written even
    // if FirstChar is higher. It takes its own path because its word spacing has to follow as a
    // number.
    if (text[i] == 0x20) {
      ++i;
      sum += WriteWordSpacing(out, wsUnits);
      ++spaces;
      ++characters;
      continue;
    }
    std::uint32_t character = 0;
    // A skipped unit adds neither width nor character, but the index has moved past it, so the
    // loop ends.
    if (!ReadUTF16(text, length, i, character)) continue;
    if (character < m_Metrics.FirstChar) continue;
    sum += byCode ? WriteUnicodeCode(out, character) : WriteUnicodeGlyph(out, character);
    ++characters;
  }
  return sum;
}

// One body for both text widths: 8-bit text reaches only the glyphs 0 to 255, UTF-16 units reach 0
// to 65535. An index beyond the font's glyph count is replaced by glyph 0 before the comparison
// with the space code, and it counts as a character like the others.
template <class Unit>
std::uint64_t IFont::WriteGlyphIndexRun(DOCDRV::CStream& out, const Unit* text, std::uint32_t length,
                                        double wsUnits, std::uint32_t& characters, std::uint32_t& spaces) {
  std::uint64_t sum = 0;
  const std::uint32_t glyphCount = GetNumGlyphs();
  for (std::uint32_t i = 0; i < length; ++i) {
    std::uint32_t c = text[i];
    if (c >= glyphCount) c = 0;
    if (c == m_SpaceCode) {
      sum += WriteWordSpacing(out, wsUnits);
      ++spaces;
    } else {
      sum += WriteGlyphIndex(out, static_cast<std::uint16_t>(c));
    }
    ++characters;
  }
  return sum;
}

// Writes 8-bit text in the encoding of the current text mode and returns the sum of the glyph
// widths in font units, without any spacing. On entry length is the number of input bytes, on
// return the number of bytes written. Pair kerning is applied in single-byte mode only; a null
// pairKern turns it off.
std::uint64_t IFont::WriteCodesA(DOCDRV::CStream& out, const char* text, std::uint32_t& length,
                                 double wsUnits, std::uint32_t& characters, std::uint32_t& spaces,
                                 std::int64_t* pairKern) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  const std::int64_t start = out.Tell();
  std::uint64_t sum = 0;
  switch (m_TextMode) {
    case tmSingleByte: {
      CCodeRun run(out, (m_Flags2 & ffRawTextOutput) != 0);
      // The value -1 stands for no left neighbour, so the first shown character gets no kerning
      // number.
      std::int32_t previous = -1;
      for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t c = bytes[i];
        if (c < m_Metrics.FirstChar) continue;
        const std::uint32_t u = m_CodeToUnicode[c];
        // The code that will be shown is settled before anything is written, since kerning belongs
        // to the shown pair and its number must come ahead of the right-hand code.
        std::uint8_t shown = c;
        if (u == 0)
          shown = 0x3F;
        else if (u == 0x20)
          shown = 0x20;
        else if (c == 0xAD)
          shown = 0x2D;  // the soft hyphen shows as a hyphen
        if (pairKern) WritePairKerning(run.Stream(), previous, shown, *pairKern);
        previous = shown;
        if (u == 0) {
          // Recorded as '?' under its own code, so that the glyph really shown is the one that is
          // counted as used.
          sum += RecordCharCode(0x3F, 0x3F);
        } else if (u == 0x20 || c == 0x20) {
          // Single-byte text gets its word spacing from the Tw operator.
          shown = 0x20;
          sum += m_SpaceWidth;
          ++spaces;
        } else if (c == 0xAD) {
          sum += RecordCharCode(0x2D, 0x2D);
        } else {
          sum += RecordCharCode(u, c);
        }
        run.Put(shown);
        ++characters;
      }
      // The position is read after the switch, so codes still in the buffer would be absent from
      // length.
      run.Flush();
      break;
    }
    case tmUnicodeGlyph:
    case tmUnicodeCode:
      for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t c = bytes[i];
        if (c < m_Metrics.FirstChar) continue;
        if (c == 0x20) {
          sum += WriteWordSpacing(out, wsUnits);
          ++spaces;
        } else {
          sum += m_TextMode == tmUnicodeCode ? WriteUnicodeCode(out, m_CodeToUnicode[c])
                                             : WriteUnicodeGlyph(out, m_CodeToUnicode[c]);
        }
        ++characters;
      }
      break;
    case tmCJKCodePage: {
      TDecodedText decoded;
      const std::int32_t n = DecodeCJK(m_CodePage, text, length, decoded);
      // Zero is no error: such text simply writes nothing. Negative codes travel as an exception
      // to WriteTextCommon, which returns them.
      if (n < 0) throw DOCDRV::CDrvException(n);
      if (n > 0)
        sum = WriteUnicodeRun(out, decoded.Units, static_cast<std::uint32_t>(n), wsUnits, false,
                              characters, spaces);
      break;
    }
    case tmLegacyDoubleByte:
      for (std::uint32_t i = 0; i < length; ++i) {
        std::uint32_t c = bytes[i];
        // Bytes above 0x80 open a two-byte code: 0x88 0x9F is combined to 0x889F. The byte 0x80
        // and those below stand alone.
        if (c > 0x80) {
          if (i + 1 >= length) break;  // a lead byte without its trail byte ends the text
          c = (c << 8) | bytes[++i];
        }
        if (c < m_Metrics.FirstChar) continue;
        if (c == 0x20) {
          sum += WriteWordSpacing(out, wsUnits);
          ++spaces;
        } else {
          sum += WriteUnicodeGlyph(out, c);
        }
        ++characters;
      }
      break;
    case tmGlyphIndexes:
      sum = WriteGlyphIndexRun(out, bytes, length, wsUnits, characters, spaces);
      break;
    case tmExtCMap: {
      const std::int32_t result = WriteTextAExt(out, text, length, characters, spaces, wsUnits);
      if (result < 0) throw DOCDRV::CDrvException(result);
      // The early return passes over the count at the end, so length stays as the called function
      // left it.
      return static_cast<std::uint64_t>(result);
    }
    default:
      throw DOCDRV::CDrvException(E_CODEPAGE_NOT_SUPPORTED);
  }
  // The difference of two stream positions includes escapes, numbers and the parentheses around
  // them, so it is usually larger than the number of codes.
  length = static_cast<std::uint32_t>(out.Tell() - start);
  return sum;
}

// UTF-16 counterpart of WriteCodesA with the same contract for length, sum, counts and pairKern.
// In single-byte mode it also receives the text that BytesAsCharacters made from 8-bit input.
std::uint64_t IFont::WriteCodesW(DOCDRV::CStream& out, const std::uint16_t* text,
                                 std::uint32_t& length, double wsUnits, std::uint32_t& characters,
                                 std::uint32_t& spaces, std::int64_t* pairKern) {
  const std::int64_t start = out.Tell();
  std::uint64_t sum = 0;
  const bool symbolic = IsSymbolic();
  switch (m_TextMode) {
    case tmSingleByte: {
      CCodeRun run(out, (m_Flags2 & ffRawTextOutput) != 0);
      std::int32_t previous = -1;
      for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint32_t u = text[i];
        std::uint8_t c = 0;
        std::uint32_t v = 0;
        SingleByteOf(u, c, v);
        if (c < m_Metrics.FirstChar) continue;
        if (pairKern) {
          // The soft hyphen of a non-symbolic font is written as a hyphen, so it has to be kerned
          // as one too. In a symbolic font 0xAD is an ordinary code and stays.
          const std::uint8_t shown = (c == 0xAD && !symbolic && v != 0x20) ? 0x2D : c;
          WritePairKerning(run.Stream(), previous, shown, *pairKern);
          previous = shown;
        }
        if (v == 0x20 || c == 0x20) {
          // Single-byte text gets its word spacing from the Tw operator.
          run.Put(0x20);
          sum += m_SpaceWidth;
          ++spaces;
        } else if (c == 0xAD && !symbolic) {
          sum += RecordCharCode(0x2D, 0x2D);
          run.Put(0x2D);
        } else {
          sum += RecordCharCode(v, c);
          run.Put(c);
        }
        ++characters;
      }
      run.Flush();
      break;
    }
    case tmUnicodeGlyph:
    case tmUnicodeCode: {
      const bool byCode = m_TextMode == tmUnicodeCode;
      if (!symbolic) {
        sum = WriteUnicodeRun(out, text, length, wsUnits, byCode, characters, spaces);
        break;
      }
      for (std::uint32_t i = 0; i < length; ++i) {
        std::uint32_t v = text[i];
        // Only values of one byte need the table, and only when glyphs are looked up by character;
        // with byCode the value itself is passed on.
        if (!byCode && v <= 0xFF) v = m_CodeToUnicode[v];
        if ((v & 0xFF) < m_Metrics.FirstChar) continue;
        // Comparing the low byte makes 0xF020 a space, just like 0x20.
        if ((v & 0xFF) == 0x20) {
          sum += WriteWordSpacing(out, wsUnits);
          ++spaces;
        } else {
          sum += byCode ? WriteUnicodeCode(out, v) : WriteUnicodeGlyph(out, v);
        }
        ++characters;
      }
      break;
    }
    case tmCJKCodePage:
      // UTF-16 text is what 8-bit text of the code page decodes to.
      sum = WriteUnicodeRun(out, text, length, wsUnits, false, characters, spaces);
      break;
    case tmLegacyDoubleByte:
      for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint32_t u = text[i];
        if (u < m_Metrics.FirstChar) continue;
        if (u == 0x20) {
          sum += WriteWordSpacing(out, wsUnits);
          ++spaces;
        } else {
          sum += WriteUnicodeGlyph(out, u);
        }
        ++characters;
      }
      break;
    case tmGlyphIndexes:
      sum = WriteGlyphIndexRun(out, text, length, wsUnits, characters, spaces);
      break;
    case tmExtCMap: {
      const std::int32_t result = WriteTextWExt(out, text, length, characters, spaces, wsUnits);
      if (result < 0) throw DOCDRV::CDrvException(result);
      return static_cast<std::uint64_t>(result);
    }
    default:
      throw DOCDRV::CDrvException(E_CODEPAGE_NOT_SUPPORTED);
  }
  length = static_cast<std::uint32_t>(out.Tell() - start);
  return sum;
}

// Turns the sums in font units into the final text width. Take a sum of 1500, a scale of 0.01,
// three characters with one space, character spacing 1, word spacing 2 and hs 100: 15 + 2 + 3 =
// 20. With perGap the spacing after the last character is left out, which gives 19. Horizontal
// scaling is a percentage and covers the spacings as well.
double IFont::FinishWidth(std::uint64_t sum, double kern, std::uint32_t n, std::uint32_t spaces,
                          double cs, double ws, double hs, bool perGap) const noexcept {
  // Besides giving empty text no width, this keeps n - 1 from wrapping around below.
  if (n == 0) return 0.0;
  const double gaps = perGap ? static_cast<double>(n - 1) : static_cast<double>(n);
  return ((static_cast<double>(sum) + kern) * m_Scale + spaces * ws + gaps * cs) * hs * 0.01;
}

// The four public writers differ just in the text pointer they fill and in the kerning flag. The
// result is the number of bytes in length after the call, or an error code.
std::int32_t IFont::WriteTextA(DOCDRV::CStream& out, const char* text, std::uint32_t& length,
                               double& width, double charSpacing, double wordSpacing, double hScale,
                               std::uint32_t& spaces) {
  return WriteTextCommon(out, text, nullptr, length, width, charSpacing, wordSpacing, hScale,
                         spaces, false);
}

std::int32_t IFont::WriteKernedTextA(DOCDRV::CStream& out, const char* text, std::uint32_t& length,
                                     double& width, double charSpacing, double wordSpacing,
                                     double hScale, std::uint32_t& spaces) {
  return WriteTextCommon(out, text, nullptr, length, width, charSpacing, wordSpacing, hScale,
                         spaces, true);
}

std::int32_t IFont::WriteKernedTextW(DOCDRV::CStream& out, const std::uint16_t* text,
                                     std::uint32_t& length, double& width, double charSpacing,
                                     double wordSpacing, double hScale, std::uint32_t& spaces) {
  return WriteTextCommon(out, nullptr, text, length, width, charSpacing, wordSpacing, hScale,
                         spaces, true);
}

// Writes the number between two neighbouring codes and adds the pair value to the total that goes
// into the width. A value of -80 is written as 80, which moves the right glyph closer, and the
// total falls by 80.
void IFont::WritePairKerning(DOCDRV::CStream& out, std::int32_t previous, std::uint8_t code,
                             std::int64_t& total) {
  if (previous < 0) return;
  const std::int32_t k = GetKerning(static_cast<std::uint16_t>(previous), code);
  if (k == 0) return;
  // A pair value narrows the advance of the left glyph; TJ numbers count
  // the other way.
  WriteInteger(out, -k);
  total += k;
}

// For fonts with m_KeepsImportedCodes in single-byte mode, 8-bit text is converted to characters
// first and then follows the UTF-16 path. On false the units are not to be used and the caller
// continues with the bytes. Each byte yields one unit, so positions in the result are positions in
// the input.
bool IFont::BytesAsCharacters(const char* text, std::uint32_t length, std::vector<std::uint16_t>& units) const {
  if (!m_KeepsImportedCodes || m_TextMode != tmSingleByte || !text) return false;
  const std::uint16_t* table = DOCDRV::GetFontCodePageTable(m_CodePage);
  // A code page without table falls back to 1252, so the conversion fails only if that one is
  // absent as well.
  if (!table) table = DOCDRV::GetFontCodePageTable(fcp1252);
  if (!table) return false;
  if (length > kMaxTextLength) length = kMaxTextLength;
  units.resize(length);
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::uint8_t b = static_cast<std::uint8_t>(text[i]);
    std::uint16_t u = table[b];
    // A byte the code page leaves without character shows as '?'; a soft
    // hyphen is written as a hyphen, as in every font's 8-bit text.
    if (u == 0) u = 0x3F;
    // Comes after the test for 0, so byte 0xAD ends up as a hyphen whatever the table holds for
    // it.
    if (b == 0xAD) u = 0x2D;
    units[i] = u;
  }
  return true;
}

std::int32_t IFont::WriteTextCommon(DOCDRV::CStream& out, const char* text8,
                                    const std::uint16_t* text16, std::uint32_t& length,
                                    double& width, double charSpacing, double wordSpacing,
                                    double hScale, std::uint32_t& spaces, bool kerned) {
  // The outputs are reset first: a call that fails returns with a width of 0.
  width = 0.0;
  spaces = 0;
  ++m_UsageCount;
  std::uint32_t characters = 0;
  if (!text8 && !text16) length = 0;
  if (length > kMaxTextLength) length = kMaxTextLength;
  // TJ numbers are in font units, so the word spacing is divided by the scale; FinishWidth uses
  // the unscaled value. The test avoids a division by zero.
  const double wsUnits = m_Scale != 0.0f ? wordSpacing / m_Scale : 0.0;
  std::uint64_t sum = 0;
  std::int64_t kern = 0;
  // No exception leaves this function; it becomes the return value. What had reached the stream
  // before the failure stays there, so a caller that wants to recover must discard it itself.
  try {
    // Declared outside the condition because text16 points into it until the codes are written.
    std::vector<std::uint16_t> characterText;
    if (!text16 && BytesAsCharacters(text8, length, characterText)) {
      text16 = characterText.data();
      text8 = nullptr;
    }
    if (text16)
      sum = WriteCodesW(out, text16, length, wsUnits, characters, spaces, kerned ? &kern : nullptr);
    else
      sum = WriteCodesA(out, text8, length, wsUnits, characters, spaces, kerned ? &kern : nullptr);
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (...) {
    return DOCDRV::E_UNKNOWN_ERROR;
  }
  // Character spacing is counted after each character including the last, as the Tc operator moves
  // the position. The measuring functions count the gaps between characters instead.
  width = FinishWidth(sum, static_cast<double>(kern), characters, spaces, charSpacing, wordSpacing,
                      hScale, false);
  return static_cast<std::int32_t>(length);
}

std::int32_t IFont::WriteTextW(DOCDRV::CStream& out, const std::uint16_t* text,
                               std::uint32_t& length, double& width, double charSpacing,
                               double wordSpacing, double hScale, std::uint32_t& spaces) {
  return WriteTextCommon(out, nullptr, text, length, width, charSpacing, wordSpacing, hScale,
                         spaces, false);
}

// ------------------------------------------------------------ text with given advances

std::int32_t IFont::WriteText(DOCDRV::CStream& out, const std::uint16_t* text,
                              const float* advances, std::uint32_t count, float percentage,
                              float& remainder) {
  // Writes text whose advances were laid out elsewhere: advances[i] is the wanted distance after
  // unit i, percentage the horizontal scaling of the glyphs. The remainder starts at zero for each
  // call, and what is left at the end is added to the caller's value, which may thus be collected
  // over several calls.
  ++m_UsageCount;
  m_KernRemainder = 0.0f;
  std::int32_t result = 0;
  switch (m_TextMode) {
    case tmSingleByte:
      result = WriteAdvancedText8(out, text, advances, count, percentage);
      break;
    case tmUnicodeGlyph:
      result = WriteAdvancedTextUnicode(out, text, advances, count, percentage);
      break;
    case tmGlyphIndexes:
      result = WriteAdvancedTextGlyphs(out, text, advances, count, percentage);
      break;
    case tmUnicodeCode:
      result = WriteAdvancedTextUnicodeCodes(out, text, advances, count, percentage);
      break;
    // Modes without a writer for given advances return here, before remainder is touched.
    default:
      return E_CODEPAGE_NOT_SUPPORTED;
  }
  remainder += m_KernRemainder;
  return result;
}

std::int32_t IFont::WriteAdvancedText8(DOCDRV::CStream& out, const std::uint16_t* text,
                                       const float* advances, std::uint32_t count,
                                       float percentage) {
  if (!text) return 0;
  if (count > kMaxTextLength) count = kMaxTextLength;
  const std::int64_t start = out.Tell();
  const double a = percentage * 0.01;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t u = text[i];
    std::uint8_t c = 0;
    std::uint32_t v = 0;
    if (IsSymbolic()) {
      SingleByteOf(u, c, v);
    } else {
      // Symbol code points bypass UnicodeToCode and give their low byte directly.
      c = static_cast<std::uint8_t>(InSymbolRange(u) ? (u & 0xFF) : (UnicodeToCode(u) & 0xFF));
      v = m_CodeToUnicode[c];
    }
    if (c < m_Metrics.FirstChar) continue;
    const std::uint32_t w = WriteCharCode(out, v, c);
    // There is no correction after the last unit, as no glyph follows in this string. The natural
    // width includes the percentage, so it is comparable to the wanted advance.
    if (advances && i + 1 < count) WriteKerning(out, advances[i], a * w * m_Scale);
  }
  return static_cast<std::int32_t>(out.Tell() - start);
}

std::int32_t IFont::WriteAdvancedTextGlyphs(DOCDRV::CStream& out, const std::uint16_t* text,
                                            const float* advances, std::uint32_t count,
                                            float percentage) {
  if (!text) return 0;
  if (count > kMaxTextLength) count = kMaxTextLength;
  const std::int64_t start = out.Tell();
  const double a = percentage * 0.01;
  const std::uint32_t glyphCount = GetNumGlyphs();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t g = text[i];
    // The replacement by glyph 0 keeps its place in the text, so the advances still belong to the
    // right positions.
    if (g >= glyphCount) g = 0;
    const std::uint32_t w = WriteGlyphIndex(out, static_cast<std::uint16_t>(g));
    if (advances && i + 1 < count) WriteKerning(out, advances[i], a * w * m_Scale);
  }
  return static_cast<std::int32_t>(out.Tell() - start);
}

std::int32_t IFont::WriteAdvancedUnicodeAs(DOCDRV::CStream& out, const std::uint16_t* text,
                                           const float* advances, std::uint32_t count, float percentage,
                                           bool codes) {
  if (!text) return 0;
  if (count > kMaxTextLength) count = kMaxTextLength;
  const std::int64_t start = out.Tell();
  const double a = percentage * 0.01;
  std::uint32_t i = 0;
  while (i < count) {
    // Reading a surrogate pair moves the index by two, but the advance belongs to the first unit.
    // For a pair at 4 and 5, advances[4] is used and the next character starts at 6.
    const std::uint32_t position = i;
    std::uint32_t v = 0;
    if (IsSymbolic()) {
      // Symbolic text is read unit by unit without joining surrogates. Each unit is reduced to an
      // 8-bit code as in SingleByteOf, and the table then supplies the character; one without an
      // entry is shown as '?'.
      const std::uint32_t u = text[i++];
      if (u < 0x100)
        v = m_CodeToUnicode[u];
      else if (u < kSymbolFirst)
        v = m_CodeToUnicode[UnicodeToWinAnsi(u)];
      else if (u <= kSymbolLast)
        v = m_CodeToUnicode[u & 0xFF];
      else
        v = 0x3F;
      if (v == 0) v = 0x3F;
    } else {
      if (!ReadUTF16(text, count, i, v)) continue;
      if (InSymbolRange(v)) v = m_CodeToUnicode[v & 0xFF];
    }
    if (v < m_Metrics.FirstChar) continue;
    const std::uint32_t w = codes ? WriteUnicodeCode(out, v) : WriteUnicodeGlyph(out, v);
    if (advances && i < count) WriteKerning(out, advances[position], a * w * m_Scale);
  }
  return static_cast<std::int32_t>(out.Tell() - start);
}

std::int32_t IFont::WriteAdvancedTextUnicode(DOCDRV::CStream& out, const std::uint16_t* text,
                                             const float* advances, std::uint32_t count,
                                             float percentage) {
  return WriteAdvancedUnicodeAs(out, text, advances, count, percentage, false);
}

std::int32_t IFont::WriteAdvancedTextUnicodeCodes(DOCDRV::CStream& out, const std::uint16_t* text,
                                                  const float* advances, std::uint32_t count,
                                                  float percentage) {
  return WriteAdvancedUnicodeAs(out, text, advances, count, percentage, true);
}

// ------------------------------------------------------------ measurement

double IFont::MeasureA(const char* text, std::uint32_t length, double cs, double ws, double hs,
                       bool kerning) {
  // Measures without writing or recording glyphs. The branches repeat the filters and replacements
  // of WriteCodesA, so a change in how a mode writes its text has to be made here too.
  if (!text || length == 0) return 0.0;
  if (length > kMaxTextLength) length = kMaxTextLength;
  std::vector<std::uint16_t> characterText;
  if (BytesAsCharacters(text, length, characterText))
    return MeasureW(characterText.data(), length, cs, ws, hs, kerning);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  std::uint64_t sum = 0;
  std::int64_t kern = 0;
  std::uint32_t n = 0, spaces = 0;
  std::int32_t previous = -1;
  switch (m_TextMode) {
    case tmSingleByte:
      for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t c = bytes[i];
        // Codes the writers skip take no room either.
        if (c < m_Metrics.FirstChar) continue;
        std::uint32_t v = m_CodeToUnicode[c];
        std::uint8_t shown = c;
        if (v == 0) {
          v = 0x3F;
          shown = 0x3F;
        } else if (c == 0xAD && v != 0x20) {
          v = 0x2D;  // measured as the writers show it: a hyphen
          shown = 0x2D;
        }
        sum += WidthOfValue(v);
        if (v == 0x20 || c == 0x20) ++spaces;
        // Kerning is looked up for the codes as shown, after the replacement by '?' or hyphen.
        if (kerning && previous >= 0)
          kern += GetKerning(static_cast<std::uint16_t>(previous), shown);
        previous = shown;
        ++n;
      }
      break;
    case tmUnicodeGlyph:
    case tmUnicodeCode:
      for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t c = bytes[i];
        if (c < m_Metrics.FirstChar) continue;
        sum += WidthOfValue(m_CodeToUnicode[c]);
        if (c == 0x20) ++spaces;
        ++n;
      }
      break;
    case tmCJKCodePage: {
      TDecodedText decoded;
      const std::int32_t count = DecodeCJK(m_CodePage, text, length, decoded);
      // A decoding error and empty text both measure as 0; the error itself isn't reported here.
      if (count <= 0) return 0.0;
      // The decoded text goes through the Unicode branch of MeasureW, since the text mode is
      // unchanged. Pair kerning doesn't apply to this mode.
      return MeasureW(decoded.Units, static_cast<std::uint32_t>(count), cs, ws, hs, false);
    }
    case tmLegacyDoubleByte:
      for (std::uint32_t i = 0; i < length; ++i) {
        std::uint32_t c = bytes[i];
        if (c > 0x80) {
          if (i + 1 >= length) break;
          c = (c << 8) | bytes[++i];
        }
        if (c < m_Metrics.FirstChar) continue;
        sum += WidthOfValue(c);
        if (c == 0x20) ++spaces;
        ++n;
      }
      break;
    case tmGlyphIndexes: {
      const std::uint32_t glyphCount = GetNumGlyphs();
      for (std::uint32_t i = 0; i < length; ++i) {
        std::uint32_t c = bytes[i];
        if (c >= glyphCount) c = 0;
        sum += m_Glyphs ? m_Glyphs->GetGlyphWidth(static_cast<std::uint16_t>(c)) : 0;
        if (c == m_SpaceCode) ++spaces;
        ++n;
      }
      break;
    }
    case tmExtCMap: {
      std::uint32_t codes = length;
      const std::int32_t width = MeasureTextAExt(text, codes, spaces);
      // A negative result would become a huge number in the unsigned sum, so it is counted as 0.
      sum = width > 0 ? static_cast<std::uint64_t>(width) : 0;
      n = codes;
      break;
    }
    default:
      return 0.0;
  }
  return FinishWidth(sum, static_cast<double>(kern), n, spaces, cs, ws, hs, true);
}

double IFont::MeasureW(const std::uint16_t* text, std::uint32_t length, double cs, double ws,
                       double hs, bool kerning) {
  if (!text || length == 0) return 0.0;
  if (length > kMaxTextLength) length = kMaxTextLength;
  std::uint64_t sum = 0;
  std::int64_t kern = 0;
  std::uint32_t n = 0, spaces = 0;
  std::int32_t previous = -1;
  const bool symbolic = IsSymbolic();
  switch (m_TextMode) {
    case tmSingleByte:
      for (std::uint32_t i = 0; i < length; ++i) {
        std::uint8_t c = 0;
        std::uint32_t v = 0;
        // In a font that isn't symbolic this can note a missing glyph by way of UnicodeToCode, so
        // measuring is not free of side effects.
        SingleByteOf(text[i], c, v);
        if (c < m_Metrics.FirstChar) continue;
        // Runs after the FirstChar filter and replaces both values, so width and kerning are those
        // of the hyphen that WriteCodesW shows.
        if (c == 0xAD && !symbolic && v != 0x20) {
          c = 0x2D;
          v = 0x2D;
        }
        sum += WidthOfValue(v);
        if (v == 0x20 || c == 0x20) ++spaces;
        if (kerning && previous >= 0) kern += GetKerning(static_cast<std::uint16_t>(previous), c);
        previous = c;
        ++n;
      }
      break;
    case tmUnicodeGlyph:
    case tmUnicodeCode:
    case tmCJKCodePage:  // UTF-16 text, also the decoded 8-bit text, is Unicode
      // Text of a CJK code page is real Unicode even if the font is flagged as symbolic, so it
      // must not be reduced to 8-bit codes.
      if (symbolic && m_TextMode != tmCJKCodePage) {
        for (std::uint32_t i = 0; i < length; ++i) {
          std::uint8_t c = 0;
          std::uint32_t v = 0;
          SingleByteOf(text[i], c, v);
          if (c < m_Metrics.FirstChar) continue;
          sum += WidthOfValue(v);
          if ((v & 0xFF) == 0x20) ++spaces;
          ++n;
        }
        break;
      }
      for (std::uint32_t i = 0; i < length;) {
        // Looked at before ReadUTF16 moves the index. The space then takes m_SpaceWidth, the same
        // value that WriteWordSpacing returns.
        const bool space = text[i] == 0x20;
        std::uint32_t character = 0;
        if (!ReadUTF16(text, length, i, character)) continue;
        if (character < m_Metrics.FirstChar) continue;
        sum += space ? m_SpaceWidth : WidthOfValue(character);
        if (space) ++spaces;
        ++n;
      }
      break;
    case tmLegacyDoubleByte:
      for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint32_t u = text[i];
        if (u < m_Metrics.FirstChar) continue;
        sum += WidthOfValue(u);
        if (u == 0x20) ++spaces;
        ++n;
      }
      break;
    case tmGlyphIndexes: {
      const std::uint32_t glyphCount = GetNumGlyphs();
      for (std::uint32_t i = 0; i < length; ++i) {
        std::uint32_t c = text[i];
        if (c >= glyphCount) c = 0;
        sum += m_Glyphs ? m_Glyphs->GetGlyphWidth(static_cast<std::uint16_t>(c)) : 0;
        if (c == m_SpaceCode) ++spaces;
        ++n;
      }
      break;
    }
    case tmExtCMap: {
      std::uint32_t codes = length;
      const std::int32_t width = MeasureTextWExt(text, codes, spaces);
      sum = width > 0 ? static_cast<std::uint64_t>(width) : 0;
      n = codes;
      break;
    }
    default:
      return 0.0;
  }
  return FinishWidth(sum, static_cast<double>(kern), n, spaces, cs, ws, hs, true);
}

double IFont::GetTextWidthA(const char* text, std::uint32_t length, double charSpacing,
                            double wordSpacing, double hScale) {
  return MeasureA(text, length, charSpacing, wordSpacing, hScale, false);
}

double IFont::GetTextWidthW(const std::uint16_t* text, std::uint32_t length, double charSpacing,
                            double wordSpacing, double hScale) {
  return MeasureW(text, length, charSpacing, wordSpacing, hScale, false);
}

double IFont::GetKernedTextWidthA(const char* text, std::uint32_t length, double charSpacing,
                                  double wordSpacing, double hScale) {
  return MeasureA(text, length, charSpacing, wordSpacing, hScale, true);
}

double IFont::GetKernedTextWidthW(const std::uint16_t* text, std::uint32_t length,
                                  double charSpacing, double wordSpacing, double hScale) {
  return MeasureW(text, length, charSpacing, wordSpacing, hScale, true);
}

// Measures codes already encoded for the PDF string, so nothing is filtered or replaced, and
// character spacing counts for each code. The explicit widths come first, then the glyph manager;
// with neither, only the spacings make up the width.
double IFont::GetCodeStringWidth(const std::uint8_t* codes, std::uint32_t length,
                                 double charSpacing, double wordSpacing, double hScale) const {
  if (!codes || length == 0) return 0.0;
  std::uint64_t sum = 0;
  std::uint32_t spaces = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    if (m_Widths)
      sum += static_cast<std::uint32_t>(m_Widths[codes[i]]);
    else if (m_Glyphs)
      sum += m_Glyphs->GetCodeWidth(m_CodeToUnicode[codes[i]]);
    if (codes[i] == 0x20) ++spaces;
  }
  return (length * charSpacing + static_cast<double>(sum) * m_Scale + spaces * wordSpacing) *
         hScale * 0.01;
}

// ------------------------------------------------------------ unsupported characters

std::int32_t IFont::FindUnsupportedCharA(const char* text, std::uint32_t length) {
  // Returns the position of the first character the font can't show, or -1 if it has them all.
  // Negative values other than -1 are possible as error codes, so callers shouldn't test for the
  // sign alone.
  if (!text) return -1;
  std::vector<std::uint16_t> characterText;
  if (BytesAsCharacters(text, length, characterText))
    return FindUnsupportedCharW(characterText.data(), static_cast<std::uint32_t>(characterText.size()));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  switch (m_TextMode) {
    case tmSingleByte:
    case tmUnicodeGlyph:
    case tmUnicodeCode:
      for (std::uint32_t i = 0; i < length; ++i) {
        if (bytes[i] < m_Metrics.FirstChar) continue;
        if (!HasGlyph(m_CodeToUnicode[bytes[i]])) return static_cast<std::int32_t>(i);
      }
      return -1;
    case tmCJKCodePage: {
      TDecodedText decoded;
      const std::int32_t count = DecodeCJK(m_CodePage, text, length, decoded);
      if (count <= 0) return count;
      // The decoded units are checked as plain Unicode, so the mode is changed for the call. It
      // has to be put back before returning, because writing and measuring choose their branch
      // from this member.
      const std::int32_t saved = m_TextMode;
      m_TextMode = tmUnicodeGlyph;
      const std::int32_t result =
          FindUnsupportedCharW(decoded.Units, static_cast<std::uint32_t>(count));
      m_TextMode = saved;
      return result;
    }
    case tmLegacyDoubleByte:
      for (std::uint32_t i = 0; i < length; ++i) {
        std::uint32_t c = bytes[i];
        if (c > 0x80) {
          if (i + 1 >= length) return static_cast<std::int32_t>(length);
          c = (c << 8) | bytes[++i];
        }
        if (c < m_Metrics.FirstChar) continue;
        if (!HasGlyph(c)) return static_cast<std::int32_t>(i + 1);
      }
      return -1;
    case tmGlyphIndexes: {
      const std::uint32_t glyphCount = GetNumGlyphs();
      // A font without glyphs can't show anything, so position 0 is reported.
      if (glyphCount == 0) return 0;
      for (std::uint32_t i = 0; i < length; ++i)
        if (bytes[i] >= glyphCount) return static_cast<std::int32_t>(i);
      return -1;
    }
    case tmExtCMap:
      return FindUnsupportedCharAExt(text, length);
    default:
      return E_INVALID_VALUE;
  }
}

std::int32_t IFont::FindUnsupportedCharW(const std::uint16_t* text, std::uint32_t length) {
  if (!text) return -1;
  const bool symbolic = IsSymbolic();
  switch (m_TextMode) {
    case tmSingleByte:
    case tmUnicodeGlyph:
    case tmUnicodeCode:
    case tmCJKCodePage:  // UTF-16 text is what the code page decodes to
      if ((symbolic && m_TextMode != tmCJKCodePage) || m_TextMode == tmSingleByte) {
        for (std::uint32_t i = 0; i < length; ++i) {
          const std::uint32_t u = text[i];
          if (symbolic) {
            std::uint8_t c = 0;
            std::uint32_t v = 0;
            SingleByteOf(u, c, v);
            if (c < m_Metrics.FirstChar) continue;
            if (!HasGlyph(v)) return static_cast<std::int32_t>(i);
          } else {
            // UnicodeToCode passes these on with their low byte, so they are not reported as
            // lacking a code.
            if (InSymbolRange(u)) continue;
            // FindCode is used rather than UnicodeToCode: the latter would answer '?' for an
            // unknown character and note a missing glyph, and the mere question would then hide
            // the gap and alter the font.
            const std::uint8_t code = FindCode(u);
            if (code == 0) return static_cast<std::int32_t>(i);
            if (code < m_Metrics.FirstChar) continue;
            if (!HasGlyph(m_CodeToUnicode[code])) return static_cast<std::int32_t>(i);
          }
        }
        return -1;
      }
      for (std::uint32_t i = 0; i < length;) {
        // The position of the character itself; reading moves past it.
        const std::uint32_t at = i;
        std::uint32_t character = 0;
        if (!ReadUTF16(text, length, i, character)) continue;
        if (character < m_Metrics.FirstChar) continue;
        if (!HasGlyph(character)) return static_cast<std::int32_t>(at);
      }
      return -1;
    case tmLegacyDoubleByte:
      for (std::uint32_t i = 0; i < length; ++i) {
        if (text[i] < m_Metrics.FirstChar) continue;
        if (!HasGlyph(text[i])) return static_cast<std::int32_t>(i);
      }
      return -1;
    case tmGlyphIndexes: {
      const std::uint32_t glyphCount = GetNumGlyphs();
      if (glyphCount == 0) return 0;
      for (std::uint32_t i = 0; i < length; ++i)
        if (text[i] >= glyphCount) return static_cast<std::int32_t>(i);
      return -1;
    }
    case tmExtCMap:
      return FindUnsupportedCharWExt(text, length);
    default:
      return E_INVALID_VALUE;
  }
}

// ------------------------------------------------------------ decoding of content strings

std::int32_t IFont::MeasureChar(const std::uint8_t* code, std::uint32_t length, double& width,
                                std::uint32_t& unicode, std::uint32_t& used,
                                std::uint32_t& characters, double charSpacing, double wordSpacing,
                                double hScale) {
  // Empty input returns 1 as well, so a loop over a string must watch used: it is 0 here and
  // wouldn't advance. The character in unicode is left unchanged.
  if (!code || length == 0) {
    width = 0.0;
    used = 0;
    characters = 0;
    return 1;
  }
  used = 1;
  characters = 1;
  const std::uint8_t c = code[0];
  unicode = m_CodeToUnicode[c];
  // A width of 500 with a scale of 0.01 and character spacing 1 gives 6; an hScale of 50 halves
  // that to 3. Word spacing depends on the code 0x20 and not on the character, as with the Tw
  // operator.
  double w = WidthOfCode(c) * static_cast<double>(m_Scale) + charSpacing;
  if (c == 0x20) w += wordSpacing;
  width = w * hScale * 0.01;
  return 1;
}

std::int32_t IFont::MeasureText(const std::uint8_t* codes, std::uint32_t length, double& width,
                                std::vector<std::uint16_t>& unicode, bool& complete,
                                double charSpacing, double wordSpacing, double hScale) {
  std::uint64_t sum = 0;
  std::uint32_t spaces = 0;
  try {
    // Reserved for the existing content plus one unit per code, since the text is appended. The
    // later push_back calls then need no memory and can't throw outside the try block. On failure
    // width and complete are not set.
    unicode.reserve(unicode.size() + length);
  } catch (...) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  for (std::uint32_t i = 0; codes && i < length; ++i) {
    unicode.push_back(m_CodeToUnicode[codes[i]]);
    sum += WidthOfCode(codes[i]);
    if (codes[i] == 0x20) ++spaces;
  }
  // One byte is one code here, so a string can't end in the middle of a character.
  complete = true;
  width = (static_cast<double>(sum) * m_Scale + spaces * wordSpacing + length * charSpacing) *
          hScale * 0.01;
  return 1;
}

}  // namespace DRV_FONT
