// The font manager: finds the font new text is written with among the
// document's fonts and the font sources of the search order, creates it
// when needed and keeps the set of fonts whose files stay open.
#include "tarvoni/fonts/pdf_font_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "font/drv_cmap.h"
#include "font/drv_cmap_pair.h"
#include "foundation/drv_crc32.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_utf8.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/fonts/pdf_font_matching.h"
#include "tarvoni/fonts/pdf_host_font_list.h"
#include "tarvoni/fonts/pdf_imported_font_editing.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/pdf_std_font.h"
#include "tarvoni/fonts/pdf_opentype.h"
#include "tarvoni/fonts/pdf_truetype.h"
#include "tarvoni/fonts/pdf_type1.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
using Tarvoni::EngineErr::kFontNotFound;
constexpr std::int32_t kInvalidHandle = MakeErrCode(DOCDRV::E_VALUE_ERROR, 140);
constexpr std::int32_t kCannotOpenFile = MakeErrCode(DOCDRV::E_FILE_ERROR, 106);
constexpr std::int32_t kCannotOpenFontFile = MakeErrCode(DOCDRV::E_FILE_ERROR, 211);
constexpr std::int32_t kErrorReadingFont = MakeErrCode(DOCDRV::E_FILE_ERROR, 293);
constexpr std::int32_t kCIDFontCMapMismatch = MakeErrCode(DOCDRV::E_FONT_ERROR, 410);
constexpr std::int32_t kCannotOpenFontFileFatal = MakeErrCode(DOCDRV::E_FATAL_ERROR | DOCDRV::E_FILE_ERROR, 211);

constexpr std::int32_t cpUnicode = 39;
constexpr std::int32_t cpGlyphIndexes = 65;
constexpr std::int32_t cpExtCMap = 67;
constexpr std::uint32_t fsItalic = 1;
constexpr std::uint32_t fsVerticalMode = 16;

// The four bytes that open the face a load reads: of a collection ("ttcf")
// those of the member at the collection index, else the program's own.
// Zeros when they cannot be read.
void ReadFaceTag(const char* path, const std::uint8_t* data, std::uint32_t length, std::int32_t collectionIndex,
                 std::uint8_t (&tag)[4]) {
  std::memset(tag, 0, sizeof(tag));
  std::FILE* f = nullptr;
  if (!(data && length >= 4) && path) f = std::fopen(path, "rb");
  // Reads count bytes at an offset of the buffer or the file.
  auto readAt = [&](std::uint64_t offset, std::uint8_t* out, std::uint32_t count) {
    if (data && length >= 4) {
      if (offset + count > length) return false;
      std::memcpy(out, data + offset, count);
      return true;
    }
    if (!f || offset > 0x7FFFFFFFu || std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, count, f) == count;
  };
  std::uint8_t head[12];
  if (readAt(0, head, 4)) {
    std::memcpy(tag, head, 4);
    // A collection may hold OpenType faces with CFF outlines: the face
    // asked for decides, not the collection's own tag.
    if (std::memcmp(head, "ttcf", 4) == 0 && collectionIndex >= 0 && readAt(0, head, 12)) {
      const std::uint32_t count = std::uint32_t(head[8]) << 24 | head[9] << 16 | head[10] << 8 | head[11];
      std::uint8_t at[4], member[4];
      if (static_cast<std::uint32_t>(collectionIndex) < count &&
          readAt(12 + 4 * std::uint64_t(collectionIndex), at, 4) &&
          readAt(std::uint32_t(at[0]) << 24 | at[1] << 16 | at[2] << 8 | at[3], member, 4))
        std::memcpy(tag, member, 4);
    }
  }
  if (f) std::fclose(f);
}

// The kinds of program a font given by file or buffer holds, told by its
// first four bytes: TrueType ("true", "ttcf", 00 01 00 00), OpenType with
// CFF outlines ("OTTO", "typ1"); anything else is read as a Type 1
// program, whose reader names what is wrong with it.
enum class TProgramKind { TrueType, OpenType, Type1 };

bool IsOpenTypeTag(const std::uint8_t* tag) noexcept {
  return std::memcmp(tag, "OTTO", 4) == 0 || std::memcmp(tag, "typ1", 4) == 0;
}

// `head`: the program's first four bytes.
TProgramKind ProgramKindOf(const std::uint8_t* head, const char* path, const std::uint8_t* data, std::uint32_t length,
                           std::int32_t collectionIndex) {
  if (IsOpenTypeTag(head)) return TProgramKind::OpenType;
  if (std::memcmp(head, "ttcf", 4) == 0) {
    // A collection may hold OpenType faces with CFF outlines, which a
    // TrueType reader cannot read: the face asked for decides.
    std::uint8_t face[4];
    ReadFaceTag(path, data, length, collectionIndex, face);
    return IsOpenTypeTag(face) ? TProgramKind::OpenType : TProgramKind::TrueType;
  }
  if (std::memcmp(head, "true", 4) == 0 || std::memcmp(head, "\0\1\0\0", 4) == 0) return TProgramKind::TrueType;
  return TProgramKind::Type1;
}

