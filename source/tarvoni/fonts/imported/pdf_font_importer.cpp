// Font dictionaries of an opened document: dispatch by subtype, simple and
// Type 3 fonts with their width repair, Type 0 fonts with their descendant
// CIDFont, embedded CMaps and ToUnicode streams.
#include "tarvoni/fonts/imported/pdf_font_importer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "font/drv_font_errors.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/pdf_messages.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_std_font_data.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

namespace {
constexpr const char* kSubtypes[] = {"/MMType1", "/TrueType", "/Type0", "/Type1", "/Type3"};

bool KeyIs(const CPDFParsedObj* e, const char* key) {
  const std::size_t n = std::strlen(key);
  return e->Key && e->KeyLength() == n && std::memcmp(e->Key, key, n) == 0;
}

std::int64_t ObjNumOf(const CPDFParsedObj* node) {
  return node && node->Type() == potReference ? static_cast<std::int64_t>(static_cast<const CPDFParsedRef*>(node)->ObjNum)
                                              : -1;
}

// FirstChar and LastChar are read as 16-bit values: a negative value
// wraps (-5 is 0xFFFB) and is then repaired with a warning like any other
// code past 255; 0xFFFF stands for a missing value.
std::uint16_t CharCodeOf(float v) {
  if (v >= 65535.0f) return 0xFFFE;
  if (v < 0) return v <= -65536.0f ? 0xFFFE : static_cast<std::uint16_t>(static_cast<std::int32_t>(v) & 0xFFFF);
  return static_cast<std::uint16_t>(v);
}

constexpr std::int32_t kErrReadingFont = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 293);  // "Error reading font!"

bool StartsWith(const std::vector<std::uint8_t>& data, const char* tag) {
  return data.size() >= 4 && std::memcmp(data.data(), tag, 4) == 0;
}

// The first bytes of a TrueType program (00 01 00 00, or "true" of Apple's).
bool IsTrueTypeTag(const std::uint8_t* tag) {
  return std::memcmp(tag, "\x00\x01\x00\x00", 4) == 0 || std::memcmp(tag, "true", 4) == 0;
}

// The message an engine error leaves in the log: its text in the first
// message table without the operation-name prefix.
const char* ThrownErrorText(std::int32_t code) {
  const std::uint32_t number = DOCDRV::ErrNumber(code);
  return number >= 100 && number <= 489 ? ErrorCodeMessage(code) : "Unknown error code";
}
} // namespace

CPDFFontImporter::CPDFFontImporter(CPDFFile& file, CCMapFileList* cmaps) : m_File(file), m_CMapFiles(cmaps) {}

CPDFFontImporter::~CPDFFontImporter() = default;

std::int32_t CPDFFontImporter::SubtypeCode(const char* name) noexcept {
  if (!name) return -1;
  for (std::int32_t i = 0; i < 5; ++i)
    if (std::strcmp(name, kSubtypes[i]) == 0) return i;
  return -1;
}

void CPDFFontImporter::Warn(int line, const char* message, std::int64_t objNum) { m_File.Warn(line, message, objNum); }

void CPDFFontImporter::WarnOwn(int line, const char* message, std::int64_t objNum) {
  m_File.WarnStreamImport(line, message, objNum);
}

// ------------------------------------------------------------ value readers

CPDFParsedObj* CPDFFontImporter::Resolve(CPDFParsedObj* node) {
  try {
    return m_File.Target(node, false);
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatalError(e.Code())) throw;
    return nullptr;
  }
}

CPDFParsedDict* CPDFFontImporter::Dict(CPDFParsedObj* node) {
  try {
    return node ? m_File.GetDictObject(node, false) : nullptr;
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatalError(e.Code())) throw;
    return nullptr;
  }
}

const char* CPDFFontImporter::NameText(CPDFParsedObj* node) {
  CPDFParsedObj* v = Resolve(node);
  return v && v->Type() == potName ? static_cast<CPDFParsedName*>(v)->Text : nullptr;
}

// A string's bytes as they are (a character set, a Panose classification).
void CPDFFontImporter::StringBytes(CPDFParsedObj* node, DOCDRV::CString& out) {
  CPDFParsedObj* v = Resolve(node);
  if (!v || v->Type() != potString) return;
  auto* text = static_cast<CPDFParsedString*>(v);
  if (!text->Data || text->Length == 0) return;
  if (out.SetValue(text->Data, text->Length, DOCDRV::CString::kRawBytes) < 0) DRV_FONT::Throw(DOCDRV::E_OUT_OF_MEMORY);
}

bool CPDFFontImporter::Number(CPDFParsedObj* node, float& value) {
  CPDFParsedObj* v = Resolve(node);
  if (!v) return false;
  if (v->Type() == potInteger) {
    value = static_cast<float>(static_cast<CPDFParsedInt*>(v)->Value);
    return true;
  }
  if (v->Type() == potReal && std::isfinite(static_cast<CPDFParsedReal*>(v)->Value)) {
    value = static_cast<CPDFParsedReal*>(v)->Value;
    return true;
  }
  return false;
}

const std::vector<std::uint8_t>* CPDFFontImporter::ImportStreamData(CPDFParsedObj* node, std::int64_t objNum) {
  const std::int64_t own = ObjNumOf(node);
  if (own >= 0) {
    auto it = m_StreamsByObj.find(static_cast<std::uint32_t>(own));
    if (it != m_StreamsByObj.end()) return it->second;
  }
  CPDFParsedDict* stream = Dict(node);
  if (!stream || stream->Type() != potStream) {
    Warn(__LINE__, "A font stream cannot be read, it is ignored!", own >= 0 ? own : objNum);
    return nullptr;
  }
  auto data = std::make_unique<std::vector<std::uint8_t>>();
  const TObjIdent ident{own >= 0 ? static_cast<std::uint32_t>(own) : 0u, 0u};
  const std::int64_t size = m_File.GetStreamData(ident, stream, *data);
  if (size < 0) {
    if (IsFatalError(static_cast<std::int32_t>(size))) DRV_FONT::Throw(static_cast<std::int32_t>(size));
    Warn(__LINE__, "A font stream cannot be decoded, it is ignored!", own >= 0 ? own : objNum);
    return nullptr;
  }
  const std::vector<std::uint8_t>* result = data.get();
  m_StreamData.push_back(std::move(data));
  if (own >= 0) m_StreamsByObj[static_cast<std::uint32_t>(own)] = result;
  return result;
}

// -------------------------------------------------------------- dispatcher

DRV_FONT::IFont* CPDFFontImporter::ImportFontResource(CPDFParsedObj* resources, const char* name) {
  CPDFParsedDict* res = Dict(resources);
  if (!res || !name) return nullptr;
  CPDFParsedDict* fonts = Dict(CPDFFileParser::FindKeyStr(res->First, "/Font"));
  if (!fonts) return nullptr;
  CPDFParsedObj* entry = CPDFFileParser::FindKeyStr(fonts->First, name);
  return entry ? ImportFont(entry) : nullptr;
}

