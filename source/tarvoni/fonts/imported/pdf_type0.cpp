// Decoding and measuring text of imported Type 0 fonts.
#include "tarvoni/fonts/imported/pdf_type0.h"

#include <new>

#include "font/drv_cmap_pair.h"
#include "font/drv_font_errors.h"
#include "font/drv_font_output.h"
#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"

namespace Tarvoni {

namespace {
// Thrown by GetCharWidth for a null or empty code as well as for maps that do not load.
constexpr std::int32_t kCMapFileNotFound = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 403);
}

// An embedded CMap overrules the name. The size test keeps size() - 2 from wrapping around; for
// "/Identity-V" the two characters from index 9 are compared.
bool CPDFType0::NamedVertical() const noexcept {
  return !EncodingCMap && EncodingName.size() > 2 && EncodingName.compare(EncodingName.size() - 2, 2, "-V") == 0;
}

// The measuring and searching methods call this first, so the maps are built on demand and again
// after TakeToUnicode has freed them.
std::int32_t CPDFType0::LoadMaps() {
  if (m_CMaps.BothLoaded()) return 0;
  // A failed load is not tried again: the first call returns the original error, later ones this
  // general code. Since loaded maps are tested before the flag, a font that LoadMetricsFont
  // disabled can still measure with them.
  if (m_Disabled) return DRV_FONT::E_ERR_LOADING_CMAP;
  const std::int32_t rc = m_CMaps.LoadType0(m_CMapFiles, EncodingCMap, EncodingName.empty() ? nullptr : EncodingName.c_str(),
                                            ToUnicode, Descendant ? &Descendant->CIDSystemInfo : nullptr);
  if (rc < 0 || !m_CMaps.AnyLoaded()) {
    m_Disabled = true;
    return rc < 0 ? rc : DRV_FONT::E_ERR_LOADING_CMAP;
  }
  // Either source is enough: a CMap that reports mode 0 still gives WMode 1 when the encoding's
  // name ends in -V.
  WMode = m_CMaps.First->GetWMode() == 1 || NamedVertical() ? 1 : 0;
  if (Descendant) {
    const std::int32_t prepared = Descendant->PrepareMetrics();
    if (prepared < 0) return prepared;
  }
  return 0;
}

bool CPDFType0::LoadMetricsFont() {
  // The caller passes its own __LINE__, so the log shows which check refused the font. Without a
  // log the font is disabled silently.
  auto refuse = [this](int line, const char* message) {
    if (Log) Log->AddMessage("source/tarvoni/pdf_type0", line, message, GetObjNum(), -1);
    m_Disabled = true;
    return false;
  };
  if (LoadMaps() < 0 || !m_CMaps.AnyLoaded()) return refuse(__LINE__, "Error loading cmap file! CID font disabled!");
  // Identity codes are bare CIDs and carry no character values. The low bit rejects odd minimum
  // lengths: 1 is refused, 2 passes.
  if (m_CMaps.First->IsIdentity() || (m_CMaps.First->GetMinCodeLength() & 1) != 0)
    return refuse(__LINE__, "Form fields require fonts with an Unicode based cmap!");
  // Set here too, because LoadMaps returns before it touches WMode when both maps were already
  // loaded.
  WMode = m_CMaps.First->GetWMode() == 1 || NamedVertical() ? 1 : 0;
  return !Descendant || Descendant->PrepareMetrics() >= 0;
}

// Reports errors in two ways: a failure to load the font's own maps is returned, while a failure
// to parse the other stream is thrown. FoldToUnicode relies on the throw.
std::int32_t CPDFType0::MergeToUnicode(const std::vector<std::uint8_t>& other) {
  std::int32_t rc = LoadMaps();
  if (rc < 0) return rc;
  rc = m_CMaps.ParseOver(m_CMapFiles, other);
  if (rc < 0) DRV_FONT::Throw(rc);
  return 0;
}

namespace {

// Whether a ToUnicode map maps a code (code 0 as well), and to what.
bool TextOfCode(DRV_FONT::CCMapParser& map, std::uint32_t code, std::u16string& text) {
  std::uint16_t units[32] = {};
  const std::uint32_t n = map.MappedValues(code, units);
  // With n at 0 this empties the text, so nothing from an earlier code is left in the caller's
  // string.
  text.assign(units, units + n);
  return n != 0;
}

} // namespace