// A font for new text of a TrueType or OpenType program. An OpenType
// program that is no collection has one face: it is loaded as face 0
// whatever collection index is asked for.
std::unique_ptr<CPDFFontBase> MakeSfntFont(TProgramKind kind, const std::uint8_t* head, std::int32_t& collectionIndex,
                                           std::int32_t handle, CPDF* owner) {
  if (kind == TProgramKind::OpenType) {
    if (std::memcmp(head, "ttcf", 4) != 0) collectionIndex = 0;
    return std::make_unique<CPDFOpenType>(handle, owner);
  }
  return std::make_unique<CPDFTrueType>(handle, owner);
}

// Requests in Unicode, a CJK code page or glyph indexes need two-byte codes.
bool IsWideRequest(std::int32_t cp) noexcept { return cp == cpUnicode || (cp >= 40 && cp <= 56) || cp == cpGlyphIndexes; }

// Whether a document font can take text of a code page.
bool CodePageOK(const DRV_FONT::IFont& font, std::int32_t cp, bool wide) {
  if (font.IsExcludedFromReuse() || font.GetEncodingCodePage() == cpExtCMap) return false;
  // A font loaded for exactly this code page serves it again; without this
  // a single-byte font asked for Unicode text would be loaded anew each time.
  if (font.GetCodePage() == cp) return true;
  if (font.GetFontType() == DRV_FONT::ftType1 && cp == cpUnicode)
    return font.GetEncodingCodePage() == 2 || font.GetEncodingCodePage() == 22;
  if (wide) return font.HasTwoByteCodes();
  return font.IsSymbolic();
}

// A Type 1 program starts with its clear text ("%!") or a PFB segment
// header; sfnt files start with their version tag.
// The first four bytes of a file; false when it cannot be opened (`opened`
// false) or is shorter.
bool ReadFileHead(const char* path, std::uint8_t (&head)[4], bool& opened) {
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  opened = f != nullptr;
  if (!f) return false;
  const bool read = std::fread(head, 1, 4, f) == 4;
  std::fclose(f);
  return read;
}

bool ReadWholeFile(const char* path, std::vector<std::uint8_t>& data) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::uint8_t chunk[65536];
  std::size_t n;
  bool ok = true;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
    if (data.size() + n > DRV_FONT::CType1::kMaxProgramSize) {
      ok = false;
      break;
    }
    data.insert(data.end(), chunk, chunk + n);
  }
  ok = ok && !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Exact as host records are: the bold request, the width-class bits other
// than 0x200 and bit 0x2000 do not tell two faces apart.
bool StyleExact(const DRV_FONT::IFont& font, std::uint32_t style) {
  const bool vertical = (style & fsVerticalMode) != 0;
  return (StylesMatchExactly(font.GetMatchStyle(), style) || StylesMatchExactly(font.GetFontStyle(), style)) &&
         font.IsVertical() == vertical;
}

// The code page of a font whose style was compared: a Type 1 font serves
// the code page its text is encoded with (cp1252 for Unicode text) or, when
// symbolic, every one.
bool StyleCodePageOK(const DRV_FONT::IFont& font, std::int32_t cp, bool wide) {
  if (font.GetFontType() != DRV_FONT::ftType1 || cp == cpUnicode) return CodePageOK(font, cp, wide);
  if (font.IsExcludedFromReuse() || font.GetEncodingCodePage() == cpExtCMap) return false;
  return font.GetCodePage() == cp || font.GetEncodingCodePage() == cp || font.IsSymbolic();
}

// A near match: not italic unless asked for, and not much heavier. Its
// writing mode must be the one asked for; a Type 1 font writes horizontally
// only.
bool StyleNear(const DRV_FONT::IFont& font, std::uint32_t style) {
  const bool vertical = (style & fsVerticalMode) != 0;
  if (font.GetFontType() == DRV_FONT::ftType1 ? vertical : font.IsVertical() != vertical) return false;
  const std::uint32_t own = font.GetFontStyle();
  if ((own & fsItalic) && !(style & fsItalic)) return false;
  const std::int32_t f = static_cast<std::int32_t>(StyleWeight(own));
  const std::int32_t w = static_cast<std::int32_t>(StyleWeight(style));
  return f - 100 <= w || ((own & 2) == 0 && w > 300);
}

std::int32_t WeightDistance(const DRV_FONT::IFont& font, std::uint32_t style) {
  const std::int32_t d = static_cast<std::int32_t>(StyleWeight(font.GetFontStyle())) -
                         static_cast<std::int32_t>(StyleWeight(style));
  return d < 0 ? -d : d;
}

} // namespace

std::uint32_t NormalizeFontStyle(std::uint32_t style) noexcept {
  std::uint32_t s = style & ~0x7F0u;
  if (s < 0x06400000u) s = (style & 0xDu) | ((style & 2u) ? (700u << 20) : (400u << 20));
  return s;
}