DRV_FONT::IFont* CPDFFontImporter::ImportFont(CPDFParsedObj* node) {
  if (!node) return nullptr;
  const std::int64_t objNum = ObjNumOf(node);
  if (objNum >= 0) {
    auto it = m_FontsByObj.find(static_cast<std::uint32_t>(objNum));
    if (it != m_FontsByObj.end()) return it->second;
    if (m_Failed.count(static_cast<std::uint32_t>(objNum))) return nullptr;
  } else {
    auto it = m_FontsByNode.find(node);
    if (it != m_FontsByNode.end()) return it->second;
  }
  CPDFParsedObj* value = Resolve(node);
  if (!value || value->Type() == potNull) {
    if (!value) WarnOwn(__LINE__, "Error reading font object!", objNum);
    return nullptr;
  }
  CPDFParsedDict* dict = IsDictLike(value->Type()) ? static_cast<CPDFParsedDict*>(value) : nullptr;
  if (!dict) {
    WarnOwn(__LINE__, "Error reading font object!", objNum);
    return nullptr;
  }
  const char* subtypeName = NameText(CPDFFileParser::FindKeyStr(dict->First, "/Subtype"));
  // A dictionary without /Subtype is no font: it imports nothing.
  if (!subtypeName) {
    if (objNum >= 0) m_Failed[static_cast<std::uint32_t>(objNum)] = true;
    else m_FontsByNode[node] = nullptr;
    return nullptr;
  }
  const std::int32_t code = SubtypeCode(subtypeName);
  DRV_FONT::IFont* font = nullptr;
  try {
    if (code == fsuType0)
      font = ImportType0Font(dict, objNum);
    else if (code == fsuType3)
      font = ImportType3Font(dict, objNum);
    else
      font = ImportSimpleFont(dict, code, objNum);
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatalError(e.Code())) throw;
    // One word for the font left out, saying why. A composite font's
    // failure lies in its descendant's objects, which the font's number
    // would not point at: it is logged without one.
    Warn(__LINE__, ThrownErrorText(e.Code()), code == fsuType0 ? -1 : objNum);
    font = nullptr;
  }
  if (!font && code == fsuType0) m_DroppedComposites.insert(dict);
  if (objNum >= 0) {
    if (font)
      m_FontsByObj[static_cast<std::uint32_t>(objNum)] = font;
    else
      m_Failed[static_cast<std::uint32_t>(objNum)] = true;
  } else {
    m_FontsByNode[node] = font;
  }
  return font;
}

bool CPDFFontImporter::IsDroppedComposite(CPDFParsedObj* node) {
  CPDFParsedObj* value = node ? Resolve(node) : nullptr;
  return value && m_DroppedComposites.count(value) != 0;
}

// ------------------------------------------------------------ simple fonts

void CPDFFontImporter::RepairCharRange(std::uint16_t& first, std::uint16_t& last, const char* message,
                                       std::int64_t objNum) {
  // A code the dictionary leaves out reads as 0xFFFF and takes part in the
  // comparisons as that number: a FirstChar past 255 alone is shifted with
  // it, a LastChar alone lies below it.
  if (first >= 256 && first != 0xFFFF) {
    if (last >= 256) {
      const std::int32_t shift = last - 255;
      std::int32_t f = first - shift;
      f = std::clamp(f, 0, 255);
      first = static_cast<std::uint16_t>(f);
      last = static_cast<std::uint16_t>(last - shift);
    } else {
      first = 255;
    }
    WarnOwn(__LINE__, message, objNum);
  }
  if (last >= 256 && last != 0xFFFF) last = 255;
  if (last < first) {
    WarnOwn(__LINE__, message, objNum);
    first = last;
  }
}

void CPDFFontImporter::ApplyStandardWidths(TSimpleFontRecord& record, std::int32_t stdIndex) {
  if (stdIndex < 0 || stdIndex >= static_cast<std::int32_t>(kStdFontCount)) return;
  // The codes are mapped through the font's own encoding first; the
  // temporary font gives the same table the font will use.
  CPDFType1Ansi probe(-1, DRV_FONT::ftType1, nullptr);
  TSimpleFontRecord copy;
  copy.Encoding = record.Encoding;
  copy.Descriptor = record.Descriptor;
  probe.TakeOver(copy);
  probe.BuildUnicodeTable();
  const std::uint16_t* unicode = probe.GetCodeToUnicode();
  const TStdFontData& data = kStdFontData[stdIndex];
  record.Widths.assign(256, 0.0f);
  for (std::uint32_t c = 0; c < 256; ++c) {
    int glyph = -1;
    if (stdIndex == static_cast<std::int32_t>(kStdSymbol) || stdIndex == static_cast<std::int32_t>(kStdZapfDingbats))
      glyph = c >= 32 && c - 32 < data.GlyphCount ? static_cast<int>(c - 32) : -1;
    else
      glyph = StdFontGlyphOf(static_cast<std::uint32_t>(stdIndex), unicode[c]);
    if (glyph >= 0 && glyph < data.GlyphCount) record.Widths[c] = data.Widths[glyph];
  }
  record.FirstChar = 0;
  record.LastChar = 255;
  record.HasWidths = true;
}

