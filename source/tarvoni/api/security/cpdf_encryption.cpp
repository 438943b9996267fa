// Encrypted output and the whole-file operations that encrypt, decrypt and
// re-encrypt an existing PDF file in place.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "foundation/drv_stream_errors.h"
#include "foundation/drv_utf8.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

namespace {

using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
// "FlushPages() and can encryption cannot be combined. ..."
constexpr std::int32_t kFlushedPages = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 488);
// "PDF/X or PDF/A compliant PDF files must not be encrypted!"
constexpr std::int32_t kConformanceForbidsEncryption = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 289);

// The version CloseFileEx raises a lower one to, per key type. AES-256 of
// revision 6 raises none: readers take it from the encryption dictionary
// and the catalog's extension entry whatever the header says.
constexpr std::int32_t kMinimumVersion[] = {pvPDF_1_2, pvPDF_1_4, pvPDF_1_5, pvPDF_1_6, pvPDF_1_7};
// The ADBE extension levels of AES-256 revisions 5 and 6.
constexpr std::int32_t kExtensionLevelR5 = 3;

std::string UTF8Path(const std::uint16_t* path) {
  if (!path) return std::string();
  std::size_t units = 0;
  while (path[units]) ++units;
  std::string utf8(units * 4 + 1, '\0');
  const std::uint32_t n = DOCDRV::UTF16ToUTF8Limited(path, reinterpret_cast<std::uint8_t*>(&utf8[0]),
                                                     static_cast<std::uint32_t>(units * 4));
  utf8.resize(n);
  return utf8;
}

// Writes bytes to a new file beside `path` and renames it over `path` once
// every byte is on disk: a failure leaves the original as it was.
std::int32_t ReplaceFileContents(const std::string& path, const std::uint8_t* data, std::uint32_t size) {
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(&temp[0]);
  if (fd < 0) return EngineErr::kCannotOpenFile;
  struct stat original;
  if (stat(path.c_str(), &original) == 0) fchmod(fd, original.st_mode & 07777);
  bool ok = true;
  for (std::uint32_t done = 0; ok && done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n > 0) done += static_cast<std::uint32_t>(n);
    else ok = false;
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    std::remove(temp.c_str());
    return DOCDRV::ERR_WRITE_OUTPUT;
  }
  return 0;
}

} // namespace

std::int32_t CPDF::SetupDocumentEncryption(const char* operation, const char* openPassword,
                                           const char* ownerPassword, std::int32_t keyLength,
                                           std::uint32_t restrict) {
  // The keys depend on the file identifier written in the trailer.
  if (!m_FileID[0]) MakeFileID(true);
  try {
    Doc().Encryption.SetupEncryption(keyLength, m_FileID, openPassword, ownerPassword,
                                     (m_GStateFlags & gfAnsiStringIsUTF8) != 0, restrict);
  } catch (const DOCDRV::CDrvException& e) {
    return FailDocumentEncryption(e.Code(), operation);
  } catch (...) {
    return FailDocumentEncryption(EngineErr::kUnknown, operation);
  }
  Doc().EncryptionSetupError = 0;
  return 0;
}

std::int32_t CPDF::FailDocumentEncryption(std::int32_t code, const char* operation) {
  // Half-made keys are wiped. The caller asked for an encrypted file: the
  // document stays unwritten (CloseFile refuses it) rather than going out
  // in the clear, until a later set-up succeeds.
  Doc().Encryption.Reset();
  Doc().EncryptionSetupError = code;
  return SetError(code, operation);
}

std::int32_t CPDF::EncryptionMinimumVersion(std::int32_t keyType) noexcept {
  constexpr std::int32_t count = static_cast<std::int32_t>(sizeof(kMinimumVersion) / sizeof(kMinimumVersion[0]));
  return keyType >= 0 && keyType < count ? kMinimumVersion[keyType] : 0;
}

