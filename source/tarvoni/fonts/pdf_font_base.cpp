/*
 * Loads a font program for new text and prepares the state its later writing depends on. The load
 * methods open or copy the bytes into m_Stream, then hand over to the subclass through
 * LoadForCodePage or LoadWithCMap, and set the style and name keys around that call. FinishLoad
 * and FinishCMapLoad turn the outcome into descriptor flags, a subset tag and a resource name.
 * m_Flags2 ties the stages together: loading, SetEmbed and the encoding methods set bits in it,
 * and AssignObjNumbers reads them to decide which objects get a number, so embedding must be
 * settled before numbering. Failures travel as negative codes, except where a name conversion
 * throws.
 */
#include "tarvoni/fonts/pdf_font_base.h"

#include <cstring>
#include <new>

#include "font/drv_cmap.h"
#include "font/drv_cmap_pair.h"
#include "font/drv_cmap_parser.h"
#include "font/drv_font_errors.h"
#include "foundation/drv_crc32.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/fonts/pdf_font_tables.h"
#include "tarvoni/fonts/pdf_host_font_list.h"

namespace Tarvoni {

using namespace DRV_FONT;

namespace {

constexpr std::int32_t kErrCannotOpenFile = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 106);

// A font-program name as an engine string value (UTF-16 when it is wide).
void ToValue(const CFontString& text, DOCDRV::CString& value) {
  // Length() counts characters, not bytes, and is passed on unchanged in both branches. Narrow
  // text is widened on the way, so both forms of a name end up as UTF-16 values.
  std::int32_t rc = text.IsWide()
                        ? value.SetUnicode(reinterpret_cast<const std::uint16_t*>(text.Text().c_str()),
                                           static_cast<std::uint32_t>(text.Length()))
                        : value.SetAnsiAsUnicode(text.ToAnsi().c_str(), static_cast<std::uint32_t>(text.Length()));
  // Turns the code into an exception so that loops over many names need no checks. LoadFromBuffer
  // and LoadFromFileWithCMap catch it and return the code again; TakeReaderResults lets it pass to
  // its caller.
  if (rc < 0) throw DOCDRV::CDrvException(rc);
}

} // namespace

CPDFFontBase::CPDFFontBase(std::int32_t handle, std::int32_t kind, CPDF* document)
    : IFont(handle, kind), m_Document(document) {}

CPDFFontBase::~CPDFFontBase() {
  // The reader refers to the glyph map the font owns: it goes first.
  m_Program.reset();
}

void CPDFFontBase::MakeSubsetTagInto(char tag[8]) noexcept { MakeSubsetTag(tag); }

// The file is opened first, because LoadForCodePage reads the program from m_Stream. Style,
// vertical flag and name keys are also in place before that call, so the subclass can rely on
// them. The keys are copied from the record, whereas LoadFromBuffer has to derive them from the
// PostScript name.
std::int32_t CPDFFontBase::LoadFromHostFont(std::int32_t loadType, const CHostFont& record, std::uint32_t style,
                                            bool embed, std::int32_t codePage) {
  if (!m_Stream.OpenFile(record.FilePath.c_str())) return kErrCannotOpenFile;
  if (m_FontFilePath.SetBytes(record.FilePath.data(), static_cast<std::uint32_t>(record.FilePath.size())) < 0)
    return DOCDRV::E_OUT_OF_MEMORY;
  m_RequestedStyle = style;
  m_Metrics.Style = style;
  m_Metrics.FontStyle = record.Style;
  if (style & fsVerticalMode) m_Flags2 |= ffVertical;
  std::memcpy(m_NameKeys, record.PostScriptKeys, sizeof(m_NameKeys));
  const std::int32_t rc =
      LoadForCodePage(loadType, record.DataOffset, static_cast<std::int32_t>(record.Index), embed, codePage);
  // The face keeps the style its record was chosen by (the program's own
  // word adds the width class, which later searches would then miss).
  m_Metrics.FontStyle = record.Style;
  // A negative code is passed on as it is, with the style fields and keys already changed; a font
  // whose load failed is not back in its initial state.
  return rc;
}

