#include "tarvoni/api/cpdf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "foundation/drv_stream.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/api/pdf_messages.h"
#include "tarvoni/interpreter/gstate/pdf_parse_gstate.h"
#include "tarvoni/fonts/pdf_font_sources.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/render/document_glyph_cache.h"

namespace Tarvoni {

namespace {
std::uint32_t Negated(std::int32_t code) { return 0u - static_cast<std::uint32_t>(code); }
} // namespace

// Reported by every operation that is not part of this build yet.
std::int32_t IPDF::ReportNotBuilt(const char* operation) {
  return static_cast<CPDF*>(this)->SetError(EngineErr::kNotImplemented, operation);
}

CPDF::CPDF() {
  // Every engine object seeds the C library's generator differently.
  std::srand(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this) ^
                                   static_cast<std::uintptr_t>(std::time(nullptr))));
  // Drawing on content written elsewhere starts from the state it leaves.
  SetContentStateReader(&ReadContentEndState);
  // The filter layer learns the image codecs before any content is read, so
  // inline images are checked alike whatever the process decoded before.
  InstallImageFilterDecoders();
}

CPDF::~CPDF() {
  // Global import files end with the engine object.
  m_Options &= ~kOptUseGlobalImpFiles;
  FreePDF();
}

void CPDF::ResetDocumentSettings() noexcept {
  // The graphics and text state of a new document.
  m_LineWidth = 1.0;
  m_MiterLimit = 10.0;
  m_TextScaling = 100.0;
  m_CharSpacing = m_WordSpacing = m_Leading = m_TextRise = 0;
  m_DrawDirection = 0;
  m_FontWeight = 1000;
  m_LineCap = m_LineJoin = 0;
  m_TextDrawMode = 0;
  m_ListFont = -1;
  m_AnnotFlags = 4;
  m_Opacity = 1.0;
  m_IconColor = 0x0099FFFF;
  m_LinkHighlightMode = 0;
  m_TransparentColor = 0x00FFFFFF;
  // The per-document bits go; the defaults come back.
  m_Options = (m_Options & ~0x50A1BFECu) | kDefaultOptions;
  m_OpenPage = nullptr;
  m_Orientation = 0;
  m_PDFVersion = 4;
  m_DefMediaBox[0] = m_DefMediaBox[1] = 0;
  m_DefMediaBox[2] = 595;
  m_DefMediaBox[3] = 842;
}

std::int32_t CPDF::FreePDF() {
  FreeDocument();
  ReleaseImportFilesAfterDocument();
  return 0;
}

void CPDF::AbortDocument() {
  if (HasDocument()) FreePDF();
  else FreeDocument();
}

void CPDF::AbortOrMark(std::int32_t code) {
  if (m_OperationDepth == 0) {
    AbortDocument();
    return;
  }
  if (!m_AbortPending) m_AbortCode = code;
  m_AbortPending = true;
}

bool CPDF::CarryOutPendingAbort() {
  if (!m_AbortPending) return false;
  m_AbortPending = false;
  AbortDocument();
  return true;
}

void CPDF::FreeDocument() {
  DropDrawingDocument();
  ResetDocumentSettings();
  if ((m_Options & kOptKeepOutput) == 0) ReleaseOutput(false);
  if ((m_Options & kOptKeepOutput) == 0) m_Signing.reset();  // an external signature that never came
  m_Options &= ~(kOptDroppedSignatures | kOptDroppedMetadata);  // they speak of this document only
  // No worker may still hold content of the document's pages.
  m_PageCompressor.Discard();
  ForgetImportedObjects();
  // The document with every object of it; settings of the engine object stay.
  m_Doc.reset();
  // The metafile patterns kept for later conversions went with it.
  m_MetafileHatchPatterns.Clear();
  m_MetafileBitmapPatterns.Clear();
  m_PageCompressor.SetSpillFile(nullptr);
  m_ContentSpill.reset();
  m_ImportedFiles.Clear();
  m_OwnXMP = nullptr;
  m_Swap.Free();
  // Text waiting for the stream of a page that is gone is dropped too.
  m_TextWriter.Reset();
  // The fonts go with the document whose resources named them, and the
  // glyphs kept of them for rendering before them.
  if (m_FontSources) m_FontSources->RenderGlyphs.reset();
  m_ActiveFont = nullptr;
  m_FontManager.FreeFonts();
  m_SubstFonts.FreeFonts();
  m_SpoolSubsetFonts.clear();
}

const char* CPDF::GetErrorMessage() {
  if (m_LastError == 0) return nullptr;
  const std::uint32_t index = (Negated(m_LastError) & 0x00FFFFFFu) - 100u;
  const bool own = m_LastErrText && (Negated(m_LastErrTextCode) & 0x00FFFFFFu) == index + 100u;
  const char* text = own ? m_LastErrText : ErrorMessageTable1(index);
  if (!text) return "Unknown error code";
  // The raw table text without its "%s: " prefix; placeholders stay as they are.
  std::snprintf(m_ErrMessage, sizeof(m_ErrMessage), "%s", text + 4);
  return m_ErrMessage;
}

std::int32_t CPDF::GetErrorMode() { return static_cast<std::int32_t>(m_ErrMode); }

std::int32_t CPDF::SetErrorMode(std::int32_t mode) {
  m_ErrMode = static_cast<std::uint32_t>(mode);
  return 0;
}

std::int32_t CPDF::SetOnErrorProc(const void* data, TErrorProc proc) {
  m_ErrorData = data;
  m_OnError = proc;
  return 0;
}

std::int32_t CPDF::SetOnPageBreakProc(const void* data, TOnPageBreakProc proc) {
  m_PageBreakData = data;
  m_OnPageBreak = proc;
  return 0;
}

