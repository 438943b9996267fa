// The engine operations that load fonts from files and memory and answer
// questions about fonts: metrics of the active font, glyph indexes and
// whether a font has glyphs for a text.
#include <cstring>
#include <new>
#include <string>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/forms/pdf_acro_form.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
using Tarvoni::EngineErr::kNoActiveFont;
using Tarvoni::EngineErr::kBufferTooShort;
using Tarvoni::EngineErr::kCannotOpenFile;
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
// A collection member past this index is taken as a slip: the first face.
constexpr std::uint32_t kMaxCollectionIndex = 256;
constexpr std::uint32_t kMaxFontPathChars = 768;

// The path of a font file as the file system takes it: callers may write
// folders with backslashes; a leading pair of them (a network share) stays.
// False for a path that is empty or longer than the engine accepts.
bool FontFilePath(const char* utf8, std::uint32_t chars, std::string& out) {
  if (chars == 0 || chars > kMaxFontPathChars) return false;
  out = utf8;
  const std::size_t keep = out.compare(0, 2, "\\\\") == 0 ? 2 : 0;
  for (std::size_t i = keep; i < out.size(); ++i)
    if (out[i] == '\\') out[i] = '/';
  return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Metrics of the active font at its current size

double CPDF::GetAscent() {
  if (!m_ActiveFont) return SetError(kNoActiveFont, "GetAscent");
  return m_ActiveFont->GetAscent();
}

double CPDF::GetCapHeight() {
  if (!m_ActiveFont) return SetError(kNoActiveFont, "GetCapHeight");
  return m_ActiveFont->GetCapHeight();
}

// Fonts hold the descent below the baseline as a negative number; callers
// get the distance.
double CPDF::GetDescent() {
  if (!m_ActiveFont) return SetError(kNoActiveFont, "GetDescent");
  return -m_ActiveFont->GetDescent();
}

std::int32_t CPDF::GetIsFixedPitch() {
  if (!m_ActiveFont) return SetError(kNoActiveFont, "GetIsFixedPitch");
  return m_ActiveFont->IsFixedPitch() ? 1 : 0;
}

std::int32_t CPDF::GetFontCount() { return m_FontManager.FontCount(); }

// ---------------------------------------------------------------------------
// Glyphs

std::int32_t CPDF::GetGlyphIndex(std::uint32_t index) {
  DRV_FONT::IFont* font = m_ActiveFont;
  if (!font) {
    SetError(kNoActiveFont, "GetGlyphIndex");
    return -1;
  }
  DRV_FONT::IGlyphManager* glyphs = font->Glyphs();
  if (!glyphs) return -1;
  // One-byte codes go through the font's encoding first.
  if (index <= 255 && font->GetTextMode() == DRV_FONT::tmSingleByte) index = font->GetCodeToUnicode()[index];
  return glyphs->GetGlyph(index);
}

const std::uint32_t* CPDF::GetMissingGlyphs(std::int32_t* count) {
  if (!m_ActiveFont) {
    if (count) *count = 0;
    SetError(kNoActiveFont, "GetMissingGlyphs");
    return nullptr;
  }
  if (count) *count = static_cast<std::uint16_t>(m_ActiveFont->GetMissingCount());
  return m_ActiveFont->GetMissingGlyphs();
}

DRV_FONT::IFont* CPDF::GlyphTestFont(std::int32_t fontIndex, std::int32_t& error) {
  if (fontIndex < 0) {
    if (!m_ActiveFont) error = SetError(kNoActiveFont, "TestGlyphs");
    return m_ActiveFont;
  }
  DRV_FONT::IFont* font = nullptr;
  if (fontIndex & kFormFontHandleBit) {
    // A form-font handle: a place in the form's font list.
    font = m_FontManager.FormFontAt(fontIndex & ~kFormFontHandleBit);
  } else {
    font = m_FontManager.FontAt(fontIndex);
  }
  if (!font) error = SetError(EngineErr::kInvalidHandle, "TestGlyphs");
  return font;
}

std::int32_t CPDF::TestGlyphsW(std::int32_t fontIndex, const std::uint16_t* text, std::uint32_t length) {
  std::int32_t error = 0;
  DRV_FONT::IFont* font = GlyphTestFont(fontIndex, error);
  if (!font) return error;
  // A length without its text would read as "every glyph is there".
  if (!text && length > 0) return SetError(EngineErr::kNullString, "TestGlyphs");
  if (!text || length == 0) return -1;
  try {
    const std::int32_t rc = font->FindUnsupportedCharW(text, length);
    return rc < -1 ? SetError(rc, "TestGlyphs") : rc;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "TestGlyphs");
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "TestGlyphs");
  }
}

