// The engine operations over the font sources: font search paths, host font
// enumeration, the CMap folders and the loading of CMaps.
#include <cstring>
#include <new>

#include "font/drv_font_errors.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/fonts/pdf_font_sources.h"
#include "tarvoni/render/document_glyph_cache.h"

namespace Tarvoni {

namespace {

// LoadCMap compares a failed Unicode map load with this code, so it must stay equal to what the
// host font list returns for a missing CMap.
constexpr std::int32_t kErrCMapNotFound = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 403);
constexpr std::int32_t kErrNoUnicodeCMap = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 409);
using Tarvoni::EngineErr::kErrStructSize;
constexpr std::int32_t kErrNullString = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 150);

} // namespace

CFontSources::CFontSources() = default;
CFontSources::~CFontSources() = default;

// The delete stands out of line, so code that destroys through this deleter does not need the
// complete CFontSources type.
void CFontSourcesDeleter::operator()(CFontSources* sources) const noexcept { delete sources; }

// Searches from both ends towards the middle. With 5 entries it tests 0 and 4, then 1 and 3, then
// 2 twice, and stops at i = 3 because 7 > 5. An empty list gives -1 at once. Each entry must have
// its CMap set, which LoadCMap does before adding one.
std::int32_t CFontSources::FindCMap(std::uint32_t nameKey) const noexcept {
  std::size_t n = CMaps.size();
  for (std::size_t i = 0; 2 * i + 1 <= n; ++i) {
    if (CMaps[i]->CMap->GetCMapNameKey() == nameKey) return static_cast<std::int32_t>(i);
    if (CMaps[n - 1 - i]->CMap->GetCMapNameKey() == nameKey) return static_cast<std::int32_t>(n - 1 - i);
  }
  return -1;
}

// The hyphens on both sides count: "UniJIS-UCS2-H" passes, while "UniJIS-UTF8-H" and a name ending
// in "-UCS2" do not. Null gives false.
bool IsUnicodeCodedCMap(const char* name) noexcept {
  if (!name || std::strncmp(name, "Uni", 3) != 0) return false;
  return std::strstr(name, "-UCS2-") != nullptr || std::strstr(name, "-UTF16-") != nullptr;
}

// Creates the sources on first use, which may throw, so callers here reach it inside
// RunSourceStep. ClearHostFonts and GetHostFontCount test the pointer instead and create nothing.
CFontSources& CPDF::FontSources() {
  if (!m_FontSources) m_FontSources.reset(new CFontSources);
  return *m_FontSources;
}

CHostFontList& CPDF::HostFonts() { return FontSources().HostFonts; }

// Runs a step of a font-source operation: engine errors are reported with
// their code, a shortage of memory and anything else as such.
template <class F>
static std::int32_t RunSourceStep(CPDF& pdf, const char* operation, F&& step) {
  try {
    // The step's own result passes through unchanged, including a negative code it has already
    // reported through SetError.
    return step();
  } catch (const DOCDRV::CDrvException& e) {
    return pdf.SetError(e.Code(), operation);
  } catch (const std::bad_alloc&) {
    return pdf.SetError(DOCDRV::E_OUT_OF_MEMORY, operation);
  } catch (...) {
    return pdf.SetError(DOCDRV::E_UNKNOWN_ERROR, operation);
  }
}

std::int32_t CPDF::AddFontSearchPathA(const char* path, bool recursive) {
  return RunSourceStep(*this, "AddFontSearchPath", [&] {
    HostFonts().AddSearchPath(path, recursive);
    HostFonts().ScanFiles();
    // The count is taken after the scan and covers the whole list under the current search order,
    // not just the fonts of this path.
    return static_cast<std::int32_t>(HostFonts().FontCount(m_FontSearchOrder));
  });
}

std::int32_t CPDF::AddFontSearchPathW(const std::uint16_t* path, bool recursive) {
  return RunSourceStep(*this, "AddFontSearchPath", [&] {
    HostFonts().AddSearchPathW(path, recursive);
    HostFonts().ScanFiles();
    return static_cast<std::int32_t>(HostFonts().FontCount(m_FontSearchOrder));
  });
}

std::int32_t CPDF::ClearHostFonts() {
  // The loaded CMaps are a separate list and keep their indices.
  if (m_FontSources) m_FontSources->HostFonts.Clear();
  return 0;
}

std::int32_t CPDF::EnumHostFonts(const void* data, TEnumFontProc proc) {
  return RunSourceStep(*this, "EnumHostFonts", [&] { return HostFonts().EnumHostFonts(data, m_FontSearchOrder, proc); });
}

std::int32_t CPDF::EnumHostFontsEx(const void* data, TEnumFontProcEx proc) {
  return RunSourceStep(*this, "EnumHostFontsEx",
                       [&] { return HostFonts().EnumHostFontsEx(data, m_FontSearchOrder, proc); });
}

std::int32_t CPDF::GetHostFontCount() {
  return m_FontSources ? static_cast<std::int32_t>(m_FontSources->HostFonts.FontCount(m_FontSearchOrder)) : 0;
}

std::int32_t CPDF::GetSysFontInfo(std::int32_t handle, TSysFontInfo* info) {
  return RunSourceStep(*this, "GetSysFontInfo",
                       [&] { return HostFonts().GetSysFontInfo(handle, m_FontSearchOrder, info); });
}

std::int32_t CPDF::SetCMapDirA(const char* path, std::int32_t flags) {
  return RunSourceStep(*this, "SetCMapDir", [&] {
    HostFonts().SetCMapDir(path, flags);
    // Count() is the number of CMap files, the bound GetCMap checks its index against; fonts are
    // counted by FontCount().
    return static_cast<std::int32_t>(HostFonts().Count());
  });
}

