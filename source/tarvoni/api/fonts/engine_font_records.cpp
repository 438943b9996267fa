// Font description records filled from the engine's fonts.
#include "tarvoni/api/engine_font_records.h"

#include "tarvoni/interpreter/text/pdf_parse_text.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_string.h"
#include "foundation/drv_utf8.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_std_font.h"
#include "tarvoni/fonts/pdf_std_font_data.h"

namespace Tarvoni {

namespace {

// A text field from an engine string: the form the string holds, the other
// pointer null; both null for an empty string.
template <class Narrow, class Wide>
void SetText(const DOCDRV::CString& text, Narrow& narrow, Wide& wide) {
  narrow = nullptr;
  wide = nullptr;
  if (text.IsEmpty()) return;
  if (text.IsUnicode())
    wide = text.Units();
  else
    narrow = text.Bytes();
}

// A name kept with its leading slash, without it; null when empty.
const char* NameText(const std::string& name) {
  if (name.empty()) return nullptr;
  return name.c_str() + (name[0] == '/' ? 1 : 0);
}

const char* OrNull(const char* text) { return text && *text ? text : nullptr; }

// A family name as UTF-16 text that stays valid as long as the program
// runs, as the record's other pointers stay valid with the font: one copy
// per distinct name, made on first use. Null for an empty name.
const std::uint16_t* LastingUTF16(const DOCDRV::CString& name) {
  if (name.IsEmpty()) return nullptr;
  std::vector<std::uint16_t> units(name.Length() + 1u, 0);
  const std::uint32_t count = name.ToUTF16Buffer(units.data(), name.Length());
  std::u16string text(units.begin(), units.begin() + count);
  static std::mutex lock;
  static std::set<std::u16string> names;
  std::lock_guard<std::mutex> guard(lock);
  return reinterpret_cast<const std::uint16_t*>(names.insert(std::move(text)).first->c_str());
}

const std::uint16_t* LastingUTF16(const char* name) {
  if (!name || !*name) return nullptr;
  DOCDRV::CString text;
  if (text.SetValue(name, static_cast<std::uint32_t>(std::strlen(name)), DOCDRV::CString::kWinAnsi) < 0)
    throw std::bad_alloc();
  return LastingUTF16(text);
}

// The record keeps the box as the font does: left, bottom, right, top.
template <class T>
void SetBox(const T (&box)[4], float (&record)[4]) {
  for (int i = 0; i < 4; ++i) record[i] = static_cast<float>(box[i]);
}

// The decoded bytes of a stream a font holds: a stream still encoded is
// decoded in place, so that the bytes live as long as the stream. Null for
// an empty stream or one that cannot be decoded.
const std::uint8_t* DecodedBytes(DOCDRV::CComprStream* stream, std::uint32_t& size) {
  size = 0;
  if (!stream) return nullptr;
  try {
    if (!stream->Filters().IsEmpty() || stream->GetSource()) stream->Decompress();
  } catch (const DOCDRV::CDrvException&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const std::uint32_t n = stream->GetSize();
  const std::uint8_t* data = n ? stream->GetBuffer(0) : nullptr;
  if (data) size = n;
  return data;
}

// The font program's decoded bytes with its three segment lengths, each
// limited so that the segments end inside the bytes (a segment starting at
// or past the end becomes 0).
struct TProgram {
  const std::uint8_t* Bytes = nullptr;
  std::uint32_t Size = 0;
  std::uint32_t Length[3] = {};
};

TProgram ProgramOf(const CPDFFontDescriptor* descriptor) {
  TProgram p;
  CPDFFontFile* file = descriptor ? descriptor->FontFile : nullptr;
  p.Bytes = DecodedBytes(file, p.Size);
  if (!p.Bytes) return p;
  const std::int32_t stored[3] = {file->Length1, file->Length2, file->Length3};
  std::uint32_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t wanted = stored[i] > 0 ? static_cast<std::uint32_t>(stored[i]) : 0u;
    p.Length[i] = start >= p.Size ? 0u : std::min(wanted, p.Size - start);
    start += p.Length[i];
  }
  return p;
}

// The built-in metrics of a font without descriptor: a standard font of the
// engine, or an imported font that one of the standard fonts stands for.
struct TStandardMetrics {
  const TStdFontRow* Row = nullptr;  // the standard font of an imported font
  std::uint32_t Flags = 0;
};

TStandardMetrics StandardMetricsOf(const DRV_FONT::IFont& font) {
  TStandardMetrics m;
  const auto* imported = dynamic_cast<const CPDFAnsiFontBase*>(&font);
  const std::int32_t index = imported ? imported->StandardName().Index : -1;
  if (index >= 0 && index < static_cast<std::int32_t>(kStdFontCount)) {
    m.Row = &kStdFontRows[index];
    m.Flags = StdFontDescriptorFlags(index, index >= static_cast<std::int32_t>(kStdSymbol));
  } else {
    m.Flags = font.GetDescriptorFlags();
  }
  return m;
}

// The 256 advances by code of a single-byte font. A font builds the table
// on first need; it keeps it, so the record's pointer stays valid.
bool HasByteWidths(DRV_FONT::IFont& font) {
  if (font.IsCIDFont()) return false;
  if (!font.GetWidths() && font.InitSpaceWidth() < 0) return false;
  return font.GetWidths() && font.GetWidthCount() >= 256;
}

void FillFontInfoFields(DRV_FONT::IFont& font, TPDFFontInfo& r) {
  if (CPDFEncoding* encoding = font.GetEncoding()) {
    r.BaseEncoding = encoding->BaseEncoding;
    r.HaveEncoding = 1;
  }
  r.BaseFont = OrNull(font.GetBaseFontName());
  r.FontName = OrNull(font.GetDescriptorFontName());
  r.FontType = font.GetFontType();
  r.FirstChar = static_cast<std::uint16_t>(font.GetFirstChar());
  r.LastChar = static_cast<std::uint16_t>(font.GetLastChar());
  r.Imported = font.IsImported() ? 1 : 0;
  r.FontFileType = font.GetFontFileSubtype();
  r.WMode = font.GetWritingMode();

  if (const DOCDRV::CString* path = font.GetFontFilePath()) SetText(*path, r.FontFilePathA, r.FontFilePathW);

  if (const CPDFFontDescriptor* d = font.GetFontDescriptor()) {
    r.Ascent = d->Ascent;
    r.AvgWidth = d->AvgWidth;
    r.CapHeight = d->CapHeight;
    r.Descent = d->Descent;
    r.Flags = static_cast<std::int32_t>(d->Flags);
    SetBox(d->FontBBox, r.FontBBox);
    r.FontWeight = d->FontWeight;
    r.ItalicAngle = d->ItalicAngle;
    r.Leading = d->Leading;
    r.MaxWidth = d->MaxWidth;
    r.MisWidth = d->MissingWidth;
    r.StemH = d->StemH;
    r.StemV = d->StemV;
    r.XHeight = d->XHeight;
    if (!d->CharSet.IsEmpty()) {
      r.CharSet = d->CharSet.Bytes();
      r.CharSetSize = d->CharSet.Length() & 0x0FFFFFFFu;
    }
    r.CIDSet = DecodedBytes(d->CIDSet, r.CIDSetSize);
    SetText(d->FontFamily, r.FontFamilyA, r.FontFamilyW);
    const TProgram program = ProgramOf(d);
    r.FontBuffer = program.Bytes;
    r.FontBufSize = program.Size;
    r.Length1 = program.Length[0];
    r.Length2 = program.Length[1];
    r.Length3 = program.Length[2];
    r.FontStretch = NameText(d->FontStretch);
    r.Lang = NameText(d->Lang);
    if (d->FontFile) r.Metadata = DecodedBytes(d->FontFile->Metadata, r.MetadataSize);
    if (d->Panose.Length() >= 12) r.Panose = reinterpret_cast<const std::uint8_t*>(d->Panose.Bytes());
  } else if (const TStandardMetrics standard = StandardMetricsOf(font); standard.Row) {
    // An imported font the standard font stands for: its built-in metrics,
    // in font units, and its names.
    const TStdFontRow& row = *standard.Row;
    r.Ascent = static_cast<float>(row.Ascent);
    r.CapHeight = static_cast<float>(row.CapHeight);
    r.Descent = static_cast<float>(row.Descent);
    r.ItalicAngle = static_cast<float>(row.ItalicAngle);
    SetBox(row.FontBBox, r.FontBBox);
    r.Flags = static_cast<std::int32_t>(standard.Flags);
    r.PostScriptNameA = row.FontName;
    r.FontFamilyA = row.Family;
  } else {
    // The font's built-in metrics, in font units.
    const DRV_FONT::TFontObjMetrics& m = font.GetMetrics();
    r.Ascent = m.Ascent;
    r.CapHeight = m.CapHeight;
    r.Descent = m.Descent;
    r.MisWidth = m.MissingWidth;
    r.ItalicAngle = m.ItalicAngle;
    r.XHeight = m.XHeight;
    SetBox(m.FontBBox, r.FontBBox);
    r.Flags = static_cast<std::int32_t>(standard.Flags);
    r.PostScriptNameA = OrNull(font.GetPostScriptName());
    SetText(font.Name(), r.FontFamilyA, r.FontFamilyW);
  }
  if (!font.IsCIDFont()) {
    r.Encoding = font.GetCodeToUnicode();
    if (HasByteWidths(font)) {
      r.HorzWidths = font.GetWidths();
      r.HorzWidthsCount = 256;
    }
  }
  const char* registry = nullptr;
  const char* ordering = nullptr;
  std::int32_t supplement = 0;
  if (font.GetCIDSystemInfo(registry, ordering, supplement)) {
    r.CIDRegistry = OrNull(registry);
    r.CIDOrdering = OrNull(ordering);
    r.CIDSupplement = supplement > 0 ? supplement : 0;
  }
  r.SpaceWidth = static_cast<float>(font.GetSpaceWidth(1000.0));
}

void FillFontObjFields(DRV_FONT::IFont& font, TPDFFontObj& r) {
  r.BaseFont = OrNull(font.GetBaseFontName());
  r.FontName = OrNull(font.GetDescriptorFontName());
  r.FontType = font.GetFontType();
  r.FirstChar = static_cast<std::uint16_t>(font.GetFirstChar());
  r.LastChar = static_cast<std::uint16_t>(font.GetLastChar());
  r.Encoding = font.IsCIDFont() ? nullptr : font.GetCodeToUnicode();
  if (const CPDFFontDescriptor* d = font.GetFontDescriptor()) {
    r.Ascent = d->Ascent;
    r.CapHeight = d->CapHeight;
    r.XHeight = d->XHeight;
    r.Descent = d->Descent;
    r.Flags = static_cast<std::int32_t>(d->Flags);
    r.ItalicAngle = d->ItalicAngle;
    r.DefWidth = d->MissingWidth;
    if (!d->FontFamily.IsEmpty()) {
      r.FontFamily = d->FontFamily.Data();
      r.FontFamilyUni = d->FontFamily.IsUnicode() ? 1 : 0;
    }
  } else if (const TStandardMetrics standard = StandardMetricsOf(font); standard.Row) {
    const TStdFontRow& row = *standard.Row;
    r.Ascent = static_cast<float>(row.Ascent);
    r.CapHeight = static_cast<float>(row.CapHeight);
    r.Descent = static_cast<float>(row.Descent);
    r.Flags = static_cast<std::int32_t>(standard.Flags);
    r.ItalicAngle = static_cast<float>(row.ItalicAngle);
    // Without a descriptor the family name is given as UTF-16.
    r.FontFamily = LastingUTF16(row.Family);
    r.FontFamilyUni = r.FontFamily ? 1 : 0;
  } else {
    const DRV_FONT::TFontObjMetrics& m = font.GetMetrics();
    r.Ascent = m.Ascent;
    r.CapHeight = m.CapHeight;
    r.XHeight = m.XHeight;
    r.Descent = m.Descent;
    r.Flags = static_cast<std::int32_t>(standard.Flags);
    r.ItalicAngle = m.ItalicAngle;
    r.DefWidth = m.MissingWidth;
    // Without a descriptor the family name is given as UTF-16.
    if (!font.Name().IsEmpty()) {
      r.FontFamily = font.Name().IsUnicode() ? font.Name().Units() : LastingUTF16(font.Name());
      r.FontFamilyUni = r.FontFamily ? 1 : 0;
    }
  }
  const TProgram program = ProgramOf(font.GetFontDescriptor());
  r.FontFile = program.Bytes;
  r.Length1 = static_cast<std::int32_t>(program.Length[0]);
  r.Length2 = static_cast<std::int32_t>(program.Length[1]);
  r.Length3 = static_cast<std::int32_t>(program.Length[2]);
  r.FontFileType = font.GetFontFileSubtype();
  if (font.GetFontType() == DRV_FONT::ftType0) {
    r.Widths = font.GetWidths();
    r.WidthsCount = r.Widths ? font.GetWidthCount() : 0;
  } else if (HasByteWidths(font)) {
    r.Widths = font.GetWidths();
    r.WidthsCount = 256;
  }
  r.SpaceWidth = static_cast<float>(font.GetSpaceWidth(1000.0));
}

template <class Fill>
std::int32_t Guarded(Fill fill) {
  try {
    fill();
    return 0;
  } catch (const DOCDRV::CDrvException&) {
    return -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

}  // namespace

std::int32_t FillFontInfo(DRV_FONT::IFont& font, TPDFFontInfo& record) {
  const std::uint32_t size = record.StructSize;
  record = TPDFFontInfo{};
  record.StructSize = size;
  return Guarded([&] { FillFontInfoFields(font, record); });
}

std::int32_t FillFontObj(DRV_FONT::IFont& font, TPDFFontObj& record) {
  record = TPDFFontObj{};
  return Guarded([&] { FillFontObjFields(font, record); });
}

std::int32_t GetFontInfo(const void* font, TPDFFontInfo* record) {
  if (!font || !record || record->StructSize < sizeof(TPDFFontInfo)) return 0;
  auto* f = static_cast<DRV_FONT::IFont*>(const_cast<void*>(font));
  return FillFontInfo(*f, *record) == 0 ? 1 : 0;
}

std::int32_t GetFontObj(const void* font, TPDFFontObj* record) {
  if (!font || !record) return 0;
  auto* f = static_cast<DRV_FONT::IFont*>(const_cast<void*>(font));
  return FillFontObj(*f, *record) == 0 ? 1 : 0;
}

std::int32_t TranslateString2(const void* font, const std::uint8_t* text, std::uint32_t length,
                              std::uint16_t* buffer, std::uint32_t capacity) {
  if (!font || !text || !buffer) return 0;
  auto* f = static_cast<DRV_FONT::IFont*>(const_cast<void*>(font));
  // Simple fonts read one byte per code through their code table; CID fonts
  // decode their codes themselves.
  if (!f->IsCIDFont() && !f->GetCodeToUnicode()) return 0;
  std::vector<std::uint16_t> unicode;
  double width = 0;
  bool complete = false;
  try {
    if (f->MeasureText(text, length, width, unicode, complete, 0.0, 0.0, 100.0) < 0) return 0;
  } catch (const DOCDRV::CDrvException&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const std::size_t n = std::min<std::size_t>(unicode.size(), capacity);
  std::copy(unicode.begin(), unicode.begin() + static_cast<std::ptrdiff_t>(n), buffer);
  return static_cast<std::int32_t>(unicode.size());
}

std::int32_t TranslateString(const TPDFStack* stack, std::uint16_t* buffer, std::uint32_t capacity) {
  if (!stack || !stack->Font || !stack->Text || !stack->TextLen || !buffer || capacity < stack->TextLen) return 0;
  std::vector<std::uint16_t> unicode;
  double width = 0;
  bool complete = false;
  try {
    if (stack->Font->MeasureText(stack->Text, stack->TextLen, width, unicode, complete,
                                 static_cast<float>(stack->CharSP), static_cast<float>(stack->WordSP),
                                 static_cast<float>(stack->HScale)) < 0)
      return 0;
  } catch (const DOCDRV::CDrvException&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const std::size_t n = std::min<std::size_t>(unicode.size(), capacity);
  std::copy(unicode.begin(), unicode.begin() + static_cast<std::ptrdiff_t>(n), buffer);
  return static_cast<std::int32_t>(unicode.size());
}

std::int32_t TranslateRawCode(const void* font, const std::uint8_t* text, std::uint32_t length, double* width,
                              const std::uint16_t** unicode, std::uint32_t* unicodeLength, bool* decoded,
                              float charSpacing, float wordSpacing, float textScale) {
  // The text stays valid until the thread's next translation, as callers of
  // the flat entry expect of the engine's own buffers.
  thread_local std::uint16_t units[kRawCodeUnits];
  if (width) *width = 0.0;
  if (unicode) *unicode = units;
  if (unicodeLength) *unicodeLength = 0;
  if (decoded) *decoded = false;
  if (!font || !text || !length) return 0;
  auto* f = static_cast<DRV_FONT::IFont*>(const_cast<void*>(font));
  double advance = 0.0;
  std::uint32_t code = 0;
  std::uint32_t used = 0;
  std::uint32_t characters = 0;
  std::vector<std::uint16_t> text16;
  try {
    const std::int32_t rc =
        f->MeasureChar(text, length, advance, code, used, characters, charSpacing, wordSpacing, textScale);
    if (rc < 0) return 0;
    // Fonts of several-byte codes give the code's length as their result.
    if (rc > 1) used = static_cast<std::uint32_t>(rc);
    if (used == 0 || used > length) return 0;
    // A code may stand for several characters (a ligature that a ToUnicode
    // map spells out): its whole text comes from translating its bytes.
    if (characters > 0 && code != 0) {
      double ignored = 0.0;
      bool complete = false;
      if (f->MeasureText(text, used, ignored, text16, complete, 0.0, 0.0, 100.0) < 0) text16.clear();
    }
  } catch (const DOCDRV::CDrvException&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::uint32_t n = 0;
  if (characters == 0 || code == 0) {
    // The font knows no character for the code.
  } else if (!text16.empty() && text16[0] != 0) {
    n = static_cast<std::uint32_t>(std::min<std::size_t>(text16.size(), kRawCodeUnits));
    std::copy(text16.begin(), text16.begin() + n, units);
  } else if (code >= 0x10000 && code <= 0x10FFFF) {
    const std::uint32_t v = code - 0x10000;
    units[0] = static_cast<std::uint16_t>(0xD800 + (v >> 10));
    units[1] = static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF));
    n = 2;
  } else if (code < 0x10000) {
    units[0] = static_cast<std::uint16_t>(code);
    n = 1;
  }
  // The width is handed on as the float the font's translation works in.
  if (width) *width = static_cast<float>(advance);
  if (unicodeLength) *unicodeLength = n;
  if (decoded) *decoded = n != 0;
  return static_cast<std::int32_t>(used);
}

double GetSpaceWidth(const void* font, double fontSize) {
  if (!DRV_FONT::IFont::IsLive(font)) return 0.0;
  const auto* f = static_cast<const DRV_FONT::IFont*>(font);
  return f->GetSpaceWidth(static_cast<float>(fontSize));
}

double FontSpaceWidth(const void* font, double fontSize) {
  if (!DRV_FONT::IFont::IsLive(font)) return 0.0;
  auto* f = static_cast<DRV_FONT::IFont*>(const_cast<void*>(font));
  // A font of an opened file finds its space character when it first
  // measures text; until then its stored width is 0.
  if (f->GetSpaceWidth(1000.0) == 0.0) {
    try {
      f->InitSpaceWidth();
    } catch (const DOCDRV::CDrvException&) {
    } catch (const std::bad_alloc&) {
    }
  }
  return f->GetSpaceWidth(fontSize);
}

double GetRawTextWidth(const void* font, const char* text, std::uint32_t length, float charSpacing,
                       float wordSpacing, float textScale) {
  if (!font || !text || !length) return 0.0;
  auto* f = static_cast<DRV_FONT::IFont*>(const_cast<void*>(font));
  std::vector<std::uint16_t> unicode;
  double width = 0.0;
  bool complete = false;
  try {
    if (f->MeasureText(reinterpret_cast<const std::uint8_t*>(text), length, width, unicode, complete, charSpacing,
                       wordSpacing, textScale) < 0)
      return 0.0;
  } catch (const DOCDRV::CDrvException&) {
    return 0.0;
  } catch (const std::bad_alloc&) {
    return 0.0;
  }
  return width;
}

std::int32_t BuildFamilyNameAndStyle(const void* font, char* name, std::uint32_t* style) {
  if (!font || !name || !style) return 0;
  const auto* f = static_cast<const DRV_FONT::IFont*>(font);
  name[0] = 0;
  if (const CPDFFontDescriptor* d = f->GetFontDescriptor()) {
    const char* fontName = f->GetDescriptorFontName();
    if (!fontName) return 0;
    std::uint32_t parsed = 0;
    const bool split = d->ParseFontName(fontName, static_cast<std::uint32_t>(std::strlen(fontName)), name, parsed);
    *style = parsed;
    return split ? 1 : 0;
  }
  const DOCDRV::CString& family = f->Name();
  std::uint32_t n = 0;
  if (family.IsUnicode()) {
    n = DOCDRV::UTF16ToUTF8Limited(family.Units(), reinterpret_cast<std::uint8_t*>(name), kFamilyNameBytes);
  } else if (!family.IsEmpty()) {
    n = std::min(family.Length(), kFamilyNameBytes);
    std::memcpy(name, family.Bytes(), n);
  }
  name[n] = 0;
  *style = f->GetStyle();
  return 0;
}

// ------------------------------------------------------- engine operations

std::int32_t CPDF::GetFontEx(std::int32_t handle, TPDFFontObj* font) {
  const char* operation = "GetFontEx";
  // The handle is checked before the record.
  DRV_FONT::IFont* f = m_FontManager.FontAt(handle);
  if (!f) return SetError(EngineErr::kInvalidHandle, operation);
  if (!font) return SetError(EngineErr::kNullPointer, operation);
  return FillFontObj(*f, *font) < 0 ? SetError(EngineErr::kUnknown, operation) : 0;
}

std::int32_t CPDF::GetFontInfoEx(std::int32_t handle, TPDFFontInfo* info) {
  const char* operation = "GetFontInfoEx";
  // The handle is checked before the record.
  DRV_FONT::IFont* f = m_FontManager.FontAt(handle);
  if (!f) return SetError(EngineErr::kInvalidHandle, operation);
  if (!info) return SetError(EngineErr::kNullPointer, operation);
  if (info->StructSize < sizeof(TPDFFontInfo)) return SetError(kErrStructSize, operation);
  return FillFontInfo(*f, *info) < 0 ? SetError(EngineErr::kUnknown, operation) : 0;
}

}  // namespace Tarvoni