std::int32_t CPDFFontBase::LoadFromHostFontWithCMap(std::int32_t loadType, const CHostFont& record,
                                                    std::uint32_t style, bool embed, DRV_FONT::TToUnicodeMaps* pair,
                                                    std::int32_t cmapHandle) {
  if (!m_Stream.OpenFile(record.FilePath.c_str())) return kErrCannotOpenFile;
  if (m_FontFilePath.SetBytes(record.FilePath.data(), static_cast<std::uint32_t>(record.FilePath.size())) < 0)
    return DOCDRV::E_OUT_OF_MEMORY;
  m_RequestedStyle = style;
  m_Metrics.Style = style;
  m_Metrics.FontStyle = record.Style;
  std::memcpy(m_NameKeys, record.PostScriptKeys, sizeof(m_NameKeys));
  const std::int32_t rc =
      LoadWithCMap(loadType, record.DataOffset, static_cast<std::int32_t>(record.Index), embed, pair, cmapHandle);
  // Restored for the same reason as in LoadFromHostFont: the load may have replaced it with the
  // program's own style.
  m_Metrics.FontStyle = record.Style;
  return rc;
}

std::int32_t CPDFFontBase::LoadFromFile(const char* path, std::int32_t collectionIndex, std::int32_t loadType,
                                        std::uint32_t style, bool embed, std::int32_t codePage) {
  if (!path || !m_Stream.OpenFile(path)) return kErrCannotOpenFile;
  if (m_FontFilePath.SetBytes(path, static_cast<std::uint32_t>(std::strlen(path))) < 0) return DOCDRV::E_OUT_OF_MEMORY;
  // The null data pointer tells LoadFromBuffer that m_Stream is already open, so nothing is copied
  // and the rest of the load is shared.
  return LoadFromBuffer(nullptr, 0, collectionIndex, loadType, style, embed, codePage);
}

std::int32_t CPDFFontBase::LoadFromBuffer(const std::uint8_t* data, std::uint32_t size, std::int32_t collectionIndex,
                                          std::int32_t loadType, std::uint32_t style, bool embed,
                                          std::int32_t codePage) {
  // With data the bytes are copied, so the caller may free its buffer afterwards. Without data the
  // stream must already be open, which the next check enforces.
  if (data && !m_Stream.CopyBuffer(data, size)) return DOCDRV::E_OUT_OF_MEMORY;
  if (!m_Stream.IsOpen()) return kErrCannotOpenFile;
  std::int32_t rc = LoadForCodePage(loadType, 0, collectionIndex, embed, codePage);
  if (rc < 0) return rc;
  m_RequestedStyle = style;
  m_Metrics.Style = style;
  // There is no host font record here to supply a style, so the program's own style is used. This
  // has to follow the load, since m_Program is null before it.
  if (m_Program) m_Metrics.FontStyle = m_Program->GetStyle();
  DOCDRV::CString ps;
  try {
    ToValue(m_PostScriptName, ps);
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  }
  // The keys that HasNameKey compares come from the PostScript name, which is known only after the
  // load. The CRC starts from all bits set.
  std::uint32_t state = 0xFFFFFFFFu;
  DOCDRV::CRC32Keys(state, m_NameKeys, ps);
  return 0;
}

