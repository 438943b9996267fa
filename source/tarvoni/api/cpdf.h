#pragma once

// The engine's top layer: the engine object CPDF with its operations
// (cpdf_*.cpp), the engine interface IPDF and its operation table, the flat
// entry points, engine errors and messages, and the close step that
// serialises a document (the writer implements the object writer interface
// the object model writes through). Everything else in the engine sits
// below this folder; nothing below includes it except fonts and images,
// which reach engine services (font manager, colour spaces, error log).

#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/drv_errlog.h"
#include "foundation/drv_lock.h"
#include "foundation/drv_string.h"
#include "foundation/drv_unicode.h"
#include "tarvoni/api/ipdf.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/colour/pdf_colorspace_list.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/document/pdf_separation_info.h"
#include "tarvoni/content/pdf_content_writer.h"
#include "tarvoni/fonts/imported/pdf_host_font_finder.h"
#include "tarvoni/fonts/pdf_font_manager.h"
#include "tarvoni/fonts/pdf_system_fonts.h"
#include "tarvoni/content/pdf_text_writer.h"
#include "tarvoni/document/pdf_gstate_sync.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/metafile/emf_pattern_caches.h"
#include "tarvoni/text/formatted/ftext_tags.h"
#include "tarvoni/document/imported_file_store.h"
#include "tarvoni/document/pdf_page_compressor.h"
#include "tarvoni/document/pdf_swap_file.h"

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
class CFontSources;
class CHostFontList;
struct CFontSourcesDeleter {
  void operator()(CFontSources* sources) const noexcept;
};
class CPDFFile;
struct CImportFileDeleter {
  void operator()(CPDFFile* file) const noexcept;
};
class CImportProxyList;
struct CImportProxyListDeleter {
  void operator()(CImportProxyList* list) const noexcept;
};
struct TSigningState;
struct CSigningStateDeleter {
  void operator()(TSigningState* state) const noexcept;
};
class CPageTextWalk;
struct CPageTextWalkDeleter {
  void operator()(CPageTextWalk* walk) const noexcept;
};
class CPDFExtGState;
class CPDFPattern;
class CPDFShading;
class CPDFOutputIntent;
class CColorManager;
class CICCHeader;
class CICCBasedColorSpace;
class CICCProfStream;
class CLabColorSpace;
class CPDFPage;
class CPDFTemplate;
class CRenderer;
class CGlyphSource;
class IPrintTarget;
class CPDFImage;
class CPDFImageList;
class CPDFOCGroup;
class CPDFOCProperties;
class CPDFStructTreeRoot;
class CPDFStructElem;
class CPDFNavigation;
class CPDFCollection;
class CTable;
struct TContentConversion;
struct TImportedRewrite;
class CContentColorTarget;
class CPDFEncoding;
class CPDFNameTree;
class CPDFBookmark;
class CPDFDest;
class IDestination;
class IAction;
class IPDFFileSpec;
class CBaseAdaptor;
class CPDFNameTree;
class CPDFActionChain;
class CPDFActionList;
class CPDFBaseAnnot;
class CPDFHighlightAnnot;
class CPDFMarkupAnnot;
class CPDFFreeTextAnnot;
class CPDF3DAnnot;
class CPDF3DView;
class CPDFAcroForm;
class CPDFBaseField;
class CPDFSigFieldCert;
class CPDFButton;
class CPDFCheckBox;
class CPDFChoiceField;
class CPDFChoiceValues;
class CPDFSigField;
class CPDFTextField;
struct CPDFDefaultAppearance;
struct TAnnotColor;
struct TFieldFrame;
struct TAppearanceLabel;
struct TMetafileBitmap;
struct TPDFDate;
struct TPDFExtGState;

// Frees a document (defined with the writer).
struct CPDFDocumentDeleter {
  void operator()(CPDFDocument* doc) const noexcept;
};

// The engine object: implements the engine interface and owns the document
// being built, the settings that survive from document to document and the
// error state. Callers get it from NewPDF as a CPDFEntry, which runs every
// operation of the interface in an operation scope.
class CPDF : public IPDF, public IObjectWriter, public IHostFontFinder {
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
  // SetError with a text of its own in place of the number's table text
  // (which starts with "%s: " for the operation, as table texts do): for a
  // failure whose number is kept but whose usual text would mislead. The
  // text is copied, so it may be made for the occasion; it holds no other
  // placeholder than that first "%s".
  std::int32_t SetErrorText(std::int32_t code, const char* operation, const char* text);
  // Tells the caller's page-break callback that output continues on a new
  // page (pageBreak) or column; its result, or 0 without one.
  std::int32_t RaisePageBreak(double lastPosX, double lastPosY, bool pageBreak);


  std::int32_t LastError() const { return m_LastError; }
  // True once an error aborted the document: it is gone, or goes when the
  // engine operation in progress returns. Code that met an error and would
  // go on working on the document stops when this is true.
  bool DocumentEnded() const noexcept { return !m_Doc || m_AbortPending; }

  // One engine operation entered by a caller. An aborting error met inside
  // operations only marks the abort: the code below the outermost one may
  // still hold parts of the document (pages, annotations, fonts), so the
  // document is freed when that operation returns, and the call then
  // returns the error. Without a scope (the engine object used directly)
  // an abort frees the document at once.
  class TOperationScope {
   public:
    explicit TOperationScope(CPDF& pdf) noexcept : m_PDF(pdf) { ++pdf.m_OperationDepth; }
    ~TOperationScope() {
      if (--m_PDF.m_OperationDepth == 0) m_PDF.CarryOutPendingAbort();
    }
    TOperationScope(const TOperationScope&) = delete;
    TOperationScope& operator=(const TOperationScope&) = delete;
    // The operation's result; for the outermost operation during which an
    // abort was marked, the failure of its result type instead: the
    // aborting error's code for an engine result that is not an error
    // already, false, null or zero for the others.
    template <class Call>
    auto Run(Call&& call) -> decltype(call()) {
      using R = decltype(call());
      const bool outermost = m_PDF.m_OperationDepth == 1;
      if constexpr (std::is_void_v<R>) {
        call();
        if (outermost) m_PDF.CarryOutPendingAbort();
      } else {
        R result = call();
        if (!outermost || !m_PDF.CarryOutPendingAbort()) return result;
        if constexpr (std::is_same_v<R, std::int32_t>) {
          return result < -1 ? result : m_PDF.m_AbortCode;
        } else {
          return R();
        }
      }
    }

   private:
    CPDF& m_PDF;
  };
  DOCDRV::CErrLog& ErrLog() { return m_ErrLog; }
  DOCDRV::CLockBlock* LockBlock() { return &m_Lock; }

 private:
  friend class IPDF;

  void FormatMessage(std::uint32_t number, const char* operation, std::va_list args);

  DOCDRV::CLockBlock m_Lock;
  DOCDRV::CErrLog m_ErrLog{&m_Lock};
  char m_ErrMessage[256] = {};
  const char* m_ErrTextOverride = nullptr;  // set during SetErrorText only
  std::string m_ErrTextCopy;                // the text of the last SetErrorText
  // The text SetErrorText gave for the error code it stored, while that
  // code is the last error.
  const char* m_LastErrText = nullptr;
  std::int32_t m_LastErrTextCode = 0;
  std::int32_t m_LastError = 0;
  std::uint32_t m_ErrMode = emIgnoreAll;
  // Operations in progress (TOperationScope), and an abort marked inside
  // them with the code that asked for it.
  std::int32_t m_OperationDepth = 0;
  bool m_AbortPending = false;
  std::int32_t m_AbortCode = 0;
  // Frees the document of an abort now, or marks it while operations are
  // in progress.
  void AbortOrMark(std::int32_t code);
  // Frees the document of a marked abort; false when none was marked.
  bool CarryOutPendingAbort();
  const void* m_ErrorData = nullptr;
  TErrorProc m_OnError = nullptr;
  const void* m_PageBreakData = nullptr;
  TOnPageBreakProc m_OnPageBreak = nullptr;
  const void* m_ProgressData = nullptr;
  TInitProgressProc m_InitProgress = nullptr;
  TProgressProc m_Progress = nullptr;


  // =====================================================================
  // Engine object: settings, document life cycle, document information
  // and XMP metadata, pages.
  // =====================================================================
 public:
  std::int32_t Append() override;
  std::int32_t NoOperation() override;
  std::int32_t CloseFile() override;
  std::int32_t CloseFileEx(const char* openPassword, const char* ownerPassword, std::int32_t keyLength,
                           std::uint32_t restrict) override;
  std::int32_t CloseAndSignFile(const char* certFile, const char* password, const char* reason,
                                const char* location) override;
  std::int32_t CloseAndSignFileEx(const char* openPassword, const char* ownerPassword, std::int32_t keyLength,
                                  std::uint32_t restrict, const char* certFile, const char* password,
                                  const char* reason, const char* location) override;
  std::int32_t CloseAndSignFileExt(TPDFSigParms* parms) override;
  std::int32_t FinishSignature(const std::uint8_t* pkcs7, std::uint32_t length) override;
  std::int32_t OpenOutputFileEncryptedA(const char* path, const char* openPassword, const char* ownerPassword,
                                        std::int32_t keyLength, std::uint32_t restrict) override;
  std::int32_t OpenOutputFileEncryptedW(const std::uint16_t* path, const char* openPassword,
                                        const char* ownerPassword, std::int32_t keyLength,
                                        std::uint32_t restrict) override;
  std::int32_t EncryptPDFA(const char* path, const char* openPassword, const char* ownerPassword,
                           std::int32_t keyLength, std::uint32_t restrict) override;
  std::int32_t EncryptPDFW(const std::uint16_t* path, const char* openPassword, const char* ownerPassword,
                           std::int32_t keyLength, std::uint32_t restrict) override;
  std::int32_t DecryptPDFA(const char* path, std::int32_t pwdType, const char* password) override;
  std::int32_t DecryptPDFW(const std::uint16_t* path, std::int32_t pwdType, const char* password) override;
  std::int32_t ReEncryptPDFA(const char* path, std::int32_t pwdType, const char* inPassword,
                             const char* openPassword, const char* ownerPassword, std::int32_t keyLength,
                             std::uint32_t restrict) override;
  std::int32_t ReEncryptPDFW(const std::uint16_t* path, std::int32_t pwdType, const char* inPassword,
                             const char* openPassword, const char* ownerPassword, std::int32_t keyLength,
                             std::uint32_t restrict) override;
  std::int32_t CreateNewPDFA(const char* path) override;
  std::int32_t CreateNewPDFW(const std::uint16_t* path) override;
  std::int32_t DeletePage(std::int32_t pageNum) override;
  std::int32_t EditPage(std::int32_t pageNum) override;
  std::int32_t EndPage() override;
  std::int32_t EndPageEx(const char* operation, bool close) override;
  // Frees the document and returns the object to its blank state; settings
  // that survive documents are kept.
  std::int32_t FreePDF() override;
  std::int32_t GetAllocBy() override;
  std::int32_t GetBBox(std::int32_t box, TPDFBoxRect* rect) override;
  const std::uint8_t* GetBuffer(std::uint32_t* size) override;
  std::int32_t GetCompressionFilter() override;
  std::int32_t GetCompressionLevel() override;
  std::int32_t GetDocInfo(std::int32_t key, const std::uint16_t** value) override;
  std::uint32_t GetImportFlags() override;
  std::int32_t GetJPEGQuality() override;
  double GetLineWidth() override;
  double GetMiterLimit() override;
  std::int32_t GetOrientation() override;
  std::int32_t GetPageCoords() override;
  std::int32_t GetPageCount() override;
  double GetPageHeight() override;
  std::int32_t GetPageNum() override;
  double GetPageWidth() override;
  std::int32_t GetPDFVersion() override;
  std::int32_t GetResolution() override;
  std::int32_t GetTabLen() override;
  double GetTextScaling() override;
  std::int32_t GetUseVisibleCoords() override;
  std::int32_t SetAllocBy(std::int32_t value) override;
  std::int32_t SetBBox(std::int32_t box, double x1, double y1, double x2, double y2) override;
  std::int32_t SetCompressionFilter(std::int32_t filter) override;
  std::int32_t SetCompressionLevel(std::int32_t level) override;
  std::int32_t SetDocInfoA(std::int32_t key, const char* text) override;
  std::int32_t SetDocInfoW(std::int32_t key, const std::uint16_t* text) override;
  std::int32_t SetImportFlags(std::uint32_t flags) override;
  std::int32_t SetLanguage(const char* language) override;
  std::int32_t SetOrientation(std::int32_t degrees) override;
  std::int32_t SetPageCoords(std::int32_t mode) override;
  std::int32_t SetPageFormat(std::int32_t format) override;
  std::int32_t SetPageHeight(double value) override;
  std::int32_t SetPageWidth(double value) override;
  std::int32_t SetPDFVersion(std::int32_t version) override;
  std::int32_t SetResolution(std::int32_t value) override;
  std::int32_t SetTabLen(std::int32_t value) override;
  std::int32_t SetUseVisibleCoords(bool use) override;
  std::int32_t StrLenA(const char* text) override;
  std::int32_t StrLenW(const std::uint16_t* text) override;
  std::uint32_t ConvColor(const double* components, std::int32_t count, std::int32_t sourceHandle,
                          void* sourceSpace, std::int32_t destinationKind) override;
  void NoOperationVoid() override;
  std::int32_t BeginDoc(std::FILE* file) override;
  std::int32_t HaveOpenDoc() override;
  std::int32_t ExchangePages(std::int32_t first, std::int32_t second) override;
  std::int32_t MovePage(std::int32_t source, std::int32_t target) override;
  std::int32_t GetDocInfoCount() override;
  std::int32_t GetDocInfoEx(std::int32_t index, std::int32_t* key, const char** keyName, const void** value, std::int32_t* unicode) override;
  std::uint32_t GetGStateFlags() override;
  std::uint8_t GetTrapped() override;
  std::int32_t OpenOutputFileA(const char* path) override;
  std::int32_t OpenOutputFileW(const std::uint16_t* path) override;
  std::int32_t SetDocInfoExA(std::int32_t key, const char* name, const char* text) override;
  std::int32_t SetDocInfoExW(std::int32_t key, const char* name, const std::uint16_t* text) override;
  void SetGStateFlags(std::uint32_t flags, bool reset) override;
  void SetTrapped(bool value) override;
  const char* GetTarvoniVersion() override;
  std::uint8_t HaveOpenPage() override;
  double GetUserUnit() override;
  std::int32_t SetUserUnit(double value) override;
  std::int32_t GetMetadata(std::int32_t kind, std::int32_t handle, const std::uint8_t** buffer, std::uint32_t* size) override;
  std::int32_t SetMetadata(std::int32_t kind, std::int32_t handle, const void* buffer, std::uint32_t size) override;

  std::int32_t EndContinueText() override;
  std::int32_t FreeUniBuf() override;
  std::int32_t GetAnnotFlags() override;
  double GetCharacterSpacing() override;
  std::int32_t GetCheckBoxChar() override;
  std::int32_t GetDefBitsPerPixel() override;
  std::int32_t GetDrawDirection() override;
  double GetEMFPatternDistance() override;
  std::int32_t GetFontOrigin() override;
  std::int32_t GetFontSelMode() override;
  std::int32_t GetFontWeight() override;
  std::uint32_t GetIconColor() override;
  double GetItalicAngle() override;
  double GetLeading() override;
  std::int32_t GetLineCapStyle() override;
  std::int32_t GetLineJoinStyle() override;
  std::int32_t GetLinkHighlightMode() override;
  std::uint32_t GetMetaConvFlags() override;
  double GetOpacity() override;
  std::int32_t GetPageLayout() override;
  std::int32_t GetPageMode() override;
  std::int32_t GetSaveNewImageFormat() override;
  std::int32_t GetTextDrawMode() override;
  std::int32_t GetTextRect(double* x, double* y, double* width, double* height) override;
  double GetTextRise() override;
  std::uint32_t GetTransparentColor() override;
  std::int32_t GetUseExactPwd() override;
  std::int32_t GetUseGlobalImpFiles() override;
  std::int32_t GetUseTransparency() override;
  std::int32_t GetViewerPreferences(std::uint32_t* preference, std::uint32_t* addVal) override;
  std::int32_t GetWMFDefExtent(std::int32_t* width, std::int32_t* height) override;
  std::int32_t GetWMFPixelPerInch() override;
  double GetWordSpacing() override;
  std::int32_t SetEMFPatternDistance(double value) override;
  std::int32_t SetIconColor(std::uint32_t color) override;
  std::int32_t SetLinkHighlightMode(std::int32_t mode) override;
  std::int32_t SetMetaConvFlags(std::uint32_t flags) override;
  std::int32_t SetPageLayout(std::int32_t layout) override;
  std::int32_t SetPageMode(std::int32_t mode) override;
  std::int32_t SetSaveNewImageFormat(bool value) override;
  std::int32_t SetTransparentColor(std::uint32_t color) override;
  std::int32_t SetUseExactPwd(bool value) override;
  void SetUseGlobalImpFiles(bool value) override;
  std::int32_t SetUseTransparency(bool value) override;
  std::int32_t SetViewerPreferences(std::uint32_t preference, std::uint32_t addVal) override;
  std::int32_t SetWMFDefExtent(std::int32_t width, std::int32_t height) override;
  std::int32_t SetWMFPixelPerInch(std::int32_t value) override;
  std::int32_t SortFieldsByName() override;
  const std::uint32_t* UTF16ToUTF32(const std::uint16_t* text) override;
  const std::uint32_t* UTF16ToUTF32Ex(const std::uint16_t* text, std::uint32_t* length) override;
  const std::uint16_t* UTF32ToUTF16(const std::uint32_t* text) override;
  const std::uint16_t* UTF32ToUTF16Ex(const std::uint32_t* text, std::uint32_t* length) override;
  const std::uint16_t* ConvToUnicode(const char* text, std::int32_t codePage) override;
  std::int32_t GetBorderStyle() override;
  std::int32_t GetBidiMode() override;
  std::uint32_t GetImportFlags2() override;
  std::int32_t GetInNamedDest(const char* name, TPDFNamedDest* dest) override;
  std::int32_t GetInNamedDestCount() override;
  std::int32_t GetPrintSettings(TPDFPrintSettingsRecord* settings) override;
  std::int32_t SetImportFlags2(std::uint32_t flags) override;
  std::int32_t SetPrintSettings(std::int32_t duplexMode, std::int32_t pickTrayByPDFSize, std::int32_t numCopies, std::int32_t printScaling, const std::int32_t* ranges, std::int32_t rangeCount) override;
  void GetFontSearchOrder(std::int32_t* order) override;
  void SetFontSearchOrder(const std::int32_t* order) override;
  // The same from four values (an operation of the engine object itself).
  void SetFontSearchOrderEx(std::int32_t order1, std::int32_t order2, std::int32_t order3, std::int32_t order4);
  std::int32_t FlushPageContent(TPDFStack* stack) override;
  std::int32_t InitStack(TPDFStack* stack) override;
  std::int32_t GetPageText(TPDFStack* stack) override;
  std::int32_t ReplacePageText(const char* text, TPDFStack* stack) override;
  std::int32_t ReplacePageTextExA(const char* text, TPDFStack* stack) override;
  std::int32_t ReplacePageTextExW(const std::uint16_t* text, TPDFStack* stack) override;
  // 0 when the record is the one the text walk of the open page delivered last.
  std::int32_t CheckTextRecord(const TPDFStack& stack);
  template <class Char>
  std::int32_t ReplacePageTextWith(const Char* text, TPDFStack* stack, const char* operation);
  std::int32_t ComputeBBox(TPDFBoxRect* bbox, std::int32_t flags) override;
  std::int32_t IsEmptyPage() override;
  std::int32_t IsColorPage(bool grayIsColor) override;
  std::int32_t ConvertColors(std::int32_t flags, const float* adjust) override;
  std::int32_t Optimize(std::int32_t flags, TOptimizeParams* params) override;
  std::int32_t CheckConformance(std::int32_t type, std::int32_t options, const void* userData,
                                TOnFontNotFoundProc onFontNotFound, TOnReplaceICCProfile onReplaceICCProfile) override;
  std::int32_t CheckAndRepairFonts() override;
  // The conformance conversion works on the document's objects.
  friend class CConformanceRun;
  // Rewrites the content of a page, template or pattern and drops the
  // resources the new content does not name; with glyphs, the glyph
  // procedures of the Type 3 fonts taken over from input files that the
  // content shows are re-written too, each once per run; with colors, the
  // colours are converted to its device family (the glyph procedures' with
  // the glyphs' own target). 0 or an engine error code.
  std::int32_t RewriteObjectContent(CPDFTemplate& object, std::uint8_t options, std::uint32_t writerOptions,
                                    TContentConversion* conversion = nullptr, TImportedRewrite* glyphs = nullptr,
                                    const CContentColorTarget* colors = nullptr);
  std::int32_t ParseContent(const void* data, const TParseInterfaceOps* ops, std::int32_t flags) override;
  // Runs a receiver over the open page's content; its result, or the
  // reported error code.
  std::int32_t RunPageTest(CBaseAdaptor& receiver, const char* operation);
  const char* GetLanguage() override;
  std::int32_t SelfTest() override;
  std::int32_t SetCheckBoxChar(std::int32_t checkBoxChar) override;
  std::int32_t SetUseSwapFile(bool swapContents, std::uint32_t swapLimit) override;
  std::int32_t SetBorderStyle(std::int32_t style) override;
  std::int32_t SetUseSwapFileEx(bool swapContents, std::uint32_t swapLimit, const char* swapDir) override;
  std::int32_t SetOrientationEx(std::int32_t degrees) override;
  std::int32_t FlushPages(std::uint32_t flags) override;
  std::uint8_t GetDocUsesTransparency(std::uint32_t flags) override;
  CPDFPage* GetPageObject(std::int32_t pageNum) override;
  std::int32_t RenderPageToImage(std::uint32_t pageNum, const char* outFile, std::uint32_t resolution, std::int32_t width, std::int32_t height, std::int32_t flags, std::int32_t pixFmt, std::int32_t filter, std::int32_t format) override;
  std::int32_t RenderPageToImageW(std::uint32_t pageNum, const std::uint16_t* outFile, std::uint32_t resolution, std::int32_t width, std::int32_t height, std::int32_t flags, std::int32_t pixFmt, std::int32_t filter, std::int32_t format) override;
  std::int32_t RenderPDFFileA(const char* outFile, std::uint32_t resolution, std::int32_t flags, std::int32_t pixFmt, std::int32_t filter, std::int32_t format) override;
  std::int32_t RenderPDFFileW(const std::uint16_t* outFile, std::uint32_t resolution, std::int32_t flags, std::int32_t pixFmt, std::int32_t filter, std::int32_t format) override;
  std::int32_t GetViewport(std::uint32_t pageNum, std::uint32_t index, TPDFViewport* viewport) override;
  std::int32_t GetViewportCount(std::uint32_t pageNum) override;
  std::int32_t GetOutputIntentCount() override;