void CPDF::PrepareEncryptedOutput(CPDFDocument& doc) {
  const DOCDRV::CEncrypt& encryption = doc.Encryption;
  std::int32_t level = 0;
  if (encryption.IsActive()) {
    // The header keeps the caller's version: CloseFileEx raised it where
    // the key type asks for that, OpenOutputFileEncrypted raises none.
    // AES-256 of revision 5 names its ADBE extension level for readers of
    // PDF 1.7; revision 6 declares none.
    if (encryption.Revision() == 5) level = kExtensionLevelR5;
  }
  doc.Catalog.SetEncryptionExtensionLevel(level);
}

std::int32_t CPDF::ReportConformanceWithEncryption(const char* operation) {
  if ((m_PDFVersion & 0xFFFF) <= pvPDF_2_0) return 0;
  SetError(kConformanceForbidsEncryption, operation);
  return DocumentAlive() ? 0 : m_LastError;  // the report may have ended the document
}

void CPDF::DropConformanceClaim() noexcept {
  const std::int32_t code = m_PDFVersion & 0xFFFF;
  if (code <= pvPDF_2_0) return;
  // PDF/A and PDF/X forbid encryption: an encrypted file that named its
  // level (header, XMP identification, PDF/X keys) would claim what it
  // breaks. It is written as the PDF version the level builds on.
  m_PDFVersion = (PDFVersionNumber(code) - 100) / 10;
}

std::int32_t CPDF::CloseFileEx(const char* openPassword, const char* ownerPassword, std::int32_t keyLength,
                               std::uint32_t restrict) {
  // Pages already written could not be encrypted any more.
  if (HasDocument() && Doc().PagesFlushed > 0) return ReportFatal("CloseFileEx", kFlushedPages);
  if (const std::int32_t rc = ReportConformanceWithEncryption("CloseFileEx"); rc < 0) return rc;
  if (m_OpenPage) return SetError(EngineErr::kOpenPage, "CloseFileEx");
  if (!m_OutStream || !HasDocument()) return SetError(EngineErr::kNoPDFInMemory, "CloseFileEx");
  const std::int32_t rc = SetupDocumentEncryption("CloseFileEx", openPassword, ownerPassword, keyLength, restrict);
  if (rc < 0) return rc;
  DropConformanceClaim();
  if ((m_PDFVersion & 0xFFFF) < EncryptionMinimumVersion(keyLength))
    m_PDFVersion = (m_PDFVersion & ~0xFFFF) | EncryptionMinimumVersion(keyLength);
  return CloseFile();
}

std::int32_t CPDF::OpenOutputFileEncryptedA(const char* path, const char* openPassword, const char* ownerPassword,
                                            std::int32_t keyLength, std::uint32_t restrict) {
  const std::int32_t rc = OpenOutputFileA(path);
  if (rc < 0) return rc;
  return SetupDocumentEncryption("OpenOutputFileEncrypted", openPassword, ownerPassword, keyLength, restrict);
}

std::int32_t CPDF::OpenOutputFileEncryptedW(const std::uint16_t* path, const char* openPassword,
                                            const char* ownerPassword, std::int32_t keyLength,
                                            std::uint32_t restrict) {
  const std::int32_t rc = OpenOutputFileW(path);
  if (rc < 0) return rc;
  return SetupDocumentEncryption("OpenOutputFileEncrypted", openPassword, ownerPassword, keyLength, restrict);
}

std::int32_t CPDF::RewriteFile(const char* operation, const char* path, std::int32_t pwdType, const char* password,
                               const TEncryptArgs* encrypt) {
  if (!path || !*path) return SetError(EngineErr::kCannotOpenFile, operation);
  std::int32_t rc = OpenImportFileA(path, pwdType, password);
  if (rc < 0) return rc;
  // The copy is built in memory: the input stays open while it is read.
  rc = CreateNewPDFA(nullptr);
  if (rc < 0) {
    CloseImportFile();
    return rc;
  }
  rc = ImportPDFFile(1, 1.0, 1.0);
  CloseImportFile();
  if (rc < 0 || m_LastError < 0) {
    const std::int32_t code = m_LastError < 0 ? m_LastError : rc;
    FreePDF();
    return code;
  }
  // A memory output stays with the engine object after the close.
  rc = encrypt ? CloseFileEx(encrypt->OpenPassword, encrypt->OwnerPassword, encrypt->KeyLength, encrypt->Restrict)
               : CloseFile();
  if (rc < 0) {
    FreePDF();
    return rc;
  }
  std::uint32_t size = 0;
  const std::uint8_t* bytes = GetBuffer(&size);
  rc = bytes ? ReplaceFileContents(path, bytes, size) : EngineErr::kNoPDFInMemory;
  FreePDF();
  if (rc < 0) return SetError(rc, operation);
  return 0;
}

