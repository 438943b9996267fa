#pragma once

#include <cstdarg>
#include <cstdint>

#include "foundation/drv_errlog.h"
#include "foundation/drv_lock.h"
#include "tarvoni/ipdf.h"

namespace Tarvoni {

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
};

} // namespace Tarvoni