  // The option flags word of the engine object.
  std::uint32_t OptionFlags() const noexcept { return m_Options; }
  // Records that an imported signed signature field was left out.
  void NoteDroppedSignature() noexcept { m_Options |= kOptDroppedSignatures; }
  // Records that the import left a metadata stream of an object out.
  void NoteDroppedMetadata() noexcept { m_Options |= kOptDroppedMetadata; }
  // The page open for drawing, or null.
  CPDFPage* OpenPage() const noexcept { return m_OpenPage; }
  // The origin of the user coordinate system of the open page (or of the
  // next page) and the height used to flip it in top-down mode.
  double OriginX() const noexcept { return m_OriginX; }
  double OriginY() const noexcept { return m_OriginY; }
  double FlipHeight() const noexcept { return m_FlipHeight; }
  // The first part of the trailer's /ID, 32 upper-case hexadecimal digits.
  const char* FileID() const noexcept { return m_FileID; }
  // Builds the document's XMP packet into its metadata stream. Without
  // regenerate a packet the caller supplied is kept. Throws on failure.
  void BuildMetadata(bool regenerate);
  // Sets the modification date to now and resolves the creation date.
  void PrepareDocumentDates();
  // Formats a PDF date into the date buffer; the character count.
  std::int32_t FormatPDFDateText(const std::tm& time, std::int32_t utcOffset);
  // The date buffer of the last FormatPDFDateText.
  const char* DateBuffer() const noexcept { return m_DateBuffer; }
  // True while FlushPages writes pages: fonts wait for the close, since
  // later pages may still add glyphs to them.
  bool FlushingPages() const noexcept override { return (m_Options & kOptFlushingPages) != 0; }

  // Option flag bits.
  static constexpr std::uint32_t kOptTrapped = 0x00000008;
  static constexpr std::uint32_t kOptSaveNewImageFormat = 0x00000010;
  // The import left signed signature fields out of the document.
  static constexpr std::uint32_t kOptDroppedSignatures = 0x00000020;
  static constexpr std::uint32_t kOptFlushingPages = 0x00000200;
  static constexpr std::uint32_t kOptTrappedSet = 0x00001000;
  // The import left metadata streams of objects out of the document.
  static constexpr std::uint32_t kOptDroppedMetadata = 0x00010000;
  static constexpr std::uint32_t kOptCallerMetadata = 0x00002000;
  static constexpr std::uint32_t kOptUseTransparency = 0x00040000;
  static constexpr std::uint32_t kOptUseExactPwd = 0x00080000;
  static constexpr std::uint32_t kOptUseGlobalImpFiles = 0x00100000;
  static constexpr std::uint32_t kOptVisibleCoords = 0x00400000;
  static constexpr std::uint32_t kOptKeepOutput = 0x01000000;
  static constexpr std::uint32_t kDefaultOptions = 0x000C0010;

 private:
  enum class TOutputKind { None, Memory, File, Handle };

  void ResetDocumentSettings() noexcept;
  // Frees the document and returns to the blank state; the import files
  // are FreePDF's to release.
  void FreeDocument();
  // An error aborts: the document goes as FreePDF frees it; without one,
  // only what was kept for a document goes (an import file stays open).
  void AbortDocument();
  std::int32_t ResetProducerAndErrors();
  void MakeFileID(bool withAddress);
  std::int32_t BeginOutput(const char* operation);
  void CopySettingsToDocument();
  // Closes the output. A file the engine opened stays where the caller put
  // it, empty when nothing was written; only one that holds part of a
  // document that was not completed is removed.
  void ReleaseOutput(bool completed) noexcept;
  // A new document replaces one still open: the open one is dropped and the
  // caller hears of it; the last error is cleared for the new document.
  void DropDocumentForNew(const char* operation);
  // Signing (cpdf_signing.cpp): the signature dictionary on the document's
  // signature field, the document written to memory with its placeholder,
  // and the signed file handed to the output the caller chose.
  struct TSignArgs;
  std::int32_t CloseAndSign(const char* operation, const TSignArgs& args);
  std::int32_t PrepareSignatureField(const char* operation, bool external, CPDFSigFieldCert*& dict);
  std::int32_t WriteForSigning(const char* operation, const TSignArgs& args, TSigningState& state);
  std::int32_t DeliverSignedFile(const char* operation, TSigningState& state);
  std::int32_t WritePlaceholderFile(const char* operation, TSigningState& state);
  std::int32_t AppendPageEx(const char* operation, bool openContent);
  // A page of the current format (media box, crop box, orientation)
  // appended without opening it. Throws engine errors.
  CPDFPage* AppendPageOfFormat();
  // The page's media box and crop box become the current format.
  void TakePageFormat(const CPDFTemplate& page);
  void ResetDrawingState() noexcept;
  void ApplyPageCoords(std::int32_t mode);
  // The page-coordinate origin of a mode (top-down: the box top) and the
  // height that top-down coordinates flip over.
  void PageCoordsOrigin(std::int32_t mode, double& x, double& y, double& flipHeight) const;
  std::int32_t PageIndexOf(const CPDFPage* page) const noexcept;
  void SetPageSize(bool width, double value);
  std::int32_t SetDocInfoUnicode(const char* operation, std::int32_t key, const char* name,
                                 const std::uint16_t* text);
  std::int32_t StoreDocInfo8(const char* operation, std::int32_t key, const char* name,
                             const char* text);
  // Stores a fatal error and ends the document; text (a message format whose
  // one placeholder is the operation's name), when given, replaces the
  // error's own message.
  std::int32_t ReportFatal(const char* operation, std::int32_t code, const char* text = nullptr);

  std::unique_ptr<DOCDRV::CStream> m_OutStream;
  TOutputKind m_OutKind = TOutputKind::None;
  std::string m_OutPath;  // the file the engine opened for the output
  std::unique_ptr<TSigningState, CSigningStateDeleter> m_Signing;  // between CloseAndSignFileExt and FinishSignature
  CPDFPage* m_OpenPage = nullptr;
  std::uint32_t m_Options = kDefaultOptions;
  std::uint32_t m_GStateFlags = 0;
  std::int32_t m_PDFVersion = 4;
  std::int32_t m_CompressionFilter = 1;
  std::int32_t m_CompressionLevel = 1;
  std::int32_t m_JPEGQuality = 70;
  std::int32_t m_Resolution = 150;
  std::int32_t m_AllocBy = 4096;
  std::int32_t m_TabLen = PDF_TABLEN;
  std::uint32_t m_ImportFlags = 0x0FFFFFFE;
  float m_DefMediaBox[4] = {0, 0, 595, 842};
  float m_DefCropBox[4] = {0, 0, 0, 0};
  std::int32_t m_Orientation = 0;
  std::int32_t m_PageCoords = 0;
  double m_OriginX = 0;
  double m_OriginY = 0;
  double m_FlipHeight = 0;
  bool m_TopDown = false;
  double m_LineWidth = 1.0;
  double m_MiterLimit = 10.0;
  double m_TextScaling = 100.0;
  double m_CharSpacing = 0;
  double m_WordSpacing = 0;
  double m_Leading = 0;
  double m_TextRise = 0;
  double m_Opacity = 1.0;
  double m_EMFPatternDistance = 4.0;
  double m_ItalicAngle = 14.0;
  double m_TextRect[4] = {0, 0, 0, 0};
  std::int32_t m_AnnotFlags = 4;
  std::int32_t m_CheckBoxChar = 0;
  std::int32_t m_DefBitsPerPixel = 24;
  std::int32_t m_DrawDirection = 0;
  std::int32_t m_FontOrigin = 0;
  std::int32_t m_FontSelMode = 0;
  std::int32_t m_FontWeight = 1000;
  std::int32_t m_LineCap = 0;
  std::int32_t m_LineJoin = 0;
  std::int32_t m_LinkHighlightMode = 0;
  std::int32_t m_TextDrawMode = 0;
  std::int32_t m_BorderStyle = 0;
  std::int32_t m_BidiMode = 2;
  std::int32_t m_WMFDefExtent[2] = {0, 0};
  std::int32_t m_WMFPixelPerInch = 2400;
  std::uint32_t m_IconColor = 0x0099FFFF;
  std::uint32_t m_TransparentColor = 0x00FFFFFF;
  std::uint32_t m_MetaConvFlags = 0;
  std::uint32_t m_ImportFlags2 = 0;
  std::uint32_t m_FontSearchOrder = 0x00020103;
  std::vector<std::uint32_t> m_UTF32Result;  // result of the UTF-16 to UTF-32 conversions
  char m_FileID[33] = {};
  char m_DateBuffer[32] = {};
  const DOCDRV::CStreamObj* m_OwnXMP = nullptr;  // the packet the engine built last
  DOCDRV::CUnicodeBuffers m_UniBuf;
  CPDFSwapFile m_Swap;
  // Compresses the content of closed pages, on worker threads of the engine
  // object when more than one thread is allowed.
  CPageCompressor m_PageCompressor;
  // The document's file for the compressed content of closed pages, made
  // with the first closed page; and the bytes of it that stay in memory.
  std::unique_ptr<DOCDRV::CSpillFile> m_ContentSpill;
  std::uint64_t m_ContentSpillBudget = DOCDRV::CSpillFile::kDefaultBudget;
  // The import files whose streams are read again when the document is
  // written; forgotten with the document.
  CImportedFileStores m_ImportedFiles;
  // Hands the content of the page just closed to the compressor.
  std::int32_t CompressClosedPage(CPDFPage* page, const char* operation);
  // Sets up the document's swap file when a threshold is set; 0 or the code reported.
  std::int32_t BeginSwapFile(const char* operation);
  // Writes the finished pages early (the flushing step of FlushPages); throws.
  // firstNodeAfterPage: see WriteFinishedPages.
  void FlushFinishedPages(std::int32_t end, bool firstNodeAfterPage = false);
  // Sets the user matrix of the open page so that its user space is the page
  // as displayed after a rotation by `degrees`.
  void SetDisplayedPageMatrix(std::int32_t degrees);


  // =====================================================================
  // Drawing and graphics state: paths, coordinates, line styles, colours
  // and colour spaces; the content writer of the open page.
  // =====================================================================
 public:
  std::int32_t MoveTo(double posX, double posY) override;
  std::int32_t LineTo(double posX, double posY) override;
  std::int32_t Bezier_1_2_3(double x1, double y1, double x2, double y2, double x3, double y3) override;
  std::int32_t Bezier_1_3(double x1, double y1, double x3, double y3) override;
  std::int32_t Bezier_2_3(double x2, double y2, double x3, double y3) override;
  std::int32_t Rectangle(double posX, double posY, double width, double height, std::int32_t fillMode) override;
  std::int32_t RoundRect(double posX, double posY, double width, double height, double radius,
                         std::int32_t fillMode) override;
  std::int32_t RoundRectEx(double posX, double posY, double width, double height, double rWidth, double rHeight,
                           std::int32_t fillMode) override;
  std::int32_t Triangle(double x1, double y1, double x2, double y2, double x3, double y3,
                        std::int32_t fillMode) override;
  std::int32_t Ellipse(double posX, double posY, double width, double height, std::int32_t fillMode) override;
  std::int32_t DrawCircle(double posX, double posY, double radius, std::int32_t fillMode) override;
  std::int32_t DrawArc(double posX, double posY, double radius, double startAngle, double endAngle) override;
  std::int32_t DrawArcEx(double posX, double posY, double width, double height, double startAngle,
                         double endAngle) override;
  std::int32_t DrawChord(double posX, double posY, double width, double height, double startAngle,
                         double endAngle, std::int32_t fillMode) override;
  std::int32_t DrawPie(double posX, double posY, double width, double height, double startAngle,
                       double endAngle, std::int32_t fillMode) override;
  std::int32_t ClosePath(std::int32_t fillMode) override;
  std::int32_t ClosePath(TPathFillMode fillMode) override;
  std::int32_t StrokePath() override;
  std::int32_t ClipPath(std::int32_t clipMode, std::int32_t fillMode) override;
  std::int32_t TranslateCoords(double originX, double originY) override;
  std::int32_t RotateCoords(double alpha, double originX, double originY) override;
  std::int32_t ScaleCoords(double sx, double sy) override;
  std::int32_t SkewCoords(double alpha, double beta, double originX, double originY) override;
  std::int32_t SetMatrix(const TPDFMatrix* matrix) override;
  std::int32_t GetMatrix(TPDFMatrix* matrix) override;
  std::int32_t SaveGraphicState() override;
  std::int32_t RestoreGraphicState() override;
  std::int32_t SetLineDashPattern(const char* dash, std::int32_t phase) override;
  std::int32_t SetLineDashPatternEx(const double* values, std::int32_t numValues, std::int32_t phase) override;
  std::int32_t ResetLineDashPattern() override;
  std::int32_t SetLineWidth(double value) override;
  std::int32_t SetLineCapStyle(std::int32_t style) override;
  std::int32_t SetLineJoinStyle(std::int32_t style) override;
  std::int32_t SetMiterLimit(double value) override;
  std::int32_t SetDrawDirection(std::int32_t direction) override;
  std::int32_t SetFillColor(std::uint32_t color) override;
  std::int32_t SetStrokeColor(std::uint32_t color) override;
  std::int32_t SetColors(std::uint32_t color) override;
  std::int32_t SetFillColorEx(const std::uint8_t* values, std::int32_t numComps) override;
  std::int32_t SetStrokeColorEx(const std::uint8_t* values, std::int32_t numComps) override;
  std::int32_t SetFillColorSpace(std::int32_t colorSpace) override;
  std::int32_t SetStrokeColorSpace(std::int32_t colorSpace) override;
  std::int32_t SetOpacity(double value) override;
  std::int32_t GetColorSpace() override;
  std::uint32_t GetFillColor() override;
  std::uint32_t GetStrokeColor() override;
  std::int32_t SetColorSpace(std::int32_t colorSpace) override;
  std::int32_t SetExtColorSpace(std::int32_t handle) override;
  std::int32_t SetExtFillColorSpace(std::int32_t handle) override;
  std::int32_t SetExtStrokeColorSpace(std::int32_t handle) override;
  std::int32_t SetFillColorF(const float* values, std::int32_t numComps) override;
  std::int32_t SetStrokeColorF(const float* values, std::int32_t numComps) override;
  std::int32_t GetColorSpaceCount() override;

  // Ends the drawing on the open page: closes an open path and every save
  // level so that the content is balanced. Throws engine errors.
  void FinishDrawing();
  // Makes the content drawn so far on the open target readable without
  // ending the drawing: the coordinate system, the dash pattern, save
  // levels and open marked content stay. True when there is drawing to go
  // on with (ResumeDrawing). Throws engine errors.
  bool FlushDrawing();
  // Goes on drawing after the content made readable by FlushDrawing was
  // read, or (rewritten) changed in place.
  void ResumeDrawing(bool rewritten);
  // The content writer of the open page, attached and with its matrix
  // brought up to date; null when no page is open. Throws engine errors.
  CContentWriter* DrawingTarget();
  // The device spaces and the document's colour-space list.
  CPDFColorSpaces& ColorSpaces() noexcept { return m_ColorSpaces; }
  // Forgets the drawing state of a freed document without writing anything.
  void DropDrawingDocument() noexcept;
  // A page opened for drawing starts with cap and join 0 and black fill and
  // stroke in device RGB.
  void ResetPageGraphicsState() noexcept;

 private:
  void UpdateWriterMatrix();
  // Runs a drawing step under the error rules of the drawing operations.
  template <class F>
  std::int32_t Draw(const char* operation, F&& step);
  void SyncLineMembers() noexcept;
  // The text settings kept with a save level: handed to the writer's state
  // before a save or restore, taken back after a restore (or after the
  // writer ended its open save levels). Taking them back makes the saved
  // font current again with its saved size; `activate` opens its font file
  // as selecting it does (0 or the engine error when that fails).
  void StoreTextGState(TTextGState& text) const noexcept;
  std::int32_t TakeTextGState(const TTextGState& text, bool activate);
  // U' = t x U (or U x t with `after`), then bottom-up page coordinates.
  void ChangeUserMatrix(const double* t, bool after);
  // With gfRealTopDownCoords: W' = t x W (or W x P^-1 x t x P with `after`,
  // P the page-coordinate transform) for the writer matrix W itself; the
  // user matrix and the page-coordinate mode stay, and the next
  // ApplyPageCoords builds W from them again.
  void ChangeWriterMatrix(const double* t, bool after);
  // The writer matrix made of the user matrix and the page coordinates.
  void PageWriterMatrix(double* w) noexcept;
  // The origin argument of a coordinate change in user terms of the
  // bottom-up system that follows it.
  void NewUserOrigin(double originX, double originY, double& x0, double& y0) const;

  // Binds the fill and/or stroke colour to a colour space of the list.
  std::int32_t BindColorSpace(const char* operation, std::int32_t handle, bool fill, bool stroke);

  CContentWriter m_Writer;
  const CPDFTemplate* m_WriterPage = nullptr;
  // The writer matrix as changed directly (ChangeWriterMatrix), in use
  // while m_HasDirectMatrix is set.
  double m_DirectMatrix[6] = {1, 0, 0, 1, 0, 0};
  bool m_HasDirectMatrix = false;
  CPDFColorSpaces m_ColorSpaces;

