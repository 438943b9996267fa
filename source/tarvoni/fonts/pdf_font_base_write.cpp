// The PDF objects of a font for new text: font dictionary (simple or Type 0
// with its CIDFont), descriptor, widths, ToUnicode CMap, CIDSet,
// CIDToGIDMap and the (subset) font program.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "font/drv_cmap.h"
#include "font/drv_cmap_pair.h"
#include "font/drv_cmap_parser.h"
#include "foundation/drv_codepage.h"
#include "foundation/drv_compr_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_messages.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/fonts/pdf_font_base.h"
#include "tarvoni/fonts/pdf_font_tables.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/text/shaping/arabic_shaping.h"

namespace Tarvoni {

using namespace DRV_FONT;

namespace {

// Printf results are not tested call by call in these methods, so the stream is checked once after
// a run of output, and a negative error code becomes an exception.
void ThrowOnStreamError(DOCDRV::CStream& out) {
  if (out.GetError() < 0) throw DOCDRV::CDrvException(out.GetError());
}

// A UTF-16 destination of a bfchar entry: four hexadecimal digits per unit,
// characters above the BMP as their surrogate pair. An Arabic presentation
// form that shaped text was drawn with stands for the letters it came from:
// extraction, search and copy give them, not the form. Readers spread the
// characters of one glyph over its width from left to right and read a
// right-to-left line from its right end, so the two letters of a lam-alef
// ligature are listed as they stand in the glyph, alef (left) first.
void PutUnicodeHex(DOCDRV::CStream& out, std::uint32_t u) {
  // The letters are printed from the last to the first. When lam and alef are returned in that
  // order, the entry receives alef and then lam. The unsigned counter is tested before it is
  // decremented, so index 0 is still printed and the loop ends without wrapping.
  std::uint16_t letters[2];
  if (const std::size_t n = ArabicFormLetters(u, letters)) {
    for (std::size_t i = n; i-- > 0;) out.Printf("%.4X", letters[i]);
    return;
  }
  // Example: U+1F600 less 0x10000 is 0xF600. Its upper bits give 0xD800 + 0x3D and its lower ten
  // give 0xDC00 + 0x200, so D83DDE00 is printed. A value above 0x10FFFF has no surrogate pair and
  // falls to the other branch, which prints its low 16 bits.
  if (u > 0xFFFF && u <= 0x10FFFF) {
    u -= 0x10000;
    out.Printf("%.4X%.4X", 0xD800 + (u >> 10), 0xDC00 + (u & 0x3FF));
  } else {
    out.Printf("%.4X", u & 0xFFFF);
  }
}

// The character of a code of a double-byte code page (one byte up to 0xFF,
// else lead and trail byte): text of such a font is written as these codes,
// and its glyph records hold them in place of characters. U+FFFD where the
// code page gives no character.
std::uint32_t DoubleByteCodeToUnicode(std::int32_t codePage, std::uint32_t code) {
  const DOCDRV::TCJKDecoder decoder = DOCDRV::GetDoubleByteDecoder(codePage);
  // Without a decoder for the code page the record's value is taken as the character itself, and
  // code 0 stays 0.
  if (!decoder || code == 0) return code;
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code & 0xFF)};
  const bool twoBytes = code > 0xFF;
  std::uint16_t* units = nullptr;
  std::uint32_t capacity = 0;
  // A one-byte code must not be passed with its zero high byte: 0x41 goes in as the single byte
  // 41, starting at bytes + 1, while 0x8140 goes in as 81 40. The decoder fills in the buffer
  // pointer, which starts as null.
  const std::int32_t n = decoder(twoBytes ? bytes : bytes + 1, twoBytes ? 2 : 1, &units, &capacity);
  std::uint32_t u = 0xFFFD;
  if (n == 1) {
    u = units[0];
  } else if (n == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 && units[1] <= 0xDFFF) {
    // Two units count as one character only if they form a valid surrogate pair. Two separate
    // characters, or no output at all, leave U+FFFD in place.
    u = ((units[0] - 0xD800u) << 10) + (units[1] - 0xDC00u) + 0x10000;
  }
  // The buffer is released before the error is thrown, since nothing else owns it and the
  // exception would leak it.
  std::free(units);
  if (n < 0) throw DOCDRV::CDrvException(n);
  return u;
}

} // namespace

// Writes a block of bytes as a stream object of its own. The extra dictionary keys, if given, have
// to go out after the object header and before WriteStreamData. An empty block still makes an
// object, so a reference to its number stays valid; the stream is then created with a capacity of
// 16 and nothing is written to it.
void CPDFFontBase::WriteDataStream(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number, const char* keys,
                                   const std::uint8_t* data, std::uint32_t size) {
  DOCDRV::CStreamObj stream(size ? size : 16);
  if (size && stream.Write(data, size) < 0) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  pdf.WriteObjHeader(out, number, 0);
  if (keys) PutText(out, keys);
  pdf.WriteStreamData(&stream, number, false);
}

