// The import file's document-level catalog entries: taking them over into
// the document being built, and reading its print settings.
#include <new>
#include <string>

#include "foundation/drv_exception.h"
#include "foundation/drv_lock.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_catalog.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/pdf_navigation.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineErr::kErrNoImportFile;  // "No open import file!"

struct TPDFXVersion {
  const char* Text;
  std::int32_t Code;
};
constexpr TPDFXVersion kPDFXVersions[] = {
    {"PDF/X-1:2001", pvPDFX1a_2001}, {"PDF/X-1a:2003", pvPDFX1a_2003}, {"PDF/X-3:2002", pvPDFX3_2002},
    {"PDF/X-3:2003", pvPDFX3_2003},  {"PDF/X-4", pvPDFX_4},
    // The name ISO 15930-4 gives PDF/X-1a:2003, which the engine writes.
    {"PDF/X-1:2003", pvPDFX1a_2003},
};
} // namespace

std::int32_t CPDF::ImportCatalogObjects() {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "ImportCatalogObjects");
  DOCDRV::CLockGuard lock(LockBlock());
  if (!DocumentAlive()) return SetError(EngineErr::kNoPDFInMemory, "ImportCatalogObjects");
  CPDFFile& file = *m_ImportFile;
  file.ImportFlags = m_ImportFlags;
  file.ImportFlags2 = m_ImportFlags2;
  if (file.CatalogImported()) {
    // The entries came once; what the flags left out and a later import may
    // take (the page templates) comes now.
    try {
      file.ImportCatalog();
    } catch (const std::bad_alloc&) {
      return SetError(DOCDRV::E_OUT_OF_MEMORY, "ImportCatalogObjects");
    } catch (const DOCDRV::CDrvException& e) {
      return SetError(e.Code(), "ImportCatalogObjects");
    }
    return 0;
  }
  try {
    file.ImportCatalog();
    if (file.ImportFlags & ifDocInfo) {
      const std::int32_t rc = ImportDocInfoEntries();
      if (rc < 0) return SetError(rc, "ImportCatalogObjects");
    }
    // Before any page was imported into the document (by ImportPDFFile too),
    // the file passes on the PDF/X version it claims.
    if (!m_PagesImported) {
      const std::string version = file.PDFXVersion();
      for (const TPDFXVersion& x : kPDFXVersions) {
        if (version != x.Text) continue;
        SetPDFVersion(x.Code);
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "ImportCatalogObjects");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "ImportCatalogObjects");
  }
  // Values of the wrong type that were left out, the rest being imported.
  if (const std::int32_t deferred = file.TakeDeferredError(); deferred < 0)
    return SetError(deferred, "ImportCatalogObjects");
  return 0;
}

std::int32_t CPDF::ImportBookmarks() {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "ImportBookmarks");
  DOCDRV::CLockGuard lock(LockBlock());
  if (!DocumentAlive()) return SetError(EngineErr::kNoPDFInMemory, "ImportBookmarks");
  CPDFFile& file = *m_ImportFile;
  file.ImportFlags = ifBookmarks;
  file.ImportFlags2 = 0;
  try {
    file.ImportOutlines();
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "ImportBookmarks");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "ImportBookmarks");
  }
  const CPDFOutlines* outlines = Doc().Navigation.Outlines.get();
  return outlines ? outlines->Count() : 0;
}

std::int32_t CPDF::GetInPrintSettings(TPDFPrintSettingsRecord* settings) {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "GetInPrintSettings");
  if (!settings) return SetError(EngineErr::kNullPointer, "GetInPrintSettings");
  try {
    const CPDFPrintSettings defaults;
    const CPDFPrintSettings* read = m_ImportFile->PrintSettings();
    const CPDFPrintSettings& s = read ? *read : defaults;
    *settings = TPDFPrintSettingsRecord{};
    settings->DuplexMode = s.DuplexMode;
    settings->NumCopies = s.NumCopies;
    settings->PickTrayByPDFSize = s.PickTrayByPDFSize;
    settings->PrintRangesCount = static_cast<std::int32_t>(s.PageRanges.size() / 2);
    // The ranges stay with the import file until it is closed.
    settings->PrintRanges = read && !s.PageRanges.empty() ? s.PageRanges.data() : nullptr;
    settings->PrintScaling = s.PrintScaling;
    return 0;
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "GetInPrintSettings");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "GetInPrintSettings");
  }
}

} // namespace Tarvoni