std::int32_t CPDF::TestGlyphsA(std::int32_t fontIndex, const char* text, std::uint32_t length) {
  std::int32_t error = 0;
  DRV_FONT::IFont* font = GlyphTestFont(fontIndex, error);
  if (!font) return error;
  // A length without its text would read as "every glyph is there".
  if (!text && length > 0) return SetError(EngineErr::kNullString, "TestGlyphs");
  if (!text || length == 0) return -1;
  try {
    std::int32_t rc;
    if (m_GStateFlags & gfAnsiStringIsUTF8) {
      DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(text, length, &m_ErrLog);
      if (!wide) throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
      rc = wide->Length ? font->FindUnsupportedCharW(wide->Units(), wide->Length) : -1;
    } else {
      rc = font->FindUnsupportedCharA(text, length);
    }
    return rc < -1 ? SetError(rc, "TestGlyphs") : rc;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "TestGlyphs");
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "TestGlyphs");
  }
}

// ---------------------------------------------------------------------------
// Fonts from files and memory

std::int32_t CPDF::TakeLoadedFont(DRV_FONT::IFont* font, std::int32_t style, bool embed) {
  if (!OpenTarget()) return font->GetHandle();
  m_FontManager.SetCurrentFont(font);
  m_ActiveFont = font;
  return ActivateFont(static_cast<std::uint32_t>(style), embed);
}

std::int32_t CPDF::LoadFont(const void* buffer, std::uint32_t bufSize, std::int32_t style, double size, bool embed,
                            std::int32_t codePage) {
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, "LoadFont");
  if (!buffer || bufSize == 0) return SetError(kBufferTooShort, "LoadFont");
  // The top four bits of the size choose the member of a collection.
  const std::int32_t member = static_cast<std::int32_t>(bufSize >> 28);
  const std::uint32_t length = bufSize & 0x0FFFFFFFu;
  if (length == 0) return SetError(kBufferTooShort, "LoadFont");
  try {
    std::int32_t error = 0;
    DRV_FONT::IFont* font = m_FontManager.LoadFontFromBuffer(static_cast<const std::uint8_t*>(buffer), length, member,
                                                             static_cast<std::uint32_t>(style), size, embed, codePage,
                                                             error);
    if (!font) return SetError(error, "LoadFont");
    return TakeLoadedFont(font, style, embed);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "LoadFont");
  } catch (...) {
    return SetError(EngineErr::kUnknown, "LoadFont");
  }
}

std::int32_t CPDF::LoadFontFileUTF8(const char* operation, const char* path, std::uint32_t chars, std::uint32_t index,
                                    std::int32_t style, double size, bool embed, std::int32_t codePage) {
  if (index > kMaxCollectionIndex) index = 0;
  try {
    std::string file;
    if (!FontFilePath(path, chars, file)) return SetError(kCannotOpenFile, operation);
    std::int32_t error = 0;
    DRV_FONT::IFont* font = m_FontManager.LoadFontFile(file.c_str(), static_cast<std::int32_t>(index),
                                                       static_cast<std::uint32_t>(style), size, embed, codePage, error);
    if (!font) return SetError(error, operation);
    return TakeLoadedFont(font, style, embed);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  } catch (...) {
    return SetError(EngineErr::kUnknown, operation);
  }
}

std::int32_t CPDF::LoadFontExA(const char* filePath, std::uint32_t index, std::int32_t style, double size, bool embed,
                               std::int32_t codePage) {
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, "LoadFontEx");
  // A missing path is a file that cannot be opened, as an empty one is.
  if (!filePath) return SetError(kCannotOpenFile, "LoadFontEx");
  return LoadFontFileUTF8("LoadFontEx", filePath, static_cast<std::uint32_t>(std::strlen(filePath)), index, style, size,
                          embed, codePage);
}

std::int32_t CPDF::LoadFontExW(const std::uint16_t* filePath, std::uint32_t index, std::int32_t style, double size,
                               bool embed, std::int32_t codePage) {
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, "LoadFontEx");
  // A missing path is a file that cannot be opened, as an empty one is.
  if (!filePath) return SetError(kCannotOpenFile, "LoadFontEx");
  std::uint32_t n = 0;
  while (filePath[n]) ++n;
  DOCDRV::TUnicodeSlot* path = m_UniBuf.UTF16ToUTF8(filePath, n);
  if (!path) return SetError(EngineErr::kOutOfMemory, "LoadFontEx");
  return LoadFontFileUTF8("LoadFontEx", path->Bytes(), n, index, style, size, embed, codePage);
}

} // namespace Tarvoni
