// The document life cycle of the engine object: beginning a document into a
// file, into memory or onto a caller's file handle, closing pages and
// writing the finished file.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <vector>

#include "crypto/drv_random.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "foundation/drv_stream.h"
#include "foundation/drv_stream_errors.h"
#include "foundation/drv_utf8.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/document/pdfx_output.h"
#include "tarvoni/api/graphics/drawing_pass.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/engine_md5.h"
#include "tarvoni/api/engine_version.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_version.h"

namespace Tarvoni {

namespace {
// Memory documents start with room for a typical small file.
constexpr std::uint32_t kMemoryStart = 256 * 1024;
// Memory documents grow in large steps while the whole file is written.
constexpr std::uint32_t kMemoryWriteStep = 0x500000;
using Tarvoni::EngineErr::kOpenPath;
constexpr std::int32_t kOpenTagAtPageEnd = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 377);  // "Open tag found! ..."
// The font search order while the file is written: standard fonts, then
// TrueType, OpenType and Type 1 fonts (one kind per byte).
constexpr std::uint32_t kCloseFontSearchOrder = 0x03000201;

using Tarvoni::EngineErr::MadeFatal;

bool UTF16PathToUTF8(const std::uint16_t* path, std::vector<char>& utf8) {
  std::size_t units = 0;
  while (path[units]) ++units;
  utf8.assign(units * 4 + 1, 0);
  const std::uint32_t n =
      DOCDRV::UTF16ToUTF8Limited(path, reinterpret_cast<std::uint8_t*>(utf8.data()),
                                 static_cast<std::uint32_t>(units * 4));
  if (n == 0 && units != 0) return false;
  utf8[n] = 0;
  return true;
}
} // namespace

void CPDF::ReleaseOutput(bool completed) noexcept {
  if (!m_OutStream) return;
  m_OutStream.reset();  // closes a file the engine opened; a caller's handle stays open
  // A file holding part of a document (pages flushed early, or a write
  // that failed) would pass for a damaged PDF: it is removed. A file with
  // nothing of the engine's in it stays, empty, where the caller asked for
  // it: the path may hold another writer's file by now, and deleting that
  // would lose data. A device or pipe named as the output (/dev/null, a
  // FIFO) is never deleted.
  const bool partlyWritten = HasDocument() && m_Doc->HeaderWritten;
  std::error_code ignored;
  if (!completed && partlyWritten && m_OutKind == TOutputKind::File && !m_OutPath.empty() &&
      std::filesystem::is_regular_file(m_OutPath, ignored))
    std::remove(m_OutPath.c_str());
  m_OutPath.clear();
  m_OutKind = TOutputKind::None;
}

std::int32_t CPDF::ReportFatal(const char* operation, std::int32_t code, const char* text) {
  const std::int32_t result = text ? SetErrorText(code, operation, text) : SetError(code, operation);
  // A report that returns early (a fatal error stored already) frees nothing.
  // The callers end their operation with this report, or begin a new
  // document after it: in the caller's own call the document goes now.
  // Inside another operation it goes when that one returns.
  if (HasDocument() || m_OutStream) {
    if (m_OperationDepth <= 1) {
      FreePDF();
      m_AbortPending = false;
    } else {
      AbortOrMark(result);
    }
  }
  return result;
}

void CPDF::MakeFileID(bool withAddress) {
  std::uint32_t seed = static_cast<std::uint32_t>(std::time(nullptr));
  if (withAddress) seed |= static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this));
  // The time and address alone repeat for documents made in the same second
  // by one engine object, and the RC4 and AES-128 file keys derive from the
  // identifier: random bytes (or, failing those, a count of the identifiers
  // made and the clock) make each one its own.
  std::uint8_t bytes[4 + 16] = {};
  std::memcpy(bytes, &seed, 4);
  if (!DOCDRV::SecureRandomBytes(bytes + 4, 16)) {
    static std::atomic<std::uint64_t> made{0};
    const std::uint64_t count = ++made;
    const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::memcpy(bytes + 4, &count, 8);
    std::memcpy(bytes + 12, &ticks, 8);
  }
  std::uint8_t digest[16];
  EngineMD5(bytes, sizeof(bytes), digest);
  static const char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < 16; ++i) {
    m_FileID[2 * i] = kHex[digest[i] >> 4];
    m_FileID[2 * i + 1] = kHex[digest[i] & 15];
  }
  m_FileID[32] = 0;
  Doc().DocID.assign(m_FileID, 32);
}