DRV_FONT::IFont* CPDFFontImporter::ImportSimpleFont(CPDFParsedDict* dict, std::int32_t subtype, std::int64_t objNum) {
  std::int32_t fontType = subtype < 0 ? fsuType1 : subtype;
  TSimpleFontRecord record;
  const std::vector<std::uint8_t>* toUnicode = nullptr;
  std::int64_t encodingObj = -1;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/BaseFont")) {
      if (const char* name = NameText(e)) record.BaseFont = name;
    } else if (KeyIs(e, "/Encoding")) {
      record.Encoding = ImportEncoding(e, objNum);
      encodingObj = ObjNumOf(e);
    } else if (KeyIs(e, "/FirstChar") || KeyIs(e, "/LastChar")) {
      float v = 0;
      if (Number(e, v)) (KeyIs(e, "/FirstChar") ? record.FirstChar : record.LastChar) = CharCodeOf(v);
    } else if (KeyIs(e, "/FontDescriptor")) {
      record.Descriptor = ImportFontDescriptor(e, objNum, true);
    } else if (KeyIs(e, "/Name")) {
      if (const char* name = NameText(e)) record.Name = name;
    } else if (KeyIs(e, "/ToUnicode")) {
      toUnicode = ImportStreamData(e, objNum);
    } else if (KeyIs(e, "/Widths")) {
      CPDFParsedObj* v = Resolve(e);
      if (v && (v->Type() == potArray || v->Type() == potIntArray || v->Type() == potRealArray)) {
        m_File.GetFloatList(v, record.Widths);
        for (float& w : record.Widths)
          if (!std::isfinite(w)) w = 0.0f;
        record.HasWidths = true;
      } else {
        Warn(__LINE__, "The /Widths of a font are not an array, they are ignored!", objNum);
      }
    }
  }
  record.ToUnicode = toUnicode;
  if (record.BaseFont.size() <= 1) {
    WarnOwn(__LINE__, "Required key BaseFont is absent or contains an empty string!", objNum);
    if (record.Descriptor && record.Descriptor->FontName.size() > 1) record.BaseFont = record.Descriptor->FontName;
  }
  const std::uint16_t readFirst = record.FirstChar, readLast = record.LastChar;
  const std::size_t readWidths = record.Widths.size();
  RepairCharRange(record.FirstChar, record.LastChar, "Invalid value for First and LastChar in font!", objNum);
  if (record.HasWidths) {
    if (record.FirstChar == 0xFFFF || record.LastChar == 0xFFFF) {
      if (record.Widths.empty()) record.Widths.push_back(0.0f);
      record.FirstChar = 0;
      // The codes of a simple font are single bytes: more than 256 widths
      // are cut at code 255, as a LastChar past 255 is (a range up to the
      // number of widths would give widths to codes no text can select).
      record.LastChar = static_cast<std::uint16_t>(std::min<std::size_t>(record.Widths.size() - 1, 255));
      WarnOwn(__LINE__, "Missing FirstChar / LastChar in font resource!", objNum);
    }
    const std::size_t n = record.Widths.size();
    const std::size_t m = static_cast<std::size_t>(record.LastChar - record.FirstChar) + 1;
    if (m < n)
      record.Widths.resize(m);
    else if (n < m)
      record.LastChar = static_cast<std::uint16_t>(record.FirstChar + n - 1);
    record.RangeRepaired = record.FirstChar != readFirst || record.LastChar != readLast ||
                           record.Widths.size() != readWidths;
  } else {
    record.FirstChar = record.LastChar = 0xFFFF;
  }
  std::int32_t format = DRV_FONT::ffsNoSubtype;
  if (record.Descriptor) {
    CPDFFontDescriptor& d = *record.Descriptor;
    if (d.FontName.size() <= 1 && record.BaseFont.size() > 1) d.FontName = record.BaseFont;
    if (fontType == fsuTrueType && !record.Encoding && (d.Flags & fdNonsymbolic)) {
      d.Flags &= ~static_cast<std::uint32_t>(fdNonsymbolic);
      d.Flags |= fdSymbolic;
    }
    if (CPDFFontFile* file = d.FontFile) {
      if (subtype < 0) {
        if (file->FileKind == CPDFFontFile::fkTrueType ||
            (file->FileKind == CPDFFontFile::fkFontFile3 && file->Subtype == DRV_FONT::ffsOpenType))
          fontType = fsuTrueType;
      }
      // A TrueType program is drawn as a TrueType font, whatever kind the
      // dictionary names and under whichever key the program stands.
      if (HoldsTrueTypeData(file)) fontType = fsuTrueType;
      format = file->Subtype;
    }
  }
  const bool embedded = record.Descriptor && record.Descriptor->FontFile;
  // A font that leans on the standard metrics (no program, and no
  // descriptor or no widths of its own) is one of the standard fonts. It
  // keeps the kind the file gave (content parsing reports that kind); the
  // copy of its dictionary is written as the Type 1 font it is.
  const bool leansOnStandard = !embedded && (!record.Descriptor || !record.HasWidths);
  record.FontType = fontType;

  std::unique_ptr<CPDFAnsiFontBase> font;
  const auto handle = static_cast<std::int32_t>(m_Fonts.size());
  if (fontType == fsuTrueType) {
    font = std::make_unique<CPDFTrueTypeAnsi>(
        handle, format == DRV_FONT::ffsOpenType ? DRV_FONT::ffsOpenType : DRV_FONT::ffsNoSubtype, m_CMapFiles);
  } else if (format == DRV_FONT::ffsType1C) {
    font = std::make_unique<CPDFType1C>(handle, m_CMapFiles);
  } else if (format == DRV_FONT::ffsOpenType) {
    font = std::make_unique<CPDFOpenTypeAnsi>(handle, m_CMapFiles);
  } else {
    font = std::make_unique<CPDFType1Ansi>(handle, fontType == fsuMMType1 ? DRV_FONT::ftMMType1 : DRV_FONT::ftType1,
                                           m_CMapFiles);
  }
  if (DRV_FONT::IFont* shared = FontSharingDescriptor(record, *font)) return shared;
  if (DRV_FONT::IFont* same = FontOfSameProgram(record, *font)) return same;
  std::int32_t substitute = -1;
  CPDFAnsiFontBase::TStandardName standard;
  if (!embedded) {
    bool byName = true;
    if (leansOnStandard) {
      // A font that leans on the standard metrics (no descriptor or no
      // widths of its own) is one of the standard fonts: its name must be
      // a standard name or one of the fixed aliases, exactly. Any other
      // name is reported and becomes Helvetica, the plain standard font: a
      // guessed stand-in under a name no reader knows would draw and
      // measure alike nowhere. The stand-in is that standard font and no
      // other: the file's descriptor (its font name, its symbolic flag)
      // describes a font that is not drawn, so it is left behind.
      substitute = StdFontIndexFromName(record.BaseFont.c_str(), static_cast<std::uint32_t>(record.BaseFont.size()));
      if (substitute < 0) {
        Warn(__LINE__, "Invalid standard font name!", -1);
        substitute = static_cast<std::int32_t>(kStdHelvetica);
        record.BaseFont = std::string("/") + GetStdFontName(substitute);
        record.Descriptor = nullptr;
      }
    } else {
      // A described font without program is drawn with the standard font
      // closest to it.
      substitute = GetStdFontSubstitute(record.BaseFont.c_str(), static_cast<std::uint32_t>(record.BaseFont.size()),
                                        record.Descriptor, &byName);
    }
    if (leansOnStandard)
      standard = {substitute, byName, encodingObj > 0 ? static_cast<std::uint32_t>(encodingObj) : 0u};
    if (!record.HasWidths) {
      // A font described by its name alone: one of the standard fonts, or a
      // font measured with the metrics of the standard font that stands in.
      ApplyStandardWidths(record, substitute);
    }
  } else if (!record.HasWidths) {
    Warn(__LINE__,
         dynamic_cast<CPDFType1C*>(font.get())
             ? "An embedded font has no /Widths, the widths of its program are used!"
             : "An embedded font has no /Widths, the default width is used!",
         objNum);
  }
  font->TakeOver(record);
  font->SetSubstituteIndex(substitute);
  font->SetStandardName(standard);
  CPDFAnsiFontBase* result = font.get();
  m_Fonts.push_back(std::move(font));
  return result;
}

// Whether a font of the list draws the record's codes alike: the same kind,
// the same ToUnicode data (a font folded into another extracts its text
// with that one's), and the width the record gives every code within the
// tolerance.
bool CPDFFontImporter::DrawsRecordAlike(const CPDFAnsiFontBase& other, const TSimpleFontRecord& record,
                                        const CPDFAnsiFontBase& made) {
  if (typeid(other) != typeid(made) || dynamic_cast<const CPDFType3*>(&other) ||
      other.GetFontType() != made.GetFontType())
    return false;
  const std::vector<std::uint8_t>* ta = other.ToUnicodeData();
  const std::vector<std::uint8_t>* tb = record.ToUnicode;
  if (!(ta == tb || (ta && tb && *ta == *tb))) return false;
  // Every code the record gives a width must have that width in the font.
  const std::vector<float>& widths = other.ImportedWidths();
  const std::uint32_t first = other.GetFirstChar();
  if (record.FirstChar < first || record.LastChar - first >= widths.size()) return false;
  for (std::size_t i = 0; i < record.Widths.size(); ++i)
    if (!(std::fabs(widths[record.FirstChar - first + i] - record.Widths[i]) < kWidthTolerance)) return false;
  return true;
}

