#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/drv_errlog.h"
#include "foundation/drv_lock.h"
#include "tarvoni/ipdf.h"

namespace DOCDRV {
class CBaseObject;
class CString;
class CBaseResource;
class CStream;
class CStreamObj;
} // namespace DOCDRV

namespace Tarvoni {

struct CPDFParsedObj;
class CPDFDocument;
class CPDFExtGState;
class CPDFOutputIntent;
class CPDFPage;
class CPDFTemplate;
struct TPDFDate;
struct TPDFExtGState;

// Frees a document (defined with the writer).
struct CPDFDocumentDeleter {
  void operator()(CPDFDocument* doc) const noexcept;
};

// The engine object: implements the engine interface and owns the document
// being built, the settings that survive from document to document and the
// error state.
class CPDF final : public IPDF {
 public:
  CPDF();
  ~CPDF() override;
  CPDF(const CPDF&) = delete;
  CPDF& operator=(const CPDF&) = delete;

  // Operations of the interface.
  const char* GetErrorMessage() override;
  std::int32_t GetErrorMode() override;
  std::int32_t SetErrorMode(std::int32_t mode) override;
  std::int32_t SetOnErrorProc(const void* data, TErrorProc proc) override;
  std::int32_t SetOnPageBreakProc(const void* data, TOnPageBreakProc proc) override;
  std::int32_t SetProgressProc(const void* data, TInitProgressProc initProc,
                               TProgressProc progressProc) override;
  std::int32_t GetErrLogMessage(std::int32_t index, TErrLogRecord* record) override;
  std::int32_t GetErrLogMessageCount() override;
  void SetMaxErrLogMsgCount(std::int32_t count) override;
  void ClearErrorLog() override;
  std::int32_t EnableMutex(bool enable) override;

  // The central error function: stores the code, decides whether it aborts
  // the document, formats the message and delivers it. Returns `code`, or the
  // stored code when a fatal error is already stored or the code repeats.
  std::int32_t SetError(std::int32_t code, const char* operation, ...);
  std::int32_t SetErrorV(std::int32_t code, const char* operation, std::va_list args);

  // Frees the document and returns the object to its blank state; settings
  // that survive documents are kept.
  std::int32_t FreePDF();

  std::int32_t LastError() const { return m_LastError; }
  DOCDRV::CErrLog& ErrLog() { return m_ErrLog; }
  DOCDRV::CLockBlock* LockBlock() { return &m_Lock; }

 private:
  friend class IPDF;

  void FormatMessage(std::uint32_t number, const char* operation, std::va_list args);

  DOCDRV::CLockBlock m_Lock;
  DOCDRV::CErrLog m_ErrLog{&m_Lock};
  char m_ErrMessage[256] = {};
  std::int32_t m_LastError = 0;
  std::uint32_t m_ErrMode = emIgnoreAll;
  const void* m_ErrorData = nullptr;
  TErrorProc m_OnError = nullptr;
  const void* m_PageBreakData = nullptr;
  TOnPageBreakProc m_OnPageBreak = nullptr;
  const void* m_ProgressData = nullptr;
  TInitProgressProc m_InitProgress = nullptr;
  TProgressProc m_Progress = nullptr;

  // =====================================================================
  // PDF file writer: the document's objects and their serialisation.
  // Every writer throws its failures as DOCDRV::CDrvException; the close
  // step reports them.
  // =====================================================================
 public:
  // The document, made on first use.
  CPDFDocument& Doc();
  bool HasDocument() const noexcept { return m_Doc != nullptr; }

  std::int32_t PDFVersionCode() const noexcept;
  // True under the PDF/A version codes: arrays are limited to 8191 elements.
  bool CheckImplLimits() const noexcept;
  std::int32_t CompressionLevel() const noexcept;
  // The structure tree of tagged output (not built yet: always false).
  bool HasStructureTree() const noexcept { return false; }