std::int32_t CPDF::ResetProducerAndErrors() {
  m_ErrMessage[0] = 0;
  m_LastError = 0;
  m_ErrLog.FreeAll();
  try {
    CPDFDocument& doc = Doc();
    doc.Pages.SetAllocBy(500);
    if (!doc.DocInfo.FindEntry(diProducer)) {
      char producer[64];
      DOCDRV::FormatStr(producer, producer + sizeof(producer) - 1, "Tarvoni %s", kEngineVersion);
      const std::int32_t rc = doc.DocInfo.SetEntryA(diProducer, nullptr, producer);
      if (rc < 0) return rc;
    }
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  }
  return 0;
}

void CPDF::CopySettingsToDocument() {
  CPDFDocument& doc = Doc();
  doc.Version = m_PDFVersion & 0xFFFF;
  doc.CompressionLevel = m_CompressionLevel;
  doc.EngineFlags = m_GStateFlags;
  doc.TrappedSet = (m_Options & kOptTrappedSet) != 0;
  doc.Trapped = (m_Options & kOptTrapped) != 0;
  if (m_FileID[0]) doc.DocID.assign(m_FileID, 32);
}

std::int32_t CPDF::BeginOutput(const char* operation) {
  const std::int32_t rc = ResetProducerAndErrors();
  if (rc < 0) return ReportFatal(operation, rc);
  return 0;
}

void CPDF::DropDocumentForNew(const char* operation) {
  if (m_OutStream) {
    ReleaseOutput(false);
    ReportFatal(operation, EngineErr::kDocumentOpen);
  }
  m_LastError = 0;
}

std::int32_t CPDF::CreateNewPDFA(const char* path) {
  DropDocumentForNew("CreateNewPDF");
  std::unique_ptr<DOCDRV::CStream> out;
  try {
    if (path && *path) {
      out.reset(new DOCDRV::CStream());
      if (!out->OpenFile(path, "w+b")) return SetError(EngineErr::kCannotOpenFile, "CreateNewPDF");
      m_OutPath = path;
      m_OutKind = TOutputKind::File;
    } else {
      out.reset(new DOCDRV::CStream(kMemoryStart));
      if (out->Reserve(kMemoryStart) < 0) return ReportFatal("CreateNewPDF", DOCDRV::E_OUT_OF_MEMORY);
      m_OutKind = TOutputKind::Memory;
    }
  } catch (const std::bad_alloc&) {
    return ReportFatal("CreateNewPDF", DOCDRV::E_OUT_OF_MEMORY);
  }
  m_OutStream = std::move(out);
  if (BeginOutput("CreateNewPDF") < 0) return m_LastError;
  MakeFileID(true);
  return BeginSwapFile("CreateNewPDF");
}

std::int32_t CPDF::CreateNewPDFW(const std::uint16_t* path) {
  if (!path || !*path) return CreateNewPDFA(nullptr);
  std::vector<char> utf8;
  if (!UTF16PathToUTF8(path, utf8)) {
    DropDocumentForNew("CreateNewPDF");
    return SetError(EngineErr::kCannotOpenFile, "CreateNewPDF");
  }
  return CreateNewPDFA(utf8.data());
}

std::int32_t CPDF::BeginDoc(std::FILE* file) {
  m_LastError = 0;
  if (m_OutStream) return SetError(EngineErr::kDocumentOpen, "BeginDoc");
  if (!file) return SetError(EngineErr::kNullFileHandle, "BeginDoc");
  try {
    m_OutStream.reset(new DOCDRV::CStream());
  } catch (const std::bad_alloc&) {
    return ReportFatal("BeginDoc", DOCDRV::E_OUT_OF_MEMORY);
  }
  m_OutStream->AttachFile(file);  // the caller's handle: never closed by the engine
  m_OutKind = TOutputKind::Handle;
  if (BeginOutput("BeginDoc") < 0) return m_LastError;
  MakeFileID(false);
  return BeginSwapFile("BeginDoc");
}