std::int32_t CPDFFontBase::LoadFromFileWithCMap(const char* path, std::int32_t collectionIndex, std::int32_t loadType,
                                                std::uint32_t style, bool embed, DRV_FONT::TToUnicodeMaps* pair,
                                                std::int32_t cmapHandle) {
  // The CMap is checked before the file is touched, so a missing encoding is reported as a CMap
  // error even when the path is wrong too.
  if (!pair || !pair->Encoding) return DRV_FONT::E_ERR_LOADING_CMAP;
  if (!path || !m_Stream.OpenFile(path)) return kErrCannotOpenFile;
  if (m_FontFilePath.SetBytes(path, static_cast<std::uint32_t>(std::strlen(path))) < 0) return DOCDRV::E_OUT_OF_MEMORY;
  m_RequestedStyle = style;
  m_Metrics.Style = style;
  std::int32_t rc = LoadWithCMap(loadType, 0, collectionIndex, embed, pair, cmapHandle);
  if (rc < 0) return rc;
  DOCDRV::CString ps;
  try {
    ToValue(m_PostScriptName, ps);
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  }
  std::uint32_t state = 0xFFFFFFFFu;
  DOCDRV::CRC32Keys(state, m_NameKeys, ps);
  return rc;
}

// Gives 0 unless the font's encoding is an external CMap. The name key is an unsigned 32-bit
// value, so a key with its top bit set comes back negative; the sign does not signal an error
// here.
std::int32_t CPDFFontBase::GetCMapID() const {
  if (m_EncodingCodePage != fcpExtCMap || !m_CMapPair || !m_CMapPair->Encoding) return 0;
  return static_cast<std::int32_t>(m_CMapPair->Encoding->GetCMapNameKey());
}

void CPDFFontBase::TakeReaderResults(const CFontNameList& families, const CFontNameList& fullNames,
                                     const CFontString& psName) {
  for (std::size_t i = 0; i < families.Count(); ++i) {
    DOCDRV::CString value;
    ToValue(families[i], value);
    AddName(value);
  }
  for (std::size_t i = 0; i < fullNames.Count(); ++i) {
    DOCDRV::CString value;
    ToValue(fullNames[i], value);
    m_FullName.AddName(value);
  }
  // Both forms are kept: the original text feeds the name keys and the length query, the ANSI copy
  // backs the getters that return a plain char pointer.
  m_PostScriptName = psName;
  m_PostScriptNameA = psName.ToAnsi();

  const TFontMetrics& r = m_ReaderMetrics;
  // The reader works with wider integers than the font's metric fields, so each value is narrowed
  // here.
  auto s16 = [](std::int32_t v) { return static_cast<std::int16_t>(v); };
  m_Metrics.Ascent = s16(r.Ascent);
  m_Metrics.AvgWidth = s16(r.AvgWidth);
  m_Metrics.CapHeight = s16(r.CapHeight);
  m_Metrics.LineHeight = static_cast<std::uint16_t>(r.LineHeight);
  m_Metrics.MissingWidth = static_cast<std::uint16_t>(r.MissingWidth);
  m_Metrics.Descent = s16(r.Descent);
  m_Metrics.DefaultWidth = s16(r.DefaultWidth);
  for (int i = 0; i < 4; ++i) m_Metrics.FontBBox[i] = s16(r.FontBBox[i]);
  m_Metrics.Leading = s16(r.Leading);
  m_Metrics.StemV = s16(r.StemV);
  m_Metrics.StrikeoutPosition = s16(r.StrikeoutPosition);
  m_Metrics.StrikeoutWidth = s16(r.StrikeoutWidth);
  m_Metrics.UnderlinePosition = s16(r.UnderlinePosition);
  m_Metrics.UnderlineWidth = s16(r.UnderlineWidth);
  m_Metrics.XHeight = static_cast<std::uint16_t>(r.XHeight);
  m_Metrics.FixedPitch = r.FixedPitch ? 1 : 0;
  m_Metrics.Symbolic = r.Symbolic ? 1 : 0;
  m_Metrics.ItalicAngle = static_cast<float>(r.ItalicAngle);
  m_Metrics.MacStyle = r.MacStyle;
  std::memcpy(m_Metrics.UnicodeRanges, r.UnicodeRanges, sizeof(m_Metrics.UnicodeRanges));
  // A zero means the program states no value, and the normal weight 400 and normal width class 5
  // stand in. Without this the weight tests would work on 0.
  m_Metrics.Weight = static_cast<std::uint16_t>(r.Weight ? r.Weight : 400);
  m_Metrics.WidthClass = s16(r.WidthClass ? r.WidthClass : 5);
  m_Metrics.FsSelection = r.FsSelection;
  // Every code of text reaches the glyph lookup.
  m_Metrics.FirstChar = 0;
  m_Metrics.LastChar = 0xFFFF;
}

