// Type 1 fonts for new text: loading a program from the host font list or
// from memory, the glyph records of the text, and the font dictionary with
// its encoding, ToUnicode map, descriptor and the embedded program.
#include "tarvoni/fonts/pdf_type1.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "font/drv_glyph_names.h"
#include "foundation/drv_compr_stream.h"
#include "foundation/drv_crc32.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/fonts/pdf_font_base.h"
#include "tarvoni/fonts/pdf_font_tables.h"
#include "tarvoni/fonts/pdf_host_font_list.h"

namespace Tarvoni {

using namespace DRV_FONT;

namespace {

// "Glyph metrics of alternate font are not compatible!"
constexpr std::int32_t kErrIncompatibleAlternate = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 407);

// The many small writes to a stream are not checked one by one. The stream keeps its error, and
// this call after a batch of writes turns it into an exception.
void ThrowOnStreamError(DOCDRV::CStream& out) {
  if (out.GetError() < 0) throw DOCDRV::CDrvException(out.GetError());
}

// Both loads ask this before they create a reader, so a code page outside the list fails without
// touching the font already held.
bool CodePageAccepted(std::int32_t cp) noexcept {
  return (cp >= 0 && cp <= fcpUnicode) || cp == fcpMacRoman || cp == fcpAdobeStd || cp == fcpPDFDoc;
}

// The names of the two dingbat programs, also behind a subset tag
// ("ABCDEF+Dingbats"): programs named so are symbol fonts, whatever
// encoding they declare.
bool IsDingbatsName(const std::string& name) {
  // The length test guards the index 6 and also asks for at least one character after the plus
  // sign: "ABCDEF+" alone stays as it is.
  const std::string plain = name.size() > 7 && name[6] == '+' ? name.substr(7) : name;
  return plain == "ZapfDingbats" || plain == "Dingbats";
}

// Writes one complete stream object under a number assigned earlier. The keys are raw dictionary
// text added to the object, or null when it needs none.
void WriteStream(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number, const char* keys,
                 const std::uint8_t* data, std::uint32_t size) {
  // An empty body still gets a small stream to work with, and the write below is skipped for it.
  DOCDRV::CStreamObj stream(size ? size : 16);
  if (size && stream.Write(data, size) < 0) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  pdf.WriteObjHeader(out, number, 0);
  if (keys) PutText(out, keys);
  pdf.WriteStreamData(&stream, number, false);
}

} // namespace

// The document may be null. The methods test for that and then go without the error log, the
// shared field encoding and the PDF/A-1 check.
CPDFType1::CPDFType1(std::int32_t handle, CPDF* document) : IFont(handle, fokType1), m_Document(document) {}

CPDFType1::~CPDFType1() {
  // The glyph map refers to the reader's glyphs: it goes first.
  m_Glyphs.reset();
  m_Reader.reset();
}

// The reader loads the file itself, so Load gets an empty vector, which tells it that the program
// is already in place. The path is kept, and the style of the host font record is stored before
// Load runs.
std::int32_t CPDFType1::LoadFromHostFont(std::int32_t loadType, const CHostFont& record, std::uint32_t style,
                                         bool embed, std::int32_t codePage) {
  if (!CodePageAccepted(codePage)) return E_TYPE1_NO_UNICODE;
  m_Reader.reset(new (std::nothrow) CType1);
  if (!m_Reader) return DOCDRV::E_OUT_OF_MEMORY;
  std::int32_t rc = m_Reader->LoadFromFile(record.FilePath.c_str());
  if (rc != 0) return rc;
  if (m_FontFilePath.SetBytes(record.FilePath.data(), static_cast<std::uint32_t>(record.FilePath.size())) < 0)
    return DOCDRV::E_OUT_OF_MEMORY;
  m_Metrics.FontStyle = record.Style;
  return Load({}, loadType, style, embed, codePage);
}

std::int32_t CPDFType1::LoadFromBuffer(const std::uint8_t* data, std::uint32_t size, std::int32_t loadType,
                                       std::uint32_t style, bool embed, std::int32_t codePage) {
  if (!CodePageAccepted(codePage)) return E_TYPE1_NO_UNICODE;
  // An empty buffer must be refused here, because Load would take an empty vector for a host font
  // whose file has been read. The size limit is tested before the bytes are copied.
  if (!data || size == 0 || size > CType1::kMaxProgramSize) return E_ERR_READING_FONT;
  m_Reader.reset(new (std::nothrow) CType1);
  if (!m_Reader) return DOCDRV::E_OUT_OF_MEMORY;
  return Load(std::vector<std::uint8_t>(data, data + size), loadType, style, embed, codePage);
}