// Font dictionaries that share one descriptor and give the same widths
// are one font, when their encodings are one or the same base encoding.
// Their base font names may differ: the descriptor names the font.
DRV_FONT::IFont* CPDFFontImporter::FontSharingDescriptor(const TSimpleFontRecord& record,
                                                         const CPDFAnsiFontBase& made) const {
  if (!record.Descriptor || !record.HasWidths || record.Widths.empty()) return nullptr;
  const CPDFEncoding* encoding = record.Encoding;
  for (const std::unique_ptr<DRV_FONT::IFont>& listed : m_Fonts) {
    auto* other = dynamic_cast<CPDFAnsiFontBase*>(listed.get());
    if (!other || other->GetFontDescriptor() != record.Descriptor) continue;
    const CPDFEncoding* theirs = other->GetEncoding();
    if (theirs != encoding) {
      if ((theirs && theirs->HasDifferences) || (encoding && encoding->HasDifferences)) continue;
      if ((theirs ? theirs->BaseEncoding : beStandard) != (encoding ? encoding->BaseEncoding : beStandard)) continue;
    }
    if (DrawsRecordAlike(*other, record, made)) return other;
  }
  return nullptr;
}

// Under the duplicate check, font dictionaries drawing with one embedded
// program through one encoding with the same widths are one font, even
// with descriptors of their own.
DRV_FONT::IFont* CPDFFontImporter::FontOfSameProgram(const TSimpleFontRecord& record,
                                                     const CPDFAnsiFontBase& made) const {
  if (!(m_File.ImportFlags2 & if2DuplicateCheck)) return nullptr;
  const CPDFFontFile* program = record.Descriptor ? record.Descriptor->FontFile : nullptr;
  if (!program || !record.HasWidths || record.Widths.empty()) return nullptr;
  const auto source = m_FontFileObjects.find(program);
  if (source == m_FontFileObjects.end()) return nullptr;
  for (const std::unique_ptr<DRV_FONT::IFont>& listed : m_Fonts) {
    auto* other = dynamic_cast<CPDFAnsiFontBase*>(listed.get());
    const CPDFFontDescriptor* theirs = other ? other->GetFontDescriptor() : nullptr;
    if (!theirs || !theirs->FontFile || other->GetEncoding() != record.Encoding) continue;
    const auto found = m_FontFileObjects.find(theirs->FontFile);
    if (found == m_FontFileObjects.end() || found->second != source->second) continue;
    if (DrawsRecordAlike(*other, record, made)) return other;
  }
  return nullptr;
}

bool CPDFFontImporter::HoldsTrueTypeData(const CPDFFontFile* file) const {
  const auto found = m_DeclaredPrograms.find(file);
  return found != m_DeclaredPrograms.end() && IsTrueTypeTag(found->second.Tag);
}

DRV_FONT::IFont* CPDFFontImporter::ImportType3Font(CPDFParsedDict* dict, std::int64_t objNum) {
  auto font = std::make_unique<CPDFType3>(static_cast<std::int32_t>(m_Fonts.size()), m_CMapFiles);
  TSimpleFontRecord record;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/CharProcs")) {
      if (CPDFParsedDict* procs = Dict(e))
        for (CPDFParsedObj* p = procs->First; p && font->ProcNames.size() < CPDFType3::kMaxCharProcs; p = p->Next) {
          if (!p->Key) continue;
          font->ProcNames.emplace_back(p->Key, p->KeyLength());
          // The glyph's content, decoded once for drawing; null when unreadable.
          // A glyph whose procedure is no stream keeps its name and draws nothing.
          CPDFParsedDict* proc = Dict(p);
          if (!proc || proc->Type() != potStream) {
            Warn(__LINE__, "Missing charproc stream!", ObjNumOf(p));
            font->ProcData.push_back(nullptr);
            continue;
          }
          font->ProcData.push_back(ImportStreamData(p, objNum));
        }
    } else if (KeyIs(e, "/Encoding")) {
      record.Encoding = ImportEncoding(e, objNum);
    } else if (KeyIs(e, "/FirstChar") || KeyIs(e, "/LastChar")) {
      float v = 0;
      if (Number(e, v)) (KeyIs(e, "/FirstChar") ? record.FirstChar : record.LastChar) = CharCodeOf(v);
    } else if (KeyIs(e, "/FontBBox")) {
      float box[4] = {0, 0, 0, 0};
      if (m_File.GetFloatArray(Resolve(e), box, 4) == 4) std::copy(box, box + 4, font->FontBBox);
    } else if (KeyIs(e, "/FontDescriptor")) {
      record.Descriptor = ImportFontDescriptor(e, objNum, false);
    } else if (KeyIs(e, "/FontMatrix")) {
      float m[6] = {0, 0, 0, 0, 0, 0};
      if (m_File.GetFloatArray(Resolve(e), m, 6) == 6 &&
          std::all_of(m, m + 6, [](float v) { return std::isfinite(v); }))
        std::copy(m, m + 6, font->FontMatrix);
      else
        Warn(__LINE__, "The /FontMatrix of a Type3 font is damaged, the identity is used!", objNum);
    } else if (KeyIs(e, "/Name")) {
      if (const char* name = NameText(e)) record.Name = name;
    } else if (KeyIs(e, "/ToUnicode")) {
      record.ToUnicode = ImportStreamData(e, objNum);
    } else if (KeyIs(e, "/Widths")) {
      CPDFParsedObj* v = Resolve(e);
      if (v) m_File.GetFloatList(v, record.Widths);
      for (float& w : record.Widths)
        if (!std::isfinite(w)) w = 0.0f;
    }
  }
  const std::uint16_t readFirst = record.FirstChar, readLast = record.LastChar;
  RepairCharRange(record.FirstChar, record.LastChar, "Invalid value for First and LastChar in Type3 font!", objNum);
  // The written font gives the repaired range (its widths stay as read).
  record.RangeRepaired = (record.FirstChar != readFirst || record.LastChar != readLast) &&
                         record.FirstChar != 0xFFFF && record.LastChar != 0xFFFF;
  if (record.FirstChar == 0xFFFF) record.FirstChar = 0;
  font->TakeOver(record);
  CPDFType3* result = font.get();
  m_Fonts.push_back(std::move(font));
  return result;
}

// --------------------------------------------------------------- encodings