  // =====================================================================
  // Text output, text state and font selection: the active font, the
  // font manager with the document's fonts, continued text.
  // =====================================================================
 public:
  std::int32_t AddContinueTextA(const char* text) override;
  std::int32_t AddContinueTextW(const std::uint16_t* text) override;
  std::int32_t AddContinueTextA(const char* text, std::uint32_t length) override;
  std::int32_t AddContinueTextW(const std::uint16_t* text, std::uint32_t length) override;
  std::int32_t BeginContinueText(double posX, double posY) override;
  std::int32_t ChangeFont(std::int32_t handle) override;
  std::int32_t ChangeFontSize(double size) override;
  std::int32_t ChangeFontStyle(std::int32_t style) override;
  std::int32_t ChangeFontStyleEx(std::int32_t style) override;
  double GetLastTextPosX() override;
  double GetLastTextPosY() override;
  double GetTextWidthA(const char* text) override;
  double GetTextWidthW(const std::uint16_t* text) override;
  double GetTextWidthA(const char* text, std::uint32_t length) override;
  double GetTextWidthW(const std::uint16_t* text, std::uint32_t length) override;
  std::int32_t SetBidiMode(std::int32_t mode) override;
  std::int32_t SetCharacterSpacing(double value) override;
  std::int32_t SetFontA(const char* name, std::int32_t style, double size, bool embed, std::int32_t codePage) override;
  std::int32_t SetFontW(const std::uint16_t* name, std::int32_t style, double size, bool embed,
                        std::int32_t codePage) override;
  std::int32_t SetFontExA(const char* name, std::int32_t style, double size, bool embed,
                          std::int32_t codePage) override;
  std::int32_t SetFontExW(const std::uint16_t* name, std::int32_t style, double size, bool embed,
                          std::int32_t codePage) override;
  std::int32_t SetCIDFontA(std::int32_t cmapHandle, const char* name, std::int32_t style, double size,
                           bool embed) override;
  std::int32_t SetCIDFontW(std::int32_t cmapHandle, const std::uint16_t* name, std::int32_t style, double size,
                           bool embed) override;
  std::int32_t SetFontOrigin(std::int32_t origin) override;
  std::int32_t SetFontSelMode(std::int32_t mode) override;
  std::int32_t SetFontWeight(std::int32_t weight) override;
  std::int32_t SetItalicAngle(double angle) override;
  std::int32_t SetLeading(double value) override;
  std::int32_t SetTextDrawMode(std::int32_t mode) override;
  std::int32_t SetTextRect(double posX, double posY, double width, double height) override;
  std::int32_t SetTextRise(double value) override;
  std::int32_t SetTextScaling(double value) override;
  std::int32_t SetWordSpacing(double value) override;
  std::int32_t WriteAngleTextA(const char* text, double angle, double posX, double posY, double radius,
                               double yOrigin) override;
  std::int32_t WriteAngleTextW(const std::uint16_t* text, double angle, double posX, double posY, double radius,
                               double yOrigin) override;
  std::int32_t WriteAngleTextA(const char* text, std::uint32_t length, double angle, double posX, double posY,
                               double radius, double yOrigin) override;
  std::int32_t WriteAngleTextW(const std::uint16_t* text, std::uint32_t length, double angle, double posX,
                               double posY, double radius, double yOrigin) override;
  std::int32_t WriteTextA(double posX, double posY, const char* text) override;
  std::int32_t WriteTextW(double posX, double posY, const std::uint16_t* text) override;
  std::int32_t WriteTextA(double posX, double posY, const char* text, std::uint32_t length) override;
  std::int32_t WriteTextW(double posX, double posY, const std::uint16_t* text, std::uint32_t length) override;
  std::int32_t WriteTextMatrixA(const TPDFMatrix* matrix, const char* text) override;
  std::int32_t WriteTextMatrixW(const TPDFMatrix* matrix, const std::uint16_t* text) override;
  std::int32_t WriteTextMatrixA(const TPDFMatrix* matrix, const char* text, std::uint32_t length) override;
  std::int32_t WriteTextMatrixW(const TPDFMatrix* matrix, const std::uint16_t* text, std::uint32_t length) override;
  std::int32_t GetActiveFont() override;
  std::int32_t GetUseStdFonts() override;
  std::int32_t SetUseStdFonts(bool use) override;
  std::int32_t GetUseSystemFonts() override;
  std::int32_t SetUseSystemFonts(bool use) override;
  std::int32_t IsBidiText(const std::uint16_t* text) override;
  std::int32_t AddFileCommentA(const char* text) override;
  std::int32_t AddFileCommentW(const std::uint16_t* text) override;
  // Appends "%text" and CR LF to the comments after the end of the file.
  std::int32_t AppendFileComment(const char* text, std::size_t length);
  // Formatted text (cpdf_ftext.cpp).
  std::int32_t WriteFTextA(std::int32_t align, const char* text) override;
  std::int32_t WriteFTextW(std::int32_t align, const std::uint16_t* text) override;
  std::int32_t WriteFTextExA(double posX, double posY, double width, double height, std::int32_t align,
                             const char* text) override;
  std::int32_t WriteFTextExW(double posX, double posY, double width, double height, std::int32_t align,
                             const std::uint16_t* text) override;
  double GetFTextHeightA(std::int32_t align, const char* text) override;
  double GetFTextHeightW(std::int32_t align, const std::uint16_t* text) override;
  double GetFTextHeightExA(double width, std::int32_t align, const char* text) override;
  double GetFTextHeightExW(double width, std::int32_t align, const std::uint16_t* text) override;
  std::int32_t SetListFont(std::int32_t handle) override;

  // The font manager and the document's fonts.
  CPDFFontManager& FontManager() noexcept { return m_FontManager; }
  // The font text is written with, or null.
  DRV_FONT::IFont* ActiveFont() const noexcept { return m_ActiveFont; }
  // Makes the active font ready for output on the open page: synthetic
  // bold and italic, page resources, embedding rights. Its handle or a
  // negative error code (reported).
  std::int32_t ActivateFont(std::uint32_t style, bool embed);
  // Font services of the engine for tables and metafiles (the checksum is
  // a CRC-32 name key as the font manager's searches take it). SetFontByChecksum
  // makes the font active and returns its handle or a reported error; the
  // Select services return the font (put into the open page's resources)
  // or null, pass fatal errors on as exceptions and leave the active font.
  std::int32_t SetFontByChecksum(std::uint32_t nameKey, std::uint32_t style, double size, bool embed,
                                 std::int32_t codePage);
  DRV_FONT::IFont* SelectFontByChecksum(std::uint32_t nameKey, std::uint32_t style, bool embed,
                                        std::int32_t codePage);
  DRV_FONT::IFont* SelectFontLike(DRV_FONT::IFont* font, bool embed, std::int32_t codePage);
  // Another encoding of the document's encoding list equal to the given
  // one (CPDFEncoding::Equals), the first from the head; null when none.
  CPDFEncoding* FindEqualEncoding(const CPDFEncoding& encoding);
  // Puts the host font list in use for installed fonts when they are
  // allowed (SetUseSystemFonts); 0.
  std::int32_t EnableHostFonts();
  // A host font that stands in for an imported font without a usable
  // program, from the substitute font list (kept apart from the document's
  // fonts: never written). Searches ignore case and spaces: the name as a
  // family (familyFirst) or PostScript name, then in the other mode (a
  // face lighter than the style asks for gives way to its family's face),
  // then altName, then the family fontconfig's configuration resolves the
  // names to. The installed fonts fontconfig gives for the names join the
  // host font list while it is in use. Null when nothing fits; memory
  // shortage is thrown.
  DRV_FONT::IFont* FindSubstituteFont(std::uint32_t searchOrder, const char* altName, const char* name,
                                      std::uint32_t style, bool familyFirst, std::int32_t codePage);
  // The same by a family-name key (case and spaces ignored), one search.
  DRV_FONT::IFont* FindSubstituteFontByChecksum(std::uint32_t searchOrder, std::uint32_t nameKey,
                                                std::uint32_t style, std::int32_t codePage);
  CPDFFontManager& SubstFonts() noexcept { return m_SubstFonts; }
  // Host fonts for imported fonts without program (IHostFontFinder), from
  // the substitute font list: FindHostFont by the family, then by the
  // font's full name when the family was cut from it;
  // FindHostFontForLanguage by the installed font fontconfig gives for the
  // family and language. Memory shortage is thrown.
  DRV_FONT::IFont* FindHostFont(std::uint32_t searchOrder, const char* name, const char* family, std::uint32_t style,
                                bool split, std::int32_t codePage) override;
  DRV_FONT::IFont* FindHostFontForLanguage(std::uint32_t searchOrder, const char* language, const char* generic,
                                           std::uint32_t style, std::int32_t codePage) override;
  // The renderer's substitute for a font without program: binds the
  // imported font's alternate host font (simple fonts that name no
  // standard font, whose substitute stays the standard font's; composite
  // fonts) and gives its file; an empty file when there is none.
  TSystemFontFile AltFontFile(DRV_FONT::IFont& font);
  // Loads a font program named by its file (metafile fonts): the name as
  // given, else found in the registered font folders; regular style, size
  // 10. The font joins the open page's or template's resources. Null when
  // the file is missing or cannot be loaded; fatal errors are thrown.
  DRV_FONT::IFont* LoadFontByFileName(const std::uint16_t* fileName, bool embed, std::int32_t codePage);
  // Notes that a metafile's font file (by the key of its name) was not
  // found; true the first time, so that it is reported once for the
  // engine object's life, across conversions.
  bool NoteMissingFontFile(std::uint32_t nameKey);
  // Selects a font by the CRC-32 key of its name (tables keep keys, not
  // names), with the current selection mode; the font handle or an error.
  std::int32_t SetFontByKey(std::uint32_t key, std::int32_t style, double size, bool embed,
                            std::int32_t codePage);
  // Tables: a new table on this engine object (null after a reported error;
  // the caller owns it), and the box size of a template handle.
  CTable* CreateTable(std::uint32_t allocRows, std::uint32_t numCols, float width, float defRowHeight);
  bool TemplateSize(std::int32_t handle, float& width, float& height) const noexcept;

 private:
  std::vector<std::uint32_t> m_MissingFontFiles;  // see NoteMissingFontFile
  // Runs one show on the open page under the checks of the text
  // operations; `show` gets the writer and the bound font.
  template <class Show>
  std::int32_t RunShow(const char* operation, bool keepMatrix, Show&& show);
  std::int32_t ReportMissingGlyphs(const char* operation);
  // Runs a show in a frame turned by angle about (posX, posY); `write` gets
  // the bound font and returns the text writer's result. The last text
  // position becomes the end of the text's width on the frame's x axis in
  // page space, or with `frameUnits` the end of the text in the frame's own
  // units (as text written at (radius, yOrigin) of that frame leaves it).
  template <class Write>
  std::int32_t RunAngleShow(const char* operation, double angle, double posX, double posY, bool frameUnits,
                            double radius, double yOrigin, Write&& write);
  std::int32_t WriteAngleTextImpl(const std::uint16_t* text, std::uint32_t length, double angle, double posX,
                                  double posY, double radius, double yOrigin);
  std::int32_t FindAndActivate(const char* operation, std::int32_t keyVariant, std::uint32_t key,
                               std::int32_t style, double size, bool embed, std::int32_t codePage,
                               std::int32_t selMode, std::int32_t& error);
  // named false: the caller gave no name (key is then not looked at).
  std::int32_t SetCIDFontKey(std::int32_t cmapHandle, bool named, std::uint32_t key, std::int32_t style, double size,
                             bool embed);
  std::int32_t SetFontExKey(std::uint32_t key, std::int32_t style, double size, bool embed, std::int32_t codePage,
                            const char* nameA, const std::uint16_t* nameW);
  // False too while an abort waits for the operation to return.
  bool DocumentAlive() const noexcept { return m_OutStream != nullptr && !m_AbortPending; }
  // Formatted text: the scanner in the text rectangle (measureOnly: no
  // output, `height` receives the height laid out), the rectangle set for
  // one call, and the height queries.
  friend class CFTextEngineHost;
  template <class C>
  std::int32_t FormatText(std::int32_t flags, const C* text, std::uint32_t length, bool measureOnly, bool apiCall,
                          const char* operation, double* height);
  // 0, kFTextDidNotFit when not all of the text found room, or the error.
  template <class C>
  std::int32_t WriteFTextIn(const char* operation, const double* box, std::int32_t align, const C* text);
  // Formatted text in a rectangle given for this call (height 0 or less:
  // no lower limit), with the result of WriteFTextIn; for appearances.
  std::int32_t FTextInRectW(double posX, double posY, double width, double height, std::int32_t align,
                            const std::uint16_t* text);
  template <class C>
  double FTextHeight(const char* operation, const double* width, std::int32_t align, const C* text);

  CPDFFontManager m_FontManager{*this};
  // Substitutes of imported fonts, never written.
  CPDFFontManager m_SubstFonts{*this, CPDFFontManager::EList::Substitutes};
  DRV_FONT::IFont* SubstituteSearch(std::uint32_t searchOrder, std::uint32_t key, std::uint32_t style,
                                    std::int32_t codePage, std::int32_t mode, bool embed);
  std::int32_t m_ListFont = -1;  // font handle of list bullets, -1 for the default
  CTextObjectWriter m_TextWriter;
  DRV_FONT::IFont* m_ActiveFont = nullptr;
  bool m_SyntheticBold = false;
  bool m_SyntheticItalic = false;
  double m_ContinuePos[2] = {0, 0};
  float m_LastTextPos[2] = {0, 0};

  // =====================================================================
  // PDF file writer: the document's objects and their serialisation.
  // Every writer throws its failures as DOCDRV::CDrvException; the close
  // step reports them.
  // =====================================================================
 public:
  // The number of threads that work on a document, the caller's included:
  // the content of closed pages is compressed on the others while the next
  // page is built. 0 (the default) means the cores the caller may run on; 1 compresses
  // on the caller's thread. The file is the same byte for byte either way.
  // Not part of the engine interface. 0 or a negative engine error code.
  std::int32_t SetCompressionThreads(std::int32_t count);
  std::int32_t GetCompressionThreads() const noexcept { return m_PageCompressor.Threads(); }
  // How many bytes of the compressed content of closed pages a document
  // keeps in memory; what comes after is written to a temporary file (in the
  // swap folder when one is set) and read back when it is written to the
  // output or the page is edited again. Applies to the next document. Not
  // part of the engine interface.
  void SetClosedContentBudget(std::uint64_t bytes) noexcept { m_ContentSpillBudget = bytes; }
  // The document's spill file (made on first need) for closed pages'
  // content and imported streams past the budget.
  DOCDRV::CSpillFile& ContentSpill();
  CImportedFileStores& ImportedFiles() noexcept { return m_ImportedFiles; }
  // Failure text of a failed read of an import file's stream, or null.
  const char* ImportedFileFailure() const noexcept { return m_ImportedFiles.Failure(); }
  // Bytes of closed pages' content the open document moved out so far.
  std::uint64_t SpilledContentBytes() const noexcept { return m_ContentSpill ? m_ContentSpill->Spilled() : 0; }
  // Waits for the pages being compressed and gives them their data; throws.
  void FinishPageCompression();

  // The document, made on first use.
  CPDFDocument& Doc();
  bool HasDocument() const noexcept { return m_Doc != nullptr; }

  std::int32_t PDFVersionCode() const noexcept override;
  // True under the PDF/A version codes: arrays are limited to 8191 elements.
  bool CheckImplLimits() const noexcept;
  std::int32_t CompressionLevel() const noexcept override;
  // The structure tree of tagged output exists and will be written.
  bool HasStructureTree() const noexcept override;

  // Objects of the document.
  CPDFPage* AppendPage();
  std::int32_t PageCount() const noexcept;
  CPDFPage* PageAt(std::int32_t index) const noexcept override;
  CPDFTemplate* NewTemplate();
  DOCDRV::CStreamObj* NewStreamObject(std::uint32_t growStep) override;
  // Unlinks a stream object from the document's list and deletes it.
  void DeleteStreamObject(DOCDRV::CStreamObj* stream) override;
  // The document takes over an object (soft masks, halftones, functions ...).
  DOCDRV::CBaseObject* AdoptObject(DOCDRV::CBaseObject* object);
  CPDFOutputIntent* AddOutputIntentObject();
  // Finds an ExtGState equal to the record or creates one.
  CPDFExtGState* FindOrCreateExtGState(const TPDFExtGState& params) override;
  static void InitExtGState(TPDFExtGState& params);
  DOCDRV::CStreamObj* XMPStream() const noexcept override;
  // The content interpreter that reports the end state of existing content.
  void SetContentStateReader(TContentStateReader reader) noexcept { m_ContentStateReader = reader; }
  TContentStateReader ContentStateReader() const noexcept override { return m_ContentStateReader; }

  // The close step: numbers every object and writes the whole file.
  void WriteDocument(DOCDRV::CStream& out);
  // Writes the pages from the first not yet written up to (not including)
  // `end` before the document is closed, so that their memory is released.
  // Every tenth page opens a page-tree leaf numbered before the page;
  // firstNodeAfterPage (the conversion's page flushing) numbers the first
  // page's leaf after the objects of the first page instead.
  void WriteFinishedPages(DOCDRV::CStream& out, std::int32_t end, bool firstNodeAfterPage = false);
  // Numbers and writes every image of the document not in the file yet;
  // their pixels are released once written.
  void WriteImagesEarly(DOCDRV::CStream& out);
  // The fonts of pages written early, before the other pages at the close.
  void WriteFontsOfFlushedPages(DOCDRV::CStream& out);

  // Writers shared by every object class.
  void WriteObjHeader(DOCDRV::CStream& out, std::int32_t number, std::int32_t generation) override;
  void WriteObjNumber(DOCDRV::CStream& out, std::int32_t number, std::int32_t generation) override;
  void WriteHeader(DOCDRV::CStream& out);
  void WriteExtraKeys(const DOCDRV::CBaseObject* object, DOCDRV::CStream& out, std::int32_t number) override;
  void WriteKeyList(std::int32_t number, const CPDFParsedObj* first, DOCDRV::CStream& out,
                    bool& separator) override;
  void WriteValue(std::int32_t number, const CPDFParsedObj* node, DOCDRV::CStream& out,
                  bool& separator);
  void WriteObject(DOCDRV::CStream& out, DOCDRV::CBaseObject* object) override;
  void WriteObjectIfNeeded(DOCDRV::CStream& out, DOCDRV::CBaseObject* object) override;
  void WriteResourceObject(DOCDRV::CStream& out, DOCDRV::CBaseResource* resource) override;
  void WriteReferencedObjects(DOCDRV::CStream& out, const DOCDRV::CBaseObject* object) override;
  void WriteNestedReferences(DOCDRV::CStream& out, CPDFParsedObj* first);
  // A key and a string value, encrypted for the object when the document is.
  void WriteStringKey(DOCDRV::CStream& out, const char* key, DOCDRV::CString& value, std::int32_t number) override;
  void WriteStreamBytes(DOCDRV::CStream& out, const std::uint8_t* data, std::uint32_t length,
                        std::int32_t number, TStreamUse use) override;
  void WriteEmbeddedFileFilter(DOCDRV::CStream& out, bool flate) override;
  void WriteLiteralKey(DOCDRV::CStream& out, const char* key, const char* bytes, std::uint32_t length,
                       std::int32_t number) override;
  void WriteDateKey(DOCDRV::CStream& out, const char* key, const TPDFDate& date, std::int32_t number);
  void WriteOutputDateKey(DOCDRV::CStream& out, const char* key, std::int32_t number) override;
  // The literal, then the value as UTF-8 with the XML special characters as
  // entities and control characters as blanks; the blanks are written back
  // into UTF-16 and 8-bit values.
  void WriteXMLText(DOCDRV::CStream& out, const char* literal, std::uint32_t length, DOCDRV::CString& value);
  void WriteInfo(DOCDRV::CStream& out);
  void WriteOutputIntentsKey(DOCDRV::CStream& out) override;
  void WritePageTree(DOCDRV::CStream& out);
  void WriteStreamObject(DOCDRV::CStreamObj* stream) override;
  void WriteStreamData(DOCDRV::CStreamObj* stream, std::int32_t number, bool keepFilters) override;
  void WriteContentStreams(const std::vector<DOCDRV::CStreamObj*>& streams, bool separate,
                           std::int32_t number) override;
  void WriteXRefAndTrailer(DOCDRV::CStream& out);
  void WriteEncryptDict(DOCDRV::CStream& out);
  // Encryption set-up of the open document under an operation's name.
  std::int32_t SetupDocumentEncryption(const char* operation, const char* openPassword, const char* ownerPassword,
                                       std::int32_t keyLength, std::uint32_t restrict);
  std::int32_t FailDocumentEncryption(std::int32_t code, const char* operation);
  // The lowest PDF version (code) that encryption with a key type needs;
  // 0 for unknown key types.
  static std::int32_t EncryptionMinimumVersion(std::int32_t keyType) noexcept;
  // PDF/A and PDF/X levels with encryption: the warning, and the level's
  // claim taken off the version (the plain PDF version it builds on).
  std::int32_t ReportConformanceWithEncryption(const char* operation);
  void DropConformanceClaim() noexcept;
  // Raises the version of an encrypted document to what its encryption
  // needs and gives the catalog the extension level it asks for.
  void PrepareEncryptedOutput(CPDFDocument& doc);
  // Imports a whole file into a memory document, writes it (encrypted when
  // encrypt is set) and replaces the file only once the copy is complete.
  struct TEncryptArgs {
    const char* OpenPassword;
    const char* OwnerPassword;
    std::int32_t KeyLength;
    std::uint32_t Restrict;
  };
  // Reports a document in memory before a whole-file operation; 0 once the
  // report has ended it.
  std::int32_t DropOpenDocument(const char* operation);
  std::int32_t RewriteFile(const char* operation, const char* path, std::int32_t pwdType, const char* password,
                           const TEncryptArgs* encrypt);

 private:
  std::int32_t NumberObjects();
  void NumberPageTree(std::int32_t& next);
  void WriteStreamEnd(DOCDRV::CStream& out, DOCDRV::CStreamObj* stream, std::int32_t level,
                      std::int32_t number, bool metadata);
  void WriteFilteredStream(DOCDRV::CStreamObj* stream, std::int32_t number, bool pdfaRecode);