// The common part of both loads. It reads names, metrics and the glyph map, settles whether the
// font is symbolic, builds the first glyph records and then gives the font its names. The order
// matters: the records depend on the encoding, and the resource name depends on whether the font
// became a field font.
std::int32_t CPDFType1::Load(std::vector<std::uint8_t> data, std::int32_t loadType, std::uint32_t style, bool embed,
                             std::int32_t codePage) {
  try {
    m_CodePage = codePage;
    // Unicode text is written through the 1252 code page.
    m_EncodingCodePage = codePage == fcpUnicode ? fcp1252 : codePage;
    TType1Names names;
    TFontMetrics metrics;
    std::unique_ptr<IGlyphManager> map;
    if (data.empty()) {
      // Each step runs only when the one before it returned 0. SplitSections needs the two section
      // lengths that ReadFontNames finds.
      std::int32_t rc = m_Reader->ReadFontNames(names);
      if (rc == 0) rc = m_Reader->SplitSections(names.Length1, names.Length2);
      if (rc == 0) rc = m_Reader->ReadFontInfo(metrics);
      if (rc == 0) rc = m_Reader->CreateGlyphMap(map, true);
      if (rc != 0) return rc;
      m_Reader->GetFontMetrics(metrics);
    } else {
      const std::int32_t rc = m_Reader->Open(std::move(data), names, metrics, map, true);
      if (rc != 0) return rc;
      // The program's style only fills a gap: a style stored before the load stays.
      if (m_Metrics.FontStyle == 0) m_Metrics.FontStyle = names.Style;
    }
    m_Glyphs = std::move(map);
    const bool symbolic = m_Reader->IsSymbolic() || IsDingbatsName(names.PostScriptName);
    // The symbol code page asks for a program that is symbolic by its encoding or by its name; an
    // ordinary text font is refused.
    if (codePage == fcpSymbol && !symbolic) return MakeErrCode(DOCDRV::E_FONT_ERROR, 296);

    auto s16 = [](std::int32_t v) { return static_cast<std::int16_t>(v); };
    m_Metrics.Ascent = s16(metrics.Ascent);
    m_Metrics.Descent = s16(metrics.Descent);
    m_Metrics.CapHeight = s16(metrics.CapHeight);
    m_Metrics.XHeight = static_cast<std::uint16_t>(metrics.XHeight);
    m_Metrics.LineHeight = static_cast<std::uint16_t>(metrics.LineHeight);
    for (int i = 0; i < 4; ++i) m_Metrics.FontBBox[i] = s16(metrics.FontBBox[i]);
    m_Metrics.ItalicAngle = static_cast<float>(m_Reader->ItalicAngle());
    // A program that gives no weight counts as regular, 400.
    m_Metrics.Weight = static_cast<std::uint16_t>(metrics.Weight ? metrics.Weight : 400);
    m_Metrics.UnderlinePosition = s16(metrics.UnderlinePosition);
    m_Metrics.UnderlineWidth = s16(metrics.UnderlineWidth);
    m_Metrics.StrikeoutPosition = s16(metrics.StrikeoutPosition);
    m_Metrics.StrikeoutWidth = s16(metrics.StrikeoutWidth);
    // The descriptor wants a stem width; the bounding box gives none, so the
    // usual estimate from the weight stands in.
    m_Metrics.StemV = s16(50 + static_cast<std::int32_t>(m_Metrics.Weight * m_Metrics.Weight / 6500));
    m_Metrics.FixedPitch = names.FixedPitch || metrics.FixedPitch ? 1 : 0;
    m_Metrics.Symbolic = symbolic ? 1 : 0;
    m_Metrics.Style = style;
    m_Metrics.FirstChar = 32;
    m_Metrics.LastChar = 255;
    m_TextMode = tmSingleByte;
    // Replaces the code page chosen at the top. It must happen before InitGlyphRecords and
    // ComputeDescriptorFlags, which both read m_EncodingCodePage.
    if (m_Metrics.Symbolic) m_EncodingCodePage = fcpSymbol;
    // Only a font that is not symbolic and uses code page 1252 can do without its program; any
    // other case embeds it even when the caller did not ask for that.
    if (embed || codePage != fcp1252 || m_Metrics.Symbolic) m_Flags2 |= ffEmbed;

    InitGlyphRecords();

    for (const std::string& family : names.FamilyNames) {
      if (AddNameA(family.c_str()) < 0) return DOCDRV::E_OUT_OF_MEMORY;
    }
    for (const std::string& full : names.FullNames) {
      if (m_FullName.AddNameA(full.c_str()) < 0) return DOCDRV::E_OUT_OF_MEMORY;
    }
    // A program without a usable family name fails here, before any resource name is given.
    if (Name().IsEmpty()) return DOCDRV::E_UNKNOWN_ERROR;
    m_FamilyName = names.FamilyNames.empty() ? std::string() : names.FamilyNames[0];
    // Spaces are dropped because this string is written as /BaseFont and /FontName: "My Font"
    // becomes "MyFont".
    for (char c : names.PostScriptName)
      if (c != ' ') m_PostScriptName.push_back(c);
    DOCDRV::CString ps;
    if (ps.SetAnsiAsUnicode(m_PostScriptName.c_str(), static_cast<std::uint32_t>(m_PostScriptName.size())) < 0)
      return DOCDRV::E_OUT_OF_MEMORY;
    std::uint32_t state = 0xFFFFFFFFu;
    DOCDRV::CRC32Keys(state, m_NameKeys, ps);

    // The load type decides which codes have records from the start. With 2 the whole code page is
    // filled in, with 1 the font becomes a field font with a full encoding, and otherwise only
    // code 0 and the space are there. These calls need the records made by InitGlyphRecords.
    if (loadType == 2) CompleteEncoding();
    if (loadType == 8) m_Flags2 |= ffLoading1;
    if (loadType == 1) UseFullEncoding();
    ComputeDescriptorFlags();
    if (GetOwnName()) return 0;
    // UseFullEncoding has set ffFieldFont by now, so this test must stay below it. A field font is
    // known by its PostScript name, other fonts by a random name that begins with FT.
    if (IsFieldFont()) {
      const std::string name = "/" + m_PostScriptName;
      const std::int32_t rc = SetName(name.c_str(), static_cast<std::uint32_t>(name.size()));
      if (rc >= 0) UseOwnName();
      return rc < 0 ? rc : 0;
    }
    const std::int32_t rc = SetRandomName("FT");
    return rc < 0 ? rc : 0;
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
}

// Fills m_CodeToUnicode for the chosen encoding and makes the two records that other methods count
// on. Code 0 comes first and shows the missing glyph, and the space follows under code 32.
void CPDFType1::InitGlyphRecords() {
  if (m_Metrics.Symbolic && m_Reader->IsSymbolic()) {
    // The program's own encoding: codes are their own values; unencoded
    // codes have no glyph.
    std::uint16_t table[256];
    m_Reader->GetCodeToGlyphMap(table);
    for (int c = 0; c < 256; ++c) m_CodeToUnicode[c] = table[c] == 0xFFFF ? 0 : table[c];
  } else if (m_Metrics.Symbolic) {
    // A program symbolic by its name that declares the standard encoding:
    // its codes show the glyphs that encoding names.
    FillCodePageTable(m_CodeToUnicode, fcpAdobeStd, 0);
  } else {
    FillCodePageTable(m_CodeToUnicode, m_EncodingCodePage, 0);
    // Code 160 is the no-break space. Mapping it to the plain space gives it the space's glyph and
    // width even when the program has no glyph for it. In Mac Roman the same character is code
    // 0xCA.
    if (m_EncodingCodePage == fcp1252) m_CodeToUnicode[160] = 0x20;
    if (m_EncodingCodePage == fcpMacRoman) m_CodeToUnicode[0xCA] = 0x20;
  }
  IGlyphManager& glyphs = *m_Glyphs;
  glyphs.SetAllocBy(256);
  // Has to come before the lookup of the space, as the glyph found for code 0 becomes the default
  // glyph for all later lookups.
  const std::uint16_t missing = glyphs.SetDefaultGlyphFromCode(&m_CodeToUnicode[0]);
  m_Metrics.MissingWidth = glyphs.GetGlyphWidth(missing);
  // This record must stay at index 0: UseFullEncoding truncates the map down to it, and the
  // writers start their loops behind it.
  glyphs.Add(m_CodeToUnicode[0], missing, m_Metrics.MissingWidth, 0);
  m_SpaceCode = glyphs.GetGlyph(m_CodeToUnicode[32]);
  m_SpaceWidth = glyphs.GetGlyphWidth(m_SpaceCode);
  glyphs.Add(m_CodeToUnicode[32], m_SpaceCode, m_SpaceWidth, 32);
  // m_SpaceCode holds the glyph of the space, m_SpaceCode16 the code that text uses for it.
  m_SpaceCode16 = 32;
}

// Builds the /Flags value from zero, so it can run again after the encoding has changed. The bits
// are those of the PDF font descriptor: 1 fixed pitch, 4 symbolic, 32 nonsymbolic, 64 italic,
// 0x40000 force bold. Exactly one of 4 and 32 is set. An italic 1252 font of weight 700 gets 64 +
// 0x40000 + 32 = 262240.
void CPDFType1::ComputeDescriptorFlags() noexcept {
  std::uint32_t f = 0;
  if (m_Metrics.FixedPitch) f |= 1;
  if (m_Metrics.ItalicAngle != 0.0f || std::isnan(m_Metrics.ItalicAngle)) f |= 64;
  if (m_Metrics.Weight > 500) f |= 0x40000;
  f |= (m_EncodingCodePage == fcpAdobeStd || m_EncodingCodePage == fcpSymbol) ? 4 : 32;
  m_DescriptorFlags = f;
}

// Makes a table of 256 widths by code, once. A table that exists is kept as it is, and without a
// glyph map the call succeeds and leaves none.
std::int32_t CPDFType1::InitSpaceWidth() {
  if (m_Widths || !m_Glyphs) return 0;
  m_Widths.reset(new (std::nothrow) float[256]);
  if (!m_Widths) return DOCDRV::E_OUT_OF_MEMORY;
  for (std::uint32_t c = 0; c < 256; ++c) m_Widths[c] = m_Glyphs->GetCodeWidth(m_CodeToUnicode[c]);
  return 0;
}

void CPDFType1::UseFullEncoding() {
  // CompleteEncoding sets the same flag, so whichever of the two runs first turns the other into a
  // no-op.
  if ((m_Flags2 & ffEncodingComplete) || !m_Glyphs) return;
  // Form fields hold PDFDocEncoding text: a field font gives its codes the
  // characters of that encoding, written as the document's shared encoding
  // of field fonts. A symbol font keeps its own codes (the shared
  // /Differences would name glyphs it does not have), and text already
  // written in a named encoding keeps that encoding, whose codes it uses.
  const bool keepNamedEncoding = GetUsageCount() > 0 && !m_FieldEncoding &&
                                 (m_EncodingCodePage == fcp1252 || m_EncodingCodePage == fcpMacRoman);
  const bool pdfDoc = !m_Metrics.Symbolic && !m_ImportedCodes && !keepNamedEncoding;
  if (pdfDoc) FillCodePageTable(m_CodeToUnicode, fcpPDFDoc, 0);
  IGlyphManager& glyphs = *m_Glyphs;
  // Keeps only the record of code 0. The others are made anew, because the table may have just
  // changed the characters behind their codes.
  glyphs.Truncate(1);
  // The space went with the truncation. It comes back under code 32 unless the code 0 record
  // already has its character.
  if (!glyphs.FindByUnicode(m_CodeToUnicode[32])) {
    const std::uint16_t g = glyphs.GetGlyph(m_CodeToUnicode[32]);
    glyphs.Add(m_CodeToUnicode[32], g, glyphs.GetGlyphWidth(g), 32);
  }
  for (std::uint32_t c = 33; c < 256; ++c) {
    const std::uint32_t u = m_CodeToUnicode[c];
    // Skips codes without a character, control characters and further codes for the space.
    if (u <= 32) continue;
    if (TGlyph* r = glyphs.FindByUnicode(u)) {
      // A second code for the same character needs a record of its own, with the same glyph and
      // width, or it would have no entry in the widths and the encoding.
      if (r->Code != c) {
        const std::uint16_t glyph = r->GlyphID, width = r->Width;
        glyphs.Add(u, glyph, width, static_cast<std::uint16_t>(c));
      }
      continue;
    }
    const std::uint16_t g = glyphs.GetGlyph(u);
    if (g == glyphs.DefaultGlyph()) continue;
    glyphs.Add(u, g, glyphs.GetGlyphWidth(g), static_cast<std::uint16_t>(c));
  }
  m_Flags2 |= ffEncodingComplete | ffFieldFont;
  // From here on AssignObjNumbers and WriteFontObject use the shared encoding object in place of
  // one of the font's own.
  if (pdfDoc && !m_FieldEncoding) m_FieldEncoding = SharedFieldEncoding();
  ComputeDescriptorFlags();
}

// The document's encoding of field fonts (PDFDocEncoding by a fixed
// /Differences array), made once per document.
CPDFEncoding* CPDFType1::SharedFieldEncoding() {
  // Without a document there is nobody to share with, so the font makes its own encoding on the
  // first call and keeps it. The pointer returned belongs to the font.
  if (!m_Document) {
    if (!m_OwnEncoding) {
      m_OwnEncoding = std::make_unique<CPDFEncoding>();
      m_OwnEncoding->StdFontMark = true;
    }
    return m_OwnEncoding.get();
  }
  return SharedStdFontEncoding(m_Document->Doc().Encodings);
}

// Gives a record to each code from 32 to 255 that has a character and no record yet. Unlike
// UseFullEncoding it leaves the table and the existing records alone.
std::int32_t CPDFType1::CompleteEncoding() {
  if ((m_Flags2 & ffEncodingComplete) || !m_Glyphs) return 0;
  for (std::uint32_t c = 32; c < 256; ++c) {
    const std::uint32_t u = m_CodeToUnicode[c];
    if (u == 0 || m_Glyphs->FindByCode(static_cast<std::uint16_t>(c))) continue;
    const std::uint16_t g = m_Glyphs->GetGlyph(u);
    // A text font leaves out codes that would only show the missing glyph; a symbol font records
    // them too, so that its codes stay complete.
    if (g == m_Glyphs->DefaultGlyph() && !m_Metrics.Symbolic) continue;
    m_Glyphs->Add(u, g, m_Glyphs->GetGlyphWidth(g), static_cast<std::uint16_t>(c));
  }
  m_Flags2 |= ffEncodingComplete;
  m_Metrics.LastChar = 255;
  return 0;
}

// Adds a code that must show with a given width, and returns 1 when it has a glyph or -1 when it
// shows the missing one. The last argument is unnamed and has no effect: too large a narrowing
// throws whatever flags are passed. With a glyph 500 wide, 350 is accepted, 349 throws, and 0 is
// exempt from the test.
std::int32_t CPDFType1::AddCodeWithWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t width,
                                        std::uint32_t) {
  if (!code || length == 0 || !m_Glyphs) return -1;
  IGlyphManager& glyphs = *m_Glyphs;
  const std::uint16_t c = code[0];
  // The first call for a code settles its width; later calls get the same answer without a
  // comparison.
  if (const TGlyph* record = glyphs.FindByCode(c)) return record->GlyphID == glyphs.DefaultGlyph() ? -1 : 1;
  const std::uint32_t unicode = m_CodeToUnicode[c];
  const std::uint16_t glyph = glyphs.GetGlyph(unicode);
  if (glyph == glyphs.DefaultGlyph()) return -1;
  const std::uint16_t own = glyphs.GetGlyphWidth(glyph);
  const std::uint16_t wanted = static_cast<std::uint16_t>(width > 0xFFFF ? 0xFFFF : width);
  // Much narrower than the glyph: the text would overlap itself, unless
  // the program is the one the other font embedded.
  if (wanted < own && wanted != 0 && own - wanted > 150 && !(m_Flags2 & ffLoading1))
    throw DOCDRV::CDrvException(kErrIncompatibleAlternate);
  // The program itself takes the width, so that it draws the glyph there.
  if (wanted != own && !glyphs.SetGlyphWidth(glyph, wanted)) throw DOCDRV::CDrvException(E_INCONSISTENT_WIDTHS);
  glyphs.Add(unicode, glyph, wanted, c);
  return 1;
}