// Writes the font dictionary and then the objects it refers to, under numbers reserved beforehand.
// Fonts without a number, never used or already written are passed over. The written mark is set
// before any output, so a second call adds nothing, even if the first one ended with an exception.
void CPDFFontBase::WriteFont(IObjectWriter& pdf, DOCDRV::CStream& out, bool cff) {
  if (!IsNumbered() || IsWritten() || !IsUsed() || !m_Glyphs) return;
  SetWritten();
  const bool embedded = Embedded();
  pdf.WriteObjHeader(out, GetObjNum(), 0);
  if (IsCIDFont()) {
    Put(out, "/Type/Font/Subtype/Type0");
    WriteBaseFont(out, "/BaseFont", cff);
    const ICMap* cmap = m_CMapPair ? m_CMapPair->Encoding : nullptr;
    // The encoding is chosen in order: the CMap embedded in this document, whose first node is
    // written under the first number in m_CMapRefs, then the CMap's name, then Identity in the
    // writing direction of the font. A CMap without a name and without an object therefore ends at
    // Identity.
    if ((m_Flags2 & ffCMapEncoded) && !m_CMapRefs.empty())
      PutF(out, "/Encoding %R", m_CMapRefs.front(), 0);
    else if ((m_Flags2 & ffCMapEncoded) && cmap && cmap->GetCMapName())
      PutF(out, "/Encoding/%a", cmap->GetCMapName());
    else
      PutText(out, (m_Flags2 & ffVertical) ? "/Encoding/Identity-V" : "/Encoding/Identity-H");
    PutF(out, "/DescendantFonts[%R]", m_CIDFontRef, 0);
    if (m_ToUnicodeRef) PutF(out, "/ToUnicode %R", m_ToUnicodeRef, 0);
  } else {
    // An imported font that has no record for the space gets one here. It must be added before
    // FirstCode and LastCode are read below, or the range and the widths would not take it in.
    if ((m_Flags2 & ffImported) && m_EncodingCodePage != fcpSymbol && !m_Glyphs->FindByUnicode(32)) {
      const std::uint16_t g = m_Glyphs->GetGlyph(32);
      m_Glyphs->Add(32, g, m_Glyphs->GetGlyphWidth(g), 32);
    }
    // A font with a single record gets a second one. With only "A" at code 65, code 32 is added
    // and the range becomes 32 to 65; if the only record is the character of code 32, code 33 is
    // added instead, since adding 32 would repeat it.
    if (m_Glyphs->Count() == 1) {
      const bool hasSpace = (*m_Glyphs)[0].Unicode == m_CodeToUnicode[32];
      const std::uint16_t code = hasSpace ? 33 : 32;
      const std::uint16_t g = m_Glyphs->GetGlyph(m_CodeToUnicode[code]);
      m_Glyphs->Add(m_CodeToUnicode[code], g, m_Glyphs->GetGlyphWidth(g), code);
    }
    PutText(out, cff ? "/Type/Font/Subtype/Type1" : "/Type/Font/Subtype/TrueType");
    WriteBaseFont(out, "/BaseFont", cff);
    // Records of a symbolic program change to private-use values built from their codes, so code
    // 0x41 becomes U+F041. They are sorted again because the values have changed, and WriteWidths
    // leaves this order alone.
    if (m_Program && m_Program->IsSymbolic()) {
      for (std::uint32_t i = 0; i < m_Glyphs->Count(); ++i) (*m_Glyphs)[i].Unicode = (*m_Glyphs)[i].Code | 0xF000u;
      m_Glyphs->Sort(0);
    }
    std::uint32_t first = m_Glyphs->FirstCode(), last = m_Glyphs->LastCode();
    // If the first code lies above the last, the range is made to start at 0, so FirstChar cannot
    // exceed LastChar. Both are kept in m_Metrics because WriteWidths takes the range from there.
    if (first > last) first = 0;
    m_Metrics.FirstChar = static_cast<std::uint16_t>(first);
    m_Metrics.LastChar = static_cast<std::uint16_t>(last);
    if (IsFieldFont() && ListedName())
      PutF(out, "/Name%s/FirstChar %d/LastChar %d", ListedName(), static_cast<std::int32_t>(first),
           static_cast<std::int32_t>(last));
    else
      PutF(out, "/FirstChar %d/LastChar %d", static_cast<std::int32_t>(first), static_cast<std::int32_t>(last));
    // An encoding object goes before the two predefined names. For other code pages without such
    // an object no /Encoding key is written.
    if (m_EncodingRef) PutF(out, "/Encoding %R", m_EncodingRef, 0);
    else if (m_EncodingCodePage == fcp1252) Put(out, "/Encoding/WinAnsiEncoding");
    else if (m_EncodingCodePage == fcpMacRoman) Put(out, "/Encoding/MacRomanEncoding");
    PutF(out, "/FontDescriptor %R", m_DescriptorRef, 0);
    if (m_ToUnicodeRef) PutF(out, "/ToUnicode %R", m_ToUnicodeRef, 0);
    WriteWidths(out);
  }
  WriteDictEnd(out);
  // The subset has to be built before the descriptor is written. If building fails,
  // m_ProgramDiscarded is set, and the descriptor then leaves out /FontFile2 or /FontFile3 and
  // WriteFontFile is not called; in the other order the descriptor would refer to an object that
  // never follows.
  if (embedded) PrepareFontFile();
  WriteFontDescriptor(pdf, out, cff);
  WriteCIDFont(pdf, out, cff);
  WriteToUnicode(pdf, out, cff);
  if (embedded && !m_ProgramDiscarded) WriteFontFile(pdf, out, cff);
  ThrowOnStreamError(out);
}