// Bits are only added here, never cleared, and one code page can receive several of them.
// IsCIDFont is true as soon as one of the three is set, so this choice decides between a simple
// font and a CID font in numbering and width handling.
void CPDFFontBase::SetCodePageFlags() noexcept {
  const std::int32_t cp = m_CodePage;
  if ((cp >= fcpUnicode && cp <= fcpCJKLast) || cp == fcpGlyphIndexes) m_Flags2 |= ffTwoByteCodes;
  if (cp >= fcpCJKFirst && cp <= fcpCJKLast) m_Flags2 |= ffCJKCodePage;
  if (cp >= fcpShiftJIS && cp <= fcpJohab) m_Flags2 |= ffLegacyDoubleByte;
}

bool CPDFFontBase::IsPDFA1() const noexcept {
  if (!m_Document) return false;
  const std::int32_t v = m_Document->PDFVersionCode();
  return v == 14 || v == 16;
}

// Rebuilds the flags from zero, so it must run again after a change to the metrics, the encoding
// or the embedding. Exactly one of 4 (symbolic) and 32 (nonsymbolic) is set, as PDF requires.
// Example: an embedded, upright, fixed-pitch CID font of weight 700 that is neither script nor
// decorative gets 1 + 0x40000 + 32 = 0x40021.
void CPDFFontBase::ComputeDescriptorFlags() noexcept {
  std::uint32_t f = 0;
  if (m_Metrics.FixedPitch) f |= 1;
  if (m_Metrics.ItalicAngle != 0.0f) f |= 64;
  if (m_Metrics.Weight > 500) f |= 0x40000;
  if (m_Program) {
    if (m_Program->IsScriptFont()) f |= 8;
    else if (m_Program->IsDecorativeFont()) f |= 2;
  }
  // An embedded simple font is judged by its program. Without embedding a viewer substitutes a
  // font, so the encoding decides instead.
  if (Embedded()) {
    if (IsCIDFont()) f |= 32;
    else f |= (m_Program && m_Program->IsSymbolic()) ? 4 : 32;
  } else {
    f |= (m_EncodingCodePage == fcpAdobeStd || m_EncodingCodePage == fcpSymbol) ? 4 : 32;
  }
  m_DescriptorFlags = f;
}

std::int32_t CPDFFontBase::FinishCMapLoad(bool identity, std::uint32_t maxCodeLength, std::int32_t loadType,
                                          bool nameRequired) {
  // The identity shortcut holds only for longer codes: an identity CMap whose codes are one byte
  // still takes this branch, while one with maxCodeLength 2 goes on to the Unicode modes below.
  if (!identity || maxCodeLength == 1) {
    // Text is decoded through the CMap. Without embedding the codes stay
    // as they are and the CMap is the font's encoding; an embedded font
    // writes the glyphs of its subset (Identity-H with a ToUnicode map).
    if (!Embedded()) m_Flags2 |= DRV_FONT::ffCMapEncoded;
    m_SpaceCode16 = 1;
    m_TextMode = DRV_FONT::tmExtCMap;
  } else if (Embedded()) {
    m_TextMode = DRV_FONT::tmUnicodeGlyph;
  } else {
    m_TextMode = DRV_FONT::tmUnicodeCode;
    m_SpaceCode16 = m_SpaceCode;
    FillCodePageTable(m_CodeToUnicode, DRV_FONT::fcp1252, 0);
  }
  ComputeDescriptorFlags();
  if (Embedded()) CreateSubsetTag();
  if (loadType == fltImportedProgram) return 0;
  return NameLoadedFont(nameRequired);
}