// Goes from the code through its character to the glyph, so a code without a glyph yields the
// outline of whatever the map gives for a missing character. When the reader or the map is absent,
// the function returns before outline or advance is touched.
std::int32_t CPDFType1::GetCodeOutline(std::uint8_t code, CGlyphOutline& outline, double& advance) {
  if (!m_Reader || !m_Glyphs) return E_ERR_READING_FONT;
  const std::uint16_t glyph = m_Glyphs->GetGlyph(m_CodeToUnicode[code]);
  TGlyphMetrics metrics;
  const std::int32_t rc =
      m_Reader->LoadGlyphOutline(m_Document ? &m_Document->ErrLog() : nullptr, glyph, metrics, outline);
  advance = metrics.AdvanceX;
  return rc;
}

// Reserves object numbers for the font and its parts and returns the next free one. The references
// are also switches for the writers: 0 means that the part is neither mentioned nor written. What
// is decided here must therefore match what WriteFontObject puts out.
std::int32_t CPDFType1::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (m_DelegateFont) {
    // The delegate is numbered only when this font is used, so an unused font does not pull it
    // into the file.
    if (!IsUsed()) return next;
    next = m_DelegateFont->AssignObjNumbers(next, mark, numberPass);
    // The resources that name this font refer to the replacement's object.
    if (numberPass && m_DelegateFont->IsNumbered()) SetObjNum(m_DelegateFont->GetObjNum());
    return next;
  }
  if (IsNumbered() || !IsUsed()) return next;
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // The parts get their numbers only once the font object has one; a pass that assigned none ends
  // here.
  if (!IsNumbered()) return next;
  if (m_ImportedCIDs) {
    // With next at 11 the CID font is 11, the descriptor 12, the map 13 and the program 14.
    // PDF/A-1 adds 15 for the CID set, and 16 is returned.
    m_CIDFontRef = next++;
    m_DescriptorRef = next++;
    m_ToUnicodeRef = next++;
    m_FontFileRef = next++;
    // Only PDF/A-1 asks for the set of the program's CIDs.
    m_CIDSetRef = m_Document && IsPDFA1Version(m_Document->PDFVersionCode()) ? next++ : 0;
    return next;
  }
  if (m_FieldEncoding) next = m_FieldEncoding->AssignObjNumbers(next, mark, numberPass);
  m_DescriptorRef = next++;
  // Imported codes keep their glyphs only through a /Differences entry
  // each; a symbol font names the glyphs its codes show, since its
  // program's own encoding is not one a reader has to know.
  const bool namedEncoding = !m_ImportedCodes && !m_Metrics.Symbolic &&
                             (m_EncodingCodePage == fcp1252 || m_EncodingCodePage == fcpMacRoman);
  m_EncodingRef = namedEncoding || m_FieldEncoding ? 0 : next++;
  // Readers take the characters from the encoding and the glyph names; a
  // map is written only where they would be wrong.
  m_ToUnicodeRef = TextNeedsToUnicode() ? next++ : 0;
  m_FontFileRef = Embedded() ? next++ : 0;
  return next;
}