void CPDFFontBase::WriteBaseFont(DOCDRV::CStream& out, const char* key, bool cff) {
  // The tag is created on the first call that finds it empty and is then reused by the calls for
  // the CIDFont and the descriptor. Fonts flagged ffEncodingComplete, or that keep their imported
  // name, get none here.
  if (!m_SubsetTag[0] && !(m_Flags2 & ffEncodingComplete) && !m_NameAsImported) CreateSubsetTag();
  const bool embedded = Embedded();
  if (cff) {
    if (embedded) PutF(out, "%s/%s%a", key, m_SubsetTag, m_PostScriptNameA.c_str());
    else PutF(out, "%s/%a", key, m_PostScriptNameA.c_str());
    return;
  }
  // The weight sits in the ten bits from bit 20 of the style word, so 700 << 20 reads back as 700.
  // Where these bits are zero, the weight in the metrics is tried and then the one in the
  // requested style; zero after all three means unknown.
  std::uint32_t w = (m_Metrics.FontStyle >> 20) & 0x3FF;
  if (!w) w = m_Metrics.Weight;
  if (!w) w = (m_RequestedStyle >> 20) & 0x3FF;
  bool suffix = true;
  if (m_BaseFontName.IsEmpty()) {
    const DOCDRV::CString& family = Name();
    // The suffixes below can express only bold, italic or both. The family name therefore serves
    // just for an unknown weight or one from 400 to 700 at width class 5; a light face of weight
    // 300, for example, takes its PostScript name.
    if ((w == 0 || (w >= 400 && w <= 700)) && m_Metrics.WidthClass == 5 && !family.IsEmpty()) {
      std::u16string text;
      for (std::uint32_t i = 0; i < family.Length(); ++i) {
        const std::uint16_t c =
            family.IsUnicode() ? family.Units()[i] : static_cast<std::uint8_t>(family.Bytes()[i]);
        // Spaces and no-break spaces are dropped, so "Times New Roman" becomes "TimesNewRoman".
        if (c != ' ' && c != 0xA0) text.push_back(static_cast<char16_t>(c));
      }
      m_BaseFontName = CFontString::FromUTF16(text);
      m_BaseFontName.Narrow();
    } else {
      m_BaseFontName = m_PostScriptName;
      suffix = false;
    }
  }
  // Fonts of form fields are named without the subset tag here, even when embedded.
  const char* tag = (embedded && !IsFieldFont()) ? m_SubsetTag : "";
  if (m_BaseFontName.IsWide())
    PutF(out, "%s/%s%N", key, tag, reinterpret_cast<const std::uint16_t*>(m_BaseFontName.Text().c_str()));
  else
    PutF(out, "%s/%s%a", key, tag, m_BaseFontName.ToAnsi().c_str());
  if (!suffix) return;
  const bool italic = (m_Metrics.Style & fsItalic) != 0;
  // Bold starts above 500: 600 with the italic style gives ",BoldItalic", while 500 upright gives
  // no suffix.
  if (w > 500) PutText(out, italic ? ",BoldItalic" : ",Bold");
  else if (italic) Put(out, ",Italic");
}

void CPDFFontBase::WriteWidths(DOCDRV::CStream& out) {
  // Sort(2) puts the records in order of their codes. Symbolic programs skip it because WriteFont
  // has just sorted them by its own rule.
  if (!(m_Program && m_Program->IsSymbolic())) m_Glyphs->Sort(2);
  WriteSimpleWidths(out, m_Glyphs->Items(), m_Glyphs->Count(), m_Metrics.FirstChar, m_Metrics.LastChar,
                    (m_Flags2 & 0x4) != 0);
}