std::int32_t CPDFFontBase::NameLoadedFont(bool nameRequired) {
  if (!Name().IsEmpty()) return SetResourceNameFromFont();
  // A program without family name (a collection member without name
  // table) is a damaged font, not a failure of the document: its load
  // fails with a code the caller can pass over. An OpenType program
  // carries its PostScript name in its CFF data and serves all the same;
  // with no name to make one of, it is named by the first resource list
  // that takes it in, as every resource without a name is.
  return nameRequired ? DRV_FONT::E_ERR_READING_FONT : 0;
}

std::int32_t CPDFFontBase::SetResourceNameFromFont() {
  // A name the font already owns is kept, so repeated calls do no harm.
  if (GetOwnName()) return 0;
  // Only a font with its complete encoding is named after its family. UseFullEncoding sets that
  // bit, which is why FinishLoad calls it before NameLoadedFont.
  if (!(m_Flags2 & ffEncodingComplete)) return SetRandomName("FT");
  // Form fonts are named after the font with a style suffix.
  std::string name = "/";
  const DOCDRV::CString& family = Name();
  for (std::uint32_t i = 0; i < family.Length(); ++i) {
    std::uint32_t c = family.IsUnicode() ? family.Units()[i] : static_cast<std::uint8_t>(family.Bytes()[i]);
    // Spaces are dropped because a PDF name cannot contain them literally: the family "My Font"
    // gives "/MyFont".
    if (c != ' ') name.push_back(static_cast<char>(c & 0xFF));
  }
  // The suffix describes the face actually loaded, not the style asked for.
  const std::uint32_t weight = (m_Metrics.FontStyle >> 20) & 0x3FF;
  const bool italic = (m_Metrics.FontStyle & fsItalic) != 0;
  // The weight sits in bits 20 to 29 of the style: 0x2BC00000 yields 700 and the suffix ",Bold". A
  // weight of exactly 500 gets none, the same limit as in ComputeDescriptorFlags.
  if (weight > 500) name += italic ? ",BoldItalic" : ",Bold";
  else if (italic) name += ",Italic";
  std::int32_t rc = SetName(name.c_str(), static_cast<std::uint32_t>(name.size()));
  if (rc >= 0) UseOwnName();
  return rc;
}

std::uint32_t CPDFFontBase::GetBaseFontNameLength() const {
  return static_cast<std::uint32_t>(m_PostScriptName.IsWide() ? 2 * m_PostScriptName.Length()
                                                               : m_PostScriptName.Length());
}

void CPDFFontBase::SetEmbed(bool embed) {
  // With a replacement font in place the request goes to it alone, and this font's own flags stay
  // as they were.
  if (m_DelegateFont) {
    m_DelegateFont->SetEmbed(embed);
    return;
  }
  if (embed) {
    // Marks only the change from not embedded to embedded; a font already set to embed is not
    // marked. Switching embedding off leaves the mark standing.
    if (!(m_Flags2 & ffEmbed)) m_Flags2 |= ffEmbedAfterLoad;
    m_Flags2 |= ffEmbed;
  } else {
    m_Flags2 &= ~ffEmbed;
  }
}

