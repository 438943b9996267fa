#pragma once

#include <cstdint>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_stream.h"
#include "foundation/drv_string.h"

namespace Tarvoni {

class IObjectWriter;
class CPDFOCProperties;
struct CPDFMarkInfo;
class CPDFNavigation;

// Viewer preference flags (host constants vp*).
enum TViewerPreference : std::uint32_t {
  vpUseNone = 0,
  vpHideToolBar = 1,
  vpHideMenuBar = 2,
  vpHideWindowUI = 4,
  vpFitWindow = 8,
  vpCenterWindow = 16,
  vpDisplayDocTitle = 32,
  vpNonFullScrPageMode = 64,
  vpDirection = 128,
  vpViewArea = 256,
  vpViewClip = 512,
  vpPrintArea = 1024,
  vpPrintClip = 2048,
};

// Additional viewer flags that qualify the flags above (host constants av*).
enum TViewPrefAddVal : std::uint32_t {
  avNone = 0,
  avNonFullScrUseNone = 1,
  avNonFullScrUseOutlines = 2,
  avNonFullScrUseThumbs = 4,
  avDirectionL2R = 8,
  avDirectionR2L = 16,
  avViewPrintArtBox = 32,
  avViewPrintBleedBox = 64,
  avViewPrintCropBox = 128,
  avViewPrintMediaBox = 256,
  avViewPrintTrimBox = 512,
  avNonFullScrUseOC = 1024,
};

enum TDuplexMode : std::int32_t { dpmNone = 0, dpmSimplex = 1, dpmFlipShortEdge = 2, dpmFlipLongEdge = 3 };
enum TPageLayout : std::int32_t {
  plSinglePage = 0, plOneColumn = 1, plTwoColumnLeft = 2, plTwoColumnRight = 3,
  plTwoPageLeft = 4, plTwoPageRight = 5, plDefault = 6,
};
enum TPageMode : std::int32_t {
  pmUseNone = 0, pmUseOutlines = 1, pmUseThumbs = 2, pmFullScreen = 3, pmUseOC = 4, pmUseAttachments = 5,
};

// Viewer preferences and print settings of the catalog.
struct CPDFPrintSettings {
  std::int32_t DuplexMode = dpmNone;
  std::vector<std::vector<char>> Enforce;  // names, each with its leading "/"
  std::uint32_t Flags = 0;                 // vp* flags
  std::int32_t NumCopies = -1;             // -1 not set
  std::int32_t PickTrayByPDFSize = -1;     // -1 not set, 0 false, 1 true
  std::vector<std::int32_t> PageRanges;    // first/last page pairs
  std::int32_t PrintScaling = 0;           // 0 application default, 1 None
  std::uint32_t AddFlags = 0;              // av* flags

  // The /ViewerPreferences entry; nothing when no setting asks for one.
  void Write(DOCDRV::CStream& out) const;
  bool IsEmpty() const noexcept;
};

// The document catalog.
class CPDFCatalog : public DOCDRV::CBaseObject {
 public:
  CPDFCatalog();
  ~CPDFCatalog() override;
  CPDFCatalog(const CPDFCatalog&) = delete;
  CPDFCatalog& operator=(const CPDFCatalog&) = delete;

  // Value 0 clears both flag words; any other value is ORed in together
  // with the additional value, so flags accumulate until cleared.
  void SetViewerPreferences(std::uint32_t value, std::uint32_t additional);
  void SetPrintSettings(std::int32_t duplexMode, std::int32_t pickTrayByPDFSize,
                        std::int32_t numCopies, std::int32_t printScaling,
                        const std::int32_t* ranges, std::int32_t rangeCount);
  const CPDFPrintSettings* PrintSettings() const noexcept { return m_PrintSettings; }
  // The settings record, made with its defaults on first use.
  CPDFPrintSettings& Settings();