// The character a code stands for, or 0 when a symbolic font's glyph lies beyond the program. Text
// fonts take it from the code table, symbolic ones from the glyph's name.
std::uint32_t CPDFType1::UnicodeOfCode(std::uint16_t code, std::uint16_t glyph) const {
  if (!m_Metrics.Symbolic) return m_CodeToUnicode[code & 0xFF];
  // A symbolic program's codes mean what its glyph names say.
  if (glyph >= m_Reader->GlyphCount()) return 0;
  return GlyphNameToUnicode(m_Reader->Glyph(glyph).Name.c_str());
}

// Compares the character each record means with the one a reader would work out without a map. The
// first difference is enough to ask for a /ToUnicode map.
bool CPDFType1::TextNeedsToUnicode() const {
  if (!m_Glyphs || !m_Reader) return false;
  // A named encoding gives each code its character; an encoding object and
  // the field fonts' shared encoding (and a symbol font's own) give each
  // code the glyph name of its record.
  const bool namedEncoding = !m_EncodingRef && !m_FieldEncoding && !m_Metrics.Symbolic &&
                             (m_EncodingCodePage == fcp1252 || m_EncodingCodePage == fcpMacRoman);
  const std::uint16_t* base = namedEncoding ? CodePageTable(m_EncodingCodePage) : nullptr;
  for (std::uint32_t i = 0; i < m_Glyphs->Count(); ++i) {
    const TGlyph& g = (*m_Glyphs)[i];
    if (g.Code == 0 || g.Code > 255) continue;
    const std::uint32_t u = UnicodeOfCode(g.Code, g.GlyphID);
    // Codes with no known character have nothing to put into a map, so they do not call for one.
    if (u == 0 || u == 0xFFFF) continue;
    // Stays 0 for a glyph beyond the program. As u is not 0 here, such a record then asks for the
    // map.
    std::uint32_t read = 0;
    if (base) read = base[g.Code];
    else if (g.GlyphID < m_Reader->GlyphCount()) read = GlyphNameToUnicodeExact(m_Reader->Glyph(g.GlyphID).Name.c_str());
    if (read != u) return true;
  }
  return false;
}