  std::unique_ptr<CPDFDocument, CPDFDocumentDeleter> m_Doc;
  DOCDRV::CStream* m_Output = nullptr;  // the output while the document is written
  TContentStateReader m_ContentStateReader = nullptr;

  // =====================================================================
  // Import files: opening them, importing pages, queries about them.
  // =====================================================================
 public:
  std::int32_t CloseImportFile() override;
  // Registered import files (if2UseProxy): close one by its handle, or
  // make one current again (its source reopened when it was closed).
  std::int32_t CloseImportFileEx(std::int32_t handle);
  std::int32_t ReOpenImportFile(std::int32_t handle);
  // Takes the whole import file over: every page appended as a page of
  // the document with everything on it, then the document information and
  // the catalog's document-level objects. 0 or an error code.
  std::int32_t ImportPDFFileEx();
  // 1 when the import file's cross-reference data was rebuilt by scanning
  // the file (it was damaged), else 0; an error code without import file.
  std::int32_t GetInRepairMode();
  // Fills the full field record up to the size of its version
  // (cpdf_field_records.cpp); the page number comes from the document the
  // field's form belongs to.
  static void FillFieldExRecord(CPDFBaseField& field, TPDFFieldEx& record, std::int32_t version);

 private:
  // The page import of ImportPDFFile and ImportPDFFileEx with the flag
  // words handed to the reader; errors reported under the operation's name.
  // Then, for ImportPDFFile, the document's last page gives the format and
  // the catalog objects follow as the caller's flags say; for the whole
  // file (ImportPDFFileEx) ImportWholeFileCatalog follows.
  std::int32_t ImportFilePages(const char* operation, std::uint32_t destPage, double scaleX, double scaleY,
                               std::uint32_t flags, std::uint32_t flags2, bool wholeFile);
  // The file's document information and its catalog entries, with every
  // flag the import knows, whatever the caller's flags say.
  std::int32_t ImportWholeFileCatalog(const char* operation);

 public:
  std::int32_t GetInBBox(std::int32_t pageNum, std::int32_t boundary, TPDFBoxRect* rect) override;
  std::int32_t GetInDocInfo(std::int32_t key, const std::uint16_t** value) override;
  std::int32_t GetInDocInfoCount() override;
  std::int32_t GetInDocInfoEx(std::int32_t index, std::int32_t* key, const char** keyName, const void** value,
                             std::int32_t* unicode) override;
  std::int32_t GetInEncryptionFlags() override;
  std::int32_t GetUserRights() override;
  std::int32_t GetInFieldCount() override;
  std::int32_t GetInIsCollection() override;
  std::int32_t GetInIsEncrypted() override;
  std::int32_t GetInIsSigned() override;
  std::int32_t GetInIsTrapped() override;
  std::int32_t GetInIsXFAForm() override;
  std::int32_t GetInMetadata(std::int32_t pageNum, const std::uint8_t** buffer, std::uint32_t* size) override;
  std::int32_t ImportDocInfo() override;
  std::int32_t ImportCatalogObjects() override;
  std::int32_t ImportBookmarks() override;
  std::int32_t GetInPrintSettings(TPDFPrintSettingsRecord* settings) override;
  std::int32_t GetInOrientation(std::int32_t pageNum) override;
  std::int32_t GetInPageCount() override;
  std::int32_t GetInPDFVersion() override;
  std::int32_t ImportPage(std::uint32_t pageNum) override;
  std::int32_t ImportPageEx(std::uint32_t pageNum, double scaleX, double scaleY) override;
  std::int32_t ImportPDFFile(std::uint32_t destPage, double scaleX, double scaleY) override;
  std::int32_t OpenImportBuffer(const void* buffer, std::uint32_t size, std::int32_t pwdType,
                                const char* password) override;
  std::int32_t OpenImportFileA(const char* path, std::int32_t pwdType, const char* password) override;
  std::int32_t OpenImportFileW(const std::uint16_t* path, std::int32_t pwdType, const char* password) override;

 private:
  // What every successful open sets: user rights, import flags, version.
  void FinishOpenImport();
  // The current import file goes: deleted unless it is registered.
  void DropCurrentImportFile() noexcept;
  // Makes the reader just opened current, registered when if2UseProxy is
  // set; its handle (0 without the flag).
  std::int32_t AdoptImportFile(std::unique_ptr<CPDFFile, CImportFileDeleter> reader, const char* name);
  // The template a page of the import file became by its last import as a
  // template (imported on first use): the whole-file import shares it.
  CPDFTemplate* ImportPageAsTemplate(std::int32_t pageNum);
  // A new template holding the page, whatever was imported of it before.
  CPDFTemplate* ImportPageAsNewTemplate(std::int32_t pageNum);
  // The page's boxes, resources, content, own entries, actions and
  // annotations become the open page's, scaled as asked; a failure takes
  // back what it added. Throws engine errors.
  void ImportPageIntoOpenPage(std::int32_t pageNum, double scaleX, double scaleY);
  void DrawImportedTemplate(CPDFPage& page, CPDFTemplate& tpl, double sx, double sy, std::int32_t rotation);
  // The open template takes the imported page's boxes and draws it whole.
  void DrawImportedTemplateInto(CPDFTemplate& target, CPDFTemplate& tpl);
  // The objects of the document are gone: the import file forgets them.
  void ForgetImportedObjects() noexcept;
  // After a document is freed: the import files stay open for the next
  // document only when the caller asked for global import files.
  void ReleaseImportFilesAfterDocument() noexcept;
  // The import file's document information into the document's; the
  // entries the document has keep their values.
  std::int32_t ImportDocInfoEntries();

  // The current import file: owned by m_OwnImportFile, or by its entry in
  // m_ImportProxies when it is registered.
  CPDFFile* m_ImportFile = nullptr;
  std::unique_ptr<CPDFFile, CImportFileDeleter> m_OwnImportFile;
  std::unique_ptr<CImportProxyList, CImportProxyListDeleter> m_ImportProxies;
  std::uint32_t m_UserRights = 0;  // encryption flags of the last import file opened
  // The text stack of InitStack and GetPageText, bound to the page it walks.
  std::unique_ptr<CPageTextWalk, CPageTextWalkDeleter> m_TextWalk;
  std::u16string m_ImportText;  // the last text a query about the import file returned
  std::string m_ImportKey;                     // the key GetInDocInfoEx returned last
  std::vector<std::uint8_t> m_ImportMetadata;  // the metadata GetInMetadata returned last
  bool m_PagesImported = false;                // a page was imported into this document

  // =====================================================================
  // Font sources: host font folders, the CMap catalogue and loaded CMaps.
  // =====================================================================
 public:
  std::int32_t AddFontSearchPathA(const char* path, bool recursive) override;
  std::int32_t AddFontSearchPathW(const std::uint16_t* path, bool recursive) override;
  std::int32_t ClearHostFonts() override;
  std::int32_t EnumHostFonts(const void* data, TEnumFontProc proc) override;
  std::int32_t EnumHostFontsEx(const void* data, TEnumFontProcEx proc) override;
  std::int32_t EnumDocFonts(const void* data, TEnumFontProc2 proc) override;
  std::int32_t GetHostFontCount() override;
  std::int32_t GetSysFontInfo(std::int32_t handle, TSysFontInfo* info) override;
  std::int32_t GetCMap(std::int32_t index, TCMapInfo* info) override;
  std::int32_t GetCMapCount() override;
  std::int32_t LoadCMap(const char* cmapName, bool embed) override;
  std::int32_t SetCMapDirA(const char* path, std::uint8_t flags) override;
  std::int32_t SetCMapDirW(const std::uint16_t* path, std::uint8_t flags) override;
  std::int32_t SetCMapDirA(const char* path, std::int32_t flags) override;
  std::int32_t SetCMapDirW(const std::uint16_t* path, std::int32_t flags) override;

  // The host font list with its CMap catalogue, made on first use.
  CHostFontList& HostFonts();
  CFontSources& FontSources();

 private:
  std::unique_ptr<CFontSources, CFontSourcesDeleter> m_FontSources;

  // =====================================================================
  // Fonts from files and buffers, font metrics and glyph queries.
  // =====================================================================
 public:
  double GetAscent() override;
  double GetCapHeight() override;
  double GetDescent() override;
  std::int32_t GetFontCount() override;
  std::int32_t GetFontEx(std::int32_t handle, TPDFFontObj* font) override;
  std::int32_t GetFontInfoEx(std::int32_t handle, TPDFFontInfo* info) override;
  std::int32_t GetGlyphIndex(std::uint32_t index) override;
  std::int32_t GetGlyphOutline(std::uint32_t index, TGlyphOutline* outline) override;
  std::int32_t GetIsFixedPitch() override;
  const std::uint32_t* GetMissingGlyphs(std::int32_t* count) override;
  std::int32_t LoadFont(const void* buffer, std::uint32_t bufSize, std::int32_t style, double size, bool embed,
                        std::int32_t codePage) override;
  std::int32_t LoadFontExA(const char* filePath, std::uint32_t index, std::int32_t style, double size, bool embed,
                           std::int32_t codePage) override;
  std::int32_t LoadFontExW(const std::uint16_t* filePath, std::uint32_t index, std::int32_t style, double size,
                           bool embed, std::int32_t codePage) override;
  std::int32_t TestGlyphsA(std::int32_t fontIndex, const char* text, std::uint32_t length) override;
  std::int32_t TestGlyphsW(std::int32_t fontIndex, const std::uint16_t* text, std::uint32_t length) override;

 private:
  // Makes a font just loaded active when a page or template is open.
  std::int32_t TakeLoadedFont(DRV_FONT::IFont* font, std::int32_t style, bool embed);
  // A font file by its UTF-8 path of `chars` characters as the caller gave it.
  std::int32_t LoadFontFileUTF8(const char* operation, const char* path, std::uint32_t chars, std::uint32_t index,
                                std::int32_t style, double size, bool embed, std::int32_t codePage);
  // The font a glyph test names (negative: the active one); null after an
  // error report whose code is in `error`.
  DRV_FONT::IFont* GlyphTestFont(std::int32_t fontIndex, std::int32_t& error);

  // =====================================================================
  // Images: insertion from files, memory and raw rows, placing, masks,
  // probes of image files and the image settings.
  // =====================================================================
 public:
  double CalcWidthHeight(double orgWidth, double orgHeight, double scaledWidth, double scaledHeight) override;
  std::int32_t GetImageCountA(const char* fileName) override;
  std::int32_t GetImageCountW(const std::uint16_t* fileName) override;
  std::int32_t GetImageCountEx(const void* buffer, std::uint32_t bufSize) override;
  std::int32_t GetImageHeight(std::int32_t handle) override;
  std::int32_t GetImageWidth(std::int32_t handle) override;
  std::int32_t GetImageObjCount() override;
  std::int32_t InsertBMPFromBuffer(double posX, double posY, double scaleWidth, double scaleHeight,
                                   const void* buffer) override;
  std::int32_t InsertBMPFromHandle(double posX, double posY, double scaleWidth, double scaleHeight,
                                   std::uintptr_t hBitmap) override;
  std::int32_t InsertImage(double posX, double posY, double scaleWidth, double scaleHeight,
                           const char* fileName) override;
  std::int32_t InsertImageExA(double posX, double posY, double scaleWidth, double scaleHeight,
                              const char* fileName, std::uint32_t index) override;
  std::int32_t InsertImageExW(double posX, double posY, double scaleWidth, double scaleHeight,
                              const std::uint16_t* fileName, std::uint32_t index) override;
  std::int32_t InsertImageFromBuffer(double posX, double posY, double scaleWidth, double scaleHeight,
                                     const void* buffer, std::uint32_t bufSize, std::uint32_t index) override;
  std::int32_t InsertRawImage(const void* buffer, std::uint8_t bitsPerPixel, std::uint16_t colorCount,
                              std::int32_t imgWidth, std::int32_t imgHeight, double posX, double posY,
                              double scaleWidth, double scaleHeight) override;
  std::int32_t InsertRawImageEx(double posX, double posY, double scaleWidth, double scaleHeight,
                                const TPDFRawImage* image) override;
  std::int32_t PlaceImage(std::int32_t imgHandle, double posX, double posY, double width, double height) override;
  std::int32_t ReadImageFormatA(const char* fileName, std::int32_t* width, std::int32_t* height,
                                std::int32_t* bitsPerPixel, std::int32_t* useZip, std::uint32_t index) override;
  std::int32_t ReadImageFormatW(const std::uint16_t* fileName, std::int32_t* width, std::int32_t* height,
                                std::int32_t* bitsPerPixel, std::int32_t* useZip, std::uint32_t index) override;
  std::int32_t ReadImageFormatFromBuffer(const void* buffer, std::uint32_t bufSize, std::uint32_t index,
                                         std::int32_t* width, std::int32_t* height, std::int32_t* bitsPerPixel,
                                         std::int32_t* useZip) override;
  std::int32_t ReadImageFormatEx(std::uintptr_t hBitmap, std::int32_t* width, std::int32_t* height,
                                 std::int32_t* bitsPerPixel, std::int32_t* useZip) override;
  std::int32_t ReadImageResolutionA(const char* fileName, std::uint32_t index, std::int32_t* resX,
                                    std::int32_t* resY) override;
  std::int32_t ReadImageResolutionW(const std::uint16_t* fileName, std::uint32_t index, std::int32_t* resX,
                                    std::int32_t* resY) override;
  std::int32_t ReadImageResolutionEx(const void* buffer, std::uint32_t bufSize, std::uint32_t index,
                                     std::int32_t* resX, std::int32_t* resY) override;
  std::int32_t SetColorMask(std::uint32_t imageHandle, const std::int32_t* mask, std::uint32_t count) override;
  std::int32_t AddMaskImage(std::uint32_t baseImage, const void* buffer, std::uint32_t bufSize,
                            std::int32_t stride, std::uint32_t bitsPerPixel, std::uint32_t width,
                            std::uint32_t height) override;
  std::int32_t SetJPEGQuality(std::int32_t value) override;
  std::int32_t SetDefBitsPerPixel(std::uint32_t value) override;

  std::int32_t GetImageObj(std::uint32_t handle, std::int32_t flags, TPDFImage* image) override;
  std::int32_t GetImageObjEx(void* imgObj, std::int32_t flags, TPDFImage* image) override;
  std::int32_t FreeImageObj(std::uint32_t handle) override;
  std::int32_t FreeImageObjEx(void* imgObj) override;
  // A record GetImageObj or GetImageObjEx filled (or a parsing event
  // handed over) taken over by its keeper: its data is its own, and
  // FreeImageObj leaves it alone until ReleaseImageRecord. False when the
  // record's image is not one of the document's or holds nothing to keep.
  bool KeepImageRecord(TPDFImage* image);
  // Gives back what KeepImageRecord took; nothing for an image the document
  // no longer has (its data went with it).
  void ReleaseImageRecord(const TPDFImage* image);
  std::int32_t CreateImageA(const char* fileName, std::int32_t format) override;
  std::int32_t CreateImageW(const std::uint16_t* fileName, std::int32_t format) override;
  std::int32_t AddImage(std::int32_t filter, std::int32_t flags, TPDFImage* image) override;
  std::int32_t CloseImage() override;
  // Encodes the renderer's picture into the open image output.
  std::int32_t EncodeRendered(CRenderer& renderer, std::int32_t filter);

  // Rasterizers on the caller's memory and rendering of pages, annotations
  // and fields into them (cpdf_rasterizers.cpp, cpdf_render_annots.cpp).
  std::int32_t AddRasImage(CRenderer* rasterizer, std::int32_t filter) override;
  CRenderer* CreateRasterizer(unsigned char* const* rows, void* buffer, std::uint32_t width, std::uint32_t height,
                              std::int32_t scanline, std::int32_t pixFmt) override;
  CRenderer* CreateRasterizerEx(std::uintptr_t deviceContext, std::uint32_t width, std::uint32_t height,
                                std::int32_t pixFmt) override;
  CRenderer* NewRasterizer(unsigned char* const* rows, void* buffer, std::uintptr_t deviceContext,
                           std::uint32_t width, std::uint32_t height, std::int32_t scanline, std::int32_t pixFmt);
  std::int32_t RenderPage(CPDFPage* page, CRenderer* rasterizer, TRasterImageRecord* options) override;
  std::int32_t RenderPageEx(std::uintptr_t deviceContext, std::int32_t* x, std::int32_t* y, CPDFPage* page,
                            CRenderer* rasterizer, TRasterImageRecord* options);
  std::int32_t RenderAnnotOrField(std::int32_t handle, bool isAnnot, std::int32_t state, const double* matrix,
                                  std::uint32_t flags, std::int32_t pixFmt, std::int32_t filter,
                                  TPDFBitmap* out) override;
  // Printing through the platform's print target (cpdf_print.cpp); without
  // one printing is not supported.
  std::int32_t PrintPDFFileA(const char* tmpDir, const char* docName, std::uintptr_t deviceContext,
                             std::int32_t flags, const TRectL* margin, const void* params) override;
  std::int32_t PrintPDFFileW(const std::uint16_t* tmpDir, const std::uint16_t* docName,
                             std::uintptr_t deviceContext, std::int32_t flags, const TRectL* margin,
                             const void* params) override;
  void SetPrintTarget(IPrintTarget* target) noexcept { m_PrintTarget = target; }
  const std::uint8_t* GetImageBuffer(std::uint32_t* bufSize) override;
  void FreeImageBuffer() override;

  // The image objects of the document (made on first use).
  CPDFImageList& Images();
  // The document's settings that a new image object takes over.
  TImageSettings ImageSettings() const noexcept;

 private:
  // The resolution scaled by the user matrix.
  float TargetResolution() noexcept;
  // The colour-space kind images are stored in (the fill colour's kind).
  std::int32_t ImageColorKind() noexcept;
  IPDFColorSpace* ImageColorSpace() noexcept;
  void AddImageKeyPrefix(void* key, double scaleWidth, double scaleHeight) const;
  std::int32_t DrawImageAt(CPDFImage* image, double posX, double posY, double w, double h);
  template <class F>
  std::int32_t InsertNewImage(const char* operation, const std::uint8_t* digest, double posX, double posY,
                              F&& fill);
  std::int32_t PlaceFoundImage(const char* operation, CPDFImage* image, double posX, double posY,
                               double scaleWidth, double scaleHeight, bool setDisplaySize);
  std::int32_t InsertImageBytes(const char* operation, const std::uint8_t* data, std::size_t size,
                                const std::uint8_t* digest, double posX, double posY, double scaleWidth,
                                double scaleHeight, std::uint32_t index);
  std::int32_t InsertImageFile(const char* operation, const char* path8, const std::uint16_t* path16,
                               double posX, double posY, double scaleWidth, double scaleHeight,
                               std::uint32_t index);
  std::int32_t CreateImageOutput(const char* path, std::int32_t format);
  // Draws the annotations and fields of a page after its content; counts
  // them on the renderer. Returns -1 when aborted, else 0.
  std::int32_t RenderPageAnnots(CRenderer& renderer, CPDFPage& page, const TRasterImageRecord& options,
                                CGlyphSource* glyphs);
  // Builds the appearance an annotation lacks (or must rebuild) before it is drawn.
  void PrepareAppearanceForRendering(CPDFBaseAnnot& annot);
  // Lends the colour manager to a renderer for one rendering, converting
  // through the document's first output intent when there is one.
  void AttachRenderColorManagement(CRenderer& renderer);

  std::unique_ptr<CImageOutput> m_ImageOutput;  // the image file being written, or null
  IPrintTarget* m_PrintTarget = nullptr;        // not owned; null where nothing prints

  // =====================================================================
  // Layers: optional-content groups and membership dictionaries, layer
  // content on the open page, the layer tree, states, locks, content usage
  // and application events (cpdf_layers.cpp).
  // =====================================================================
 public:
  std::int32_t AddObjectToLayer(std::uint32_t ocHandle, std::int32_t objType, std::int32_t handle) override;
  std::int32_t BeginLayer(std::uint32_t ocHandle) override;
  std::int32_t CreateOCGA(const char* name, bool displayInUI, bool visible, std::int32_t intent) override;
  std::int32_t CreateOCGW(const std::uint16_t* name, bool displayInUI, bool visible, std::int32_t intent) override;
  std::int32_t CreateOCMD(std::int32_t visibility, const std::uint32_t* ocgs, std::uint32_t count) override;
  std::int32_t EndLayer() override;
  IPDFOCGroupNode* AddLayerToDisplTreeA(IPDFOCGroupNode* parent, std::int32_t layer, const char* title) override;
  IPDFOCGroupNode* AddLayerToDisplTreeW(IPDFOCGroupNode* parent, std::int32_t layer,
                                        const std::uint16_t* title) override;
  std::int32_t LockLayer(std::uint32_t layer) override;
  std::int32_t UnLockLayer(std::uint32_t layer) override;
  std::int32_t AddOCGToAppEvent(std::uint32_t handle, std::int32_t events, std::int32_t categories) override;
  std::int32_t DeleteOCGFromAppEvent(std::uint32_t handle, std::int32_t events, std::int32_t categories,
                                     bool delCategoryOnly) override;
  std::int32_t GetOCG(std::uint32_t handle, TPDFOCG* ocg) override;
  std::int32_t GetOCGContUsage(std::uint32_t handle, TPDFOCGContUsage* value) override;
  std::int32_t GetOCGCount() override;
  std::int32_t GetOCGUsageUserName(std::uint32_t handle, std::uint32_t index, const char** nameA,
                                   const std::uint16_t** nameW) override;
  std::int32_t SetOCGContUsage(std::uint32_t handle, const TPDFOCGContUsage* value) override;
  std::int32_t SetOCGState(std::uint32_t handle, bool on, bool saveState) override;
  std::int32_t ApplyAppEvent(std::int32_t event, bool saveResult) override;
  std::int32_t DeleteAppEvents(bool applyEvent, std::int32_t event) override;