// ---------------------------------------------------------------------------
// Used fonts

bool CUsedFontSet::Contains(const DRV_FONT::IFont* font) const noexcept {
  for (std::uint32_t i = 0; i < m_Count; ++i)
    if (m_Fonts[i] == font) return true;
  return false;
}

void CUsedFontSet::Add(DRV_FONT::IFont* font) {
  if (!font) return;
  DRV_FONT::IFont* key = font->GetRenderFont();
  if (Contains(key)) return;
  if (m_Count < kCapacity) {
    m_Fonts[m_Count++] = key;
    return;
  }
  // The least used font gives its place (and its open file) to the new one.
  std::uint32_t victim = 0;
  for (std::uint32_t i = 1; i < m_Count; ++i)
    if (static_cast<std::uint32_t>(m_Fonts[i]->GetUsageCount()) <
        static_cast<std::uint32_t>(m_Fonts[victim]->GetUsageCount()))
      victim = i;
  m_Fonts[victim]->CloseFontFile();
  m_Fonts[victim] = key;
}

// ---------------------------------------------------------------------------
// Font list

CPDFFontManager::~CPDFFontManager() { FreeFonts(); }

DRV_FONT::IFont* CPDFFontManager::FontAt(std::int32_t handle) const noexcept {
  if (handle < 0 || handle >= FontCount()) return nullptr;
  return m_Fonts[static_cast<std::size_t>(handle)];
}

std::int32_t CPDFFontManager::AddImportedFont(DRV_FONT::IFont* font) {
  const std::int32_t handle = FontCount();
  m_Fonts.push_back(font);
  try {
    m_Imported.insert(font);
  } catch (...) {
    m_Fonts.pop_back();
    throw;
  }
  font->SetHandle(handle);
  return handle;
}

DRV_FONT::IFont* CPDFFontManager::FormFontAt(std::int32_t index) const noexcept {
  if (index < 0 || index >= FormFontCount()) return nullptr;
  return m_FormFonts[static_cast<std::size_t>(index)];
}

bool CPDFFontManager::IsFormFont(const DRV_FONT::IFont* font) const noexcept {
  return font && std::find(m_FormFonts.begin(), m_FormFonts.end(), font) != m_FormFonts.end();
}

void CPDFFontManager::MoveFormFontsToDocument() noexcept {
  // Annotations that are no fields (free text) may still draw with a form
  // font: a font that cannot move stays in the form's list, owned, rather
  // than being deleted under them.
  try {
    m_Fonts.reserve(m_Fonts.size() + m_FormFonts.size());
  } catch (...) {
    return;
  }
  for (DRV_FONT::IFont* font : m_FormFonts) {
    font->SetHandle(FontCount());
    m_Fonts.push_back(font);
  }
  m_FormFonts.clear();
}

std::int32_t CPDFFontManager::NextHandle() const noexcept {
  const std::int32_t position = static_cast<std::int32_t>(SearchedList().size());
  return m_FormFontSearch ? (position | kFormFontHandleBit) : position;
}

void CPDFFontManager::Append(DRV_FONT::IFont* font) {
  if (m_FormFontSearch) m_FormFonts.push_back(font);
  else m_Fonts.push_back(font);
}

void CPDFFontManager::RemoveLast() noexcept {
  std::vector<DRV_FONT::IFont*>& list = m_FormFontSearch ? m_FormFonts : m_Fonts;
  if (!list.empty()) list.pop_back();
}

std::vector<DRV_FONT::IFont*> CPDFFontManager::OwnFonts() const {
  const std::vector<DRV_FONT::IFont*>& list = SearchedList();
  if (m_Imported.empty() || m_FormFontSearch) return list;
  std::vector<DRV_FONT::IFont*> own;
  own.reserve(list.size());
  for (DRV_FONT::IFont* font : list)
    if (!IsImportedFont(font)) own.push_back(font);
  return own;
}

DRV_FONT::IFont* CPDFFontManager::UseTextFontAt(std::int32_t handle, double size, std::int32_t& error) {
  DRV_FONT::IFont* font = FontAt(handle);
  if (!font) {
    error = kInvalidHandle;
    return nullptr;
  }
  if (IsImportedFont(font)) {
    error = 0;
    DRV_FONT::IFont* editing =
        LoadImportedFontForEditing(m_Owner, *this, *font, font->GetStyle(), size, font->GetCodePage(), error);
    if (!editing) return nullptr;
    error = 0;
    m_CurrentFont = editing;
    return editing;
  }
  m_CurrentFont = font;
  if (size > 0) font->SetFontSize(size);
  error = RecordOpenFile(font);
  return error < 0 ? nullptr : font;
}