bool CPDFType0::FoldToUnicode(CPDFType0& other) {
  if (!ToUnicode || !other.ToUnicode || LoadMaps() < 0 || other.LoadMaps() < 0) return false;
  DRV_FONT::ICMap* mine = m_CMaps.Second;
  DRV_FONT::ICMap* theirs = other.m_CMaps.Second;
  // Kind 2 is what permits the casts to CCMapParser below; keep this test ahead of them.
  if (!mine || !theirs || mine->GetCMapKind() != 2 || theirs->GetCMapKind() != 2) return false;
  // Maps of codes beyond two bytes are not compared: they stay apart.
  if (mine->GetMaxCodeLength() > 2 || theirs->GetMaxCodeLength() > 2) return false;
  auto& mineParsed = static_cast<DRV_FONT::CCMapParser&>(*mine);
  auto& theirsParsed = static_cast<DRV_FONT::CCMapParser&>(*theirs);
  std::u16string a, b;
  // The whole comparison runs before anything is merged, so a conflict leaves this font unchanged.
  // Codes that only one map knows are no conflict: if 0x41 gives "A" in both and 0x42 is only in
  // theirs, the maps can be merged.
  for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
    if (!TextOfCode(theirsParsed, code, a)) continue;
    if (TextOfCode(mineParsed, code, b) && a != b) return false;
  }
  try {
    MergeToUnicode(*other.ToUnicode);
    DRV_FONT::CFontOutput merged(4096);
    m_CMaps.Second->WriteToUnicodeCMap(merged);
    if (merged.Error() < 0) DRV_FONT::Throw(merged.Error());
    m_MergedToUnicode.assign(merged.Data(), merged.Data() + merged.Size());
  } catch (const DOCDRV::CDrvException& e) {
    // Running out of memory says nothing about the maps, so it goes on to the caller instead of
    // counting as a refusal.
    if (e.Code() == DOCDRV::E_OUT_OF_MEMORY) throw;
    // A map that cannot be read over the font's own: the font keeps its map.
    m_CMaps.Free();
    return false;
  }
  // ToUnicode now points into this object's own vector, and the freed maps are read again from it
  // at the next LoadMaps.
  TakeToUnicode(&m_MergedToUnicode);
  return true;
}

std::int32_t CPDFType0::InitSpaceWidth() {
  const std::int32_t rc = LoadMaps();
  if (rc < 0) return rc;
  const std::int32_t cid = m_CMaps.Second->FindSpaceCode();
  // The cast drops the fraction, so 249.6 becomes 249. A space narrower than 1 becomes 0 and takes
  // the fallback below, as does a font without a space code.
  if (cid >= 0) m_SpaceWidth = static_cast<std::uint16_t>(WidthOf(static_cast<std::uint32_t>(cid)));
  if (m_SpaceWidth == 0) m_SpaceWidth = (GetDescriptorFlags() & fdFixedPitch) ? 600 : 250;
  return 0;
}

// Gives the width in unscaled glyph units, cut to an integer (556.8 becomes 556) and never below
// 0. The result is the number of bytes the code took, passed on as decoded, even when it is 0.
std::int32_t CPDFType0::GetCharWidth(const std::uint8_t* code, std::uint32_t length, std::uint32_t,
                                    std::uint32_t& width) {
  if (LoadMaps() < 0 || !code || length == 0) {
    width = 0;
    DRV_FONT::Throw(kCMapFileNotFound);
  }
  std::uint32_t cid = 0;
  const std::uint32_t n = m_CMaps.First->DecodeCode(code, static_cast<std::int32_t>(length), cid);
  const float w = WidthOf(cid);
  width = w > 0.0f ? static_cast<std::uint32_t>(w) : 0u;
  return static_cast<std::int32_t>(n);
}

double CPDFType0::GetCodeStringWidth(const std::uint8_t* codes, std::uint32_t length, double charSpacing,
                                     double wordSpacing, double hScale) const {
  // The maps load lazily, which changes members, so this const method needs a non-const self.
  auto* self = const_cast<CPDFType0*>(this);
  if (!codes || length == 0 || self->LoadMaps() < 0) return 0.0;
  double sum = 0.0;
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < length;) {
    std::uint32_t cid = 0;
    std::uint32_t n = m_CMaps.First->DecodeCode(codes + i, static_cast<std::int32_t>(length - i), cid);
    // A code that cannot be decoded still uses up one byte; otherwise the loop would never end.
    if (n == 0) n = 1;
    // Only a one-byte 32 counts as a space, not the two-byte code 0x0020. The spacing joins the
    // sum before m_Scale is applied, so it is in glyph units.
    if (n == 1 && codes[i] == 0x20) sum += wordSpacing;
    sum += WidthOf(cid);
    ++count;
    i += n;
  }
  // hScale is a percentage. With m_Scale 0.012, two codes of width 500, a character spacing of 1
  // and hScale 50, the result is (1000 * 0.012 + 2 * 1) * 0.5 = 7.
  return (sum * m_Scale + count * charSpacing) * hScale * 0.01;
}