  // The document's optional content (the document is made on first use).
  CPDFOCProperties& Layers();

 private:
  CPDFOCGroup* FindOCG(std::uint32_t handle);
  // A group, or a membership dictionary for a handle with bit 0x10000000.
  DOCDRV::CBaseResource* FindLayer(std::uint32_t handle);
  // Text of a layer: 8-bit (UTF-8 with the graphics-state flag) or UTF-16.
  void StoreLayerText(DOCDRV::CString& target, const char* text8, const std::uint16_t* text16);
  std::int32_t CreateOCG(const char* name8, const std::uint16_t* name16, bool displayInUI, bool visible,
                         std::int32_t intent);
  IPDFOCGroupNode* AddLayerToDisplTree(IPDFOCGroupNode* parent, std::int32_t layer, const char* title8,
                                       const std::uint16_t* title16);
  template <class F>
  std::int32_t LayerCall(const char* operation, F&& step);
  std::int32_t CreateCollectionField(std::int32_t colType, std::int32_t column, const char* name8,
                                     const std::uint16_t* name16, const char* key, bool visible, bool editable);
  // A non-empty prefix replaces the one before.
  void StoreColItemPrefix(std::unique_ptr<DOCDRV::CString>& target, const char* prefix8,
                          const std::uint16_t* prefix16);

  // =====================================================================
  // Page labels, article threads and tagged content.
  // =====================================================================
 public:
  std::int32_t AddPageLabelA(std::uint32_t startRange, std::int32_t format, const char* prefix,
                             std::int32_t firstPageNum) override;
  std::int32_t AddPageLabelW(std::uint32_t startRange, std::int32_t format, const std::uint16_t* prefix,
                             std::int32_t firstPageNum) override;
  void DeletePageLabels() override;
  std::int32_t GetPageLabel(std::int32_t index, TPDFPageLabel* label) override;
  std::int32_t GetPageLabelCount() override;
  std::int32_t CreateArticleThreadA(const char* threadName) override;
  // Portable collections (cpdf_collections.cpp).
  std::int32_t CheckCollection() override;
  std::int32_t CreateCollection(std::int32_t view) override;
  std::int32_t CreateCollectionFieldA(std::int32_t colType, std::int32_t column, const char* name, const char* key,
                                      bool visible, bool editable) override;
  std::int32_t CreateCollectionFieldW(std::int32_t colType, std::int32_t column, const std::uint16_t* name,
                                      const char* key, bool visible, bool editable) override;
  std::int32_t CreateColItemDate(std::int32_t embFile, const char* key, std::int64_t value,
                                 const char* prefix) override;
  std::int32_t CreateColItemNumber(std::int32_t embFile, const char* key, double value, const char* prefix) override;
  std::int32_t CreateColItemStringA(std::int32_t embFile, const char* key, const char* value,
                                    const char* prefix) override;
  std::int32_t CreateColItemStringW(std::int32_t embFile, const char* key, const std::uint16_t* value,
                                    const std::uint16_t* prefix) override;
  std::int32_t SetColDefFile(std::uint32_t embFile) override;
  std::int32_t SetColSortField(std::uint32_t colField, bool ascendingOrder) override;
  // The document's collection and embedded-files tree, or null.
  CPDFCollection* Collection() const noexcept;
  CPDFNameTree* EmbeddedFileTree() const noexcept;
  std::int32_t CreateArticleThreadW(const std::uint16_t* threadName) override;
  std::int32_t AddArticle(double posX, double posY, double width, double height) override;
  std::int32_t CreateStructureTree() override;
  void DropStructureTree() override;
  bool GetIsTaggingEnabled() override;
  std::int32_t OpenTagA(std::int32_t tag, const char* lang, const char* altText, const char* expansion) override;
  std::int32_t OpenTagW(std::int32_t tag, const char* lang, const std::uint16_t* altText,
                        const std::uint16_t* expansion) override;
  std::int32_t CloseTag() override;
  // Gives the innermost open structure element an ID (a byte string unique
  // in the document), listed in the tree's /IDTree.
  std::int32_t SetTagID(const char* id);
  // Associates an embedded file (its index in the embedded-files tree,
  // with a relationship ar*) with the innermost open structure element.
  std::int32_t AssociateEmbFileWithTag(std::int32_t relationship, std::uint32_t embFile);
  // The element open innermost in the content being drawn; null, with the
  // result of reporting why under the operation in `rc`, when there is none.
  CPDFStructElem* InnermostOpenTag(const char* operation, std::int32_t& rc);

  // The structure tree that tagging operations record into, or null.
  CPDFStructTreeRoot* CurrentStructTree() const noexcept;
  // The content writer's tagger (CContentWriter::SetUntaggedTagger): opens a
  // figure or paragraph element at the outermost level for an image or a
  // text object drawn outside any tag of the open target, and gives the
  // line that begins its marked-content sequence; empty where such
  // content is not tagged. Throws engine errors.
  static std::string TagUntaggedContent(CContentWriter::TUntagged kind, void* self);
  std::string BeginUntaggedElement(CContentWriter::TUntagged kind);
  // In tagged output, the open page's content was opened for drawing: the
  // page takes its parent-tree key now, ahead of the annotations placed on
  // it. Does nothing without a structure tree or for content begun before
  // it. A failure is reported with the operation and returned.
  std::int32_t BeginPageStructure(const char* operation);
  // In tagged output, a new annotation, link or field widget on a page is
  // recorded in the structure element open in the content being drawn (a
  // new element of its own at the root when none is open) and receives its
  // /StructParent. Does nothing without a structure tree. Throws
  // std::bad_alloc.
  void TagNewAnnot(CPDFBaseAnnot& annot);
  // An annotation or field widget is deleted: the structure tree lets it go,
  // and an element that held nothing else leaves the tree and the bookmarks
  // that named it.
  void UntagAnnot(const DOCDRV::CBaseObject& annot) noexcept;
  // The same for the tagged content of a page or template that is deleted.
  // Throws std::bad_alloc.
  void UntagContent(const CPDFTemplate& content);

 private:
  std::int32_t AddPageLabel(std::uint32_t startRange, std::int32_t format, const char* prefix8,
                            const std::uint16_t* prefix16, std::int32_t firstPageNum);
  std::int32_t CreateArticleThread(const char* title8, const std::uint16_t* title16);
  std::int32_t OpenTag(std::int32_t tag, const char* lang, const char* alt8, const std::uint16_t* alt16,
                       const char* expansion8, const std::uint16_t* expansion16);
  // A page is being deleted: its beads and its tagged content go with it.
  void ForgetPageNavigation(CPDFPage* page);
  // Pages were exchanged, moved or deleted: references to pages by index
  // that import files made, and the import file's record of where its pages
  // went, follow each page to its new index (-1: deleted).
  void PagesRearranged(const std::function<std::int32_t(std::int32_t)>& newIndex);
  // Drops what would be written empty, numbers page labels, threads and the
  // structure tree, and tells the catalog what to refer to.
  std::int32_t NumberNavigation(std::int32_t next);
  void WriteNavigation(DOCDRV::CStream& out);

  // =====================================================================
  // Navigation: bookmarks, actions and their trigger events, named
  // destinations and document scripts (cpdf_bookmarks.cpp,
  // cpdf_actions.cpp, cpdf_action_events.cpp, cpdf_named_dests.cpp).
  // =====================================================================
 public:
  std::int32_t AddBookmarkA(const char* title, std::int32_t parent, std::uint32_t destPage, bool open) override;
  std::int32_t AddBookmarkW(const std::uint16_t* title, std::int32_t parent, std::uint32_t destPage, bool open) override;
  std::int32_t AddBookmarkExA(const char* title, std::int32_t parent, std::uint32_t namedDest, bool open) override;
  std::int32_t AddBookmarkExW(const std::uint16_t* title, std::int32_t parent, std::uint32_t namedDest, bool open) override;
  std::int32_t AddBookmarkEx2A(const char* title, std::int32_t parent, const void* namedDest, bool unicode, bool open) override;
  std::int32_t AddBookmarkEx2W(const std::uint16_t* title, std::int32_t parent, const void* namedDest, bool unicode, bool open) override;
  std::int32_t ChangeBookmarkA(std::int32_t handle, const char* text, std::int32_t parent, std::uint32_t destPage, bool open) override;
  std::int32_t ChangeBookmarkW(std::int32_t handle, const std::uint16_t* text, std::int32_t parent, std::uint32_t destPage, bool open) override;
  std::int32_t DeleteBookmark(std::int32_t handle) override;
  std::int32_t ExchangeBookmarks(std::int32_t first, std::int32_t second) override;
  std::int32_t FindBookmark(std::int32_t destPage, const void* text, bool unicode) override;
  std::int32_t FindNextBookmark() override;
  std::int32_t GetBookmark(std::int32_t handle, TBookmark* bookmark) override;
  std::int32_t GetBookmarkCount() override;
  std::int32_t SetBookmarkDest(std::int32_t handle, std::int32_t destType, double a, double b, double c, double d) override;
  std::int32_t SetBookmarkStyle(std::int32_t handle, std::int32_t style, std::uint32_t rgbColor) override;
  std::int32_t CreateGoToAction(std::int32_t destType, std::uint32_t pageNum, double a, double b, double c, double d) override;
  std::int32_t CreateGoToActionEx(std::uint32_t namedDest) override;
  std::int32_t CreateGoToRActionA(const char* fileName, std::uint32_t pageNum) override;
  std::int32_t CreateGoToRActionW(const std::uint16_t* fileName, std::uint32_t pageNum) override;
  std::int32_t CreateGoToRActionExA(const char* fileName, const char* destName, bool newWindow) override;
  std::int32_t CreateGoToRActionExW(const char* fileName, const std::uint16_t* destName, bool newWindow) override;
  std::int32_t CreateGoToRActionUA(const std::uint16_t* fileName, const char* destName, bool newWindow) override;
  std::int32_t CreateGoToRActionUW(const std::uint16_t* fileName, const std::uint16_t* destName, bool newWindow) override;
  std::int32_t CreateGoToEActionA(std::int32_t location, const char* source, std::uint32_t srcPage, const char* target,
                                  const char* destName, std::uint32_t destPage, bool newWindow) override;
  std::int32_t CreateGoToEActionW(std::int32_t location, const std::uint16_t* source, std::uint32_t srcPage,
                                  const std::uint16_t* target, const std::uint16_t* destName, std::uint32_t destPage,
                                  bool newWindow) override;
  std::int32_t CreateLaunchAction(std::int32_t operation, const char* fileName, const char* defDir, const char* param, bool newWindow) override;
  std::int32_t CreateLaunchActionExA(const char* fileName, bool newWindow) override;
  std::int32_t CreateLaunchActionExW(const std::uint16_t* fileName, bool newWindow) override;
  std::int32_t CreateImpDataActionA(const char* dataFile) override;
  std::int32_t CreateImpDataActionW(const std::uint16_t* dataFile) override;
  std::int32_t CreateJavaScriptActionA(const char* script) override;
  std::int32_t CreateJavaScriptActionW(const std::uint16_t* script) override;
  std::int32_t CreateNamedAction(std::int32_t action) override;
  std::int32_t CreateURIAction(const char* url) override;
  std::int32_t CreateResetAction() override;
  std::int32_t CreateSubmitAction(std::int32_t flags, const char* url) override;
  std::int32_t CreateSetOCGStateAction(const std::uint32_t* on, std::uint32_t onCount, const std::uint32_t* off, std::uint32_t offCount, const std::uint32_t* toggle, std::uint32_t toggleCount, bool preserveRB) override;
  std::int32_t ChangeJavaScriptActionA(std::int32_t handle, const char* text) override;
  std::int32_t ChangeJavaScriptActionW(std::int32_t handle, const std::uint16_t* text) override;
  std::int32_t GetActionType(std::int32_t handle) override;
  std::int32_t GetActionCount() override;
  std::int32_t AddActionToObj(std::int32_t objType, std::int32_t event, std::int32_t actHandle, std::int32_t objHandle) override;
  std::int32_t DeleteActionFromObj(std::int32_t objType, std::int32_t actHandle, std::int32_t objHandle) override;
  // The field of a handle of the document's form, null when there is none.
  CPDFBaseField* FieldAt(std::int32_t handle);
  std::int32_t DeleteActionFromObjEx(std::int32_t objType, std::int32_t objHandle, std::int32_t actIndex) override;
  std::int32_t GetObjActionCount(std::int32_t objType, std::int32_t objHandle) override;
  std::int32_t GetActionHandle(std::int32_t objType, std::int32_t objHandle, std::int32_t actIndex) override;
  std::int32_t GetActionTypeEx(std::int32_t objType, std::int32_t objHandle, std::int32_t actIndex) override;
  std::int32_t CreateNamedDestA(const char* name, std::uint32_t destPage, std::int32_t destType, double a, double b, double c, double d) override;
  std::int32_t CreateNamedDestW(const std::uint16_t* name, std::uint32_t destPage, std::int32_t destType, double a, double b, double c, double d) override;
  std::int32_t GetNamedDestCount() override;
  std::int32_t GetNamedDest(std::int32_t index, TPDFNamedDest* dest) override;
  std::int32_t AddJavaScriptA(const char* name, const char* script) override;
  std::int32_t AddJavaScriptW(const char* name, const std::uint16_t* script) override;
  std::int32_t GetJavaScriptCount() override;
  std::int32_t AttachFileA(const char* filePath, const char* description, bool compress) override;
  std::int32_t AttachFileW(const std::uint16_t* filePath, const std::uint16_t* description, bool compress) override;
  std::int32_t AttachFileExA(const void* buffer, std::uint32_t bufSize, const char* fileName, const char* description, bool compress) override;
  std::int32_t AttachFileExW(const void* buffer, std::uint32_t bufSize, const std::uint16_t* fileName, const std::uint16_t* description, bool compress) override;
  std::int32_t AssociateEmbFile(std::int32_t destObject, std::int32_t destHandle, std::int32_t relationship, std::uint32_t embFile) override;
  // The dictionary-form file specification at an index of the embedded-files
  // tree, given the relationship; null when there is none, with the result
  // of reporting that under the operation in `rc`.
  IPDFFileSpec* AssociableFile(std::uint32_t embFile, std::int32_t relationship, const char* operation,
                               std::int32_t& rc);
  std::int32_t DeleteEmbeddedFile(std::uint32_t handle) override;
  std::int32_t FindEmbeddedFileA(const char* name) override;
  std::int32_t FindEmbeddedFileW(const std::uint16_t* name) override;
  std::int32_t GetEmbeddedFile(std::uint32_t handle, TPDFFileSpec* record, bool decompress) override;
  std::int32_t GetEmbeddedFileCount() override;
  std::int32_t DeleteAnnotation(std::int32_t handle) override;
  std::int32_t FileLinkA(double posX, double posY, double width, double height, const char* fileName) override;
  std::int32_t FileLinkW(double posX, double posY, double width, double height, const std::uint16_t* fileName) override;
  std::int32_t FreeTextAnnotA(double posX, double posY, double width, double height, const char* author, const char* text, std::int32_t align) override;
  std::int32_t FreeTextAnnotW(double posX, double posY, double width, double height, const std::uint16_t* author, const std::uint16_t* text, std::int32_t align) override;
  std::int32_t GetAnnotCount() override;
  std::int32_t GetAnnotType(std::int32_t handle) override;
  std::int32_t PageLink(double posX, double posY, double width, double height, std::int32_t destPage) override;
  std::int32_t PageLinkEx(double posX, double posY, double width, double height, std::int32_t destType, std::int32_t destPage, double a, double b, double c, double d) override;
  std::int32_t SetAnnotFlags(std::int32_t flags) override;
  std::int32_t TextAnnotA(double posX, double posY, double width, double height, const char* author, const char* text, std::int32_t icon, bool open) override;
  std::int32_t TextAnnotW(double posX, double posY, double width, double height, const std::uint16_t* author, const std::uint16_t* text, std::int32_t icon, bool open) override;
  std::int32_t WebLinkA(double posX, double posY, double width, double height, const char* url) override;
  std::int32_t WebLinkW(double posX, double posY, double width, double height, const std::uint16_t* url) override;
  std::int32_t ChangeAnnotNameA(std::int32_t handle, const char* name) override;
  std::int32_t ChangeAnnotPos(std::int32_t handle, double posX, double posY, double width, double height) override;
  std::int32_t GetAnnotBBox(std::int32_t handle, TPDFBoxRect* bbox) override;
  std::int32_t ChangeAnnotNameW(std::int32_t handle, const std::uint16_t* name) override;
  std::int32_t SetAnnotSubjectA(std::int32_t handle, const char* value) override;
  std::int32_t SetAnnotSubjectW(std::int32_t handle, const std::uint16_t* value) override;
  std::int32_t FlattenAnnots(std::uint32_t flags) override;
  std::int32_t GetPageAnnotCount() override;
  std::int32_t HighlightAnnotA(std::int32_t subType, double posX, double posY, double width, double height, std::uint32_t color, const char* author, const char* subject, const char* comment) override;
  std::int32_t HighlightAnnotW(std::int32_t subType, double posX, double posY, double width, double height, std::uint32_t color, const std::uint16_t* author, const std::uint16_t* subject, const std::uint16_t* comment) override;
  std::int32_t StampAnnotA(std::int32_t subType, double posX, double posY, double width, double height, const char* author, const char* subject, const char* comment) override;
  std::int32_t StampAnnotW(std::int32_t subType, double posX, double posY, double width, double height, const std::uint16_t* author, const std::uint16_t* subject, const std::uint16_t* comment) override;
  std::int32_t SetAnnotStringA(std::int32_t handle, std::int32_t stringType, const char* value) override;
  std::int32_t SetAnnotStringW(std::int32_t handle, std::int32_t stringType, const std::uint16_t* value) override;
  std::int32_t SetAnnotBorderStyle(std::int32_t handle, std::int32_t style) override;
  std::int32_t SetAnnotBorderWidth(std::int32_t handle, double lineWidth) override;
  std::int32_t SetAnnotColor(std::int32_t handle, std::int32_t colorType, std::int32_t colorSpace, std::uint32_t color) override;
  std::int32_t SetAnnotFlagsEx(std::int32_t handle, std::int32_t flags) override;
  std::int32_t SetAnnotHighlightMode(std::int32_t handle, std::int32_t mode) override;
  std::int32_t SetAnnotIcon(std::int32_t handle, std::int32_t icon) override;
  std::int32_t SetAnnotOpenState(std::int32_t handle, bool open) override;
  std::int32_t PageLink3A(double posX, double posY, double width, double height, const char* namedDest) override;
  std::int32_t PageLink3W(double posX, double posY, double width, double height, const std::uint16_t* namedDest) override;
  std::int32_t CircleOrSquareAnnotA(bool circle, double posX, double posY, double width, double height, double lineWidth, std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace, const char* author, const char* subject, const char* comment) override;
  std::int32_t CircleOrSquareAnnotW(bool circle, double posX, double posY, double width, double height, double lineWidth, std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace, const std::uint16_t* author, const std::uint16_t* subject, const std::uint16_t* comment) override;
  std::int32_t LineAnnotA(double x1, double y1, double x2, double y2, double lineWidth, std::int32_t startStyle, std::int32_t endStyle, std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace, const char* author, const char* subject, const char* content) override;
  std::int32_t LineAnnotW(double x1, double y1, double x2, double y2, double lineWidth, std::int32_t startStyle, std::int32_t endStyle, std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace, const std::uint16_t* author, const std::uint16_t* subject, const std::uint16_t* content) override;
  std::int32_t PolygonOrPolyLineAnnotA(bool polyLine, const TFltPoint* vertices, std::uint32_t numVertices, double lineWidth, std::int32_t startStyle, std::int32_t endStyle, std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace, const char* author, const char* subject, const char* content) override;
  std::int32_t PolygonOrPolyLineAnnotW(bool polyLine, const TFltPoint* vertices, std::uint32_t numVertices, double lineWidth, std::int32_t startStyle, std::int32_t endStyle, std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace, const std::uint16_t* author, const std::uint16_t* subject, const std::uint16_t* content) override;
  std::int32_t SetAnnotLineEndStyle(std::int32_t handle, std::int32_t startStyle, std::int32_t endStyle) override;
  std::int32_t CaretAnnotA(double posX, double posY, double width, double height, std::uint32_t color, std::int32_t colorSpace, const char* author, const char* subject, const char* content) override;
  std::int32_t CaretAnnotW(double posX, double posY, double width, double height, std::uint32_t color, std::int32_t colorSpace, const std::uint16_t* author, const std::uint16_t* subject, const std::uint16_t* content) override;
  std::int32_t SetAnnotBorderEffect(std::int32_t handle, std::int32_t effect) override;
  std::int32_t AddInkList(std::int32_t inkAnnot, const TFltPoint* points, std::uint32_t numPoints) override;
  std::int32_t InkAnnotA(const TFltPoint* points, std::uint32_t numPoints, double lineWidth, std::uint32_t color, std::int32_t colorSpace, const char* author, const char* subject, const char* content) override;
  std::int32_t InkAnnotW(const TFltPoint* points, std::uint32_t numPoints, double lineWidth, std::uint32_t color, std::int32_t colorSpace, const std::uint16_t* author, const std::uint16_t* subject, const std::uint16_t* content) override;
  std::int32_t SetAnnotQuadPoints(std::int32_t handle, const TFltPoint* points, std::uint32_t numPoints) override;
  std::int32_t SetAnnotMigrationStateA(std::int32_t handle, std::int32_t state, const char* name) override;
  std::int32_t SetAnnotMigrationStateW(std::int32_t handle, std::int32_t state, const std::uint16_t* name) override;
  std::int32_t SetAnnotOpacity(std::int32_t handle, double opacity) override;
  // 3D annotations, views and go-to-3D-view actions.
  std::int32_t Create3DAnnot(double posX, double posY, double width, double height, const char* author,
                             const char* name, const char* u3dFile, const char* image) override;
  void* Create3DView(std::uint32_t base3DAnnot, const char* name, bool setAsDefault, const double* matrix,
                     double camDistance, std::int32_t renderingMode, std::int32_t lightingScheme) override;
  std::int32_t Create3DBackground(void* iView, std::uint32_t backColor) override;
  std::int32_t Create3DProjection(void* iView, std::int32_t projType, std::int32_t scaleType, double diameter,
                                  double fov) override;
  std::int32_t Set3DAnnotProps(std::uint32_t annot, std::int32_t actType, std::int32_t deActType,
                               std::int32_t instType, std::int32_t deInstType, bool displayToolbar,
                               bool displayModelTree) override;
  std::int32_t Set3DAnnotScript(std::uint32_t annot, const char* value, std::int32_t len) override;
  std::int32_t Create3DGotoViewAction(std::uint32_t base3DAnnot, void* iView, std::int32_t named) override;
  // Rich-media (Flash) annotations: operations of the engine object with
  // flat entry points of their own, not slots of the interface.
  std::int32_t RichMediaAnnotA(double posX, double posY, double width, double height, std::int32_t unused,
                               const char* file, const char* unusedText, const char* flashVars);
  std::int32_t RichMediaAnnotW(double posX, double posY, double width, double height, std::int32_t unused,
                               const std::uint16_t* file, const std::uint16_t* unusedText,
                               const std::uint16_t* flashVars);
  std::int32_t GetAnnot(std::int32_t handle, TPDFAnnotation* annot) override;
  std::int32_t GetAnnotEx(std::int32_t handle, TPDFAnnotationEx* annot) override;
  std::int32_t GetPageAnnot(std::int32_t index, TPDFAnnotation* annot) override;
  std::int32_t GetPageAnnotEx(std::int32_t index, TPDFAnnotationEx* annot) override;
  std::int32_t FileAttachAnnotA(double posX, double posY, std::int32_t icon, const char* author, const char* desc, const char* file, bool compress) override;
  std::int32_t FileAttachAnnotW(double posX, double posY, std::int32_t icon, const std::uint16_t* author, const std::uint16_t* desc, const std::uint16_t* file, bool compress) override;
  std::int32_t CreateAnnotAP(std::int32_t handle) override;
  std::int32_t ChangeLinkAnnot(std::int32_t handle, const char* url) override;
  const char* GetAnnotLink(std::int32_t handle) override;
  std::int32_t FindLinkAnnot(const char* url) override;
  std::int32_t PageLink2(double posX, double posY, double width, double height, std::uint32_t namedDest) override;
  std::int32_t SetLineAnnotParms(std::int32_t handle, std::int32_t fontHandle, double fontSize, const TLineAnnotParms* params) override;
  std::int32_t SetAnnotOrFieldDate(std::int32_t handle, bool isField, std::int32_t type, std::uint32_t dateTime) override;
  std::int32_t ChangeJavaScriptA(std::int32_t handle, const char* script) override;
  std::int32_t ChangeJavaScriptW(std::int32_t handle, const std::uint16_t* script) override;
  std::int32_t ChangeJavaScriptNameA(std::int32_t handle, const char* name) override;
  std::int32_t ChangeJavaScriptNameW(std::int32_t handle, const std::uint16_t* name) override;
  const void* GetJavaScript(std::int32_t handle, std::int32_t* length, std::int32_t* unicode) override;
  const void* GetJavaScriptName(std::int32_t handle, std::int32_t* length, std::int32_t* unicode) override;
  const void* GetJavaScriptEx(const char* name, std::int32_t* length, std::int32_t* unicode) override;
  const void* GetJavaScriptAction(std::int32_t handle, std::int32_t* length, std::int32_t* unicode) override;
  const void* GetJavaScriptAction2(std::int32_t objType, std::int32_t objHandle, std::int32_t actIndex,
                                   std::int32_t* length, std::int32_t* unicode, std::int32_t* objEvent) override;
  void DeleteJavaScripts(bool delJavaScriptActions) override;

