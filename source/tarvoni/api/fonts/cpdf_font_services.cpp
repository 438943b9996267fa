// Font services the engine offers its table layout and metafile
// conversion: fonts chosen by name key or like another font, or loaded
// from the file a metafile names.
#include <sys/stat.h>

#include <algorithm>

#include <new>
#include <string>

#include "foundation/drv_crc32.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_utf8.h"
#include "tarvoni/fonts/pdf_host_font_list.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/document/pdf_template.h"

namespace Tarvoni {

namespace {

using Tarvoni::EngineErr::kFontNotFound;

// Error codes are negative numbers whose magnitude carries the flag bits, so the code is negated
// before the test. Negating in 64 bits keeps the lowest int32 value from overflowing. A code of 0
// is not fatal.
bool IsFatal(std::int32_t code) noexcept {
  return (static_cast<std::uint32_t>(-static_cast<std::int64_t>(code)) & DOCDRV::E_FATAL_ERROR) != 0;
}

} // namespace

// Reports failure through SetError and lets no exception out of the search, unlike the three font
// methods below, which return null or throw. The shortcut for the active font needs an exact key
// and an equal style; embed and codePage play no part in it.
std::int32_t CPDF::SetFontByChecksum(std::uint32_t nameKey, std::uint32_t style, double size, bool embed,
                                     std::int32_t codePage) {
  // The active font of the same family and style only changes its size.
  if (m_ActiveFont && m_ActiveFont->NameKeys()[DOCDRV::crcExact] == nameKey && m_ActiveFont->GetFontStyle() == style) {
    m_ActiveFont->SetFontSize(size);
    return m_ActiveFont->GetHandle();
  }
  try {
    // Preset so that a search returning null without setting a code still reports a missing font.
    std::int32_t error = kFontNotFound;
    DRV_FONT::IFont* font = m_FontManager.SetFont(m_FontSearchOrder, 0, DOCDRV::crcExact, nameKey, style, size, embed,
                                                  codePage, m_FontSelMode, error);
    if (!font) return SetError(error, "SetFont");
    // Both the manager's current font and m_ActiveFont are set before ActivateFont. TakeLoadedFont
    // does the same, but only with an open target; here there is no such condition.
    m_FontManager.SetCurrentFont(font);
    m_ActiveFont = font;
    return ActivateFont(style, embed);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "SetFont");
  } catch (...) {
    return SetError(kFontNotFound, "SetFont");
  }
}

// Returns null when no name matches or the error is not fatal, and throws CDrvException for a
// fatal one. m_ActiveFont is left as it was; only the manager's current font changes.
DRV_FONT::IFont* CPDF::SelectFontByChecksum(std::uint32_t nameKey, std::uint32_t style, bool embed,
                                            std::int32_t codePage) {
  try {
    DRV_FONT::IFont* font = nullptr;
    // Family names first, then full names, then PostScript names; the mode
    // that found the font stays selected.
    for (std::int32_t mode : {smFamilyName, smFullName, smPostScriptName}) {
      // Written before each search, so after a complete miss the mode left behind is
      // smPostScriptName.
      m_FontSelMode = mode;
      std::int32_t error = kFontNotFound;
      font = m_FontManager.SetFont(m_FontSearchOrder, 0, DOCDRV::crcNoCaseNoSpaces, nameKey, style, 10, embed,
                                   codePage, mode, error);
      if (font) break;
      // A fatal error ends the search at once instead of trying the next kind of name. The handler
      // below sees this throw too and passes it on.
      if (IsFatal(error)) throw DOCDRV::CDrvException(error);
    }
    if (!font) return nullptr;
    m_FontManager.SetCurrentFont(font);
    if (OpenTarget()) OpenTarget()->AddResource(font);
    return font;
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatal(e.Code())) throw;
    return nullptr;
  }
}

// Looks for a font with the family key and style of the given one, then falls back to a standard
// font. The search runs at size 10 and the result then gets the size of the given font. This
// method sets neither the manager's current font nor m_ActiveFont.
DRV_FONT::IFont* CPDF::SelectFontLike(DRV_FONT::IFont* like, bool embed, std::int32_t codePage) {
  if (!like) return nullptr;
  try {
    const double size = like->GetFontSize();
    const std::uint32_t style = like->GetStyle();
    const std::uint32_t key = like->NameKeys()[DOCDRV::crcNoCaseNoSpaces];
    m_FontSelMode = smFamilyName;
    std::int32_t error = kFontNotFound;
    DRV_FONT::IFont* font =
        m_FontManager.SetFont(m_FontSearchOrder, 0, DOCDRV::crcNoCaseNoSpaces, key, style, 10, embed, codePage,
                              smFamilyName, error);
    if (!font && IsFatal(error)) throw DOCDRV::CDrvException(error);
    if (!font) {
      // Clears bits 1 to 3 of the normalized style and keeps the rest: 0x2C6 becomes 0x2C0.
      const std::uint32_t matchStyle = NormalizeFontStyle(style) & ~0xEu;
      font = m_FontManager.LoadStandardFont(0, DOCDRV::crcNoCaseNoSpaces, key, matchStyle, codePage, smFamilyName,
                                            error);
    }
    if (!font) return nullptr;
    font->SetFontSize(size);
    if (OpenTarget()) OpenTarget()->AddResource(font);
    return font;
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatal(e.Code())) throw;
    return nullptr;
  }
}

namespace {

// stat follows symbolic links, so a link to a regular file passes while a folder does not.
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

DRV_FONT::IFont* CPDF::LoadFontByFileName(const std::uint16_t* fileName, bool embed, std::int32_t codePage) {
  if (!fileName || !*fileName) return nullptr;
  try {
    const std::string name = DOCDRV::UTF16ToUTF8String(fileName);
    // The name as given, else the first registered font folder that holds
    // a file of that name (a name with a folder part is looked up only as
    // given).
    std::string path = IsRegularFile(name) ? name : std::string();
    if (path.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos) {
      for (const std::string& folder : HostFonts().SearchPaths()) {
        // Folder and name are joined without a separator, so a search path has to end in one:
        // "/fonts/" and "a.ttf" give "/fonts/a.ttf".
        if (IsRegularFile(folder + name)) {
          path = folder + name;
          break;
        }
      }
    }
    if (path.empty()) return nullptr;
    // Zero is not fatal, so a load that fails without setting a code returns null.
    std::int32_t error = 0;
    DRV_FONT::IFont* font =
        m_FontManager.LoadFontFile(path.c_str(), 0, DRV_FONT::fsRegular, 10, embed, codePage, error);
    if (!font) {
      if (IsFatal(error)) throw DOCDRV::CDrvException(error);
      return nullptr;
    }
    if (OpenTarget()) OpenTarget()->AddResource(font);
    return font;
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatal(e.Code())) throw;
    return nullptr;
  }
}

// True only the first time a key is noted, which lets a caller act once per missing file. The list
// is scanned from the start on each call.
bool CPDF::NoteMissingFontFile(std::uint32_t nameKey) {
  if (std::find(m_MissingFontFiles.begin(), m_MissingFontFiles.end(), nameKey) != m_MissingFontFiles.end())
    return false;
  m_MissingFontFiles.push_back(nameKey);
  return true;
}

} // namespace Tarvoni