std::int32_t CPDF::OpenOutputFileA(const char* path) {
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, "OpenOutputFile");
  if (!path || !*path) return SetError(EngineErr::kCannotOpenFile, "OpenOutputFile");
  // Pages written early are in the present output: a new file would lack them.
  if (HasDocument() && Doc().HeaderWritten) return SetError(EngineErr::kInvalidValue, "OpenOutputFile");
  std::unique_ptr<DOCDRV::CStream> out;
  try {
    out.reset(new DOCDRV::CStream());
  } catch (const std::bad_alloc&) {
    return ReportFatal("OpenOutputFile", DOCDRV::E_OUT_OF_MEMORY);
  }
  // Streams still to be read from an import file at this path are read
  // from a copy of it: opening the output empties the file.
  if (const std::int32_t rc = m_ImportedFiles.CopyFilesAt(path, m_Swap.Folder()); rc < 0)
    return SetError(rc, "OpenOutputFile");
  if (!out->OpenFile(path, "w+b")) return SetError(EngineErr::kCannotOpenFile, "OpenOutputFile");
  // Nothing has been written to the previous output yet: it is dropped.
  ReleaseOutput(false);
  m_OutStream = std::move(out);
  m_OutKind = TOutputKind::File;
  m_OutPath = path;
  return 0;
}

std::int32_t CPDF::OpenOutputFileW(const std::uint16_t* path) {
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, "OpenOutputFile");
  std::vector<char> utf8;
  if (!path || !UTF16PathToUTF8(path, utf8)) return SetError(EngineErr::kCannotOpenFile, "OpenOutputFile");
  return OpenOutputFileA(utf8.data());
}

const std::uint8_t* CPDF::GetBuffer(std::uint32_t* size) {
  if (size) *size = 0;
  if (!m_OutStream) {
    SetError(EngineErr::kNoPDFInMemory, "GetBuffer");
    return nullptr;
  }
  if (m_OutKind != TOutputKind::Memory) {
    SetError(EngineErr::kNotMemoryDocument, "GetBuffer");
    return nullptr;
  }
  if (size) *size = m_OutStream->GetSize();
  return m_OutStream->GetBuffer(0);
}

std::int32_t CPDF::HaveOpenDoc() { return m_OutStream ? 1 : 0; }

std::uint8_t CPDF::HaveOpenPage() { return m_OpenPage ? 1 : 0; }

std::int32_t CPDF::EndPage() { return EndPageEx("EndPage", true); }

std::int32_t CPDF::EndPageEx(const char* operation, bool close) {
  if (!operation) operation = "EndPage";
  if (!m_OpenPage) return SetError(EngineErr::kNoOpenPage, operation);
  if (m_OpenTemplate) {
    // Templates begun on the page end with it.
    try {
      EndOpenTemplates(operation);
    } catch (const DOCDRV::CDrvException& e) {
      return m_OpenPage ? SetError(e.Code(), operation) : e.Code();
    }
  }
  if (m_Writer.Attached() && m_WriterPage == m_OpenPage && m_Writer.TagLevel() > 0) {
    // A tag still open would leave its structure element without the rest
    // of its content: the caller must close every tag on the page.
    const std::int32_t rc = SetError(kOpenTagAtPageEnd, operation);
    if (!m_OpenPage || !DocumentAlive()) return rc;  // the report ended the document
  }
  if (m_Writer.Attached() && m_WriterPage == m_OpenPage && m_Writer.SegmentCount() > 0) {
    // A path that was never painted is dropped; the caller learns about it.
    const std::int32_t rc = SetError(kOpenPath, operation);
    if (!m_OpenPage || !DocumentAlive()) return rc;  // the report ended the document
  }
  try {
    FinishDrawing();  // every "q" gets its "Q" before the page is left
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  }
  EndDrawingPass(*m_OpenPage);
  if (!close) return 0;
  // Every page chooses its font anew: text on the next page without a
  // SetFont is refused rather than written with whatever came last.
  m_ActiveFont = nullptr;
  CPDFPage* closed = m_OpenPage;
  // A page opened again draws in its own, unturned coordinates.
  closed->ClearFlags(kTplTurnedCoordinates);
  m_OpenPage = nullptr;
  return CompressClosedPage(closed, operation);
}