CPDFEncoding* CPDFFontImporter::ImportEncoding(CPDFParsedObj* node, std::int64_t objNum) {
  const std::int64_t own = ObjNumOf(node);
  if (own >= 0) {
    auto it = m_EncodingsByObj.find(static_cast<std::uint32_t>(own));
    if (it != m_EncodingsByObj.end()) return it->second;
  }
  // A reference to nothing, null and an array say nothing of the codes:
  // the font has no encoding of its own, which needs no word.
  CPDFParsedObj* value = Resolve(node);
  if (!value || value->Type() == potNull || value->Type() == potArray) return nullptr;
  auto baseOf = [](const char* name) -> std::int32_t {
    if (!name) return beStandard;
    if (std::strcmp(name, "/WinAnsiEncoding") == 0) return beWinAnsi;
    if (std::strcmp(name, "/MacRomanEncoding") == 0) return beMacRoman;
    if (std::strcmp(name, "/MacExpertEncoding") == 0) return beMacExpert;
    return beStandard;
  };
  auto encoding = std::make_unique<CPDFEncoding>();
  if (value->Type() == potName) {
    encoding->BaseEncoding = baseOf(static_cast<CPDFParsedName*>(value)->Text);
  } else if (IsDictLike(value->Type())) {
    auto* dict = static_cast<CPDFParsedDict*>(value);
    encoding->BaseEncoding = baseOf(NameText(CPDFFileParser::FindKeyStr(dict->First, "/BaseEncoding")));
    if (CPDFParsedObj* diffs = CPDFFileParser::FindKeyStr(dict->First, "/Differences"))
      ImportDifferences(diffs, *encoding, objNum);
  } else {
    // A number, string or boolean is no encoding: the font cannot be read
    // (the font import logs why).
    throw DOCDRV::CDrvException(kErrReadingFont);
  }
  // Fonts whose encodings are alike share one: files often repeat the same
  // encoding in an object of each font.
  CPDFEncoding* result = nullptr;
  for (const std::unique_ptr<CPDFEncoding>& known : m_Encodings)
    if (known->Equals(*encoding)) result = known.get();
  if (!result) {
    result = encoding.get();
    m_Encodings.push_back(std::move(encoding));
  }
  if (own >= 0) m_EncodingsByObj[static_cast<std::uint32_t>(own)] = result;
  return result;
}

void CPDFFontImporter::ImportDifferences(CPDFParsedObj* node, CPDFEncoding& encoding, std::int64_t objNum) {
  CPDFParsedObj* value = Resolve(node);
  if (!value || value->Type() != potArray) {
    Warn(__LINE__, "The /Differences of an encoding are not an array, they are ignored!", objNum);
    return;
  }
  bool damaged = false;
  TDiffRun* run = nullptr;
  std::vector<TDiffRun> runs;
  std::uint32_t next = 0;
  bool started = false;
  auto startRun = [&](std::int64_t code) {
    // A code that names no glyph before the next code is an error of the
    // array too; the next code counts, as readers take it.
    if (run && run->Names.empty()) damaged = true;
    started = true;
    if (code < 0 || code > 255) {
      damaged = true;
      run = nullptr;
      return;
    }
    // A code an earlier run already gave a name is an error of the array;
    // the later name still wins, as every reader applies the runs in turn.
    for (const TDiffRun& earlier : runs)
      if (code >= earlier.FirstCode && code < earlier.FirstCode + static_cast<std::int64_t>(earlier.Names.size()))
        damaged = true;
    runs.emplace_back();
    run = &runs.back();
    run->FirstCode = static_cast<std::uint16_t>(code);
    next = static_cast<std::uint32_t>(code);
  };
  for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(value)->First; e; e = e->Next) {
    CPDFParsedObj* v = e->Type() == potReference ? Resolve(e) : e;
    if (!v) {
      damaged = true;
      continue;
    }
    switch (v->Type()) {
      case potInteger: startRun(static_cast<CPDFParsedInt*>(v)->Value); break;
      // A real code counts its whole part, held to the 32-bit range.
      case potReal: startRun(m_File.GetIntValue(v, false)); break;
      case potIntArray: {
        // Numbers one after another: each starts a run that holds no name,
        // only the last one counts.
        auto* a = static_cast<CPDFParsedIntArray*>(v);
        if (a->Count > 1) damaged = true;
        if (a->Count) startRun(a->Data[a->Count - 1]);
        break;
      }
      case potName:
        // Names before any code are the codes from 0 on, as readers take them.
        if (!started) {
          damaged = true;
          startRun(0);
        }
        if (!run || next > 255) {
          damaged = true;
          break;
        }
        run->Names.emplace_back(static_cast<CPDFParsedName*>(v)->Text);
        ++next;
        break;
      default: damaged = true; break;
    }
  }
  if (run && run->Names.empty()) damaged = true;
  runs.erase(std::remove_if(runs.begin(), runs.end(), [](const TDiffRun& r) { return r.Names.empty(); }), runs.end());
  std::stable_sort(runs.begin(), runs.end(), [](const TDiffRun& a, const TDiffRun& b) { return a.FirstCode < b.FirstCode; });
  if (damaged) Warn(__LINE__, "Differences array contains errors!", -1);
  encoding.Differences = std::move(runs);
  encoding.HasDifferences = !encoding.Differences.empty();
}

// ------------------------------------------------------------- descriptors

const float* CPDFFontImporter::RepairedFontBox(std::uint32_t objNum) const {
  if (m_RepairedBoxes.count(objNum) == 0) return nullptr;
  auto it = m_DescriptorsByObj.find(objNum);
  return it == m_DescriptorsByObj.end() ? nullptr : it->second->FontBBox;
}

CPDFFontDescriptor* CPDFFontImporter::ImportFontDescriptor(CPDFParsedObj* node, std::int64_t objNum, bool repairBox) {
  const std::int64_t own = ObjNumOf(node);
  if (own >= 0) {
    auto it = m_DescriptorsByObj.find(static_cast<std::uint32_t>(own));
    if (it != m_DescriptorsByObj.end()) {
      ++it->second->RefCount;
      return it->second;
    }
  }
  CPDFParsedDict* dict = Dict(node);
  if (!dict) {
    Warn(__LINE__, "The font descriptor cannot be read, it is ignored!", objNum);
    return nullptr;
  }
  auto d = std::make_unique<CPDFFontDescriptor>();
  bool repaired = false;
  struct TNumberKey {
    const char* Key;
    float* Slot;
  } numbers[] = {{"/Ascent", &d->Ascent},       {"/AvgWidth", &d->AvgWidth},     {"/CapHeight", &d->CapHeight},
                 {"/Descent", &d->Descent},     {"/FontWeight", &d->FontWeight}, {"/ItalicAngle", &d->ItalicAngle},
                 {"/Leading", &d->Leading},     {"/MaxWidth", &d->MaxWidth},     {"/MissingWidth", &d->MissingWidth},
                 {"/StemH", &d->StemH},         {"/StemV", &d->StemV},           {"/XHeight", &d->XHeight}};
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    bool done = false;
    for (TNumberKey& k : numbers) {
      if (!KeyIs(e, k.Key)) continue;
      Number(e, *k.Slot);
      done = true;
      break;
    }
    if (done) continue;
    if (KeyIs(e, "/Flags")) {
      // An integer word; a real counts its whole part, held to the 32-bit
      // range (no float detour that would round the high bits away).
      CPDFParsedObj* v = Resolve(e);
      if (v && (v->Type() == potInteger || v->Type() == potReal))
        d->Flags = static_cast<std::uint32_t>(m_File.GetIntValue(v, false));
    } else if (KeyIs(e, "/FontBBox")) {
      m_File.GetFloatArray(Resolve(e), d->FontBBox, 4);
      // A box narrower than 100 or lower than 500 units holds no line of
      // text: what sizes text by it (selection, highlights, line heights)
      // gets the box of a common Latin font instead.
      float* box = d->FontBBox;
      if (repairBox && (box[2] - box[0] < 100 || box[3] - box[1] < 500)) {
        static constexpr float kCommonBox[4] = {0, -250, 1000, 900};
        std::copy(kCommonBox, kCommonBox + 4, box);
        repaired = true;
      }
    } else if (KeyIs(e, "/FontName")) {
      if (const char* name = NameText(e)) d->FontName = name;
    } else if (KeyIs(e, "/CharSet")) {
      StringBytes(e, d->CharSet);
    } else if (KeyIs(e, "/FontFamily")) {
      m_File.ReadText(e, d->FontFamily);
    } else if (KeyIs(e, "/FontStretch")) {
      if (const char* name = NameText(e)) d->FontStretch = name + 1;
    } else if (KeyIs(e, "/Lang")) {
      if (const char* name = NameText(e)) d->Lang = name + 1;
    } else if (KeyIs(e, "/Style")) {
      if (CPDFParsedDict* style = Dict(e)) StringBytes(CPDFFileParser::FindKeyStr(style->First, "/Panose"), d->Panose);
    } else if (KeyIs(e, "/FontFile") || KeyIs(e, "/FontFile2") || KeyIs(e, "/FontFile3")) {
      const std::int32_t kind = KeyIs(e, "/FontFile") ? CPDFFontFile::fkType1
                                : KeyIs(e, "/FontFile2") ? CPDFFontFile::fkTrueType
                                                         : CPDFFontFile::fkFontFile3;
      if (!d->FontFile) d->FontFile = ImportFontFile(e, kind, objNum);
    }
  }
  if (d->FontName.empty()) Warn(__LINE__, "Required key FontName is missing in font descriptor!", own);
  CPDFFontDescriptor* result = d.get();
  m_Descriptors.push_back(std::move(d));
  if (own >= 0) {
    m_DescriptorsByObj[static_cast<std::uint32_t>(own)] = result;
    if (repaired) m_RepairedBoxes.insert(static_cast<std::uint32_t>(own));
  }
  return result;
}