  // Form fields (cpdf_field_*.cpp).
  std::int32_t CreateTextField(const char* name, std::int32_t parent, bool multiLine, std::int32_t maxLen, double posX, double posY, double width, double height) override;
  std::int32_t CreateCheckBox(const char* name, const char* expValue, bool checked, std::int32_t parent, double posX, double posY, double width, double height) override;
  std::int32_t CreateRadioButton(const char* name, const char* expValue, bool checked, std::int32_t parent, double posX, double posY, double width, double height) override;
  std::int32_t CreateComboBox(const char* name, bool sort, std::int32_t parent, double posX, double posY, double width, double height) override;
  std::int32_t CreateListBox(const char* name, bool sort, std::int32_t parent, double posX, double posY, double width, double height) override;
  std::int32_t CreateButtonA(const char* name, const char* caption, std::int32_t parent, double posX, double posY, double width, double height) override;
  std::int32_t CreateButtonW(const char* name, const std::uint16_t* caption, std::int32_t parent, double posX, double posY, double width, double height) override;
  std::int32_t CreateSigField(const char* name, std::int32_t parent, double posX, double posY, double width, double height) override;
  std::int32_t CreateGroupField(const char* name, std::int32_t parent) override;
  std::int32_t CreateBarcodeField(const char* name, std::int32_t parent, double posX, double posY, double width, double height, const TPDFBarcode* barcode) override;
  std::int32_t AddValToChoiceFieldA(std::int32_t field, const char* expValue, const char* value, bool selected) override;
  std::int32_t AddValToChoiceFieldW(std::int32_t field, const char* expValue, const std::uint16_t* value, bool selected) override;
  std::int32_t CopyChoiceValues(std::int32_t source, std::int32_t dest, bool share) override;
  std::int32_t AddButtonImageA(std::int32_t btnHandle, std::int32_t state, const char* caption, const char* imgFile) override;
  std::int32_t AddButtonImageW(std::int32_t btnHandle, std::int32_t state, const std::uint16_t* caption, const std::uint16_t* imgFile) override;
  std::int32_t AddButtonImageEx(std::int32_t btnHandle, std::int32_t state, const char* caption, std::uintptr_t hBitmap) override;
  std::int32_t CreateSigFieldAP(std::int32_t sigField) override;
  std::int32_t PlaceSigFieldValidateIcon(std::int32_t sigField, double posX, double posY, double width, double height) override;
  std::int32_t GetFieldCount() override;
  std::int32_t GetNeedAppearance() override;
  std::int32_t SetNeedAppearance(bool value) override;
  std::int32_t FindFieldA(const char* name) override;
  std::int32_t FindFieldW(const std::uint16_t* name) override;
  std::int32_t CheckFieldNames() override;
  std::int32_t GetFieldType(std::int32_t field) override;
  std::int32_t GetFieldGroupType(std::int32_t field) override;
  std::int32_t GetFieldFlags(std::int32_t field) override;
  std::int32_t SetFieldFlags(std::int32_t field, std::int32_t flags, bool reset) override;
  std::int32_t GetFieldName(std::int32_t field, const char** name) override;
  std::int32_t SetFieldNameA(std::int32_t field, const char* newName) override;
  std::int32_t SetFieldNameW(std::int32_t field, const std::uint16_t* newName) override;
  std::int32_t GetFieldToolTip(std::int32_t field, const void** value, std::int32_t* unicode) override;
  std::int32_t SetFieldToolTipA(std::int32_t field, const char* value) override;
  std::int32_t SetFieldToolTipW(std::int32_t field, const std::uint16_t* value) override;
  std::int32_t GetFieldMapName(std::int32_t field, const void** value, std::int32_t* unicode) override;
  std::int32_t SetFieldMapNameA(std::int32_t field, const char* name) override;
  std::int32_t SetFieldMapNameW(std::int32_t field, const std::uint16_t* name) override;
  std::int32_t SetTextFieldValueA(std::int32_t field, const char* value, const char* defValue, std::int32_t align) override;
  std::int32_t SetTextFieldValueW(std::int32_t field, const std::uint16_t* value, const std::uint16_t* defValue, std::int32_t align) override;
  std::int32_t SetTextFieldValueExA(std::int32_t field, const char* value) override;
  std::int32_t SetTextFieldValueExW(std::int32_t field, const std::uint16_t* value) override;
  std::int32_t GetMaxFieldLen(std::int32_t txtField) override;
  std::int32_t SetMaxFieldLen(std::int32_t txtField, std::int32_t maxLen) override;
  std::int32_t SetCheckBoxState(std::int32_t field, bool checked) override;
  std::int32_t GetCheckBoxDefState(std::int32_t field) override;
  std::int32_t SetCheckBoxDefState(std::int32_t field, bool checked) override;
  std::int32_t GetCheckBoxCharEx(std::int32_t field) override;
  std::int32_t GetFieldExpValCount(std::int32_t field) override;
  std::int32_t GetFieldExpValue(std::int32_t field, const char** value) override;
  std::int32_t SetFieldExpValueA(std::int32_t field, std::int32_t valIndex, const char* value, const char* expValue, bool selected) override;
  std::int32_t SetFieldExpValueW(std::int32_t field, std::int32_t valIndex, const std::uint16_t* value, const char* expValue, bool selected) override;
  std::int32_t SetFieldExpValueEx(std::int32_t field, std::int32_t valIndex, bool selected, bool defSelected) override;
  std::int32_t GetFieldTextAlign(std::int32_t field) override;
  std::int32_t SetFieldTextAlign(std::int32_t field, std::int32_t align) override;
  std::int32_t GetFieldBorderStyle(std::int32_t field) override;
  std::int32_t SetFieldBorderStyle(std::int32_t field, std::int32_t style) override;
  double GetFieldBorderWidth(std::int32_t field) override;
  std::int32_t SetFieldBorderWidth(std::int32_t field, double lineWidth) override;
  std::int32_t GetFieldHighlightMode(std::int32_t field) override;
  std::int32_t SetFieldHighlightMode(std::int32_t field, std::int32_t mode) override;
  std::int32_t GetFieldIndex(std::int32_t field) override;
  std::int32_t SetFieldIndex(std::int32_t field, std::int32_t index) override;
  std::int32_t GetFieldOrientation(std::int32_t field) override;
  std::int32_t SetFieldOrientation(std::int32_t field, std::int32_t value) override;
  std::int32_t GetFieldColor(std::int32_t field, std::int32_t colorType, std::int32_t* colorSpace, std::uint32_t* colorValue) override;
  std::int32_t SetFieldColor(std::int32_t field, std::int32_t colorType, std::int32_t colorSpace, std::uint32_t colorValue) override;
  std::uint32_t GetFieldBackColor() override;
  std::uint32_t GetFieldBorderColor() override;
  std::uint32_t GetFieldTextColor() override;
  std::int32_t SetFieldBackColor(std::uint32_t color) override;
  std::int32_t SetFieldBorderColor(std::uint32_t color) override;
  std::int32_t SetFieldTextColor(std::uint32_t color) override;
  std::int32_t SetFieldFontSize(std::int32_t field, double fontSize) override;
  std::int32_t SetFieldFontA(std::int32_t field, const char* name, std::int32_t style, double size, bool embed, std::int32_t codePage) override;
  std::int32_t SetFieldFontW(std::int32_t field, const std::uint16_t* name, std::int32_t style, double size, bool embed, std::int32_t codePage) override;
  std::int32_t SetFieldFontEx(std::int32_t field, std::int32_t handle, double fontSize) override;
  std::int32_t SetFieldBBox(std::int32_t handle, TPDFBoxRect* bbox) override;
  std::int32_t FlattenForm() override;
  std::int32_t LoadFDFDataA(const char* fileName, const char* password, std::uint32_t flags) override;
  std::int32_t LoadFDFDataW(const std::uint16_t* fileName, const char* password) override;
  std::int32_t LoadFDFDataEx(const void* buffer, std::uint32_t bufSize, const char* password, std::uint32_t flags) override;
  std::int32_t GetField(std::int32_t field, TPDFField* record) override;
  std::int32_t GetPageField(std::int32_t index, TPDFField* record) override;
  std::int32_t GetPageFieldCount() override;
  std::int32_t GetFieldEx(std::int32_t field, TPDFFieldEx* record) override;
  std::int32_t GetPageFieldEx(std::int32_t index, TPDFFieldEx* record) override;
  std::int32_t GetFieldExpValueEx(std::int32_t field, std::int32_t valIndex, const char** value, const char** expValue, bool* selected) override;
  std::int32_t GetFieldChoiceValue(std::int32_t field, std::int32_t valIndex, TPDFChoiceValue* value) override;
  std::int32_t GetTextFieldValue(std::int32_t field, const void** value, std::int32_t* valueUnicode, const void** defValue, std::int32_t* defValueUnicode) override;
  // Form actions that name fields (cpdf_field_actions.cpp).
  std::int32_t AddFieldToFormAction(std::int32_t action, std::int32_t field, bool include) override;
  std::int32_t AddFieldToHideAction(std::int32_t hideAct, std::int32_t field) override;
  std::int32_t CreateHideAction(std::int32_t field, bool hide) override;
  std::int32_t GetResetAction(std::int32_t handle, TPDFResetFormAction* action) override;
  std::int32_t GetSubmitAction(std::int32_t handle, TPDFSubmitFormAction* action) override;
  std::int32_t SortFieldsByIndex() override;
  std::int32_t DeleteField(std::int32_t field) override;
  std::int32_t DeleteFieldEx(const char* name) override;
  void DeleteAcroForm() override;
  void DeleteXFAForm() override;
  std::int32_t SetDateTimeFormat(std::int32_t txtField, std::int32_t fmt) override;
  std::int32_t SetNumberFormat(std::int32_t txtField, std::int32_t sep, std::int32_t decPlaces, std::int32_t negStyle, const char* currStr, bool prepend) override;

  // The document's interactive form, made on first use.
  CPDFAcroForm& Form();
  // The form font that stands for a font (or, without one, the font a name
  // names) in default appearances (cpdf_form_fonts.cpp). Null on failure,
  // with the reason in LastError(); never throws.
  DRV_FONT::IFont* SetFormFont(DRV_FONT::IFont* font, const char* name, std::uint32_t style, std::int32_t codePage);
  // The font a field asks for by name: a form font of that name, else one
  // loaded from the font sources of the search order into the form's fonts
  // (in an 8-bit code page with every code of its encoding).
  // Fonts of page text are not searched. Null with the reason in `error`;
  // throws engine errors.
  DRV_FONT::IFont* FindFieldFont(std::uint32_t key, std::uint32_t style, bool embed, std::int32_t codePage,
                                 std::int32_t& error);
  // The form font for a CID-keyed font of an imported document: a host
  // font bound to the Unicode CMap of the font's character collection.
  DRV_FONT::IFont* SetFormCIDFont(DRV_FONT::IFont* font);
  // The Unicode counterpart of a font of a default appearance that is no
  // 8-bit form font: the host font of its name bound, without its program,
  // to the Unicode CMap of its character collection, so that a viewer that
  // sets the text again can type any character. A font that already
  // encodes through a CMap stands for itself. Null when no such CMap or
  // host font can be had (cpdf_form_fonts.cpp).
  DRV_FONT::IFont* FormFontReplacement(DRV_FONT::IFont* font);
  // True for fonts in the 8-bit code pages form fonts use (1252, Mac Roman,
  // PDFDocEncoding); default appearances in other fonts are remapped.
  static bool IsEightBitFormFont(const DRV_FONT::IFont& font);
  // Flags an annotation or field whose default appearance takes the font
  // for remapping when the font is no 8-bit form font, else clears the flag.
  static void MarkFontRemap(CPDFBaseAnnot& annot, const DRV_FONT::IFont& font);
  // Default appearances flagged for remapping name their font's Unicode
  // counterpart, listed in the form's /DR, once the appearances are built:
  // the appearances keep the font they were drawn with.
  void RemapFormFonts();
  // Remaps one default appearance whose font is `font`; false when the
  // document was given up.
  bool RemapFormFont(CPDFDefaultAppearance& da, DRV_FONT::IFont* font);
  // Marks a font found for fields as a form font (full encoding); null when
  // reporting that the font forbids editing gave up the document.
  DRV_FONT::IFont* AdoptFormFont(DRV_FONT::IFont& font);
  // The host font of a font's name bound to a Unicode CMap without its
  // program; null when the CMap or the font cannot be had, and with
  // `failed` set when an error stopped the search (kept in LastError()).
  DRV_FONT::IFont* LoadFormCIDFont(DRV_FONT::IFont& font, const char* cmapName, bool& failed);
  // The resource name under which the form lists a form font (added once).
  std::string AddFormFontResource(DRV_FONT::IFont* font);
  // Lists a form font under a resource name a default-appearance string of
  // an input file gives it; an earlier font of that name stays. `standsFor`
  // is the imported font of /DR it was made from, if any.
  void AddFormFontResource(DRV_FONT::IFont* font, const std::string& resourceName,
                           DRV_FONT::IFont* standsFor = nullptr);
  // The form font for a resource name that /DR does not list: the standard
  // font a viewer's abbreviation (HeBo, TiRo, Cour ...) stands for, else the
  // font of that name; listed under the name. Null when none can be had.
  DRV_FONT::IFont* FormFontForResource(const std::string& resourceName);