// Returns the byte offset of the first code that decodes to CID 0, the .notdef glyph: 4 when the
// third two-byte code fails. The result -1 means that none was found, but also that there was no
// text or no map to check with.
std::int32_t CPDFType0::FindUnsupportedCharA(const char* text, std::uint32_t length) {
  if (!text || length == 0 || LoadMaps() < 0) return -1;
  const auto* codes = reinterpret_cast<const std::uint8_t*>(text);
  for (std::uint32_t i = 0; i < length;) {
    std::uint32_t cid = 0;
    std::uint32_t n = m_CMaps.First->DecodeCode(codes + i, static_cast<std::int32_t>(length - i), cid);
    if (cid == 0) return static_cast<std::int32_t>(i);
    i += n ? n : 1;
  }
  return -1;
}

// As FindUnsupportedCharA, but the offset counts 16-bit units, not bytes.
std::int32_t CPDFType0::FindUnsupportedCharW(const std::uint16_t* text, std::uint32_t length) {
  if (!text || length == 0 || LoadMaps() < 0) return -1;
  for (std::uint32_t i = 0; i < length;) {
    std::uint32_t cid = 0;
    std::uint32_t n = m_CMaps.First->DecodeCodeW(text + i, static_cast<std::int32_t>(length - i), cid);
    if (cid == 0) return static_cast<std::int32_t>(i);
    i += n ? n : 1;
  }
  return -1;
}

double CPDFType0::GetTextWidthA(const char* text, std::uint32_t length, double charSpacing, double wordSpacing,
                                double hScale) {
  return GetCodeStringWidth(reinterpret_cast<const std::uint8_t*>(text), length, charSpacing, wordSpacing, hScale);
}

double CPDFType0::GetTextWidthW(const std::uint16_t* text, std::uint32_t length, double charSpacing,
                                double wordSpacing, double hScale) {
  if (!text || length == 0 || LoadMaps() < 0) return 0.0;
  double sum = 0.0;
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < length;) {
    std::uint32_t cid = 0;
    std::uint32_t n = m_CMaps.First->DecodeCodeW(text + i, static_cast<std::int32_t>(length - i), cid);
    // A code of one unit whose value is 32 is a space.
    if (n == 1 && text[i] == 0x20) sum += wordSpacing;
    sum += WidthOf(cid);
    ++count;
    i += n ? n : 1;
  }
  return (sum * m_Scale + count * charSpacing) * hScale * 0.01;
}

// On failure it returns 1 with used at 0 and leaves unicode untouched, so a caller that steps by
// the result still moves on.
std::int32_t CPDFType0::MeasureChar(const std::uint8_t* code, std::uint32_t length, double& width,
                                   std::uint32_t& unicode, std::uint32_t& used, std::uint32_t& characters,
                                   double charSpacing, double wordSpacing, double hScale) {
  width = 0.0;
  characters = 0;
  used = 0;
  if (!code || length == 0 || LoadMaps() < 0) return 1;
  used = 1;
  std::uint32_t cid = 0;
  std::uint32_t n = m_CMaps.First->DecodeCode(code, static_cast<std::int32_t>(length), cid);
  if (n == 0) n = 1;
  std::uint16_t units[32] = {};
  // The first call only asks for the length, so that a text longer than the buffer is dropped
  // before the second call writes it. Such a code reports 0 characters and unicode 0.
  std::uint32_t count = m_CMaps.Second->LookupUnicodeStr(cid, nullptr);
  if (count > 32) count = 0;
  if (count) m_CMaps.Second->LookupUnicodeStr(cid, units);
  characters = count;
  // Only the first unit is handed out: a ligature mapped to "fi" gives 'f' with characters at 2.
  unicode = units[0];
  double w = WidthOf(cid) * static_cast<double>(m_Scale) + charSpacing;
  if (n == 1 && code[0] == 0x20) w += wordSpacing;
  width = w * hScale * 0.01;
  return static_cast<std::int32_t>(n);
}