  void SetPageLayout(std::int32_t layout) noexcept { m_PageLayout = layout; }
  void SetPageMode(std::int32_t mode) noexcept { m_PageMode = mode; }
  std::int32_t PageLayout() const noexcept { return m_PageLayout; }
  std::int32_t PageMode() const noexcept { return m_PageMode; }
  // Empty text removes the value.
  void SetLanguage(const char* text);
  // The /Lang text, or null.
  const DOCDRV::CString* Language() const noexcept { return m_Language; }
  void SetBaseURI(const char* text);
  const DOCDRV::CString* BaseURI() const noexcept { return m_BaseURI; }
  void SetNeedsRendering(bool value) noexcept { m_NeedsRendering = value; }
  bool NeedsRendering() const noexcept { return m_NeedsRendering; }
  // Dictionaries taken over from imported documents: generic objects whose
  // key tree holds the dictionary (owned by the document).
  void SetExtensions(DOCDRV::CBaseObject* object) noexcept { m_Extensions = object; }
  void SetPieceInfo(DOCDRV::CBaseObject* object) noexcept { m_PieceInfo = object; }
  void SetRequirements(DOCDRV::CBaseObject* object) noexcept { m_Requirements = object; }
  void SetSpiderInfo(DOCDRV::CBaseObject* object) noexcept { m_SpiderInfo = object; }
  DOCDRV::CBaseObject* PieceInfo() const noexcept { return m_PieceInfo; }
  DOCDRV::CBaseObject* Requirements() const noexcept { return m_Requirements; }
  DOCDRV::CBaseObject* SpiderInfo() const noexcept { return m_SpiderInfo; }

  // The document's optional content, written as /OCProperties when a
  // group is in use.
  void SetOptionalContent(CPDFOCProperties* properties) noexcept { m_OCProperties = properties; }
  // Objects written by their own classes that the catalog refers to when
  // they are in use and numbered: the page-label tree, the structure tree
  // root with the mark information written in place, the thread array.
  void SetPageLabels(const DOCDRV::CBaseObject* tree) noexcept { m_PageLabels = tree; }
  void SetStructTreeRoot(const DOCDRV::CBaseObject* root, const CPDFMarkInfo* markInfo) noexcept {
    m_StructTreeRoot = root;
    m_MarkInfo = markInfo;
  }
  void SetThreads(const DOCDRV::CBaseObject* threads) noexcept { m_Threads = threads; }
  void SetCollection(const DOCDRV::CBaseObject* collection) noexcept { m_Collection = collection; }
  // The interactive form, referred to as /AcroForm once it has a number.
  void SetAcroForm(const DOCDRV::CBaseObject* form) noexcept { m_AcroForm = form; }
  // A barcode field needs the ADBE extension level 3 when no other
  // extensions dictionary is kept.
  void SetBarcodeExtension(bool value) noexcept { m_BarcodeExtension = value; }
  // The ADBE extension level the encryption of the output needs (3 for
  // AES-256 revision 5), 0 for none.
  void SetEncryptionExtensionLevel(std::int32_t level) noexcept { m_EncryptionExtensionLevel = level; }
  // The document's outline, name trees, open action and additional actions.
  void SetNavigation(CPDFNavigation* navigation) noexcept { m_Navigation = navigation; }

  void SetPagesNumber(std::int32_t number) noexcept { m_PagesNumber = number; }
  std::int32_t PagesNumber() const noexcept { return m_PagesNumber; }

  // Back to the state of a new document.
  void Clear();
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void Write(IObjectWriter& pdf, DOCDRV::CStream& out);
  // The objects of the optional-content properties, written with the other
  // document objects before the page tree and the catalog.
  void WriteLayerObjects(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  // True when /OCProperties and its objects are to be written; throws for a
  // PDF/A-1 output, which cannot have layers.
  bool HasLayersToWrite(IObjectWriter& pdf) const;

  DOCDRV::CString* m_Language = nullptr;
  DOCDRV::CString* m_BaseURI = nullptr;
  bool m_NeedsRendering = false;
  std::int32_t m_PageLayout = plDefault;
  std::int32_t m_PageMode = pmUseNone;
  std::int32_t m_PagesNumber = 0;
  CPDFPrintSettings* m_PrintSettings = nullptr;
  DOCDRV::CBaseObject* m_Extensions = nullptr;
  DOCDRV::CBaseObject* m_PieceInfo = nullptr;
  DOCDRV::CBaseObject* m_Requirements = nullptr;
  DOCDRV::CBaseObject* m_SpiderInfo = nullptr;
  CPDFOCProperties* m_OCProperties = nullptr;
  const DOCDRV::CBaseObject* m_PageLabels = nullptr;
  const DOCDRV::CBaseObject* m_StructTreeRoot = nullptr;
  const CPDFMarkInfo* m_MarkInfo = nullptr;
  const DOCDRV::CBaseObject* m_Threads = nullptr;
  const DOCDRV::CBaseObject* m_Collection = nullptr;
  const DOCDRV::CBaseObject* m_AcroForm = nullptr;
  bool m_BarcodeExtension = false;
  std::int32_t m_EncryptionExtensionLevel = 0;
  CPDFNavigation* m_Navigation = nullptr;
};

} // namespace Tarvoni