void CPDFFontManager::FreeFonts() noexcept {
  // The fonts of imported pages went with their imports.
  for (DRV_FONT::IFont* font : m_Fonts)
    if (!IsImportedFont(font)) delete font;
  m_Fonts.clear();
  for (DRV_FONT::IFont* font : m_FormFonts) delete font;
  m_FormFonts.clear();
  m_Imported.clear();
  m_UsedFonts.Clear();
  m_CurrentFont = nullptr;
  m_Best = nullptr;
  m_FallbackAllowed = true;
}

// ---------------------------------------------------------------------------
// Searches

DRV_FONT::IFont* CPDFFontManager::FindDocumentFont(std::int32_t keyVariant, std::uint32_t key,
                                                   std::uint32_t matchStyle, std::int32_t codePage,
                                                   std::int32_t selMode) {
  m_Best = nullptr;
  // Like the host candidate set, only the first 21 near matches (the middle
  // entry of an odd count is tested, and so counted, twice) are weighed.
  constexpr std::size_t kMaxNearMatches = 21;
  std::size_t nearMatches = 0;
  const bool wide = IsWideRequest(codePage);
  const std::vector<DRV_FONT::IFont*>& list = SearchedList();
  const std::size_t n = list.size();
  // Both ends at once: 0, n-1, 1, n-2 ...
  for (std::size_t i = 0; i < n && n - 1 - i >= i; ++i) {
    for (std::size_t at : {i, n - 1 - i}) {
      DRV_FONT::IFont* font = list[at];
      // Fonts of imported pages are asked for through FindImportedFont.
      if (IsImportedFont(font)) continue;
      // Family names are the font's own name record, full names a second
      // one, PostScript names the font's name keys.
      const bool named = selMode == smFamilyName ? font->DOCDRV::CFontName::HasKey(keyVariant, key)
                         : selMode == smFullName ? font->FullName().HasKey(keyVariant, key)
                                                 : font->HasNameKey(keyVariant, key);
      if (!named) continue;
      if (selMode != smFamilyName) {
        if (CodePageOK(*font, codePage, wide)) return font;
        continue;
      }
      if (!StyleCodePageOK(*font, codePage, wide)) continue;
      if (StyleExact(*font, matchStyle)) return font;
      if (StyleNear(*font, matchStyle) && nearMatches++ < kMaxNearMatches) {
        // Italic agreement first, then the nearest weight; the first wins ties.
        if (!m_Best) {
          m_Best = font;
        } else {
          const bool italic = (matchStyle & fsItalic) != 0;
          const bool fontAgrees = ((font->GetFontStyle() & fsItalic) != 0) == italic;
          const bool bestAgrees = ((m_Best->GetFontStyle() & fsItalic) != 0) == italic;
          if ((fontAgrees && !bestAgrees) ||
              (fontAgrees == bestAgrees && WeightDistance(*font, matchStyle) < WeightDistance(*m_Best, matchStyle)))
            m_Best = font;
        }
      }
    }
  }
  return nullptr;
}

DRV_FONT::IFont* CPDFFontManager::FindListedFont(std::int32_t keyVariant, std::uint32_t key, std::uint32_t style,
                                                 std::int32_t codePage, std::int32_t selMode) {
  DRV_FONT::IFont* font = FindDocumentFont(keyVariant, key, NormalizeFontStyle(style) & ~0xEu, codePage, selMode);
  m_Best = nullptr;
  return font;
}

DRV_FONT::IFont* CPDFFontManager::LoadStandardFont(std::int32_t loadType, std::int32_t keyVariant,
                                                   std::uint32_t key, std::uint32_t matchStyle,
                                                   std::int32_t codePage, std::int32_t selMode,
                                                   std::int32_t& error) {
  if (!m_StdFontsEnabled) return nullptr;
  const CPDFStdFntHdlr catalogue;
  const std::int32_t index = catalogue.FindFontByKey(keyVariant, key, matchStyle, codePage, selMode);
  if (index < 0) return nullptr;
  auto font = std::make_unique<CPDFStdFont>(NextHandle(), &m_Owner);
  Append(font.get());
  CPDFStdFont* std = font.release();
  const std::int32_t rc = std->LoadStdMetrics(loadType, index, matchStyle, codePage);
  if (rc < 0) {
    RemoveLast();
    delete std;
    error = rc;
    return nullptr;
  }
  return std;
}

CHostFont* CPDFFontManager::FindHostRecord(std::int32_t kind, std::int32_t keyVariant, std::uint32_t key,
                                           std::uint32_t matchStyle, std::int32_t selMode, bool& exact) {
  exact = false;
  const CHostFontFamilies& list = m_Owner.HostFonts().List(kind);
  if (list.Heads.empty()) return nullptr;
  if (selMode != smFamilyName) {
    CHostFont* record = CHostFontList::FindHostFamily(list, keyVariant, key, selMode);
    exact = record != nullptr;
    return record;
  }
  CHostFont* head = CHostFontList::FindHostFamily(list, keyVariant, key, 0);
  if (!head) return nullptr;
  bool inexact = false;
  CHostFont* record = CHostFontList::SelectFamilyRecord(head, matchStyle, StyleWeight(matchStyle), inexact);
  exact = record && !inexact;
  return record;
}