CPDFFontFile* CPDFFontImporter::ImportFontFile(CPDFParsedObj* node, std::int32_t kind, std::int64_t objNum) {
  CPDFParsedDict* stream = Dict(node);
  if (!stream || stream->Type() != potStream) {
    Warn(__LINE__, "The embedded font program cannot be read, the font is used without it!", objNum);
    return nullptr;
  }
  auto file = std::make_unique<CPDFFontFile>();
  file->FileKind = kind;
  const char* subtype = NameText(CPDFFileParser::FindKeyStr(stream->First, "/Subtype"));
  if (kind == CPDFFontFile::fkFontFile3) {
    if (subtype && std::strcmp(subtype, "/Type1C") == 0)
      file->Subtype = DRV_FONT::ffsType1C;
    else if (subtype && std::strcmp(subtype, "/CIDFontType0C") == 0)
      file->Subtype = DRV_FONT::ffsCIDFontType0C;
    else if (subtype && std::strcmp(subtype, "/OpenType") == 0)
      file->Subtype = DRV_FONT::ffsOpenType;
    file->OpenTypeLabel = file->Subtype == DRV_FONT::ffsOpenType;
  }
  // A program whose subtype names no known format cannot be read as the
  // font's: the font fails. A TrueType program (/FontFile2) needs no
  // subtype, so any name there is ignored.
  // (The font import logs why the font is left out.)
  if (subtype && kind != CPDFFontFile::fkTrueType && std::strcmp(subtype, "/Type1C") != 0 &&
      std::strcmp(subtype, "/CIDFontType0C") != 0 && std::strcmp(subtype, "/OpenType") != 0)
    DRV_FONT::Throw(DRV_FONT::E_ERR_READING_FONT);
  // The first bytes of the program tell what it really is.
  const std::vector<std::uint8_t>* data = ImportStreamData(node, objNum);
  if (!data || data->empty()) {
    Warn(__LINE__, "The embedded font program is empty or damaged, the font is used without it!", objNum);
    return nullptr;
  }
  TDeclaredProgram declared;
  declared.Kind = kind;
  declared.Subtype = file->Subtype;
  std::memcpy(declared.Tag, data->data(), std::min<std::size_t>(data->size(), 4));
  if (data->size() >= 4 && IsTrueTypeTag(data->data())) {
    // TrueType data is read as a TrueType program under any key.
    file->Subtype = DRV_FONT::ffsNoSubtype;
    file->FileKind = CPDFFontFile::fkTrueType;
  } else if (StartsWith(*data, "OTTO") || StartsWith(*data, "typ1")) {
    if (file->Subtype == DRV_FONT::ffsNoSubtype)
      WarnOwn(__LINE__, "Subtype of embedded simple font file must be OpenType!", objNum);
    else if (file->Subtype == DRV_FONT::ffsCIDFontType0C)
      Warn(__LINE__, "Wrong font file subtype! Expected OpenType and not CIDFontType0C!", objNum);
    file->Subtype = DRV_FONT::ffsOpenType;
  }
  // The program is kept in the font file so that its outlines can be read
  // for rendering; it keeps the section lengths its dictionary gives (three
  // for a Type 1 program, the whole program for a TrueType one).
  if (file->Write(data->data(), static_cast<std::uint32_t>(data->size())) < 0) DRV_FONT::Throw(DOCDRV::E_OUT_OF_MEMORY);
  auto readLength = [&](const char* key, std::int32_t& slot) {
    float length = 0;
    if (Number(CPDFFileParser::FindKeyStr(stream->First, key), length) && length > 0)
      slot = length < 2147483520.0f ? static_cast<std::int32_t>(length) : INT32_MAX;
  };
  if (kind != CPDFFontFile::fkFontFile3) readLength("/Length1", file->Length1);
  if (kind == CPDFFontFile::fkType1) {
    readLength("/Length2", file->Length2);
    readLength("/Length3", file->Length3);
  }
  CPDFFontFile* result = file.get();
  m_FontFiles.push_back(std::move(file));
  m_DeclaredPrograms[result] = declared;
  if (const std::int64_t own = ObjNumOf(node); own >= 0) m_FontFileObjects[result] = static_cast<std::uint32_t>(own);
  return result;
}

// ----------------------------------------------------------- Type 0 fonts

void CPDFFontImporter::ImportCIDSystemInfo(CPDFParsedObj* node, TCIDSystemInfo& info) {
  CPDFParsedDict* dict = Dict(node);
  if (!dict) return;
  auto text = [&](const char* key) {
    CPDFParsedObj* v = Resolve(CPDFFileParser::FindKeyStr(dict->First, key));
    if (v && v->Type() == potString) {
      auto* s = static_cast<CPDFParsedString*>(v);
      return s->Data ? std::string(reinterpret_cast<const char*>(s->Data), s->Length) : std::string();
    }
    if (v && v->Type() == potName) return std::string(static_cast<CPDFParsedName*>(v)->Text + 1);
    return std::string();
  };
  info.Registry = text("/Registry");
  info.Ordering = text("/Ordering");
  // An integer; a real counts its whole part, held to the 32-bit range.
  CPDFParsedObj* supplement = Resolve(CPDFFileParser::FindKeyStr(dict->First, "/Supplement"));
  if (supplement && (supplement->Type() == potInteger || supplement->Type() == potReal))
    info.Supplement = m_File.GetIntValue(supplement, false);
}