 private:
  template <class F>
  std::int32_t FieldCall(const char* operation, F&& step);
  CPDFBaseField& CheckedField(std::int32_t handle);
  void CheckNoXFA();
  // Text of a field member from 8-bit (UTF-8 with the graphics-state flag)
  // or UTF-16 text; without keepUnicode stored as 8-bit text. Empty or
  // null text removes the value.
  void StoreFieldText(DOCDRV::CString& target, const char* text8, const std::uint16_t* text16, bool keepUnicode);
  // The common frame of the widget creators; `init` runs the kind steps.
  template <class Field, class Init>
  std::int32_t CreateWidget(const char* operation, std::unique_ptr<Field> field, const char* name,
                            std::int32_t parent, double posX, double posY, double width, double height, Init init);
  // Puts a new field into the tree by name and parent; throws.
  void InsertField(CPDFBaseField& field, const char* name, std::int32_t parent);
  // A parent node of the widget's class for the widget and a new field.
  CPDFBaseField& CreateParentField(CPDFBaseField& widget, CPDFBaseField& field);
  CPDFBaseField* FindTopField(const DOCDRV::CString& name, bool nodesOnly);
  CPDFBaseField* FindKidField(CPDFBaseField* parent, const DOCDRV::CString& name);
  void SetFieldDA(CPDFBaseField& field, std::int32_t align, bool textState);
  std::int32_t FindFieldByName(const DOCDRV::CString& name);
  void DeleteFieldObject(CPDFBaseField& field);
  // Attaches a new JavaScript action with the script to the field for the event.
  void AddFieldScript(CPDFBaseField& field, std::int32_t event, const std::string& script);
  void FillFieldRecord(CPDFBaseField& field, TPDFField& record);
  // The field an index of the open page names (bit 0x40000000: a position
  // among all annotations); null for an annotation that is no field; throws.
  CPDFBaseField* PageFieldAt(std::int32_t index);
  // Empties the field lists of hide, reset-form and submit-form actions
  // before the fields they name go away.
  void ForgetFieldsInActions();
  // A deleted field leaves the field lists of reset, submit and hide
  // actions; a hide action left without fields is unlinked from whatever
  // refers to it (it would hide nothing, or everything, in a viewer).
  void ForgetFieldInActions(const CPDFBaseField& field);
  // Takes the action out of every chain, action slot and event list of the
  // document; what followed it in a chain takes its place.
  void UnlinkAction(IAction* action);
  // Calls the first visitor with every chain of actions an object of the
  // document owns, the second with every additional-actions list.
  template <class Chain, class List>
  void ForEachActionOwner(Chain&& chain, List&& list);
  // True when the follower, added to the action's own chain, would be run
  // twice, or in a cycle, by some chain that runs the action.
  bool FollowerWouldRepeat(const IAction* action, const IAction* follower);
  // Appends the action to the chain an object runs: after the last action
  // of its first action's /Next chain, which every object running that
  // chain shares. 0 or the error code.
  std::int32_t AppendToOwner(CPDFActionChain& chain, IAction* action);
  // The same for an event of an additional-actions list: a first action
  // for the event starts a chain of its own.
  std::int32_t AppendToEvent(CPDFActionList& list, std::int32_t event, IAction* action);
  // Field fonts (cpdf_field_fonts.cpp).
  std::int32_t SetFieldFontKey(std::int32_t field, std::uint32_t key, std::int32_t style, double size, bool embed,
                               std::int32_t codePage, const char* nameA, const std::uint16_t* nameW);
  void UseFieldFont(CPDFBaseField& field, DRV_FONT::IFont* font, double size);
  std::int32_t SetTextValue(const char* operation, std::int32_t field, const char* value8, const std::uint16_t* value16,
                            const char* def8, const std::uint16_t* def16, bool withDefault, std::int32_t align);
  // Appearance streams of fields (cpdf_field_appearance.cpp, cpdf_field_button_appearance.cpp).
  // Builds the appearances of every widget that changed; throws engine errors.
  void BuildFieldAppearances();
  // Merges an FDF file in memory into the form; reported as "LoadFDFData".
  std::int32_t ImportFDF(const std::uint8_t* data, std::uint64_t size, const char* password);
  void BuildFieldAppearance(CPDFBaseField& field);
  void BuildTextFieldAppearance(CPDFTextField& field, double width, double height);
  void BuildChoiceFieldAppearance(CPDFChoiceField& field, double width, double height);
  void DrawListRows(CPDFChoiceField& field, const CPDFChoiceValues& options,
                    const std::vector<std::unique_ptr<DOCDRV::CString>>& selected, double width, double height);
  void BuildCheckBoxAppearance(CPDFCheckBox& field, double width, double height);
  void BuildButtonAppearance(CPDFButton& field, double width, double height);
  void BuildSigFieldAppearance(CPDFSigField& field, double width, double height);
  // Runs field drawing bottom-up with 8-bit text as it is, restoring the
  // caller's state and open targets; throws / reports under the operation.
  void WithFieldDrawingState(const std::function<void()>& draw);
  std::int32_t RunFieldDrawing(const char* operation, const std::function<void()>& draw);
  // Push-button images (cpdf_field_button_images.cpp).
  std::int32_t AddButtonImage(std::int32_t btnHandle, std::int32_t state, const char* caption8,
                              const std::uint16_t* caption16, const char* file8, const std::uint16_t* file16,
                              std::uintptr_t bitmap, bool fromBitmap);
  // The appearance of one state: frame, image and the state's caption.
  void BuildButtonImageState(CPDFButton& field, CPDFTemplate& image, std::int32_t state, double width, double height);
  // The normal icon scaled proportionally into the box.
  void DrawButtonIcon(CPDFButton& field, CPDFTemplate& icon, double width, double height);
  // Draws a template into the open one at (x, y) with that size; a zero
  // extent keeps the template's proportions. Throws engine errors.
  void PlaceFieldTemplate(CPDFTemplate& tpl, double x, double y, double width, double height);
  // Stacks a layer of the open template's own size onto it, unscaled and
  // with the state it finds. Throws engine errors.
  void StackFieldLayer(CPDFTemplate& layer);
  // An upright template of the size with a resource name, opened for drawing.
  CPDFTemplate* BeginLayerTemplate(double width, double height, const char* name);
  // A template of the widget's box that becomes the drawing target, turned
  // by the widget's rotation; EndFieldTemplate closes it.
  CPDFTemplate* BeginFieldTemplate(const CPDFBaseField& field, double width, double height);
  void EndFieldTemplate();
  // Operators of the field's own (frames, marked content) in the open template.
  void WriteFieldOperators(const std::string& operators);
  TFieldFrame FieldFrame(const CPDFBaseField& field, double width, double height, bool down) const;
  // The default appearance a field uses: its own or inherited one, else the form's.
  CPDFDefaultAppearance& FieldDA(CPDFBaseField& field);
  void SelectFieldFont(const CPDFDefaultAppearance& da, double size);
  void ApplyFieldFontSize(double size);
  void SetFieldFillColor(const TAnnotColor& color);
  double FieldTextWidth(const std::u16string& text);
  void WriteFieldText(double x, double y, const std::u16string& text);
  // The font size of an automatic (0) or fixed size for the box.
  double ComputeFieldFontSize(CPDFBaseField& field, const CPDFDefaultAppearance& da, double inset, double width,
                              double height, const std::u16string* text, bool multiline, std::int32_t checkChar);
  void DrawFieldText(CPDFBaseField& field, const std::u16string& text, std::int32_t maxLen, double dx, double dy,
                     double width, double height, bool multiline, bool comb);
  // The font of the field's default appearance lacks a character of the
  // text: a host font that has them (FindFontForText) becomes the field's
  // font (its own default appearance names it) and the current font. False when the
  // font has every character or nothing better is found.
  bool UseFieldFallbackFont(CPDFBaseField& field, const std::u16string& text, double size);
  // A font that covers the text in the requested style of `font`: a
  // document font with every glyph, else a host font of the search order
  // whose Unicode ranges hold those of the text. Null without a catalogued
  // CMap, for a text of control characters only or when nothing covers it;
  // fatal errors are thrown, others give null.
  DRV_FONT::IFont* FindFontForText(DRV_FONT::IFont* font, const std::uint16_t* text, std::uint32_t length);
  // Frame and mark of one check-box state.
  void DrawCheckSymbol(CPDFCheckBox& field, const CPDFDefaultAppearance& da, double width, double height,
                       std::int32_t mark);

  // Colours of fields created later: value and colour-space kind.
  std::uint32_t m_FieldBackColor = 0xFFFFFFF1u;
  std::int32_t m_FieldBackSpace = 0;
  std::uint32_t m_FieldBorderColor = 0;
  std::int32_t m_FieldBorderSpace = 0;
  std::uint32_t m_FieldTextColor = 0;
  std::int32_t m_FieldTextSpace = 0;
  std::string m_FieldExpValue;  // the text GetFieldExpValue returns
  std::string m_FieldExValue;     // the display text GetFieldExpValueEx returns
  std::string m_FieldExExpValue;  // the export value GetFieldExpValueEx returns

 public:

  // The document's actions, destinations, outline and name trees.
  CPDFNavigation& Navigation();
  // A top-level bookmark to the page that the open page or template is
  // drawn on, at height y of the current user space (formatted text's
  // bookmark tag). Without such a page nothing is added and 0 is returned.
  std::int32_t AddPageBookmark(const char* title8, const std::uint16_t* title16, double y);

 private:
  // Text of a navigation object: 8-bit (UTF-8 with the graphics-state
  // flag) or UTF-16, stored 8-bit where every character allows.
  void StoreNavText(DOCDRV::CString& target, const char* text8, const std::uint16_t* text16);
  // A launch action to the named file (8-bit or UTF-16 text; an empty name
  // is kept) with a dictionary file specification; its handle.
  std::int32_t AddLaunchFileAction(const char* name8, const std::uint16_t* name16, bool newWindow);
  // UTF-8 text as UTF-16 (empty for null); throws std::bad_alloc when the
  // conversion fails.
  std::u16string NavUTF8Text(const char* text);
  // Converts user coordinates and stores them in the destination by type;
  // page 0 keeps the page. The type stored.
  std::int32_t SetDestination(CPDFDest& dest, std::uint32_t page, std::int32_t type, double a, double b,
                              double c, double d);
  // The destination of a bookmark or go-to action for the caller: explicit,
  // named (resolved) or through the first action. Null when none.
  CPDFDest* ResolveBookmarkDest(const CPDFBookmark& bookmark);
  std::int32_t AddBookmarkTo(const char* operation, const char* title8, const std::uint16_t* title16,
                             std::int32_t parent, IDestination* dest, bool open, bool insert, bool addChildren);
  // A bookmark to the top of a page (page numbers from 1).
  std::int32_t AddBookmarkToPage(const char* title8, const std::uint16_t* title16, std::int32_t parent,
                                 std::uint32_t destPage, bool open);
  std::int32_t AddBookmarkEx(const char* title8, const std::uint16_t* title16, std::int32_t parent,
                             std::uint32_t namedDest, bool open);
  std::int32_t AddBookmarkEx2(const char* title8, const std::uint16_t* title16, std::int32_t parent,
                              const void* namedDest, bool unicode, bool open, bool convertName);
  std::int32_t ChangeBookmark(const char* operation, std::int32_t handle, const char* text8,
                              const std::uint16_t* text16, std::int32_t parent, std::uint32_t destPage, bool open);
  // A remote go-to action; decodeUTF8: the 8-bit texts are UTF-8 and go
  // the way of UTF-16 ones.
  std::int32_t CreateGoToR(const char* operation, const char* file8, const std::uint16_t* file16,
                           const char* dest8, const std::uint16_t* dest16, std::uint32_t pageNum, bool named,
                           std::int32_t newWindow, bool decodeUTF8);
  // A dictionary file specification named by 8-bit text that is UTF-8
  // whatever the mode; a name without characters fails with the null
  // string error.
  IPDFFileSpec& AddFileSpecUTF8(const char* fileName);
  std::int32_t CreateNamedDest(const char* name8, const std::uint16_t* name16, std::uint32_t destPage,
                               std::int32_t destType, double a, double b, double c, double d);
  // An embedded go-to action from 8-bit texts (source8 set) or UTF-16 ones.
  std::int32_t CreateGoToE(std::int32_t location, const char* source8, const std::uint16_t* source16,
                           std::uint32_t srcPage, const char* target8, const std::uint16_t* target16,
                           const char* dest8, const std::uint16_t* dest16, std::uint32_t destPage, bool newWindow);
  std::int32_t AddJavaScript(const char* name, const char* script8, const std::uint16_t* script16);
  // Embeds the data under a unique name of the embedded-file tree; the handle.
  std::int32_t AttachData(const char* operation, std::vector<std::uint8_t>&& data, const std::uint16_t* name,
                          const char* name8, const DOCDRV::CString& description, std::int64_t created,
                          std::int64_t modified, bool compress);
  // Embeds the file at the path (bytes handed to the file system as they are)
  // under the name given.
  std::int32_t AttachPath(const std::string& path, const std::u16string& name, const DOCDRV::CString& description,
                          bool compress);
  // A dictionary file specification with its embedded file, not in the name tree.
  IPDFFileSpec& CreateEmbFileSpec(std::vector<std::uint8_t>&& data, const std::uint16_t* name, const char* name8,
                                  const DOCDRV::CString& description, std::int64_t created, std::int64_t modified,
                                  bool compress);
  // The file name of an 8-bit path, as UTF-16: UTF-8 when the bytes are
  // UTF-8, else the engine's 8-bit text.
  std::u16string AnsiPathFileName(const char* path, std::uint32_t length);
  // Loads a whole file to embed with its times; 0 or an error code.
  std::int32_t ReadAttachment(const std::u16string& path, std::vector<std::uint8_t>& data, std::int64_t& created,
                              std::int64_t& modified);
  std::int32_t ReadAttachment(const std::string& path, std::vector<std::uint8_t>& data, std::int64_t& created,
                              std::int64_t& modified);
  // The 8-bit file name GetEmbeddedFile returns for a UTF-16 one.
  std::string m_EmbFileName;
  // Annotations: the frame the creators share and the appearance builder.
  template <class F>
  std::int32_t AnnotCall(const char* operation, F&& step);
  CPDFBaseAnnot& CheckedAnnot(std::int32_t handle);
  CPDFPage& AnnotPage();
  // Appends an annotation to the document's list and the page's array.
  void AdoptAnnot(std::unique_ptr<CPDFBaseAnnot> annot, CPDFTemplate* page);
  void InitAnnot(CPDFBaseAnnot& annot, CPDFTemplate* page, double borderWidth);
  void ConvertRect(double x, double y, double w, double h, float* rect);
  // The rectangle of an icon that stays upright on a page turned by
  // SetOrientationEx; true when the page is turned and the icon is to keep
  // upright through afNoRotate.
  bool ConvertIconRect(double x, double y, double w, double h, float* rect);
  void UserPointToPage(double x, double y, long double& px, long double& py);
  // Turns an annotation or field widget to a multiple of 90 degrees: its
  // rectangle is turned back to 0 degrees, then counter-clockwise by the
  // angle about the corner the caller's coordinates place it by (lower
  // left, upper left in top-down mode), as its content turns. The same
  // angle changes nothing.
  void RotateAnnot(CPDFBaseAnnot& annot, std::int32_t angle);
  // User points (x, y in turn) to page coordinates, in place.
  void PointsToPage(std::vector<float>& values);
  void SetAnnotDates(CPDFMarkupAnnot& annot);
  void AddPopup(CPDFMarkupAnnot& annot, double width, double height);
  void StoreAnnotText(DOCDRV::CString& target, const char* text8, const std::uint16_t* text16);
  void StoreMarkupTexts(CPDFMarkupAnnot& annot, const char* author8, const std::uint16_t* author16,
                        const char* subject8, const std::uint16_t* subject16, const char* content8,
                        const std::uint16_t* content16);
  // Builds the appearance stream of a changed annotation.
  void BuildAnnotAppearance(CPDFBaseAnnot& annot);
  // Writes the squiggles of a squiggly annotation into its appearance,
  // with the pattern and templates they are tiled with as its resources.
  void DrawSquiggles(const CPDFHighlightAnnot& annot, CPDFTemplate& tpl, DOCDRV::CStream& out);
  // Gives an annotation an appearance stream that draws nothing, over its
  // rectangle, in place of any it had (conversions need one for kinds the
  // engine does not draw).
  void BuildEmptyAnnotAppearance(CPDFBaseAnnot& annot);
  void BuildAnnotAppearances();
  // Draws the annotation's normal appearance into a content stream of the
  // page, made on first use; nothing for an empty appearance.
  void DrawAppearanceOnPage(CPDFPage& page, CPDFBaseAnnot& annot, DOCDRV::CStreamObj*& content);
  // Writes an appearance's text into its open template with a standard font.
  void DrawAppearanceLabel(const TAppearanceLabel& label, CPDFTemplate& tpl);
  // Makes the font a label is set in the current font, at the size.
  std::int32_t SelectLabelFont(const TAppearanceLabel& label, double size);
  // The default appearance of a new free-text annotation from the current text state.
  void SetFreeTextDA(CPDFFreeTextAnnot& annot);
  void DeleteAnnotObject(CPDFBaseAnnot& annot, std::int32_t depth);
  std::int32_t ReviewState(std::int32_t handle, std::int32_t state, const char* name8, const std::uint16_t* name16);
  void RaiseToVersion15();
  // The 3D annotation of a handle and the view of a view handle; throw.
  CPDF3DAnnot& Checked3DAnnot(std::uint32_t handle);
  CPDF3DView* Checked3DView(void* handle);
  void Create3DPoster(CPDF3DAnnot& annot, double width, double height, const char* image);
  // The file is opened through its path as given; the asset is named by the
  // file name given, or without one by the 8-bit path's file name.
  std::int32_t RichMediaAnnot(double posX, double posY, double width, double height, const std::string& path,
                              const std::u16string* name, const DOCDRV::CString* flashVars);
  // The bodies shared by the 8-bit and UTF-16 forms of these operations.
  std::int32_t TextNoteAnnot(double posX, double posY, double width, double height, const char* author8,
                             const std::uint16_t* author16, const char* text8, const std::uint16_t* text16,
                             std::int32_t icon, bool open);
  std::int32_t CreateButtonText(const char* name, const char* caption8, const std::uint16_t* caption16,
                                std::int32_t parent, double posX, double posY, double width, double height);
  std::int32_t AddChoiceValue(std::int32_t field, const char* expValue, const char* value8,
                              const std::uint16_t* value16, bool selected);
  std::int32_t LinkAnnot(const char* operation, double x, double y, double w, double h, std::int32_t kind,
                         IAction* action, IDestination* dest);
  // A link to an explicit destination, its errors reported as operation.
  std::int32_t PageLinkTo(const char* operation, double posX, double posY, double width, double height,
                          std::int32_t destType, std::int32_t destPage, double a, double b, double c, double d);
  // Refuses a stroke colour outside the device colour spaces, always or
  // only while new annotations get a border (0xFBFFFE99).
  void CheckLinkBorderColor(bool always);
  // Annotation records and the page-array look-up.
  std::int32_t FillAnnotRecord(const CPDFBaseAnnot& annot, TPDFAnnotation& rec);
  std::int32_t FillAnnotRecordEx(const CPDFBaseAnnot& annot, TPDFAnnotationEx& rec);
  std::int32_t AnnotPageNumber(const CPDFBaseAnnot& annot) const;
  // The same in a given document; 0 without one or for an annotation off its pages.
  static std::int32_t PageNumberIn(const CPDFDocument* doc, const CPDFBaseAnnot& annot);
  CPDFBaseAnnot& CheckedPageAnnot(std::int32_t index);
  // The ink lists of the last extended record of each ink annotation.
  struct TInkRecord {
    std::vector<TPDFInkList> Lists;
    std::vector<const TPDFInkList*> Pointers;
  };
  std::map<std::int32_t, TInkRecord> m_InkRecords;
  // The creator behind both file attachment forms; the texts in one form,
  // the path as the file system takes it and the file name to record.
  std::int32_t FileAttachAnnot(double posX, double posY, std::int32_t icon, const char* author8,
                               const std::uint16_t* author16, const char* desc8, const std::uint16_t* desc16,
                               const std::string& path, const std::u16string& name, bool compress);
  // The script tree when the handle names one of its entries, else null
  // (the invalid handle is reported).
  CPDFNameTree* ScriptTree(const char* operation, std::int32_t handle);
  template <class F>
  std::int32_t NavCall(const char* operation, F&& step);
  // The actions of an object for the enumerating operations: its chain in
  // the order it runs, and its action list (null when it has none).
  std::int32_t FindObjectActions(const char* operation, std::int32_t objType, std::int32_t objHandle,
                                 std::vector<IAction*>& chain, CPDFActionList*& list, bool needList);

  // Bookmark search state.
  std::int32_t m_BookmarkSearchPage = -1;
  std::int32_t m_BookmarkCursor = -1;
  DOCDRV::CString m_BookmarkSearchText;

  // =====================================================================
  // Metafile bitmaps: the image objects the metafile converter draws.
  // =====================================================================
 public:
  // The image object of a metafile bitmap: an identical image of the
  // document (unless duplicate checks are off), or a new one read from the
  // bitmap with CPDFImage::CreateFromMetafileBitmap. It is not drawn. Null
  // on failure, with the code in error and no image left behind; nothing is
  // reported, the converter decides.
  CPDFImage* MetafileBitmapImage(const TMetafileBitmap& bitmap, float resolution, std::int32_t kind,
                                 const DOCDRV::TIntRect* crop, std::int32_t& error);
  // The hatch and bitmap patterns metafile conversions made in the open
  // document, which later conversions paint with again.
  CEMFResourceCache& MetafileHatchPatterns() noexcept { return m_MetafileHatchPatterns; }
  CEMFDigestCache& MetafileBitmapPatterns() noexcept { return m_MetafileBitmapPatterns; }

 private:
  CEMFResourceCache m_MetafileHatchPatterns;
  CEMFDigestCache m_MetafileBitmapPatterns;