std::int32_t CPDF::RaisePageBreak(double lastPosX, double lastPosY, bool pageBreak) {
  if (!m_OnPageBreak) return 0;
  return m_OnPageBreak(m_PageBreakData, lastPosX, lastPosY, pageBreak ? 1 : 0);
}

std::int32_t CPDF::SetProgressProc(const void* data, TInitProgressProc initProc,
                                   TProgressProc progressProc) {
  m_ProgressData = data;
  m_InitProgress = initProc;
  m_Progress = progressProc;
  return 0;
}

std::int32_t CPDF::GetErrLogMessage(std::int32_t index, TErrLogRecord* record) {
  if (!record) return SetError(DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 232), "GetErrLogMessage");
  // The record's own size only: 24 as the interface defines it in a 32-bit
  // build. The 24-byte layout cannot carry a 64-bit build's pointers, and
  // filling this build's 40-byte record would overrun a 24-byte one.
  if (record->StructSize != sizeof(TErrLogRecord))
    return SetError(DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 408), "GetErrLogMessage");
  const DOCDRV::TErrLogEntry* entry = m_ErrLog.Entry(index);
  if (!entry) return SetError(DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 115), "GetErrLogMessage");
  record->Message = entry->Message;
  record->ObjNum = entry->ObjNum;
  record->Offset = entry->Offset;
  record->SrcFile = entry->SrcFile;
  record->SrcLine = entry->SrcLine;
  return 0;
}

std::int32_t CPDF::GetErrLogMessageCount() { return m_ErrLog.Count(); }

void CPDF::SetMaxErrLogMsgCount(std::int32_t count) { m_ErrLog.SetMaxCount(count > 0 ? count : 0); }

void CPDF::ClearErrorLog() { m_ErrLog.FreeAll(); }

// 0, or the POSIX error of a mutex that could not be made.
std::int32_t CPDF::EnableMutex(bool enable) { return m_Lock.Enable(enable); }

std::int32_t CPDF::SetError(std::int32_t code, const char* operation, ...) {
  std::va_list args;
  va_start(args, operation);
  const std::int32_t result = SetErrorV(code, operation, args);
  va_end(args);
  return result;
}

std::int32_t CPDF::SetErrorText(std::int32_t code, const char* operation, const char* text) {
  std::string copy = text ? text : "%s: ";
  m_ErrTextOverride = copy.c_str();
  const std::int32_t result = SetError(code, operation);
  m_ErrTextOverride = nullptr;
  // The text stays while it belongs to the last error.
  if (m_LastErrText == copy.c_str()) {
    m_ErrTextCopy.swap(copy);
    m_LastErrText = m_ErrTextCopy.c_str();
  }
  return result;
}

void CPDF::FormatMessage(std::uint32_t number, const char* operation, std::va_list args) {
  const char* text = m_ErrTextOverride ? m_ErrTextOverride : ErrorMessageText(number);
  char* const last = m_ErrMessage + sizeof(m_ErrMessage) - 1;
  // Table texts start with "%s: " for the operation name; without function
  // names those four characters are skipped together with the name.
  std::int32_t n = 0;
  if ((m_ErrMode & emNoFuncNames) == 0)
    n = DOCDRV::FormatStr(m_ErrMessage, last, "%s: ", operation ? operation : "");
  DOCDRV::FormatStrV(m_ErrMessage + n, last, text + 4, args);
}

std::int32_t CPDF::SetErrorV(std::int32_t code, const char* operation, std::va_list args) {
  if ((Negated(m_LastError) & DOCDRV::E_FATAL_ERROR) != 0 || code == m_LastError)
    return m_LastError;
  m_LastError = code;
  m_LastErrText = m_ErrTextOverride;
  m_LastErrTextCode = code;
  const std::uint32_t n = Negated(code);
  const std::uint32_t category = n & 0xFF000000u;
  const std::uint32_t number = n & 0x00FFFFFFu;

  bool abort = (category & DOCDRV::E_FATAL_ERROR) != 0 ||
               ((category & DOCDRV::E_SYNTAX_ERROR) && (m_ErrMode & emSyntaxError)) ||
               ((category & DOCDRV::E_VALUE_ERROR) && (m_ErrMode & emValueError)) ||
               ((category & DOCDRV::E_WARNING) && (m_ErrMode & emWarning)) ||
               ((category & DOCDRV::E_FILE_ERROR) && (m_ErrMode & emFileError)) ||
               ((category & DOCDRV::E_FONT_ERROR) && (m_ErrMode & emFontError));

  FormatMessage(number, operation, args);
  const std::int32_t index = ErrorMessageIndex(number);
  // An abort frees the document as FreePDF does, the import file with it
  // (unless the caller keeps global import files). Inside an engine
  // operation that happens when the operation returns: the code that
  // reported may be deep inside work on the document (drawing a field's
  // appearance, flattening a page) and still hold parts of it. Until then
  // the document counts as ended, and such code stops at its next check.
  if (abort) AbortOrMark(code);

  if (m_ErrMode & emUseErrLog) {
    m_ErrLog.AddMessage(nullptr, 0, m_ErrMessage, -1, -1);
  } else if (m_OnError) {
    const std::int32_t answer =
        m_OnError(m_ErrorData, index, m_ErrMessage, static_cast<std::int32_t>(category));
    if (!abort && answer != 0) abort = true;
  }
  if (abort) {
    AbortOrMark(code);
    m_LastError = static_cast<std::int32_t>(0u - (Negated(m_LastError) | DOCDRV::E_FATAL_ERROR));
  }
  return code;
}

} // namespace Tarvoni