DRV_FONT::IFont* CPDFFontManager::LoadHostFont(const CHostFont& record, std::int32_t loadType, std::uint32_t style,
                                               bool embed, std::int32_t codePage, std::int32_t& error) {
  if (record.BaseType == fbtType1) {
    auto font = std::make_unique<CPDFType1>(NextHandle(), &m_Owner);
    const std::int32_t rc = font->LoadFromHostFont(loadType, record, style, embed, codePage);
    if (rc < 0) {
      error = rc;
      return nullptr;
    }
    Append(font.get());
    return font.release();
  }
  std::unique_ptr<CPDFFontBase> font;
  if (record.BaseType == fbtOpenType) font = std::make_unique<CPDFOpenType>(NextHandle(), &m_Owner);
  else font = std::make_unique<CPDFTrueType>(NextHandle(), &m_Owner);
  const std::int32_t rc = font->LoadFromHostFont(loadType, record, style, embed, codePage);
  if (rc < 0) {
    error = rc;
    return nullptr;
  }
  Append(font.get());
  return font.release();
}

DRV_FONT::IFont* CPDFFontManager::LoadFontFile(const char* path, std::int32_t collectionIndex, std::uint32_t style,
                                               double size, bool embed, std::int32_t codePage, std::int32_t& error) {
  const std::uint32_t s = NormalizeFontStyle(style);
  const std::vector<DRV_FONT::IFont*> own = OwnFonts();
  if (DRV_FONT::IFont* font = CFontMatcher::FindFontByFile(own.data(), static_cast<std::uint32_t>(own.size()),
                                                            path, collectionIndex, codePage)) {
    font->SelectCodePage(codePage);
    UseFont(font, size, true, s);
    return font;
  }
  std::uint8_t head[4] = {};
  bool opened = false;
  if (!ReadFileHead(path, head, opened)) {
    error = opened ? kErrorReadingFont : kCannotOpenFile;
    return nullptr;
  }
  const TProgramKind kind = ProgramKindOf(head, path, nullptr, 0, collectionIndex);
  if (kind == TProgramKind::Type1) {
    std::vector<std::uint8_t> program;
    if (!ReadWholeFile(path, program)) {
      error = kCannotOpenFile;
      return nullptr;
    }
    return LoadType1Program(program.data(), static_cast<std::uint32_t>(program.size()), path, s, size, embed,
                            codePage, error);
  }
  std::unique_ptr<CPDFFontBase> font = MakeSfntFont(kind, head, collectionIndex, NextHandle(), &m_Owner);
  const std::int32_t rc = font->LoadFromFile(path, collectionIndex, fltSubset, s & ~0xEu, embed, codePage);
  if (rc < 0) {
    error = rc;
    return nullptr;
  }
  Append(font.get());
  DRV_FONT::IFont* loaded = font.release();
  UseFont(loaded, size, true, s);
  return loaded;
}

DRV_FONT::IFont* CPDFFontManager::LoadFontFromBuffer(const std::uint8_t* data, std::uint32_t length,
                                                     std::int32_t collectionIndex, std::uint32_t style, double size,
                                                     bool embed, std::int32_t codePage, std::int32_t& error) {
  // Too short to tell the kind of program.
  if (!data || length < 4) {
    error = kErrorReadingFont;
    return nullptr;
  }
  const std::uint32_t s = NormalizeFontStyle(style);
  const TProgramKind kind = ProgramKindOf(data, nullptr, data, length, collectionIndex);
  if (kind == TProgramKind::Type1) return LoadType1Program(data, length, nullptr, s, size, embed, codePage, error);
  std::unique_ptr<CPDFFontBase> font = MakeSfntFont(kind, data, collectionIndex, NextHandle(), &m_Owner);
  const std::int32_t rc = font->LoadFromBuffer(data, length, collectionIndex, fltSubset, s & ~0xEu, embed, codePage);
  if (rc < 0) {
    error = rc;
    return nullptr;
  }
  Append(font.get());
  DRV_FONT::IFont* loaded = font.release();
  UseFont(loaded, size, true, s);
  return loaded;
}

DRV_FONT::IFont* CPDFFontManager::LoadType1Program(const std::uint8_t* data, std::uint32_t length, const char* path,
                                                   std::uint32_t style, double size, bool embed, std::int32_t codePage,
                                                   std::int32_t& error) {
  auto font = std::make_unique<CPDFType1>(NextHandle(), &m_Owner);
  std::int32_t rc = font->LoadFromBuffer(data, length, fltSubset, style & ~0xEu, embed, codePage);
  if (rc >= 0 && path) rc = font->SetFontFilePath(path, static_cast<std::uint32_t>(std::strlen(path)));
  if (rc < 0) {
    error = rc;
    return nullptr;
  }
  Append(font.get());
  DRV_FONT::IFont* loaded = font.release();
  UseFont(loaded, size, true, style);
  return loaded;
}