// Returns the encoding CMap only if the font is written with it and it names both registry and
// ordering; otherwise null, which callers take as Adobe-Identity. This lets them measure both
// strings without testing for null.
const ICMap* CPDFFontBase::CollectionCMap() const noexcept {
  const ICMap* cmap = m_CMapPair ? m_CMapPair->Encoding : nullptr;
  return (m_Flags2 & ffCMapEncoded) && cmap && cmap->GetRegistry() && cmap->GetOrdering() ? cmap : nullptr;
}

// Hands out the same values that WriteCIDFont writes, with a negative supplement raised to 0. The
// strings are not copied: they are the pointers the CMap returns or literals, so the caller must
// not free them. For a simple font the result is false and the arguments stay untouched.
bool CPDFFontBase::GetCIDSystemInfo(const char*& registry, const char*& ordering, std::int32_t& supplement) const {
  if (!IsCIDFont()) return false;
  if (const ICMap* cmap = CollectionCMap()) {
    registry = cmap->GetRegistry();
    ordering = cmap->GetOrdering();
    supplement = cmap->GetSupplement() < 0 ? 0 : cmap->GetSupplement();
  } else {
    registry = "Adobe";
    ordering = "Identity";
    supplement = 0;
  }
  return true;
}

void CPDFFontBase::WriteCIDFont(IObjectWriter& pdf, DOCDRV::CStream& out, bool cff) {
  if (!IsCIDFont()) return;
  pdf.WriteObjHeader(out, m_CIDFontRef, 0);
  PutText(out, cff ? "/Type/Font/Subtype/CIDFontType0" : "/Type/Font/Subtype/CIDFontType2");
  WriteBaseFont(out, "/BaseFont", cff);
  if (const ICMap* cmap = CollectionCMap()) {
    DOCDRV::CString registry, ordering;
    if (registry.SetBytes(cmap->GetRegistry(), static_cast<std::uint32_t>(std::strlen(cmap->GetRegistry()))) < 0 ||
        ordering.SetBytes(cmap->GetOrdering(), static_cast<std::uint32_t>(std::strlen(cmap->GetOrdering()))) < 0)
      throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    Put(out, "/CIDSystemInfo<<");
    pdf.WriteStringKey(out, "/Registry", registry, m_CIDFontRef);
    pdf.WriteStringKey(out, "/Ordering", ordering, m_CIDFontRef);
    PutF(out, "/Supplement %d>>", cmap->GetSupplement() < 0 ? 0 : cmap->GetSupplement());
  } else {
    Put(out, "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>");
  }
  PutF(out, "/FontDescriptor %R", m_DescriptorRef, 0);
  const bool cidIsCode = (m_Flags2 & ffCIDsAreCodes) != 0;
  // With a map object the records are put in code order, but the key is written for TrueType only,
  // as PDF defines /CIDToGIDMap for CIDFontType2 alone.
  if (m_CIDToGIDMapRef) {
    m_Glyphs->Sort(2);
    if (!cff) PutF(out, "/CIDToGIDMap %R", m_CIDToGIDMapRef, 0);
  } else {
    // Without a map the records are sorted by the value that serves as CID, the code or the glyph
    // of the subset. The width array below is built from this order, and WriteCIDToUnicode does no
    // sorting of its own.
    m_Glyphs->Sort(cidIsCode ? 2 : 1);
    if (!cff && !(m_Flags2 & ffCMapEncoded)) Put(out, "/CIDToGIDMap/Identity");
  }
  WriteCIDWidthArray(out, m_Glyphs->Items(), m_Glyphs->Count(), cidIsCode,
                     IsPDFA1() ? kMaxPDFA1ArrayElements : 0);
  WriteDictEnd(out);
}