// Appends to unicode without clearing it. Maps that do not load are reported through complete
// being false, with a result of 0; a negative result is an error from the conversion or from
// memory.
std::int32_t CPDFType0::MeasureText(const std::uint8_t* codes, std::uint32_t length, double& width,
                                   std::vector<std::uint16_t>& unicode, bool& complete, double charSpacing,
                                   double wordSpacing, double hScale) {
  width = 0.0;
  complete = LoadMaps() >= 0 && m_CMaps.AnyLoaded();
  if (!complete || !codes || length == 0) return 0;
  // The conditional can yield a temporary; binding it to a const reference keeps it alive, so the
  // pointer from widths.data() stays valid during the call below.
  const std::vector<float>& widths = Descendant ? Descendant->Widths() : std::vector<float>();
  DRV_FONT::TUnicodeArray out;
  float sum = 0.0f;
  const std::int32_t k =
      m_CMaps.Second->TextToUnicode(codes, static_cast<std::int32_t>(length), *m_CMaps.First, out, sum,
                                    widths.data(), static_cast<std::uint32_t>(widths.size()),
                                    Descendant ? Descendant->DefWidth : 1000.0f, static_cast<float>(wordSpacing));
  if (k < 0) return k;
  try {
    unicode.insert(unicode.end(), out.Items, out.Items + out.Count);
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  // k is the number of codes converted, so the character spacing counts once for each code, not
  // for each Unicode unit.
  width = (sum * m_Scale + k * charSpacing) * hScale / 100.0;
  return 0;
}

double CPDFType0::GetAscent() const {
  const CPDFFontDescriptor* d = GetFontDescriptor();
  return d ? d->Ascent * m_Scale : 0.0;
}

double CPDFType0::GetDescent() const {
  const CPDFFontDescriptor* d = GetFontDescriptor();
  return d ? d->Descent * m_Scale : 0.0;
}

double CPDFType0::GetCapHeight() const {
  const CPDFFontDescriptor* d = GetFontDescriptor();
  return d ? d->CapHeight * m_Scale : 0.0;
}

// The pointer goes into the descriptor's own string, past the slash if there is one, and is valid
// only as long as that string is unchanged.
const char* CPDFType0::GetDescriptorFontName() const {
  const CPDFFontDescriptor* d = GetFontDescriptor();
  if (!d || d->FontName.empty()) return nullptr;
  return d->FontName[0] == '/' ? d->FontName.c_str() + 1 : d->FontName.c_str();
}

bool CPDFType0::HasFontFile() const {
  const CPDFFontDescriptor* d = GetFontDescriptor();
  return d && d->FontFile;
}

bool CPDFType0::GetCIDSystemInfo(const char*& registry, const char*& ordering, std::int32_t& supplement) const {
  if (!Descendant) return false;
  const TCIDSystemInfo& info = Descendant->CIDSystemInfo;
  // One of the two strings is enough for success, so a caller may receive an empty registry or
  // ordering. On false the outputs are not set.
  if (info.Registry.empty() && info.Ordering.empty()) return false;
  registry = info.Registry.c_str();
  ordering = info.Ordering.c_str();
  supplement = info.Supplement;
  return true;
}

std::uint32_t CPDFType0::GetDescriptorFlags() const {
  const CPDFFontDescriptor* d = GetFontDescriptor();
  // Without a descriptor no flag is set, so InitSpaceWidth falls back on 250, not 600.
  return d ? d->Flags : 0;
}

// Editing and re-encoding are not supported for these fonts: this method and the next three throw
// whenever they are called.
void CPDFType0::LoadForEditing() { DRV_FONT::Throw(DOCDRV::E_UNKNOWN_ERROR); }
void CPDFType0::UseFullEncoding() { DRV_FONT::Throw(DOCDRV::E_UNKNOWN_ERROR); }
std::int32_t CPDFType0::CompleteEncoding() { DRV_FONT::Throw(DOCDRV::E_UNKNOWN_ERROR); }
void CPDFType0::SetEncoding(CPDFEncoding*, bool) { DRV_FONT::Throw(DOCDRV::E_UNKNOWN_ERROR); }

// The dictionary of an imported page is written from its copy, which keeps
// every key as it was read; this object only decodes and measures.
void CPDFType0::WriteFontObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!m_DocumentCopy.Copy()) DRV_FONT::Throw(DOCDRV::E_UNKNOWN_ERROR);
  m_DocumentCopy.Write(*this, pdf, out);
}

std::int32_t CPDFType0::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // Without a copy the numbering is left to the base class and does not throw, unlike
  // WriteFontObject.
  if (!m_DocumentCopy.Copy()) return DRV_FONT::IFont::AssignObjNumbers(next, mark, numberPass);
  return m_DocumentCopy.Number(*this, next, mark, numberPass);
}

} // namespace Tarvoni