// Writes the font dictionary first and then the objects it refers to. AssignObjNumbers must have
// run before, as all references in the dictionary come from it.
void CPDFType1::WriteFontObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (m_DelegateFont) {
    m_DelegateFont->WriteFontObject(pdf, out);
    return;
  }
  if (!IsNumbered() || IsWritten() || !IsUsed() || !m_Glyphs) return;
  // Set before any output, so that a second call for the same font returns at the test above.
  SetWritten();
  if (m_ImportedCIDs) {
    WriteCIDFontObjects(pdf, out);
    return;
  }
  IGlyphManager& glyphs = *m_Glyphs;
  // Puts the records in the order of their codes. The encoding and the ToUnicode map written below
  // find repeated codes and runs by looking only at the previous one.
  glyphs.Sort(2);
  if (glyphs.Count() == 1) {
    // Only the code-0 record: the space keeps the font dictionary valid.
    const bool hasSpace = glyphs[0].Unicode == m_CodeToUnicode[32];
    const std::uint16_t code = hasSpace ? 33 : 32;
    const std::uint16_t g = glyphs.GetGlyph(m_CodeToUnicode[code]);
    glyphs.Add(m_CodeToUnicode[code], g, glyphs.GetGlyphWidth(g), code);
  }
  std::uint32_t first = 0xFFFF, last = 0;
  for (std::uint32_t i = 1; i < glyphs.Count(); ++i) {
    first = std::min<std::uint32_t>(first, glyphs[i].Code);
    last = std::max<std::uint32_t>(last, glyphs[i].Code);
  }
  // True only when the loop saw no record; the range then shrinks to code 32 alone.
  if (first > last) first = last = 32;
  // The range goes back into the metrics because WriteEncoding takes LastChar as its upper limit.
  m_Metrics.FirstChar = static_cast<std::uint16_t>(first);
  m_Metrics.LastChar = static_cast<std::uint16_t>(last);
  pdf.WriteObjHeader(out, GetObjNum(), 0);
  PutF(out, "/Type/Font/Subtype/Type1/BaseFont/%a/FirstChar %d/LastChar %d", m_PostScriptName.c_str(),
       static_cast<std::int32_t>(first), static_cast<std::int32_t>(last));
  if (m_FieldEncoding)
    PutF(out, "/Encoding %R", m_FieldEncoding->GetObjNum(), 0);
  else if (m_EncodingRef)
    PutF(out, "/Encoding %R", m_EncodingRef, 0);
  else if (!m_Metrics.Symbolic && m_EncodingCodePage == fcp1252)
    Put(out, "/Encoding/WinAnsiEncoding");
  else if (!m_Metrics.Symbolic && m_EncodingCodePage == fcpMacRoman)
    Put(out, "/Encoding/MacRomanEncoding");
  PutF(out, "/FontDescriptor %R", m_DescriptorRef, 0);
  if (m_ToUnicodeRef) PutF(out, "/ToUnicode %R", m_ToUnicodeRef, 0);
  // Records are sorted by code; the code-0 record comes first and is skipped.
  WriteSimpleWidths(out, glyphs.Items(), glyphs.Count(), first, last, true);
  WriteDictEnd(out);
  // The encoding, the map and the font file each look at their own reference and write nothing
  // when it is 0.
  WriteEncoding(pdf, out);
  WriteToUnicode(pdf, out);
  WriteDescriptor(pdf, out);
  WriteFontFile(pdf, out);
  ThrowOnStreamError(out);
}