void CPDFFontBase::WriteFontDescriptor(IObjectWriter& pdf, DOCDRV::CStream& out, bool cff) {
  pdf.WriteObjHeader(out, m_DescriptorRef, 0);
  Put(out, "/Type/FontDescriptor");
  WriteBaseFont(out, "/FontName", cff);
  PutF(out, "/Flags %d/FontBBox[%d %d %d %d]", static_cast<std::int32_t>(m_DescriptorFlags),
       static_cast<std::int32_t>(m_Metrics.FontBBox[0]), static_cast<std::int32_t>(m_Metrics.FontBBox[1]),
       static_cast<std::int32_t>(m_Metrics.FontBBox[2]), static_cast<std::int32_t>(m_Metrics.FontBBox[3]));
  // The family as 8-bit text only: names beyond ASCII are left out.
  const DOCDRV::CString& family = Name();
  if (!family.IsEmpty()) {
    std::string text;
    bool ascii = true;
    for (std::uint32_t i = 0; i < family.Length() && ascii; ++i) {
      const std::uint32_t c = family.IsUnicode() ? family.Units()[i] : static_cast<std::uint8_t>(family.Bytes()[i]);
      // The ASCII test applies to wide names only. The bytes of an 8-bit name are copied as they
      // are, including those above 0x7F.
      if (family.IsUnicode() && c >= 0x80) ascii = false;
      else text.push_back(static_cast<char>(c));
    }
    if (ascii) {
      DOCDRV::CString value;
      if (value.SetBytes(text.data(), static_cast<std::uint32_t>(text.size())) < 0)
        throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
      pdf.WriteStringKey(out, "/FontFamily", value, m_DescriptorRef);
    }
  }
  PutF(out, "/FontWeight %d/Ascent %d/CapHeight %d/Descent %d/MissingWidth %d/StemV %d/ItalicAngle %f",
       static_cast<std::int32_t>(m_Metrics.Weight), static_cast<std::int32_t>(m_Metrics.Ascent),
       static_cast<std::int32_t>(m_Metrics.CapHeight), static_cast<std::int32_t>(m_Metrics.Descent),
       static_cast<std::int32_t>(m_Metrics.MissingWidth), static_cast<std::int32_t>(m_Metrics.StemV),
       static_cast<double>(m_Metrics.ItalicAngle));
  if (m_Metrics.XHeight) PutF(out, "/XHeight %d", static_cast<std::int32_t>(m_Metrics.XHeight));
  if (Embedded()) {
    if (m_CIDSetRef) {
      PutF(out, "/CIDSet %R", m_CIDSetRef, 0);
    } else if (cff && !m_ProgramDiscarded) {
      // A subset program lists its glyph names (PDF/A-1 asks this of every
      // subset Type 1 program); a program without names lists none.
      DOCDRV::CStream names(1024);
      // The names are collected in a stream of their own first, because the key may be written
      // only once it is known that there is at least one name.
      WriteCharSet(names);
      if (names.GetError() < 0) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
      if (names.GetSize() > 0) {
        DOCDRV::CString value;
        if (value.SetBytes(reinterpret_cast<const char*>(names.GetBuffer(0)),
                           static_cast<std::uint32_t>(names.GetSize())) < 0)
          throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
        pdf.WriteStringKey(out, "/CharSet", value, m_DescriptorRef);
      }
    }
    // TrueType programs go under /FontFile2 and CFF programs under /FontFile3. The condition
    // matches the one in WriteFont, so the reference and the object appear together or not at all.
    if (!m_ProgramDiscarded) PutF(out, "/FontFile%d %R", cff ? 3 : 2, m_FontFileRef, 0);
  }
  WriteDictEnd(out);
  ThrowOnStreamError(out);
}

// This class has no glyph names to list. The descriptor calls this for an embedded CFF program
// without a CIDSet, and the exception then ends the writing of the font.
void CPDFFontBase::WriteCharSet(DOCDRV::CStream&) { throw DOCDRV::CDrvException(DOCDRV::E_UNKNOWN_ERROR); }

// The CMap's chain of nodes and m_CMapRefs run side by side: node i is written under number i, and
// the shorter of the two ends the loop. With two nodes the first object carries /UseCMap pointing
// to the second, and the font's /Encoding points to the first.
void CPDFFontBase::WriteEmbeddedCMaps(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (m_CMapRefs.empty() || !m_CMapPair || !m_CMapPair->Encoding) return;
  std::size_t i = 0;
  for (const DRV_FONT::CCMapNode* node = m_CMapPair->Encoding->GetNodes(); node && i < m_CMapRefs.size();
       node = node->Next, ++i) {
    const std::int32_t number = m_CMapRefs[i];
    pdf.WriteObjHeader(out, number, 0);
    PutF(out, "/Type/CMap/CMapName/%a", node->CMapName ? node->CMapName : "Unnamed");
    DOCDRV::CString registry, ordering;
    // strlen cannot take null, so a missing registry or ordering is written as an empty string.
    const char* r = node->Registry ? node->Registry : "";
    const char* o = node->Ordering ? node->Ordering : "";
    if (registry.SetBytes(r, static_cast<std::uint32_t>(std::strlen(r))) < 0 ||
        ordering.SetBytes(o, static_cast<std::uint32_t>(std::strlen(o))) < 0)
      throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    Put(out, "/CIDSystemInfo<<");
    pdf.WriteStringKey(out, "/Registry", registry, number);
    pdf.WriteStringKey(out, "/Ordering", ordering, number);
    PutF(out, "/Supplement %d>>/WMode %d", node->Supplement < 0 ? 0 : node->Supplement, node->WMode);
    // The next node is linked only if it also has a number; otherwise the index would run past the
    // list and name an object that is not written.
    if (node->Next && i + 1 < m_CMapRefs.size()) PutF(out, "/UseCMap %R", m_CMapRefs[i + 1], 0);
    DOCDRV::CStreamObj stream(node->ProgramSize ? node->ProgramSize : 16);
    if (node->ProgramSize && stream.Write(node->Program, node->ProgramSize) < 0)
      throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    pdf.WriteStreamData(&stream, number, false);
  }
}