DRV_FONT::IFont* CPDFFontManager::SetFont(std::uint32_t searchOrder, std::int32_t loadType, std::int32_t keyVariant,
                                          std::uint32_t key, std::uint32_t style, double size, bool embed,
                                          std::int32_t codePage, std::int32_t selMode, std::int32_t& error) {
  error = kFontNotFound;
  const std::uint32_t s = NormalizeFontStyle(style);
  const std::uint32_t m = s & ~0xEu;
  const bool keep = selMode != smFamilyName;
  if (DRV_FONT::IFont* font = FindDocumentFont(keyVariant, key, m, codePage, selMode)) {
    font->SelectCodePage(codePage);
    UseFont(font, size, keep, s);
    return font;
  }
  // A font of an imported page writes new text with its own program; one
  // whose program cannot serve is logged and the search goes on. A search
  // for a substitute (drawing an imported font whose program failed) wants
  // host fonts only: the imported font it stands in for must not be made
  // ready for new text, nor its program be tried again.
  const bool importedFontsWanted = !m_FormFontSearch && m_List == EList::Document;
  if (DRV_FONT::IFont* imported = importedFontsWanted ? FindImportedFont(m_Owner, keyVariant, key) : nullptr) {
    std::int32_t reason = 0;
    bool endsSearch = false;
    if (DRV_FONT::IFont* font =
            LoadImportedFontForEditing(m_Owner, *this, *imported, s, size, codePage, reason, &endsSearch))
      return font;
    if (endsSearch || reason == DOCDRV::E_OUT_OF_MEMORY || reason == kOpenTypeNotInPDFA1 ||
        reason == DRV_FONT::E_INCONSISTENT_WIDTHS) {
      error = reason;
      return nullptr;
    }
  }
  DRV_FONT::IFont* fallback = m_FallbackAllowed ? m_Best : nullptr;
  // Near matches of the host families, one per source; the choice among
  // them is made once every source has been asked.
  CHostFont* candidate = nullptr;
  const bool italic = (m & fsItalic) != 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const std::uint32_t kind = (searchOrder >> shift) & 0xFF;
    if (kind == fbtStdFont) {
      if (DRV_FONT::IFont* font = LoadStandardFont(loadType, keyVariant, key, m, codePage, selMode, error)) {
        UseFont(font, size, keep, s);
        return font;
      }
      if (error != kFontNotFound) return nullptr;
    } else if (kind == fbtTrueType || kind == fbtType1 || kind == fbtOpenType) {
      bool exact = false;
      CHostFont* record = FindHostRecord(static_cast<std::int32_t>(kind), keyVariant, key, m, selMode, exact);
      if (!record) continue;
      if (exact) {
        DRV_FONT::IFont* font = LoadHostFont(*record, loadType, m, embed, codePage, error);
        if (!font) return nullptr;
        UseFont(font, size, keep, s);
        return font;
      }
      // With italic asked for the last italic candidate wins, else the
      // heaviest one (the later when equal).
      if (!candidate) {
        candidate = record;
      } else if (italic) {
        if ((record->Style & fsItalic) || !(candidate->Style & fsItalic)) candidate = record;
      } else if (StyleWeight(record->Style) >= StyleWeight(candidate->Style)) {
        candidate = record;
      }
    }
  }
  if (candidate) {
    // A document font near enough beats a host candidate that is no better.
    const bool docWins =
        fallback && (StyleWeight(fallback->GetFontStyle()) >= StyleWeight(candidate->Style) ||
                     (italic && ((fallback->GetFontStyle() & fsItalic) || !(candidate->Style & fsItalic))));
    if (!docWins) {
      DRV_FONT::IFont* font = LoadHostFont(*candidate, loadType, m, embed, codePage, error);
      if (!font) return nullptr;
      UseFont(font, size, keep, s);
      return font;
    }
  }
  if (fallback) {
    fallback->SelectCodePage(codePage);
    UseFont(fallback, size, keep, s);
    return fallback;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// CID fonts for CMap-encoded text

DRV_FONT::IFont* CPDFFontManager::LoadCIDFont(std::uint32_t searchOrder, std::int32_t loadType,
                                              std::int32_t keyVariant, std::uint32_t key,
                                              DRV_FONT::TToUnicodeMaps& pair, std::int32_t cmapHandle,
                                              std::uint32_t style, double size, bool embed, std::int32_t selMode,
                                              std::int32_t& error) {
  error = kFontNotFound;
  if (!pair.Encoding) return nullptr;
  const std::uint32_t s = NormalizeFontStyle(style);
  const std::uint32_t m = s & ~0xEu;
  const bool keep = selMode != smFamilyName;
  CandidateSet candidates;
  const auto cmapID = static_cast<std::int32_t>(pair.Encoding->GetCMapNameKey());
  const std::vector<DRV_FONT::IFont*> searched = OwnFonts();
  if (DRV_FONT::IFont* font = CFontMatcher::FindCIDFont(candidates, searched.data(),
                                                        static_cast<std::uint32_t>(searched.size()), keyVariant, key,
                                                        cmapID, m, selMode)) {
    UseFont(font, size, keep, s);
    return font;
  }
  DRV_FONT::IFont* fallback = m_FallbackAllowed ? candidates.Best : nullptr;
  // Only TrueType and OpenType programs can be bound to a CMap; a font
  // that fails to load lets the next source try.
  for (int shift = 24; shift >= 0; shift -= 8) {
    const std::uint32_t kind = (searchOrder >> shift) & 0xFF;
    if (kind != fbtTrueType && kind != fbtOpenType) continue;
    DRV_FONT::IFont* font = LoadCIDHostFont(static_cast<std::int32_t>(kind), loadType, keyVariant, key, pair,
                                            cmapHandle, m, embed, selMode, fallback, error);
    if (font && font != fallback) {
      UseFont(font, size, keep, s);
      return font;
    }
  }
  if (!fallback) return nullptr;
  UseFont(fallback, size, keep, s);
  return fallback;
}

DRV_FONT::IFont* CPDFFontManager::LoadCIDHostFont(std::int32_t kind, std::int32_t loadType, std::int32_t keyVariant,
                                                  std::uint32_t key, DRV_FONT::TToUnicodeMaps& pair,
                                                  std::int32_t cmapHandle, std::uint32_t matchStyle, bool embed,
                                                  std::int32_t selMode, DRV_FONT::IFont* fallback,
                                                  std::int32_t& error) {
  bool exact = false;
  CHostFont* record = FindHostRecord(kind, keyVariant, key, matchStyle, selMode, exact);
  if (!record) return fallback;
  if (!exact && fallback) {
    if (matchStyle & fsItalic) {
      if (!((record->Style & fsItalic) && !(fallback->GetFontStyle() & fsItalic))) return fallback;
    } else if (StyleWeight(fallback->GetFontStyle()) >= StyleWeight(record->Style)) {
      return fallback;
    }
  }
  // A CID-keyed program shows the CIDs of its own character collection
  // only.
  const DRV_FONT::ICMap& cmap = *pair.Encoding;
  if (!cmap.IsIdentity() && record->CIDInfo && cmap.GetRegistry() && cmap.GetOrdering() &&
      (record->CIDInfo->Registry != cmap.GetRegistry() || record->CIDInfo->Ordering != cmap.GetOrdering())) {
    error = kCIDFontCMapMismatch;
    return nullptr;
  }
  // A collection member (FileType 1) may be an OpenType face with CFF
  // outlines: its base kind chooses the class, as for a host font loaded
  // without CMap.
  std::unique_ptr<CPDFFontBase> font;
  if (record->FileType == 2 || (record->FileType == 1 && record->BaseType == fbtOpenType))
    font = std::make_unique<CPDFOpenType>(NextHandle(), &m_Owner);
  else if (record->FileType == 0 || record->FileType == 1)
    font = std::make_unique<CPDFTrueType>(NextHandle(), &m_Owner);
  else return nullptr;
  const std::int32_t rc = font->LoadFromHostFontWithCMap(loadType, *record, matchStyle, embed, &pair, cmapHandle);
  error = rc;
  if (rc < 0) return nullptr;
  Append(font.get());
  return font.release();
}

DRV_FONT::IFont* CPDFFontManager::SetFontByName(std::uint32_t searchOrder, std::int32_t loadType,
                                                std::int32_t keyVariant, const char* name, std::uint32_t style,
                                                bool embed, std::int32_t codePage, std::int32_t selMode) {
  std::uint32_t state = 0xFFFFFFFFu;
  const std::uint32_t key = DOCDRV::CRC32Str(state, keyVariant, name ? name : "");
  std::int32_t error = 0;
  return SetFont(searchOrder, loadType, keyVariant, key, style, -1, embed, codePage, selMode, error);
}

DRV_FONT::IFont* CPDFFontManager::SetFontByNameW(std::uint32_t searchOrder, std::int32_t loadType,
                                                 std::int32_t keyVariant, const std::uint16_t* name,
                                                 std::uint32_t style, bool embed, std::int32_t codePage,
                                                 std::int32_t selMode) {
  static const std::uint16_t kEmpty[1] = {0};
  std::uint32_t state = 0xFFFFFFFFu;
  const std::uint32_t key = DOCDRV::CRC32StrW(state, keyVariant, name ? name : kEmpty);
  std::int32_t error = 0;
  return SetFont(searchOrder, loadType, keyVariant, key, style, -1, embed, codePage, selMode, error);
}

std::int32_t CPDFFontManager::LoadHostFontByID(std::int32_t, bool, std::int32_t) noexcept { return 0; }

DRV_FONT::IFont* CPDFFontManager::AppendLoaded(std::unique_ptr<DRV_FONT::IFont> font, std::int32_t rc) {
  if (rc < 0) throw DOCDRV::CDrvException(rc);
  Append(font.get());
  return font.release();
}

DRV_FONT::IFont* CPDFFontManager::ReloadFont(const DRV_FONT::IFont& source, std::int32_t loadType, bool embed,
                                             std::int32_t codePage) {
  const std::uint32_t style = source.GetStyle();
  const DOCDRV::CString* path = source.GetFontFilePath();
  // A UTF-16 path is handed on in its 8-bit form: the engine keeps file
  // paths of font programs as UTF-8 bytes.
  std::string path8;
  if (path && !path->IsEmpty())
    path8 = path->IsUnicode() ? DOCDRV::UTF16ToUTF8String(path->Units(), path->Length())
                              : std::string(path->Bytes(), path->Length());
  DRV_FONT::IFont* loaded = nullptr;
  switch (source.GetFontObjectType()) {
    case DRV_FONT::fokOpenType:
    case DRV_FONT::fokTrueType: {
      const auto* program = dynamic_cast<const CPDFFontBase*>(&source);
      if (!program || source.GetCMapIndex() >= 0) return nullptr;
      std::unique_ptr<CPDFFontBase> font;
      if (source.GetFontObjectType() == DRV_FONT::fokOpenType) font = std::make_unique<CPDFOpenType>(NextHandle(), &m_Owner);
      else font = std::make_unique<CPDFTrueType>(NextHandle(), &m_Owner);
      const std::int32_t index = source.GetCollectionIndex();
      std::int32_t rc;
      if (!path8.empty()) {
        rc = font->LoadFromFile(path8.c_str(), index, loadType, style & ~0xEu, embed, codePage);
      } else {
        std::uint32_t size = 0;
        const std::uint8_t* bytes = program->ProgramBytes(size);
        if (!bytes || size == 0) throw DOCDRV::CDrvException(kCannotOpenFontFile);
        rc = font->LoadFromBuffer(bytes, size, index, loadType, style & ~0xEu, embed, codePage);
      }
      loaded = AppendLoaded(std::move(font), rc);
      break;
    }
    case DRV_FONT::fokStdFont: {
      auto font = std::make_unique<CPDFStdFont>(NextHandle(), &m_Owner);
      const std::int32_t rc = font->LoadStdMetrics(loadType, source.GetStdFontIndex(), style, codePage);
      loaded = AppendLoaded(std::move(font), rc);
      break;
    }
    case DRV_FONT::fokType1: {
      const auto* program = dynamic_cast<const CPDFType1*>(&source);
      if (!program || !program->Reader() || program->Reader()->Buffer().empty()) return nullptr;
      // The program file as it is (a PFB file's segment headers tell where
      // its parts lie); a program that came from memory as the reader holds it.
      std::vector<std::uint8_t> file;
      if (!path8.empty() && !ReadWholeFile(path8.c_str(), file)) throw DOCDRV::CDrvException(kCannotOpenFontFile);
      const std::vector<std::uint8_t>& bytes = path8.empty() ? program->Reader()->Buffer() : file;
      auto font = std::make_unique<CPDFType1>(NextHandle(), &m_Owner);
      std::int32_t rc = font->LoadFromBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()), loadType,
                                             style & ~0xEu, embed, codePage);
      if (rc >= 0 && !path8.empty()) rc = font->SetFontFilePath(path8.data(), static_cast<std::uint32_t>(path8.size()));
      loaded = AppendLoaded(std::move(font), rc);
      break;
    }
    default:
      return nullptr;
  }
  UseFont(loaded, source.GetFontSize(), true, style);
  return loaded;
}