CPDFCMap* CPDFFontImporter::ImportCMap(CPDFParsedObj* node, int depth, std::int64_t objNum) {
  const std::int64_t own = ObjNumOf(node);
  if (own >= 0) {
    auto it = m_CMapsByObj.find(static_cast<std::uint32_t>(own));
    if (it != m_CMapsByObj.end()) return it->second;
  }
  if (depth > kMaxCMapChain) {
    Warn(__LINE__, "The /UseCMap chain of an embedded CMap is too long or loops, it is cut!", objNum);
    return nullptr;
  }
  CPDFParsedDict* stream = Dict(node);
  const std::vector<std::uint8_t>* data = stream && stream->Type() == potStream ? ImportStreamData(node, objNum) : nullptr;
  if (!data) {
    Warn(__LINE__, "An embedded CMap cannot be read!", objNum);
    return nullptr;
  }
  auto cmap = std::make_unique<CPDFCMap>();
  CPDFCMap* result = cmap.get();
  cmap->Program = *data;
  // Recorded before the parent is read: a chain that leads back ends here.
  if (own >= 0) m_CMapsByObj[static_cast<std::uint32_t>(own)] = result;
  m_CMaps.push_back(std::move(cmap));
  if (const char* name = NameText(CPDFFileParser::FindKeyStr(stream->First, "/CMapName"))) result->CMapName = name + 1;
  ImportCIDSystemInfo(CPDFFileParser::FindKeyStr(stream->First, "/CIDSystemInfo"), result->CIDSystemInfo);
  float wmode = 0;
  if (Number(CPDFFileParser::FindKeyStr(stream->First, "/WMode"), wmode)) result->WMode = wmode != 0 ? 1 : 0;
  if (CPDFParsedObj* use = CPDFFileParser::FindKeyStr(stream->First, "/UseCMap")) {
    CPDFParsedObj* target = Resolve(use);
    if (const char* name = NameText(use)) {
      result->UseCMapName = name + 1;
    } else if (!target || target->Type() != potStream) {
      // A parent that is neither a CMap's name nor a CMap stream (or that
      // cannot be found) is the identity.
      result->UseCMapName = "Identity";
    } else {
      CPDFCMap* parent = ImportCMap(use, depth + 1, objNum);
      if (parent == result) {
        Warn(__LINE__, "An embedded CMap uses itself as its parent, the parent is ignored!", objNum);
        parent = nullptr;
      }
      result->UseCMap = parent;
    }
  }
  return result;
}

void CPDFFontImporter::ImportCIDWidths(CPDFParsedObj* node, std::vector<TCIDWidthEntry>& list, bool vertical,
                                       std::int64_t objNum) {
  list.clear();
  CPDFParsedObj* value = Resolve(node);
  if (!value || value->Type() != potArray) return;
  const std::size_t group = vertical ? 5 : 3;
  const std::size_t stride = vertical ? 3 : 1;
  std::uint32_t current = 0;
  bool damaged = false;
  auto cidOf = [](double v) { return v < 0 ? 0u : v > 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v); };
  // Collects the numbers of one element (a single number or a packed run).
  auto numbersOf = [&](CPDFParsedObj* v, std::vector<double>& out) {
    out.clear();
    switch (v->Type()) {
      case potInteger: out.push_back(static_cast<CPDFParsedInt*>(v)->Value); return true;
      case potReal: out.push_back(static_cast<CPDFParsedReal*>(v)->Value); return true;
      case potIntArray: {
        auto* a = static_cast<CPDFParsedIntArray*>(v);
        out.assign(a->Data, a->Data + a->Count);
        return true;
      }
      case potRealArray: {
        auto* a = static_cast<CPDFParsedRealArray*>(v);
        out.assign(a->Data, a->Data + a->Count);
        return true;
      }
      default: return false;
    }
  };
  std::vector<double> nums;
  bool missingArray = false;
  for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(value)->First; e; e = e->Next) {
    CPDFParsedObj* v = e;
    if (v->Type() == potReference) {
      v = Resolve(e);
      if (!v || v->Type() != potArray) {
        // Said once, whatever the number of such elements.
        if (!missingArray) Warn(__LINE__, "Font contains a damaged or missing CID widths array!", ObjNumOf(e));
        missingArray = true;
        continue;
      }
    }
    if (v->Type() == potArray) {
      TCIDWidthEntry entry;
      entry.First = current;
      for (CPDFParsedObj* w = static_cast<CPDFParsedArray*>(v)->First; w; w = w->Next) {
        std::vector<double> run;
        if (!numbersOf(w, run)) {
          damaged = true;
          continue;
        }
        for (double x : run) entry.Values.push_back(std::isfinite(x) ? static_cast<float>(x) : 0.0f);
      }
      if (vertical) entry.Values.resize(entry.Values.size() / 3 * 3);
      if (!entry.Values.empty()) list.push_back(std::move(entry));
      continue;
    }
    if (!numbersOf(v, nums)) {
      damaged = true;
      continue;
    }
    std::size_t i = 0;
    for (; i + group <= nums.size(); i += group) {
      TCIDWidthEntry entry;
      entry.IsRange = true;
      entry.First = cidOf(nums[i]);
      entry.Last = cidOf(nums[i + 1]);
      for (std::size_t k = 2; k < 2 + stride; ++k)
        entry.Values.push_back(std::isfinite(nums[i + k]) ? static_cast<float>(nums[i + k]) : 0.0f);
      if (entry.Last >= entry.First) list.push_back(std::move(entry));
    }
    if (nums.size() - i == 1) current = cidOf(nums[i]);
  }
  if (damaged) Warn(__LINE__, vertical ? "The /W2 array of a CID font is damaged, the readable entries are kept!"
                                       : "The /W array of a CID font is damaged, the readable entries are kept!",
                    objNum);
}