// Besides the ToUnicode CMap this writes the CIDSet, the embedded CMaps and the CIDToGIDMap, each
// only if object numbers were reserved for it. WriteCIDSet sorts the glyph records again, so the
// methods after it see them in that order.
void CPDFFontBase::WriteToUnicode(IObjectWriter& pdf, DOCDRV::CStream& out, bool cff) {
  if (m_CIDSetRef) WriteCIDSet(pdf, out);
  WriteEmbeddedCMaps(pdf, out);
  if (m_ToUnicodeRef) {
    if (IsCIDFont()) {
      if (!(m_Flags2 & ffCMapEncoded)) WriteCIDToUnicode(pdf, out, cff);
    } else {
      WriteSimpleToUnicode(pdf, out);
    }
  }
  if (m_CIDToGIDMapRef) WriteCIDToGIDMap(pdf, out);
}

void CPDFFontBase::WriteSimpleToUnicode(IObjectWriter& pdf, DOCDRV::CStream& out) {
  m_Glyphs->Sort(2);
  const std::uint32_t n = m_Glyphs->Count();
  // A code table of private-use values says nothing: the 1252 values stand in.
  bool privateOnly = true;
  for (std::uint32_t i = 0; i < n && privateOnly; ++i) {
    const std::uint32_t u = m_CodeToUnicode[(*m_Glyphs)[i].Code & 0xFF];
    // Codes without a value are ignored here; a single value outside U+F000 to U+F8FF is enough to
    // keep the table.
    if (u != 0 && (u < 0xF000 || u > 0xF8FF)) privateOnly = false;
  }
  // This replaces the member table itself, not a copy, so later readers of m_CodeToUnicode see the
  // 1252 values too. It also happens when there are no records, since the loop then finds nothing
  // to keep the table for.
  if (privateOnly) SetCodePageTable(m_CodeToUnicode, fcp1252, 0);
  DOCDRV::CStream cmap(4096);
  BeginToUnicodeCMap(cmap);
  // After the sort by code the first and last records bound the range: codes 32 to 122 give
  // <20><7A>. Only the end of the block is written here, so BeginToUnicodeCMap must leave it open.
  if (n) cmap.Printf("<%.2X><%.2X>\nendcodespacerange\n", (*m_Glyphs)[0].Code & 0xFF, (*m_Glyphs)[n - 1].Code & 0xFF);
  else cmap.Printf("<00><FF>\nendcodespacerange\n");
  WriteBfCharBlocks(cmap, n, [this](std::uint32_t i, DOCDRV::CStream& s) {
    const std::uint32_t code = (*m_Glyphs)[i].Code & 0xFF;
    s.Printf("<%.2X><", code);
    // Text kept for a code takes precedence over the table. It may hold several units, so one code
    // can stand for several characters: "ffi" is written as 006600660069. The units go out
    // unchanged, without the Arabic replacement of PutUnicodeHex.
    if (code < m_KeptText.size() && !m_KeptText[code].empty()) {
      for (const char16_t unit : m_KeptText[code]) s.Printf("%.4X", static_cast<unsigned>(unit));
    } else {
      PutUnicodeHex(s, m_CodeToUnicode[code]);
    }
    s.Printf(">\n");
  });
  EndToUnicodeCMap(cmap);
  ThrowOnStreamError(cmap);
  WriteDataStream(pdf, out, m_ToUnicodeRef, nullptr, cmap.GetBuffer(0), cmap.GetSize());
}