std::int32_t CPDF::CloseFile() {
  if (m_OpenTemplate && !m_OpenPage) {
    // Templates begun without a page end before the file is written.
    try {
      EndOpenTemplates("CloseFile");
    } catch (const DOCDRV::CDrvException& e) {
      return m_OutStream ? SetError(e.Code(), "CloseFile") : e.Code();
    }
  }
  if (m_OpenPage) {
    SetError(EngineErr::kOpenPage, "CloseFile");
    if (!DocumentAlive()) return m_LastError;  // the report ended the document
    const std::int32_t rc = EndPageEx("CloseFile", true);
    if (rc < 0) return rc;
  }
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, "CloseFile");
  // Encryption was asked for and could not be set up: writing the document
  // in the clear would hand out what the caller meant to protect.
  if (HasDocument() && Doc().EncryptionSetupError < 0) return SetError(Doc().EncryptionSetupError, "CloseFile");
  if (HasDocument() && Doc().Encryption.IsActive()) {
    // Encryption set up with the output file (OpenOutputFileEncrypted)
    // meets a PDF/A or PDF/X version: reported as CloseFileEx does, and
    // the file does not claim the level.
    if (const std::int32_t rc = ReportConformanceWithEncryption("CloseFile"); rc < 0) return rc;
    DropConformanceClaim();
  }
  m_LastError = 0;
  if (PageCount() == 0) {
    std::int32_t rc = AppendPageEx("Append", true);
    if (rc < 0) return rc;
    rc = EndPageEx("EndPage", true);
    if (rc < 0) return rc;
  }
  // PDF/X output needs its printing condition and page boxes; what cannot
  // be repaired stops before anything is written.
  CopySettingsToDocument();
  if (IsPDFXVersion(Doc().Version)) {
    // The checks read the content of pages still compressing beside us.
    FinishPageCompression();
    if (const std::int32_t rc = pdfx::PrepareOutput(Doc()); rc < 0) return SetError(rc, "CloseFile");
  }
  m_PageCoords = 0;
  // Objects made while the file is written look up fonts by the engine's
  // own rules (standard fonts first, exact names); the caller's settings
  // come back afterwards, whatever the outcome.
  const std::uint32_t savedSearchOrder = m_FontSearchOrder;
  const std::int32_t savedSelMode = m_FontSelMode;
  const bool savedStdFonts = m_FontManager.StdFontsEnabled();
  m_FontSearchOrder = kCloseFontSearchOrder;
  m_FontSelMode = 0;
  m_FontManager.EnableStdFonts(true);
  auto restoreFontSettings = [&] {
    m_FontSearchOrder = savedSearchOrder;
    m_FontSelMode = savedSelMode;
    m_FontManager.EnableStdFonts(savedStdFonts);
  };

  std::int32_t failure = 0;
  try {
    CopySettingsToDocument();
    if (m_OutKind == TOutputKind::Memory) m_OutStream->SetGrowBy(kMemoryWriteStep);
    WriteDocument(*m_OutStream);
    // Everything must have reached the output before the document counts as written.
    if (m_OutStream->GetError() < 0) throw DOCDRV::CDrvException(m_OutStream->GetError());
    if (std::FILE* file = m_OutStream->GetFile()) {
      if (std::fflush(file) != 0 || std::ferror(file)) throw DOCDRV::CDrvException(DOCDRV::ERR_WRITE_OUTPUT);
      if (m_OutKind == TOutputKind::File) {
        std::FILE* own = file;
        m_OutStream->DetachFile();
        if (std::fclose(own) != 0) throw DOCDRV::CDrvException(DOCDRV::ERR_WRITE_OUTPUT);
      }
    }
  } catch (const DOCDRV::CDrvException& e) {
    failure = MadeFatal(e.Code() < 0 ? e.Code() : EngineErr::kUnknown);
  } catch (const std::bad_alloc&) {
    failure = DOCDRV::E_OUT_OF_MEMORY;
  } catch (...) {
    failure = EngineErr::kUnknown;
  }
  if (failure != 0) {
    const std::int32_t next = HasDocument() ? Doc().NextObjNum : 0;
    m_Options &= ~kOptKeepOutput;
    ReleaseOutput(false);
    restoreFontSettings();
    // An import file whose streams could not be read again is named.
    if (const char* text = ImportedFileFailure()) return SetErrorText(failure, "CloseFile", text);
    return SetError(failure, "CloseFile", next);
  }
  if (m_OutKind != TOutputKind::Memory) {
    ReleaseOutput(true);
    FreePDF();
  } else {
    // A document kept in memory no longer needs the files it imported
    // from: their handles are closed now rather than when it is freed
    // (unless the caller keeps import files across documents). Pages may
    // read imported content while they are written, so this waits until
    // the file is complete.
    ReleaseImportFilesAfterDocument();
  }
  restoreFontSettings();
  return 0;
}

} // namespace Tarvoni