// Builds the glyph records anew, so that each code from 32 up which the program can show has one.
// Only the three Latin code pages are rebuilt; for others just the flags and tag change. The
// ffEncodingComplete bit makes a second call do nothing.
void CPDFFontBase::UseFullEncoding() {
  if ((m_Flags2 & ffEncodingComplete) || !m_Glyphs) return;
  if (m_EncodingCodePage == fcp1252 || m_EncodingCodePage == fcpMacRoman || m_EncodingCodePage == fcpPDFDoc) {
    m_Glyphs->Truncate(1);
    if (!m_Glyphs->FindByUnicode(m_CodeToUnicode[32])) {
      const std::uint16_t g = m_Glyphs->GetGlyph(m_CodeToUnicode[32]);
      m_Glyphs->Add(m_CodeToUnicode[32], g, m_Glyphs->GetGlyphWidth(g), 32);
    }
    for (std::uint32_t c = 33; c < 256; ++c) {
      const std::uint32_t u = m_CodeToUnicode[c];
      // Skips unmapped codes, control characters and further codes for the space, which was
      // recorded above.
      if (u <= 32) continue;
      if (TGlyph* r = m_Glyphs->FindByUnicode(u)) {
        // Several codes may share a character. If codes 45 and 173 both map to U+002D, 45 adds the
        // record and 173 finds it with another code, so a second record with the same glyph is
        // added. Glyph and width are copied first, so that Add does not depend on r staying valid.
        if (r->Code != c) {
          const std::uint16_t glyph = r->GlyphID, width = r->Width;
          m_Glyphs->Add(u, glyph, width, static_cast<std::uint16_t>(c));
        }
        continue;
      }
      const std::uint16_t g = m_Glyphs->GetGlyph(u);
      // The default glyph means the program lacks the character, so the code gets no record.
      if (g == m_Glyphs->DefaultGlyph()) continue;
      m_Glyphs->Add(u, g, m_Glyphs->GetGlyphWidth(g), static_cast<std::uint16_t>(c));
    }
  }
  m_Flags2 |= ffEncodingComplete | ffFieldFont;
  // Drops the tag because the font no longer holds a mere subset. CreateSubsetTag therefore has to
  // run earlier, as in FinishLoad, or it would put a tag back.
  m_SubsetTag[0] = 0;
  ComputeDescriptorFlags();
}

// Fills gaps between the records already present, where UseFullEncoding starts them over, and does
// so for every code page.
std::int32_t CPDFFontBase::CompleteEncoding() {
  if ((m_Flags2 & ffEncodingComplete) || !m_Glyphs) return 0;
  // The range covers at least 32 to 255. With first and last codes 65 and 90 the loop runs from 32
  // to 255; with a first code of 10 it starts at 10. Records above 255 are left alone.
  std::uint32_t first = m_Glyphs->FirstCode();
  if (first > 32) first = 32;
  const std::uint32_t last = m_Glyphs->LastCode() < 255 ? 255 : m_Glyphs->LastCode();
  for (std::uint32_t c = first; c <= last && c < 256; ++c) {
    const std::uint32_t u = m_CodeToUnicode[c];
    if (m_Metrics.Symbolic) {
      // Symbolic fonts get a record even for the default glyph and for values below 33, since
      // their codes need not stand for ordinary characters.
      if (!m_Glyphs->FindByUnicode(u)) {
        const std::uint16_t g = m_Glyphs->GetGlyph(u);
        m_Glyphs->Add(u, g, m_Glyphs->GetGlyphWidth(g), static_cast<std::uint16_t>(c));
      }
      continue;
    }
    if (u < 33) continue;
    if (TGlyph* r = m_Glyphs->FindByUnicode(u)) {
      // The existing records were kept, so a code that already has one must not get another.
      if (r->Code != c && !m_Glyphs->FindByCode(static_cast<std::uint16_t>(c))) {
        const std::uint16_t glyph = r->GlyphID, width = r->Width;
        m_Glyphs->Add(u, glyph, width, static_cast<std::uint16_t>(c));
      }
      continue;
    }
    const std::uint16_t g = m_Glyphs->GetGlyph(u);
    if (g != m_Glyphs->DefaultGlyph()) m_Glyphs->Add(u, g, m_Glyphs->GetGlyphWidth(g), static_cast<std::uint16_t>(c));
  }
  m_Flags2 |= ffEncodingComplete;
  m_SubsetTag[0] = 0;
  return 0;
}

std::int32_t CPDFFontBase::InitSpaceWidth() {
  // The table is built once, on first need. Later changes to m_CodeToUnicode do not reach it. CID
  // fonts take their widths from glyph records and need no table.
  if (IsCIDFont() || m_Widths || !m_Glyphs) return 0;
  m_Widths.reset(new (std::nothrow) float[256]);
  if (!m_Widths) return DOCDRV::E_OUT_OF_MEMORY;
  for (std::uint32_t c = 0; c < 256; ++c) m_Widths[c] = m_Glyphs->GetCodeWidth(m_CodeToUnicode[c]);
  return 0;
}