std::int32_t CPDF::SetCMapDirW(const std::uint16_t* path, std::int32_t flags) {
  return RunSourceStep(*this, "SetCMapDir", [&] {
    HostFonts().SetCMapDirW(path, flags);
    return static_cast<std::int32_t>(HostFonts().Count());
  });
}

std::int32_t CPDF::SetCMapDirA(const char* path, std::uint8_t flags) {
  // The cast selects the 32-bit overload; without it this function would call itself without end.
  return SetCMapDirA(path, static_cast<std::int32_t>(flags));
}

std::int32_t CPDF::SetCMapDirW(const std::uint16_t* path, std::uint8_t flags) {
  return SetCMapDirW(path, static_cast<std::int32_t>(flags));
}

std::int32_t CPDF::GetCMapCount() {
  return RunSourceStep(*this, "GetCMapCount", [&] {
    // The qualified name runs the base class's Clear, which concerns the CMap files, rather than
    // the one ClearHostFonts calls for the whole list.
    HostFonts().CCMapFileList::Clear();
    return static_cast<std::int32_t>(HostFonts().Count());
  });
}

std::int32_t CPDF::GetCMap(std::int32_t index, TCMapInfo* info) {
  if (!info) return SetError(EngineErr::kNullPointer, "GetCMap");
  // The caller sets StructSize before the call, and it must match exactly; nothing is written to a
  // refused record.
  if (info->StructSize != sizeof(TCMapInfo)) return SetError(kErrStructSize, "GetCMap");
  return RunSourceStep(*this, "GetCMap", [&] {
    CHostFontList& fonts = HostFonts();
    fonts.CCMapFileList::Clear();
    // Valid indices run from 0 to Count() - 1, so an empty list refuses even 0.
    if (index < 0 || static_cast<std::uint32_t>(index) >= fonts.Count()) return SetError(EngineErr::kInvalidHandle, "GetCMap");
    const TCMapFileEntry& e = fonts.Entry(static_cast<std::uint32_t>(index));
    const DRV_FONT::TCMapHeader& h = e.Header;
    info->BaseCMap = h.UseCMapName;
    info->CIDCount = h.CIDCount;
    info->CMapName = h.CMapName;
    info->CMapType = h.CMapType;
    info->CMapVersion = h.CMapVersion;
    info->DSCBaseCMap = h.NeededResource;
    info->DSCCMapVersion = h.Version;
    info->DSCResName = h.BeginResource;
    info->DSCTitle = h.Title;
    info->FileNameA = e.FileName();
    info->FileNameW = nullptr;
    // This points into the entry's own string, so it is valid only while the entry lives.
    info->FilePathA = e.FilePath.c_str();
    info->FilePathW = nullptr;
    info->Ordering = h.Ordering;
    info->Registry = h.Registry;
    info->Supplement = h.Supplement;
    info->WritingMode = h.WMode;
    return 0;
  });
}

std::int32_t CPDF::LoadCMap(const char* cmapName, bool embed) {
  if (!cmapName || !*cmapName) return SetError(kErrNullString, "LoadCMap");
  return RunSourceStep(*this, "LoadCMap", [&]() -> std::int32_t {
    CFontSources& sources = FontSources();
    const std::uint32_t key = DRV_FONT::CMapNameKey(cmapName);
    const std::int32_t known = sources.FindCMap(key);
    // A CMap already in the list is returned as it is: embed is ignored, and an earlier failure to
    // find its Unicode map is not reported again.
    if (known >= 0) return known;

    auto entry = std::make_unique<TLoadedCMap>();
    entry->Flags = embed ? static_cast<std::uint32_t>(TLoadedCMap::lcfEmbed) : 0u;
    entry->CMap = std::make_unique<DRV_FONT::CCMapParser>();
    std::int32_t rc = sources.HostFonts.LoadCMap(*entry->CMap, key, embed);
    if (rc < 0) return SetError(rc, "LoadCMap");
    // Taken before push_back, so the size is the new position: with 3 CMaps loaded, the index is
    // 3. A failed load has returned by now and leaves the list unchanged.
    entry->Index = static_cast<std::int32_t>(sources.CMaps.size());
    // Refers to the heap object, since entry is empty after the move; it also survives a
    // reallocation of the list.
    TLoadedCMap& loaded = *entry;
    sources.CMaps.push_back(std::move(entry));

    // The CID-to-Unicode map; when it cannot be had the CMap stays loaded
    // and the failure is reported.
    if (IsUnicodeCodedCMap(loaded.CMap->GetCMapName())) {
      // The codes are already Unicode values, so an identity map is enough and no second file is
      // loaded.
      loaded.ToUnicode = std::make_unique<DRV_FONT::CIdentityCMap2>();
      loaded.BindPair();
      return loaded.Index;
    }
    char ucs2[128];
    // Binds the entry without a Unicode map first, because the error returns below leave it in the
    // list.
    loaded.BindPair();
    if (!loaded.CMap->GetUCS2CMapName(ucs2)) return SetError(kErrNoUnicodeCMap, "LoadCMap");
    auto unicode = std::make_unique<DRV_FONT::CCMapParser>();
    rc = sources.HostFonts.LoadCMapByName(*unicode, ucs2, false);
    // A missing Unicode map gets its own code, so the caller can tell it from a missing cmapName;
    // other errors pass unchanged.
    if (rc < 0) return SetError(rc == kErrCMapNotFound ? kErrNoUnicodeCMap : rc, "LoadCMap");
    loaded.ToUnicode = std::move(unicode);
    loaded.BindPair();
    return loaded.Index;
  });
}

} // namespace Tarvoni