void CPDFFontBase::WriteCIDToUnicode(IObjectWriter& pdf, DOCDRV::CStream& out, bool cff) {
  const bool cidIsCode = (m_Flags2 & ffCIDsAreCodes) != 0;
  const std::uint32_t n = m_Glyphs->Count();
  DOCDRV::CStream cmap(4096);
  BeginToUnicodeCMap(cmap);
  // A CFF font starts its range at the glyph of the first record, a TrueType font at 0. The end
  // comes from the last record, so the result depends on the order left by the methods that ran
  // before. It is cut at 0xFFFF because codes have four digits.
  const std::uint32_t first = (cff && n) ? (*m_Glyphs)[0].GlyphID : 0;
  const std::uint32_t last = n ? RecordCID((*m_Glyphs)[n - 1], cidIsCode) : 0;
  cmap.Printf("<%.4X><%.4X>\nendcodespacerange\n", first, last > 0xFFFF ? 0xFFFF : last);
  // Glyphs without a character (kept for imported text that names no
  // character for them) get no entry.
  std::vector<std::uint32_t> mapped;
  // The indexes are gathered beforehand because the block writer needs the number of entries
  // before it asks for the first one, so the callback cannot skip any. The first record is listed
  // even if its character is 0.
  for (std::uint32_t i = 0; i < n; ++i)
    if ((*m_Glyphs)[i].Unicode != 0 || i == 0) mapped.push_back(i);
  const bool doubleByteCodes = (m_Flags2 & ffLegacyDoubleByte) != 0;
  WriteBfCharBlocks(cmap, static_cast<std::uint32_t>(mapped.size()),
                    [this, cidIsCode, doubleByteCodes, &mapped](std::uint32_t k, DOCDRV::CStream& s) {
                      const TGlyph& g = (*m_Glyphs)[mapped[k]];
                      s.Printf("<%.4X><", RecordCID(g, cidIsCode));
                      // With ffLegacyDoubleByte set, the record's Unicode field holds a code of
                      // the code page and has to be decoded first.
                      PutUnicodeHex(s, doubleByteCodes ? DoubleByteCodeToUnicode(m_CodePage, g.Unicode) : g.Unicode);
                      s.Printf(">\n");
                    });
  EndToUnicodeCMap(cmap);
  ThrowOnStreamError(cmap);
  WriteDataStream(pdf, out, m_ToUnicodeRef, nullptr, cmap.GetBuffer(0), cmap.GetSize());
}

void CPDFFontBase::WriteCIDSet(IObjectWriter& pdf, DOCDRV::CStream& out) {
  const bool cidIsCode = (m_Flags2 & ffCIDsAreCodes) != 0;
  m_Glyphs->Sort(1);
  // The highest CID is searched for rather than read from the last record: the records are sorted
  // by glyph, while the CID may be the code, whose maximum can lie anywhere.
  std::uint32_t highest = 0;
  for (std::uint32_t i = 0; i < m_Glyphs->Count(); ++i) {
    const std::uint32_t cid = RecordCID((*m_Glyphs)[i], cidIsCode);
    if (cid > highest) highest = cid;
  }
  const std::vector<std::uint8_t> bits = BuildCIDSet(m_Glyphs->Items(), m_Glyphs->Count(), cidIsCode, highest);
  WriteDataStream(pdf, out, m_CIDSetRef, nullptr, bits.data(), static_cast<std::uint32_t>(bits.size()));
}

void CPDFFontBase::WriteCIDToGIDMap(IObjectWriter& pdf, DOCDRV::CStream& out) {
  const std::vector<std::uint8_t> map = BuildCIDToGIDMap(m_Glyphs->Items(), m_Glyphs->Count());
  WriteDataStream(pdf, out, m_CIDToGIDMapRef, nullptr, map.data(), static_cast<std::uint32_t>(map.size()));
}

void CPDFFontBase::PrepareFontFile() {
  if (!m_Program) throw DOCDRV::CDrvException(DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 106));
  if (!IsCIDFont()) {
    // Codes the program shows through other characters still need records.
    if (TGlyph* nbsp = m_Glyphs->FindByCode(0xA0)) {
      // If the text used 0xA0 but not 32, a record for 32 is added with the width of 0xA0; 0xAD
      // and 45 are treated alike below. Fonts of two-byte codes need none of this, as their codes
      // are not character codes.
      if (!m_Glyphs->FindByCode(32)) {
        const std::uint16_t width = nbsp->Width;
        m_Glyphs->Add(32, m_Glyphs->GetGlyph(32), width, 32);
      }
    }
    if (TGlyph* shy = m_Glyphs->FindByCode(0xAD)) {
      if (!m_Glyphs->FindByCode(45)) {
        const std::uint16_t width = shy->Width;
        m_Glyphs->Add(45, m_Glyphs->GetGlyph(45), width, 45);
      }
    }
  }
  // The subset's name table takes the family name as UTF-16 text.
  const DOCDRV::CString& family = Name();
  std::u16string text;
  for (std::uint32_t i = 0; i < family.Length(); ++i)
    text.push_back(static_cast<char16_t>(family.IsUnicode() ? family.Units()[i]
                                                            : static_cast<std::uint8_t>(family.Bytes()[i])));
  // A font without a family name passes its PostScript name for both arguments.
  if (text.empty()) text = m_PostScriptName.Text();
  // Only CDrvException is caught: the font then stays in the document without its program. Other
  // exceptions, such as a failed allocation, go on to the caller.
  try {
    m_Program->WriteSubset(CFontString::FromUTF16(text), m_PostScriptName);
  } catch (const DOCDRV::CDrvException& failure) {
    DiscardProgram(failure);
  }
}