// ---------------------------------------------------------------------------
// Making a font current

std::int32_t CPDFFontManager::RecordOpenFile(DRV_FONT::IFont* font) {
  if (font->IsFontFileOpen()) {
    m_UsedFonts.Add(font);
    return 0;
  }
  if (!font->NeedsFontFile()) return 0;
  if (!font->OpenFontFile()) return kCannotOpenFontFileFatal;
  m_UsedFonts.Add(font);
  return 0;
}

void CPDFFontManager::UseFont(DRV_FONT::IFont* font, double size, bool keepProgramStyle, std::uint32_t style) {
  font->SetStyle(keepProgramStyle, style);
  if (!font->IsFontFileOpen() && font->NeedsFontFile()) {
    if (!font->OpenFontFile()) throw DOCDRV::CDrvException(kCannotOpenFontFile);
  }
  if (font->IsFontFileOpen()) m_UsedFonts.Add(font);
  if (size > 0) font->SetFontSize(size);
}

std::int32_t CPDFFontManager::ActivateFontObject(DRV_FONT::IFont* font) {
  m_CurrentFont = font;
  return RecordOpenFile(font);
}

std::int32_t CPDFFontManager::UseFontByIndex(std::int32_t handle, double size) {
  std::int32_t error = 0;
  if (UseTextFontAt(handle, size, error)) return 0;
  return error < 0 ? error : kInvalidHandle;
}

} // namespace Tarvoni