// Writes a Type 0 font and its one descendant. Under Identity-H the two-byte codes in the text are
// the CIDs themselves, so the record codes serve directly as CIDs in the width array and in the
// map.
void CPDFType1::WriteCIDFontObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  IGlyphManager& glyphs = *m_Glyphs;
  // Records sorted by code, which is the CID.
  glyphs.Sort(2);
  pdf.WriteObjHeader(out, GetObjNum(), 0);
  PutF(out, "/Type/Font/Subtype/Type0/BaseFont/%a/Encoding/Identity-H/DescendantFonts[%R]/ToUnicode %R",
       m_PostScriptName.c_str(), m_CIDFontRef, 0, m_ToUnicodeRef, 0);
  WriteDictEnd(out);
  pdf.WriteObjHeader(out, m_CIDFontRef, 0);
  PutF(out,
       "/Type/Font/Subtype/CIDFontType0/BaseFont/%a/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement "
       "0>>/FontDescriptor %R",
       m_PostScriptName.c_str(), m_DescriptorRef, 0);
  // A CID set reference exists only for PDF/A-1, so it also decides whether the width array must
  // respect that standard's limit on array length; 0 stands for no limit.
  WriteCIDWidthArray(out, glyphs.Items(), glyphs.Count(), true, m_CIDSetRef ? kMaxPDFA1ArrayElements : 0);
  WriteDictEnd(out);
  WriteCIDToUnicode(pdf, out);
  WriteDescriptor(pdf, out);
  WriteCIDSet(pdf, out);
  WriteFontFile(pdf, out);
  ThrowOnStreamError(out);
}