void CPDFFontBase::DiscardProgram(const DOCDRV::CDrvException& failure) {
  // The flag is set first so that it holds even for a font without a document, where no message
  // can be logged.
  m_ProgramDiscarded = true;
  if (m_Document)
    m_Document->ErrLog().AddMessage("source/tarvoni/fonts/pdf_font_base_write", -1, ErrorCodeMessage(failure.Code()),
                                    -1, -1);
}

void CPDFFontBase::WriteFontFile(IObjectWriter& pdf, DOCDRV::CStream& out, bool cff) {
  CFontOutput& program = m_Program->GetOutputStream();
  char keys[64];
  if (cff) std::snprintf(keys, sizeof(keys), "%s", IsCIDFont() ? "/Subtype/CIDFontType0C" : "/Subtype/Type1C");
  else std::snprintf(keys, sizeof(keys), "/Length1 %u", static_cast<unsigned>(program.Size()));
  WriteDataStream(pdf, out, m_FontFileRef, keys, program.Data(), program.Size());
}

// 16-bit text: codes are the glyphs of the embedded subset (or of the
// program for the Unicode-code mode), recorded in the glyph manager.
std::uint32_t CPDFFontBase::WriteGlyphIndex(DOCDRV::CStream& out, std::uint16_t glyph) {
  // Here the record's Code is the glyph of the program and GlyphID its place in the subset. If
  // glyph 812 is first given place 5, 0005 is written, and the next use finds the record by 812
  // and writes 0005 again without adding another.
  IGlyphManager& glyphs = *m_Glyphs;
  // The default glyph is reported as missing but is still recorded and written like any other.
  if (glyph == glyphs.DefaultGlyph()) AddMissingGlyph(glyph);
  for (std::uint32_t i = 0; i < glyphs.Count(); ++i) {
    if (glyphs[i].Code == glyph) {
      WriteCode16(out, glyphs[i].GlyphID);
      return glyphs[i].Width;
    }
  }
  std::uint32_t u = glyphs.GetCodeOfGlyph(glyph);
  // A glyph that no character leads to gets U+FFFD, because WriteCIDToUnicode leaves out records
  // whose character is 0, apart from the first.
  if (u == 0) u = 0xFFFD;
  const std::uint16_t width = glyphs.GetGlyphWidth(glyph);
  const std::uint16_t sub = SubsetGlyphFor(glyph);
  glyphs.Add(u, sub, width, glyph);
  WriteCode16(out, sub);
  return width;
}

std::uint32_t CPDFFontBase::WriteUnicodeGlyph(DOCDRV::CStream& out, std::uint32_t unicode) {
  IGlyphManager& glyphs = *m_Glyphs;
  if (TGlyph* r = KnownRecord(unicode)) {
    WriteCode16(out, r->GlyphID);
    return r->Width;
  }
  const std::uint16_t g = glyphs.GetGlyph(unicode);
  // A missing character writes code 0 and advances by MissingWidth. No record is added for it, so
  // if KnownRecord does not find it next time, it is looked up and reported again.
  if (g == glyphs.DefaultGlyph()) {
    AddMissingGlyph(unicode);
    WriteCode16(out, 0);
    return m_Metrics.MissingWidth;
  }
  const std::uint16_t width = glyphs.GetGlyphWidth(g);
  const std::uint16_t sub = SubsetGlyphFor(g);
  glyphs.Add(unicode, sub, width, g);
  WriteCode16(out, sub);
  return width;
}

// Differs from WriteUnicodeGlyph in what goes into the text: the program's glyph rather than its
// place in the subset. The place is still reserved and recorded.
std::uint32_t CPDFFontBase::WriteUnicodeCode(DOCDRV::CStream& out, std::uint32_t unicode) {
  IGlyphManager& glyphs = *m_Glyphs;
  if (TGlyph* r = KnownRecord(unicode)) {
    // Code holds the program's glyph, as stored by the Add below, so repeated characters write the
    // same value as the first one did.
    WriteCode16(out, r->Code);
    return r->Width;
  }
  const std::uint16_t g = glyphs.GetGlyph(unicode);
  if (g == glyphs.DefaultGlyph()) {
    AddMissingGlyph(unicode);
    WriteCode16(out, g);
    return m_Metrics.MissingWidth;
  }
  const std::uint16_t width = glyphs.GetGlyphWidth(g);
  const std::uint16_t sub = SubsetGlyphFor(g);
  glyphs.Add(unicode, sub, width, g);
  WriteCode16(out, g);
  return width;
}

} // namespace Tarvoni