// Takes the next free object number and returns the one after the last used. Example: for an
// embedded CID font without ffCMapEncoded, PDF/A-1 or ffCIDsAreCodes, if the base call returns 11,
// the descriptor gets 11, the CID font 12, ToUnicode 13 and the font file 14, and 15 is returned.
std::int32_t CPDFFontBase::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (m_DelegateFont) {
    if (!IsUsed()) return next;
    next = m_DelegateFont->AssignObjNumbers(next, mark, numberPass);
    // The resources that name this font refer to the replacement's object.
    if (numberPass && m_DelegateFont->IsNumbered()) SetObjNum(m_DelegateFont->GetObjNum());
    return next;
  }
  // An already numbered font keeps its numbers, so several resources can share it without using up
  // more.
  if (IsNumbered() || !IsUsed()) return next;
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // If the base class assigned no number, the dependent objects must not get any either.
  if (!IsNumbered()) return next;
  const bool embedded = Embedded();
  m_DescriptorRef = next++;
  if (IsCIDFont()) {
    m_CIDFontRef = next++;
    if (embedded) {
      // FinishCMapLoad sets ffCMapEncoded only without embedding, but SetEmbed can switch
      // embedding on later without clearing it, so both can hold at once.
      if (m_Flags2 & ffCMapEncoded) {
        if (IsPDFA1()) m_CIDSetRef = next++;
      } else {
        m_ToUnicodeRef = next++;
        if (IsPDFA1()) m_CIDSetRef = next++;
      }
      if (m_Flags2 & ffCIDsAreCodes) m_CIDToGIDMapRef = next++;
    } else if (!(m_Flags2 & ffCMapEncoded)) {
      // Codes of an identity CMap with two-byte codes are glyph numbers: a
      // ToUnicode map gives their text. Any other CMap is the encoding
      // itself, given by name or, when it was loaded for embedding, as
      // CMap streams.
      m_ToUnicodeRef = next++;
    } else {
      next = NumberEmbeddedCMaps(next);
    }
  } else if (embedded && m_EncodingCodePage != fcp1252 && m_EncodingCodePage != fcpMacRoman) {
    // The two excluded code pages match encodings that PDF predefines, so a viewer knows their
    // characters without a map.
    m_ToUnicodeRef = next++;
  }
  if (embedded) m_FontFileRef = next++;
  return next;
}

std::int32_t CPDFFontBase::NumberEmbeddedCMaps(std::int32_t next) {
  // Emptied first so that a repeated call cannot pile up numbers.
  m_CMapRefs.clear();
  if (!(m_Flags2 & ffCMapEncoded) || !m_CMapPair || !(m_CMapPair->Flags & DRV_FONT::TToUnicodeMaps::kEmbedCMap) ||
      !m_CMapPair->Encoding)
    return next;
  // One number per CMap in the chain, in chain order: three nodes with next at 20 take 20, 21 and
  // 22, and 23 is returned.
  for (const DRV_FONT::CCMapNode* node = m_CMapPair->Encoding->GetNodes(); node; node = node->Next)
    m_CMapRefs.push_back(next++);
  return next;
}

// The order matters: the tag is made first because both encoding steps erase it, and the encoding
// is completed before naming because the name depends on it. A complete-range load and an imported
// program return early, without a resource name from here.
std::int32_t CPDFFontBase::FinishLoad(std::int32_t loadType, bool nameRequired) {
  ComputeDescriptorFlags();
  if (Embedded()) CreateSubsetTag();
  if (loadType == fltCompleteRange) return CompleteEncoding();
  if (loadType == fltImportedProgram) return 0;
  if (loadType == fltFullEncoding) UseFullEncoding();
  return NameLoadedFont(nameRequired);
}

} // namespace Tarvoni