  // Objects of the document.
  CPDFPage* AppendPage();
  std::int32_t PageCount() const noexcept;
  CPDFPage* PageAt(std::int32_t index) const noexcept;
  CPDFTemplate* NewTemplate();
  DOCDRV::CStreamObj* NewStreamObject(std::uint32_t growStep);
  // Unlinks a stream object from the document's list and deletes it.
  void DeleteStreamObject(DOCDRV::CStreamObj* stream);
  // The document takes over an object (soft masks, halftones, functions ...).
  DOCDRV::CBaseObject* AdoptObject(DOCDRV::CBaseObject* object);
  CPDFOutputIntent* AddOutputIntentObject();
  // Finds an ExtGState equal to the record or creates one.
  CPDFExtGState* FindOrCreateExtGState(const TPDFExtGState& params);
  static void InitExtGState(TPDFExtGState& params);
  DOCDRV::CStreamObj* XMPStream() const noexcept;

  // The close step: numbers every object and writes the whole file.
  void WriteDocument(DOCDRV::CStream& out);

  // Writers shared by every object class.
  void WriteObjHeader(DOCDRV::CStream& out, std::int32_t number, std::int32_t generation);
  void WriteObjNumber(DOCDRV::CStream& out, std::int32_t number, std::int32_t generation);
  void WriteHeader(DOCDRV::CStream& out);
  void WriteExtraKeys(const DOCDRV::CBaseObject* object, DOCDRV::CStream& out, std::int32_t number);
  void WriteKeyList(std::int32_t number, const CPDFParsedObj* first, DOCDRV::CStream& out,
                    bool& separator);
  void WriteValue(std::int32_t number, const CPDFParsedObj* node, DOCDRV::CStream& out,
                  bool& separator);
  void WriteObject(DOCDRV::CStream& out, DOCDRV::CBaseObject* object);
  void WriteObjectIfNeeded(DOCDRV::CStream& out, DOCDRV::CBaseObject* object);
  void WriteResourceObject(DOCDRV::CStream& out, DOCDRV::CBaseResource* resource);
  void WriteReferencedObjects(DOCDRV::CStream& out, const DOCDRV::CBaseObject* object);
  void WriteNestedReferences(DOCDRV::CStream& out, CPDFParsedObj* first);
  // A key and a string value, encrypted for the object when the document is.
  void WriteStringKey(DOCDRV::CStream& out, const char* key, DOCDRV::CString& value, std::int32_t number);
  void WriteLiteralKey(DOCDRV::CStream& out, const char* key, const char* bytes, std::uint32_t length,
                       std::int32_t number);
  void WriteDateKey(DOCDRV::CStream& out, const char* key, const TPDFDate& date, std::int32_t number);
  void WriteInfo(DOCDRV::CStream& out);
  void WriteOutputIntentsKey(DOCDRV::CStream& out);
  void WritePageTree(DOCDRV::CStream& out);
  void WriteStreamObject(DOCDRV::CStreamObj* stream);
  void WriteStreamData(DOCDRV::CStreamObj* stream, std::int32_t number, bool keepFilters);
  void WriteContentStreams(const std::vector<DOCDRV::CStreamObj*>& streams, bool separate,
                           std::int32_t number);
  void WriteXRefAndTrailer(DOCDRV::CStream& out);

 private:
  std::int32_t NumberObjects();
  void NumberPageTree(std::int32_t& next);
  void WriteStreamEnd(DOCDRV::CStream& out, DOCDRV::CStreamObj* stream, std::int32_t level,
                      std::int32_t number, bool metadata);
  void WriteFilteredStream(DOCDRV::CStreamObj* stream, std::int32_t number, bool pdfaRecode);

  std::unique_ptr<CPDFDocument, CPDFDocumentDeleter> m_Doc;
  DOCDRV::CStream* m_Output = nullptr;  // the output while the document is written
};

} // namespace Tarvoni