  // =====================================================================
  // Metafiles converted into page content.
  // =====================================================================
 public:
  std::int32_t InsertMetafileA(const char* fileName, const TRectL* view, double posX, double posY, double width,
                               double height) override;
  std::int32_t InsertMetafileW(const std::uint16_t* fileName, const TRectL* view, double posX, double posY,
                               double width, double height) override;
  std::int32_t InsertMetafileEx(const void* buffer, std::uint32_t bufSize, const TRectL* view, double posX,
                                double posY, double width, double height) override;
  std::int32_t GetLogMetafileSizeA(const char* fileName, TRectL* rect) override;
  std::int32_t GetLogMetafileSizeW(const std::uint16_t* fileName, TRectL* rect) override;
  std::int32_t GetLogMetafileSizeEx(const void* buffer, std::uint32_t bufSize, TRectL* rect) override;
  std::int32_t SetEMFFrameDPI(std::int32_t dpiX, std::int32_t dpiY) override;
  std::int32_t InsertMetafileFromHandle(const void* handle, const TRectL* view, double posX, double posY,
                                       double width, double height) override;
  std::int32_t ConvertEMFSpoolA(const char* fileName, double leftMargin, double topMargin,
                                std::uint32_t flags) override;
  std::int32_t ConvertEMFSpoolW(const std::uint16_t* fileName, double leftMargin, double topMargin,
                                std::uint32_t flags) override;

  // Subset fonts of print jobs (spool files and the font comments of their
  // metafiles): a GDI subset program is loaded with the full font's glyph
  // numbering and kept under its two identifiers, and delta glyphs with the
  // same identifiers merge into it. The handle of the font loaded, or
  // kSpoolFontInvalid (logged), kSpoolFontMissing (no subset font with the
  // identifiers), or a negative engine error of the loading (reported).
  static constexpr std::int32_t kSpoolFontInvalid = -1, kSpoolFontMissing = -2;
  std::int32_t LoadSpoolSubsetFont(std::uint32_t id1, std::uint32_t id2, const std::uint8_t* data,
                                   std::uint32_t length);
  std::int32_t MergeSpoolDeltaFont(std::uint32_t id1, std::uint32_t id2, const std::uint8_t* data,
                                   std::uint32_t length);

 private:
  // Converts a loaded metafile into the open page or template; failures are
  // reported under "InsertMetafile".
  std::int32_t InsertMetafileData(const std::uint8_t* data, std::uint32_t size, const TRectL* view, double posX,
                                  double posY, double width, double height);
  std::int32_t MetafileSize(const char* operation, const std::uint8_t* data, std::uint32_t size, TRectL* rect);
  // The pages and fonts of a loaded spool file; the count or the error.
  class CEMFSpool;
  std::int32_t ConvertEMFSpoolData(const std::uint8_t* data, std::size_t size, double leftMargin, double topMargin,
                                   std::uint32_t flags);
  std::int32_t m_EMFFrameDPI[2] = {100, 100};
  // Subset fonts of the document by their spool identifiers, in loading
  // order, with the program each was loaded from.
  struct TSpoolSubsetFont {
    std::pair<std::uint32_t, std::uint32_t> Ids;
    std::int32_t Handle;
    std::vector<std::uint8_t> Program;
  };
  std::vector<TSpoolSubsetFont> m_SpoolSubsetFonts;

  // =====================================================================
  // Drawing targets other than the page: templates, tiling patterns and
  // transparency groups; extended graphics states and soft masks.
  // =====================================================================
 public:
  std::int32_t CreateExtGState(TPDFExtGState* gs) override;
  std::int32_t SetExtGState(std::int32_t handle) override;
  std::int32_t BeginTemplate(double width, double height) override;
  std::int32_t BeginTemplateEx(const TPDFBoxRect* bbox, const TPDFMatrix* matrix) override;
  std::int32_t EndTemplate() override;
  std::int32_t EditTemplate(std::int32_t index) override;
  std::int32_t EditTemplate2(std::int32_t handle) override;
  std::int32_t DeleteTemplate(std::int32_t handle) override;
  std::int32_t DeleteTemplateEx(std::int32_t index) override;
  std::int32_t PlaceTemplate(std::int32_t handle, double posX, double posY, double width, double height) override;
  std::int32_t PlaceTemplByMatrix(std::int32_t handle) override;
  std::int32_t PlaceTemplateEx(std::int32_t handle, double posX, double posY, double width, double height) override;
  std::int32_t AutoTemplate(std::int32_t handle, double posX, double posY, double width, double height) override;
  std::int32_t ClearAutoTemplates() override;
  // Places the automatic templates on the page just opened; throws.
  void PlaceAutoTemplates();
  std::int32_t GetTemplCount() override;
  std::int32_t GetTemplHandle() override;
  // The handle of the i-th template resource of the open target, read
  // without opening it (a search passes over the templates it is inside,
  // which cannot be opened again); -1 when there is none.
  std::int32_t TemplateResourceHandle(std::int32_t index) const noexcept;
  // Makes the i-th template resource of the open target the open target so
  // that its content and resources can be read (a search); unlike
  // EditTemplate nothing is written into it. EndReadTemplate goes back to
  // the target it was read from, leaving the template as it was.
  std::int32_t ReadTemplate(std::int32_t index);
  std::int32_t EndReadTemplate();
  double GetTemplWidth(std::int32_t handle) override;
  double GetTemplHeight(std::int32_t handle) override;
  std::int32_t BeginPageTemplate(const char* name, bool useAutoTemplates) override;
  std::int32_t GetContent(const char** buffer) override;
  std::int32_t SetContent(const char* buffer, std::int32_t bufSize) override;
  std::int32_t BeginPattern(std::int32_t patternType, std::int32_t tilingType, double width,
                            double height) override;
  std::int32_t EndPattern() override;
  std::int32_t ApplyPattern(std::int32_t handle, std::int32_t colorMode, std::uint32_t color) override;
  std::int32_t CreateStdPattern(std::int32_t pattern, double lineWidth, double distance, std::uint32_t lineColor,
                                std::uint32_t backColor) override;
  // CreateStdPattern with colours packed in a device space of their own
  // (esDeviceRGB, esDeviceCMYK or esDeviceGray), as the metafile converter
  // writes hatches in its colour model.
  std::int32_t CreateStdPatternIn(std::int32_t colorSpace, std::int32_t pattern, double lineWidth, double distance,
                                  std::uint32_t lineColor, std::uint32_t backColor);
  std::int32_t BeginTransparencyGroup(double x1, double y1, double x2, double y2, bool isolated, bool knockout,
                                      std::int32_t colorSpace, std::int32_t csHandle) override;
  void* CreateSoftMask(std::int32_t transpGroup, std::int32_t maskType, std::uint32_t backColor) override;
  std::int32_t CreateAxialShading(double sX, double sY, double eX, double eY, double sCenter, std::uint32_t sColor,
                                  std::uint32_t eColor, bool extend1, bool extend2) override;
  std::int32_t CreateRadialShading(double sX, double sY, double r1, double eX, double eY, double r2, double sCenter,
                                   std::uint32_t sColor, std::uint32_t eColor, bool extend1, bool extend2) override;
  std::int32_t ApplyShading(std::int32_t shadHandle) override;
  // A shading pattern that paints with the shading, its coordinates moved
  // by the matrix (none: the identity), used like a coloured tiling pattern
  // (ApplyShadingPattern). Its handle, or a negative error code.
  std::int32_t CreateShadingPattern(std::int32_t shadHandle, const TPDFMatrix* matrix);
  // Selects a shading pattern as the fill (colorMode 0), stroke (1) or both
  // (2) colours of the open page or template, as ApplyPattern selects a
  // tiling pattern; other modes change nothing. 0 or a negative error code.
  std::int32_t ApplyShadingPattern(std::int32_t handle, std::int32_t colorMode);
  // A new axial shading between two points in the current fill colour
  // space, registered in the open target's resources; with convert the
  // points are page coordinates of the current mode. Throws engine errors.
  CPDFShading* AddAxialShading(double x0, double y0, double x1, double y1, double sCenter, std::uint32_t sColor,
                               std::uint32_t eColor, bool extend1, bool extend2, bool convert);

  // The page, template, pattern or group that drawing goes into, or null.
  CPDFTemplate* OpenTarget() const noexcept;
  // The template, pattern or group open inside the page (or alone), or null.
  CPDFTemplate* OpenTemplate() const noexcept { return m_OpenTemplate; }
  // Finds an equal ExtGState (never for values with a soft mask) or adds one;
  // with apply it becomes current in the open target. Its index, or a
  // negative engine error code.
  std::int32_t FindOrAddExtGState(const TPDFExtGState& values, bool apply);
  // Ends every template, pattern and group that is still open (the page or
  // the document is closed under them). Throws engine errors.
  void EndOpenTemplates(const char* operation);

 private:
  // What a template, pattern or group keeps of the target it was begun in.
  struct TTargetFrame {
    CContentWriter Writer;
    const CPDFTemplate* WriterTarget = nullptr;
    double OriginX = 0, OriginY = 0, FlipHeight = 0;
    double LineWidth = 1, MiterLimit = 10, TextScaling = 100;
    double CharSpacing = 0, WordSpacing = 0, Leading = 0, TextRise = 0;
    std::int32_t LineCap = 0, LineJoin = 0, DrawDirection = 0, FontWeight = 1000;
    std::int32_t TextDrawMode = 0, FontOrigin = 0;
    DRV_FONT::IFont* ActiveFont = nullptr;
    bool SyntheticBold = false, SyntheticItalic = false, Uncolored = false, UserTarget = true;
  };
  // Makes the template the drawing target with the drawing state of a new
  // page; the parent's writer and state wait in a frame.
  void PushTarget(CPDFTemplate* target, bool uncolored);
  // Finishes the open template's content and returns to its parent; 0 or a
  // reported error.
  std::int32_t PopTarget(const char* operation);
  // The template with the handle, null when out of range.
  CPDFTemplate* TemplateAt(std::int32_t handle) const noexcept;
  // True when the pointer is a soft mask of the document.
  bool IsOwnSoftMask(const void* mask) const noexcept;
  // The i-th template resource of the open target, or null.
  CPDFTemplate* TemplateResourceAt(std::int32_t index) const noexcept;
  std::int32_t OpenTemplateForEditing(const char* operation, CPDFTemplate* target);
  // Attaches the writer to the template just opened by the caller and
  // writes its leading "q"; throws engine errors.
  void OpenTemplateContent();
  std::int32_t EmptyTemplate(CPDFTemplate* target);
  // Opens a page template for drawing like a page: content that was
  // compressed when it was closed becomes plain again. 0 or a reported error.
  std::int32_t OpenPageTemplate(CPDFPage* page, bool useAutoTemplates);
  CPDFPattern* BeginPatternObj(std::int32_t patternType, std::int32_t tilingType, double width, double height);
  // Makes the pattern the fill and/or stroke colour of the open target; a
  // pattern drawn in the open target (or the target itself) is refused.
  std::int32_t SelectPattern(const char* operation, CPDFPattern* pattern, std::int32_t colorMode, std::uint32_t color);

  // A template placed on every page appended after it was registered.
  struct TAutoTemplate {
    double X, Y, Width, Height;
    CPDFTemplate* Template;
  };
  // The scale factors of a placement: natural size for a width or height
  // of 0, the other's aspect ratio when only one is 0.
  static void PlacementScale(double naturalW, double naturalH, double width, double height, double& sx,
                             double& sy) noexcept;

  CPDFTemplate* m_OpenTemplate = nullptr;
  std::vector<TAutoTemplate> m_AutoTemplates;
  std::vector<TTargetFrame> m_ParentFrames;
  bool m_UncoloredTarget = false;  // an uncoloured tiling pattern is open
  // The open target holds the caller's own content (a page, a template or a
  // transparency group), not a pattern cell or an appearance built by the
  // engine: in a tagged document its images and text outside any tag
  // become structure elements of their own.
  bool m_UserTarget = true;
  std::unique_ptr<DOCDRV::CStream> m_ContentBuffer;  // what GetContent hands out, made on first use

  // =====================================================================
  // Spot colours: Separation and DeviceN spaces, their tint transforms
  // (the document's functions) and separation information of pages.
  // =====================================================================
 public:
  std::int32_t CreateSeparationCS(const char* colorant, std::int32_t alternate, std::int32_t handle,
                                  std::uint32_t colorValue) override;
  std::int32_t CreateDeviceNColorSpace(const char* const* colorants, std::uint32_t numColorants,
                                       const char* postScriptFunc, std::int32_t alternate,
                                       std::int32_t handle) override;
  std::int32_t AddDeviceNProcessColorants(std::uint32_t deviceNCS, const char* const* colorants,
                                          std::uint32_t numProcessColorants, std::int32_t processCS,
                                          std::int32_t handle) override;
  std::int32_t AddDeviceNSeparations(std::uint32_t deviceNCS, const char* const* colorants,
                                     const std::int32_t* separationCS, std::uint32_t numSeparations) override;
  std::int32_t ChangeSeparationColor(std::uint32_t csHandle, std::uint32_t newColor, std::int32_t alternate,
                                     std::int32_t altHandle) override;
  std::int32_t RenameSpotColor(const char* colorant, const char* newName) override;
  std::int32_t SetSeparationInfo(std::uint32_t handle) override;
  std::int32_t GetSeparationInfo(const char** colorant, std::int32_t* colorSpace) override;
  std::int32_t DeleteSeparationInfo(bool allPages) override;
  std::int32_t CreateSeparationInfo(std::uint32_t csHandle) override;

  // The document's functions (tint transforms among them).
  CPDFFunctions& Functions() noexcept { return m_Functions; }
  // The separation-information dictionaries of the document.
  const std::vector<std::unique_ptr<CPDFSeparationInfo>>& SeparationInfos() const noexcept { return m_SeparationInfos; }
  // Takes a separation dictionary of an imported page into the document's list.
  CPDFSeparationInfo* AdoptSeparationInfo(std::unique_ptr<CPDFSeparationInfo> info);
  // Forgets the functions and separation information of a freed document.
  void DropSpotColorDocument() noexcept;
  // The Separation, DeviceN or NChannel space of a raw image's (kind,
  // handle); null for other kinds or a handle of another kind.
  IPDFColorSpace* RawImageColorSpace(std::int32_t kind, std::int32_t handle) noexcept;

 private:
  // The alternate space of a (kind, handle) pair of kinds 0..6, marked used;
  // 0 or the error code to report.
  std::int32_t SelectAlternate(std::int32_t kind, std::int32_t handle, std::int32_t handleError,
                               IPDFColorSpace*& space);

  CPDFFunctions m_Functions;
  std::vector<std::unique_ptr<CPDFSeparationInfo>> m_SeparationInfos;

  // =====================================================================
  // Calibrated, Lab and ICC-based colour spaces, output intents and the
  // colour manager.
  // =====================================================================
 public:
  std::int32_t CreateCIEColorSpace(std::int32_t base, const float* whitePoint, const float* blackPoint,
                                   const float* gamma, const float* matrix) override;
  std::int32_t CreateIndexedColorSpace(std::int32_t base, std::int32_t handle, const std::uint8_t* colorTable,
                                      std::uint32_t numColors) override;
  std::int32_t GetColorSpaceObj(std::int32_t handle, TPDFColorSpaceObj* cs) override;
  // Clears the record and describes the space in it; 0 or the engine error
  // met while decoding a profile, table or metadata stream.
  static std::int32_t FillColorSpaceObj(IPDFColorSpace* space, TPDFColorSpaceObj& record);
  std::int32_t CreateICCBasedColorSpaceA(const char* iccFile) override;
  std::int32_t CreateICCBasedColorSpaceW(const std::uint16_t* iccFile) override;
  std::int32_t CreateICCBasedColorSpaceEx(const void* buffer, std::uint32_t bufSize) override;
  std::int32_t AddOutputIntentA(const char* iccFile) override;
  std::int32_t AddOutputIntentW(const std::uint16_t* iccFile) override;
  std::int32_t AddOutputIntentEx(const void* buffer, std::uint32_t bufSize) override;
  std::int32_t DeleteOutputIntent(std::int32_t index) override;
  std::int32_t GetOutputIntent(std::int32_t index, TPDFOutputIntent* intent) override;
  // The flat entries of the output-intent operations.
  std::int32_t AddRenderingIntentA(const char* iccFile) override { return AddOutputIntentA(iccFile); }
  std::int32_t AddRenderingIntentW(const std::uint16_t* iccFile) override { return AddOutputIntentW(iccFile); }
  std::int32_t AddRenderingIntentEx(const void* buffer, std::uint32_t bufSize) override {
    return AddOutputIntentEx(buffer, bufSize);
  }
  std::int32_t InitColorManagementEx(const TPDFColorProfilesEx* profiles, std::int32_t destSpace,
                                     std::int32_t flags) override;
  // The set-up with profiles from files; not a slot of the interface (its
  // flat entry calls the engine object directly).
  std::int32_t InitColorManagement(const TPDFColorProfiles* profiles, std::int32_t destSpace, std::int32_t flags);
  std::int32_t ReplaceICCProfileA(std::int32_t colorSpace, const char* iccFile) override;
  std::int32_t ReplaceICCProfileW(std::int32_t colorSpace, const std::uint16_t* iccFile) override;
  std::int32_t ReplaceFontA(const void* font, const char* name, std::int32_t style, bool nameIsFamily) override;
  std::int32_t ReplaceFontW(const void* font, const std::uint16_t* name, std::int32_t style,
                            bool nameIsFamily) override;
  std::int32_t ReplaceFontExA(const void* font, const char* fontFile, bool embed) override;
  std::int32_t ReplaceFontExW(const void* font, const std::uint16_t* fontFile, bool embed) override;

  // An ICC-based space for the profile in the memory stream (an equal one
  // of the document is reused); its handle or a negative code, unreported.
  std::int32_t CreateICCSpaceFromStream(DOCDRV::CStream& stream, const CICCHeader& header);
  // A new ICC-based space in the colour-space list with an empty profile
  // stream owned by the document; its handle, or a negative error.
  std::int32_t AddICCBasedSpace(CICCBasedColorSpace*& space, CICCProfStream*& profile);
  // The output intent holding the profile; its index or a negative code.
  std::int32_t AddOutputIntentFromStream(DOCDRV::CStream& stream);
  // A Lab space of the document with this white point and range, or a new one; null on failure.
  CLabColorSpace* FindOrCreateLabSpace(const float* whitePoint, const float* range);
  // The document-wide default colour spaces /DefaultGray, /DefaultRGB and
  // /DefaultCMYK (cached, marked used): 0 with the space in out, -1 when
  // there is none, or a negative engine error code (unreported). The
  // callback gets the user value, the type (1 RGB, 2 CMYK) and the handle
  // of a new empty ICC-based space that it is to fill with a profile.
  using TReplaceICCProfile = std::int32_t (*)(const void* data, std::int32_t type, std::int32_t colorSpace);
  std::int32_t GetDefaultGray(IPDFColorSpace*& out);
  std::int32_t GetDefaultRGB(const void* data, TReplaceICCProfile callback, IPDFColorSpace*& out);
  std::int32_t GetDefaultCMYK(const void* data, TReplaceICCProfile callback, IPDFColorSpace*& out);
  // The colour manager, null while colour management is off.
  CColorManager* ColorManager() const noexcept { return m_ColorManager.get(); }

 private:
  std::int32_t CreateICCFromFile(const char* operation, const char* path8, const std::uint16_t* path16);
  std::int32_t ReplaceICCProfileFile(std::int32_t handle, const char* path8, const std::uint16_t* path16);
  // The document's font behind a pointer from outside, null for anything else.
  DRV_FONT::IFont* DocumentFontOf(const void* font);
  // Makes found the replacement of font; 0 or a reported error.
  std::int32_t TakeReplacementFont(const char* operation, DRV_FONT::IFont& font, DRV_FONT::IFont& found, bool embed);
  std::int32_t ReplaceFontByName(DRV_FONT::IFont& font, std::uint32_t key, std::int32_t style, bool nameIsFamily);
  std::int32_t ReplaceFontFileUTF8(DRV_FONT::IFont& font, const char* path, bool embed);
  // Creates or re-initialises the colour manager with init, unless check (the
  // manager's first check of the request) failed; 0 or a reported error.
  template <class Init>
  std::int32_t SetUpColorManagement(const char* operation, std::int32_t check, Init init);
  std::int32_t AddOutputIntentFile(const char* operation, const char* path8, const std::uint16_t* path16);
  // Drops the colour manager and every cached conversion.
  void EndColorManagement() noexcept;
 public:
  // Before the document's colour spaces go: nothing may point to them.
  void ForgetDocumentColorSpaces() noexcept;
 private:

  struct CColorManagerDeleter {
    void operator()(CColorManager* manager) const noexcept;
  };
  std::unique_ptr<CColorManager, CColorManagerDeleter> m_ColorManager;
  CLabColorSpace* m_LabAlternate = nullptr;  // in the colour-space list
  IPDFColorSpace* m_DefaultSpaces[3] = {};  // gray, RGB, CMYK; in the colour-space list
  std::int32_t DefaultSpaceFromProfile(void* profile, const char* name, std::int32_t slot, IPDFColorSpace*& out);
  std::int32_t DefaultSpaceByCallback(const void* data, TReplaceICCProfile callback, std::int32_t type,
                                      std::int32_t slot, IPDFColorSpace*& out);
  // The output intents changed since a renderer loaded their profile.
  bool m_OutputIntentsChanged = false;
};

} // namespace Tarvoni