CPDFCIDFontBase* CPDFFontImporter::ImportCIDFont(CPDFParsedObj* descendants, std::int64_t objNum) {
  CPDFParsedObj* array = Resolve(descendants);
  CPDFParsedObj* first = array && array->Type() == potArray ? static_cast<CPDFParsedArray*>(array)->First : nullptr;
  if (!first) {
    Warn(__LINE__, "Error reading font!", objNum);
    return nullptr;
  }
  const std::int64_t own = ObjNumOf(first);
  if (own >= 0) {
    auto it = m_CIDFontsByObj.find(static_cast<std::uint32_t>(own));
    if (it != m_CIDFontsByObj.end()) {
      ++it->second->UseCount;
      return it->second;
    }
  }
  CPDFParsedDict* dict = Dict(first);
  const char* subtype = dict ? NameText(CPDFFileParser::FindKeyStr(dict->First, "/Subtype")) : nullptr;
  if (!subtype) {
    Warn(__LINE__, "Error reading font!", own >= 0 ? own : objNum);
    return nullptr;
  }
  if (std::strcmp(subtype, "/CIDFontType0") != 0 && std::strcmp(subtype, "/CIDFontType2") != 0) {
    Warn(__LINE__, "Unknown font format!", own >= 0 ? own : objNum);
    return nullptr;
  }
  auto font = std::make_unique<CPDFCIDFontBase>();
  font->IsCIDFontType2 = std::strcmp(subtype, "/CIDFontType2") == 0;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/BaseFont")) {
      if (const char* name = NameText(e)) font->BaseFont = name;
    } else if (KeyIs(e, "/CIDSystemInfo")) {
      // Without its character collection the font's CIDs mean nothing:
      // readers show no text with it either.
      if (!Dict(e)) {
        Warn(__LINE__, "Invalid value!", own >= 0 ? own : objNum);
        return nullptr;
      }
      ImportCIDSystemInfo(e, font->CIDSystemInfo);
    } else if (KeyIs(e, "/DW")) {
      Number(e, font->DefWidth);
    } else if (KeyIs(e, "/DW2")) {
      float dw2[2] = {880, -1000};
      if (m_File.GetFloatArray(Resolve(e), dw2, 2) == 2) {
        font->DefVertOrigin = dw2[0];
        font->DefW1Y = dw2[1];
        font->HasDW2 = true;
      }
    } else if (KeyIs(e, "/W")) {
      ImportCIDWidths(e, font->W, false, own >= 0 ? own : objNum);
    } else if (KeyIs(e, "/W2")) {
      ImportCIDWidths(e, font->W2, true, own >= 0 ? own : objNum);
    } else if (KeyIs(e, "/FontDescriptor")) {
      font->Descriptor = ImportFontDescriptor(e, own >= 0 ? own : objNum, true);
    } else if (KeyIs(e, "/CIDToGIDMap")) {
      ImportCIDToGIDMap(e, *font, own >= 0 ? own : objNum);
    }
  }
  // Without a descriptor the font is still drawn with a substitute (as
  // readers draw it): it is kept, with a word.
  if (!font->Descriptor) Warn(__LINE__, "A CID font has no usable font descriptor!", own >= 0 ? own : objNum);
  font->FileSubtype =
      DescendantProgramSubtype(font->IsCIDFontType2, font->Descriptor ? font->Descriptor->FontFile : nullptr);
  CPDFCIDFontBase* result = font.get();
  m_CIDFonts.push_back(std::move(font));
  if (own >= 0) m_CIDFontsByObj[static_cast<std::uint32_t>(own)] = result;
  return result;
}

namespace {
// The font-file subtype a CID font with a Type 1 program (or another
// program its dictionary does not name) reports.
constexpr std::int32_t kCIDType1Program = 5;
} // namespace

std::int32_t CPDFFontImporter::DescendantProgramSubtype(bool cidFontType2, const CPDFFontFile* file) const {
  // A descendant without program is drawn as its dictionary says.
  if (!file) return cidFontType2 ? DRV_FONT::ffsCIDFontType2 : DRV_FONT::ffsCIDFontType0C;
  const auto found = m_DeclaredPrograms.find(file);
  TDeclaredProgram declared;
  if (found != m_DeclaredPrograms.end()) declared = found->second;
  // Only a /FontFile3 stream names its program; the data of one that says
  // CIDFontType0C or OpenType tells what it really holds, and that decides
  // the outlines too.
  std::int32_t program = declared.Kind == CPDFFontFile::fkFontFile3 ? declared.Subtype : DRV_FONT::ffsNoSubtype;
  // A /CIDFontType0 descendant whose program stream says OpenType is
  // reported as OpenType with CFF outlines whatever the stream holds (bare
  // CFF or TrueType data), as its simple sister is: PDF/A-1 refuses it.
  if (program == DRV_FONT::ffsOpenType && !cidFontType2) return DRV_FONT::ffsOpenTypeC;
  bool cffOutlines = !cidFontType2;
  if (program == DRV_FONT::ffsCIDFontType0C || program == DRV_FONT::ffsOpenType) {
    const std::uint8_t* tag = declared.Tag;
    if (std::memcmp(tag, "\x00\x01\x00\x00", 4) == 0 || std::memcmp(tag, "true", 4) == 0) {
      program = DRV_FONT::ffsNoSubtype;
      cffOutlines = false;
    } else if (std::memcmp(tag, "OTTO", 4) == 0 || std::memcmp(tag, "typ1", 4) == 0) {
      program = DRV_FONT::ffsOpenType;
      cffOutlines = true;
    }
  }
  if (program == DRV_FONT::ffsType1C || program == DRV_FONT::ffsCIDFontType0C) return DRV_FONT::ffsCIDFontType0C;
  // OpenType data: with CFF outlines as the simple fonts report it.
  if (program == DRV_FONT::ffsOpenType) return cffOutlines ? DRV_FONT::ffsOpenTypeC : DRV_FONT::ffsOpenType;
  // Any other program: TrueType outlines, or a Type 1 program.
  return cffOutlines ? kCIDType1Program : DRV_FONT::ffsCIDFontType2;
}

void CPDFFontImporter::ImportCIDToGIDMap(CPDFParsedObj* node, CPDFCIDFontBase& font, std::int64_t objNum) {
  CPDFParsedObj* value = Resolve(node);
  if (!value || value->Type() == potName) return;  // /Identity
  const std::vector<std::uint8_t>* data = ImportStreamData(node, objNum);
  if (!data) return;
  // Two bytes per CID, big-endian; an odd last byte and CIDs past the
  // 16-bit range are dropped.
  const std::size_t count = std::min<std::size_t>(data->size() / 2, CPDFCIDFontBase::kMaxCID + 1);
  font.GidMap.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    font.GidMap[i] = static_cast<std::uint16_t>(((*data)[2 * i] << 8) | (*data)[2 * i + 1]);
  font.HasGidMap = true;
}

DRV_FONT::IFont* CPDFFontImporter::ImportType0Font(CPDFParsedDict* dict, std::int64_t objNum) {
  auto font = std::make_unique<CPDFType0>(static_cast<std::int32_t>(m_Fonts.size()), m_CMapFiles);
  font->Log = m_File.ErrLog();
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/BaseFont")) {
      if (const char* name = NameText(e)) font->BaseFont = name;
    } else if (KeyIs(e, "/Encoding")) {
      if (const char* name = NameText(e))
        font->EncodingName = name;
      else
        font->EncodingCMap = ImportCMap(e, 0, objNum);
    } else if (KeyIs(e, "/DescendantFonts")) {
      font->Descendant = ImportCIDFont(e, objNum);
    } else if (KeyIs(e, "/ToUnicode")) {
      if (const char* name = NameText(e)) {
        if (std::strcmp(name, "/Identity-H") == 0 || std::strcmp(name, "/Identity-V") == 0)
          font->SetToUnicodeName(name[10] == 'V');
      } else {
        font->ToUnicode = ImportStreamData(e, objNum);
      }
    }
  }
  // Without a descendant font there is nothing to draw with: the font is
  // left out without a word (what made the descendant unusable was logged
  // where it was read).
  if (!font->Descendant) return nullptr;
  if (font->EncodingName.empty() && !font->EncodingCMap) {
    Warn(__LINE__, "A Type0 font has no usable /Encoding, Identity-H is used!", objNum);
    font->EncodingName = "/Identity-H";
  }
  // Known from the CMap's name even when its file cannot be read.
  if (font->NamedVertical()) font->WMode = 1;
  if (font->LoadMaps() < 0) Warn(__LINE__, "Error loading cmap file! CID font disabled!", objNum);
  CPDFType0* result = font.get();
  m_Fonts.push_back(std::move(font));
  return result;
}

} // namespace Tarvoni