void CPDFType1::WriteCIDToUnicode(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // Each entry is written with four hex digits, so only characters up to 0xFFFF outside the
  // surrogate range D800 to DFFF qualify. The letter A under CID 5 becomes <0005><0041>.
  std::vector<const TGlyph*> mapped;
  for (std::uint32_t i = 0; i < m_Glyphs->Count(); ++i) {
    const TGlyph& g = (*m_Glyphs)[i];
    // Glyphs kept without a character get no entry.
    if (g.Unicode != 0 && g.Unicode < 0xD800) mapped.push_back(&g);
    else if (g.Unicode >= 0xE000 && g.Unicode <= 0xFFFF) mapped.push_back(&g);
  }
  DOCDRV::CStream cmap(4096);
  BeginToUnicodeCMap(cmap);
  // The codespace block is still open at this point because its range depends on the code length:
  // two bytes here, one byte in WriteToUnicode.
  cmap.Printf("<0000><FFFF>\nendcodespacerange\n");
  WriteBfCharBlocks(cmap, static_cast<std::uint32_t>(mapped.size()), [&](std::uint32_t i, DOCDRV::CStream& s) {
    s.Printf("<%.4X><%.4X>\n", static_cast<std::uint32_t>(mapped[i]->Code), mapped[i]->Unicode);
  });
  EndToUnicodeCMap(cmap);
  ThrowOnStreamError(cmap);
  WriteStream(pdf, out, m_ToUnicodeRef, nullptr, cmap.GetBuffer(0), cmap.GetSize());
}

// Writes one bit per CID, the highest bit of a byte first. Ten glyphs take (10 + 7) / 8 = 2 bytes,
// FF and C0.
void CPDFType1::WriteCIDSet(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!m_CIDSetRef) return;
  // The program is written whole: every glyph's CID is in it.
  const std::uint32_t count = m_Reader->GlyphCount() ? m_Reader->GlyphCount() : 1;
  std::vector<std::uint8_t> bits((count + 7) / 8, 0);
  for (std::uint32_t cid = 0; cid < count; ++cid) bits[cid >> 3] |= static_cast<std::uint8_t>(0x80u >> (cid & 7));
  WriteStream(pdf, out, m_CIDSetRef, nullptr, bits.data(), static_cast<std::uint32_t>(bits.size()));
}

// Writes the /Differences array. A code is put out only where a run starts, and the names of
// consecutive codes follow it: codes 32, 33 and 65 give "32/space/exclam 65/A". This relies on the
// records being sorted by code.
void CPDFType1::WriteEncoding(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (m_FieldEncoding) {
    m_FieldEncoding->WriteObject(pdf, out);
    return;
  }
  if (!m_EncodingRef) return;
  pdf.WriteObjHeader(out, m_EncodingRef, 0);
  Put(out, "/Type/Encoding/Differences[");
  // Starting at -2 keeps code 0 from looking like the continuation of a run, which -1 would do.
  std::int32_t previous = -2;
  bool any = false;
  for (std::uint32_t i = 0; i < m_Glyphs->Count(); ++i) {
    const TGlyph& g = (*m_Glyphs)[i];
    // A glyph id beyond the program has no name to write.
    if (g.Code > m_Metrics.LastChar || g.GlyphID >= m_Reader->GlyphCount()) continue;
    if (static_cast<std::int32_t>(g.Code) == previous) continue;  // one name per code
    const char* name = m_Reader->Glyph(g.GlyphID).Name.c_str();
    // Code 0 is named only when it shows a glyph.
    if (g.Code == 0 && std::strcmp(name, ".notdef") == 0) continue;
    if (static_cast<std::int32_t>(g.Code) == previous + 1)
      PutF(out, "/%a", name);
    else
      PutF(out, any ? " %d/%a" : "%d/%a", static_cast<std::int32_t>(g.Code), name);
    previous = g.Code;
    any = true;
  }
  Put(out, "]");
  WriteDictEnd(out);
}

