// Questions about the open import file as a whole: encryption, collections,
// forms, signatures, trapping and metadata; the named-destination queries
// the interface offers are not answered.
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineErr::kErrNoImportFile;  // "No open import file!"
} // namespace

std::int32_t CPDF::GetInEncryptionFlags() {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "GetInEncryptionFlags");
  return static_cast<std::int32_t>(m_ImportFile->GetEncryptionFlags());
}

std::int32_t CPDF::GetInIsEncrypted() {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "GetInIsEncrypted");
  // A file whose password was not needed (only embedded files encrypted) is
  // encrypted all the same.
  return m_ImportFile->IsEncrypted() || (m_ImportFile->Flags() & CPDFFileParser::FLAG_NO_DECRYPT) != 0 ? 1 : 0;
}

std::int32_t CPDF::GetInRepairMode() {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "GetInRepairMode");
  return m_ImportFile->InRepairMode() ? 1 : 0;
}

std::int32_t CPDF::GetInIsCollection() {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "GetInIsCollection");
  try {
    return m_ImportFile->m_Collection && m_ImportFile->GetDictionary(m_ImportFile->m_Collection, false, false) ? 1 : 0;
  } catch (const DOCDRV::CDrvException&) {
    return 0;
  }
}

std::int32_t CPDF::GetInIsSigned() {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "GetInIsSigned");
  return m_ImportFile->IsSigned() ? 1 : 0;
}

std::int32_t CPDF::GetInIsTrapped() {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "GetInIsTrapped");
  return m_ImportFile->IsTrapped() ? 1 : 0;
}

std::int32_t CPDF::GetInIsXFAForm() {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "GetInIsXFAForm");
  return m_ImportFile->IsXFAForm() ? 1 : 0;
}

std::int32_t CPDF::GetInFieldCount() {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "GetInFieldCount");
  try {
    return m_ImportFile->GetFieldCount();
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "GetInFieldCount");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "GetInFieldCount");
  }
}

std::int32_t CPDF::GetInMetadata(std::int32_t pageNum, const std::uint8_t** buffer, std::uint32_t* size) {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "GetInMetadata");
  if (!buffer || !size) return SetError(EngineErr::kNullPointer, "GetInMetadata");
  *buffer = nullptr;
  *size = 0;
  try {
    if (!m_ImportFile->GetMetadata(pageNum, m_ImportMetadata))
      return SetError(EngineErr::kPageNotFound, "GetInMetadata");
  } catch (const std::bad_alloc&) {
    m_ImportMetadata.clear();
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "GetInMetadata");
  } catch (const DOCDRV::CDrvException& e) {
    m_ImportMetadata.clear();
    return SetError(e.Code(), "GetInMetadata");
  }
  if (m_ImportMetadata.empty()) return 0;
  // The bytes stay with the engine until the next call; a packet larger
  // than the size type allows is not one the reader decodes.
  *buffer = m_ImportMetadata.data();
  *size = static_cast<std::uint32_t>(m_ImportMetadata.size());
  return 0;
}

// Like the query of a single name below, the count is not offered: the
// named destinations of an import file serve the importer's links and
// outline items. The answer is 0 with or without an import file.
std::int32_t CPDF::GetInNamedDestCount() { return 0; }

// The host's interface offers this query, but the engine answers it for no
// file: named destinations of an import file are bound to pages as they are
// imported (links, outline items), not handed out one by one.
std::int32_t CPDF::GetInNamedDest(const char* /*name*/, TPDFNamedDest* /*record*/) {
  return SetError(EngineErr::kNotImplemented, "GetInNamedDest");
}

} // namespace Tarvoni