std::int32_t CPDF::DropOpenDocument(const char* operation) {
  // The report is fatal and ends the caller's document unwritten; the file
  // operation then goes on with a blank engine object. A document that
  // survived the report (it cannot, but the file is not risked) stops it.
  const std::int32_t rc = SetError(EngineErr::kDocumentOpen, operation);
  // Nothing holds the document yet when the caller's own call begins with
  // this report: the abort is carried out now rather than when it returns.
  // Called inside another operation, the document stays until that one
  // returns, and the file operation stops.
  if (m_OperationDepth <= 1) CarryOutPendingAbort();
  return m_OutStream ? rc : 0;
}

std::int32_t CPDF::EncryptPDFA(const char* path, const char* openPassword, const char* ownerPassword,
                               std::int32_t keyLength, std::uint32_t restrict) {
  // The caller's document is not written; the report, a fatal one, ends it.
  if (m_OutStream) return SetError(EngineErr::kDocumentOpen, "EncryptPDF");
  if (keyLength < 0 || keyLength > DOCDRV::CEncrypt::klAES256) return SetError(EngineErr::kEnumUndefined, "EncryptPDF");
  m_ImportFlags |= ifImportAsPage;
  const TEncryptArgs args{openPassword, ownerPassword, keyLength, restrict};
  return RewriteFile("EncryptPDF", path, ptOwner, nullptr, &args);
}

std::int32_t CPDF::EncryptPDFW(const std::uint16_t* path, const char* openPassword, const char* ownerPassword,
                               std::int32_t keyLength, std::uint32_t restrict) {
  const std::string utf8 = UTF8Path(path);
  return EncryptPDFA(utf8.c_str(), openPassword, ownerPassword, keyLength, restrict);
}

std::int32_t CPDF::DecryptPDFA(const char* path, std::int32_t pwdType, const char* password) {
  if (m_OutStream) {
    const std::int32_t rc = DropOpenDocument("DecryptPDF");
    if (rc < 0) return rc;
  }
  m_ImportFlags |= ifImportAsPage;
  return RewriteFile("DecryptPDF", path, pwdType, password, nullptr);
}

std::int32_t CPDF::DecryptPDFW(const std::uint16_t* path, std::int32_t pwdType, const char* password) {
  const std::string utf8 = UTF8Path(path);
  return DecryptPDFA(utf8.c_str(), pwdType, password);
}

std::int32_t CPDF::ReEncryptPDFA(const char* path, std::int32_t pwdType, const char* inPassword,
                                 const char* openPassword, const char* ownerPassword, std::int32_t keyLength,
                                 std::uint32_t restrict) {
  if (m_OutStream) {
    const std::int32_t rc = DropOpenDocument("ReEncryptPDF");
    if (rc < 0) return rc;
  }
  if (keyLength < 0 || keyLength > DOCDRV::CEncrypt::klAES256)
    return SetError(EngineErr::kEnumUndefined, "ReEncryptPDF");
  const std::uint32_t savedFlags = m_ImportFlags;
  m_ImportFlags |= ifImportAsPage;
  const TEncryptArgs args{openPassword, ownerPassword, keyLength, restrict};
  const std::int32_t rc = RewriteFile("ReEncryptPDF", path, pwdType, inPassword, &args);
  m_ImportFlags = savedFlags;
  return rc;
}

std::int32_t CPDF::ReEncryptPDFW(const std::uint16_t* path, std::int32_t pwdType, const char* inPassword,
                                 const char* openPassword, const char* ownerPassword, std::int32_t keyLength,
                                 std::uint32_t restrict) {
  const std::string utf8 = UTF8Path(path);
  return ReEncryptPDFA(utf8.c_str(), pwdType, inPassword, openPassword, ownerPassword, keyLength, restrict);
}

} // namespace Tarvoni