// Maps one-byte codes to characters for the fonts that TextNeedsToUnicode picked. The record of
// code 0 at the front is left out.
void CPDFType1::WriteToUnicode(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!m_ToUnicodeRef) return;
  struct TEntry {
    std::uint16_t Code;
    std::uint32_t Unicode;
  };
  std::vector<TEntry> entries;
  for (std::uint32_t i = 1; i < m_Glyphs->Count(); ++i) {
    const TGlyph& g = (*m_Glyphs)[i];
    // Equal codes stand next to each other after the sort, so comparing with the last entry is
    // enough to keep one mapping per code.
    if (!entries.empty() && entries.back().Code == g.Code) continue;
    const std::uint32_t u = UnicodeOfCode(g.Code, g.GlyphID);
    if (u == 0 || u == 0xFFFF) continue;
    entries.push_back({g.Code, u});
  }
  DOCDRV::CStream cmap(4096);
  BeginToUnicodeCMap(cmap);
  cmap.Printf("<00><FF>\nendcodespacerange\n");
  WriteBfCharBlocks(cmap, static_cast<std::uint32_t>(entries.size()), [&](std::uint32_t i, DOCDRV::CStream& s) {
    // A code takes two hex digits and its character four: code 128 for the euro sign gives
    // <80><20AC>.
    s.Printf("<%.2X><%.4X>\n", entries[i].Code & 0xFF, entries[i].Unicode & 0xFFFF);
  });
  EndToUnicodeCMap(cmap);
  ThrowOnStreamError(cmap);
  WriteStream(pdf, out, m_ToUnicodeRef, nullptr, cmap.GetBuffer(0), cmap.GetSize());
}

// Serves both the simple and the CID form of the font; the optional keys depend on references and
// values settled earlier.
void CPDFType1::WriteDescriptor(IObjectWriter& pdf, DOCDRV::CStream& out) {
  pdf.WriteObjHeader(out, m_DescriptorRef, 0);
  PutF(out, "/Type/FontDescriptor/FontName/%a/Flags %d/FontBBox[%d %d %d %d]", m_PostScriptName.c_str(),
       static_cast<std::int32_t>(m_DescriptorFlags), static_cast<std::int32_t>(m_Metrics.FontBBox[0]),
       static_cast<std::int32_t>(m_Metrics.FontBBox[1]), static_cast<std::int32_t>(m_Metrics.FontBBox[2]),
       static_cast<std::int32_t>(m_Metrics.FontBBox[3]));
  // The name goes into the file byte for byte, so /FontFamily is written only for plain ASCII
  // names. An empty name leaves the key out too.
  bool ascii = !m_FamilyName.empty();
  for (unsigned char c : m_FamilyName) ascii = ascii && c < 0x80;
  if (ascii) {
    DOCDRV::CString value;
    if (value.SetBytes(m_FamilyName.data(), static_cast<std::uint32_t>(m_FamilyName.size())) < 0)
      throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    pdf.WriteStringKey(out, "/FontFamily", value, m_DescriptorRef);
  }
  PutF(out, "/FontWeight %d/Ascent %d/CapHeight %d/Descent %d/MissingWidth %d/StemV %d/ItalicAngle %f",
       static_cast<std::int32_t>(m_Metrics.Weight), static_cast<std::int32_t>(m_Metrics.Ascent),
       static_cast<std::int32_t>(m_Metrics.CapHeight), static_cast<std::int32_t>(m_Metrics.Descent),
       static_cast<std::int32_t>(m_Metrics.MissingWidth), static_cast<std::int32_t>(m_Metrics.StemV),
       static_cast<double>(m_Metrics.ItalicAngle));
  // An x-height of 0 means that the program gave none, and the key is left out.
  if (m_Metrics.XHeight) PutF(out, "/XHeight %d", static_cast<std::int32_t>(m_Metrics.XHeight));
  if (m_FontFileRef) PutF(out, "/FontFile %R", m_FontFileRef, 0);
  if (m_CIDSetRef) PutF(out, "/CIDSet %R", m_CIDSetRef, 0);
  if (m_ListGlyphNames) WriteCharSet(pdf, out);
  WriteDictEnd(out);
  ThrowOnStreamError(out);
}

// Every glyph name of the program but .notdef (other names beginning with
// a dot are listed too); the whole program is embedded, so these are the
// glyphs it holds.
void CPDFType1::WriteCharSet(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // The names are strung together without separators other than their slashes, as in /A/B/space.
  std::string names;
  for (std::uint32_t i = 0; i < m_Reader->GlyphCount(); ++i) {
    const std::string& name = m_Reader->Glyph(i).Name;
    if (name.empty() || name == ".notdef") continue;
    names += '/';
    names += name;
  }
  DOCDRV::CString value;
  if (value.SetBytes(names.data(), static_cast<std::uint32_t>(names.size())) < 0)
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  pdf.WriteStringKey(out, "/CharSet", value, m_DescriptorRef);
}

// Embeds the whole program. The reader also reports the lengths of the clear text part and the
// encrypted part, which a PDF reader needs to find where one ends and the other begins.
void CPDFType1::WriteFontFile(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!m_FontFileRef) return;
  std::vector<std::uint8_t> program;
  std::uint32_t length1 = 0, length2 = 0;
  if (m_Reader->WriteProgram(program, length1, length2) != 0) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  char keys[96];
  // Length3 of 0 tells the reader that the closing block of zeros is not in the stream, which PDF
  // allows. Two ten-digit lengths make 48 characters, so the buffer has room for any values.
  std::snprintf(keys, sizeof(keys), "/Length1 %u/Length2 %u/Length3 0", static_cast<unsigned>(length1),
                static_cast<unsigned>(length2));
  WriteStream(pdf, out, m_FontFileRef, keys, program.data(), static_cast<std::uint32_t>(program.size()));
}

} // namespace Tarvoni
