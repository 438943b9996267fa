/*
 * Collects the document-wide settings and writes them as the PDF catalog dictionary, followed by
 * the objects that dictionary refers to. Setters only store values or pointers; nothing is checked
 * against the output until the write. AssignObjNumbers has to run before Write, because references
 * are written only for objects that are in use and already numbered. Optional content takes a path
 * of its own: its objects go out through WriteLayerObjects, its dictionary through Write, and both
 * ask HasLayersToWrite first. Viewer and print settings live in a separate record that is made on
 * demand and writes itself.
 */
#include "tarvoni/document/pdf_catalog.h"

#include <algorithm>
#include <cstring>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_errors.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"
#include "tarvoni/navigation/pdf_navigation.h"
#include "foundation/drv_compr_stream.h"

namespace Tarvoni {

namespace {

// Sets or removes an owned string. Null and empty text both delete it and null the pointer, which
// is what later makes Write leave the key out. An existing string object is reused for new text,
// and a negative result from SetValue becomes an exception.
void SetOptionalText(DOCDRV::CString*& field, const char* text) {
  if (!text || !*text) {
    delete field;
    field = nullptr;
    return;
  }
  if (!field) field = new DOCDRV::CString();
  const std::int32_t result =
      field->SetValue(text, static_cast<std::uint32_t>(std::strlen(text)), DOCDRV::CString::kWinAnsi);
  if (result < 0) throw DOCDRV::CDrvException(result);
}
} // namespace

// ------------------------------------------------------------ print settings

bool CPDFPrintSettings::IsEmpty() const noexcept {
  // AddFlags is not tested because it only qualifies bits in Flags and writes nothing alone. The
  // copy range mirrors the one in Write: 0 or 6 copies count as not set.
  return Flags == 0 && DuplexMode == dpmNone && (NumCopies < 1 || NumCopies > 5) &&
         PickTrayByPDFSize < 0 && PageRanges.empty() && PrintScaling == 0 && Enforce.empty();
}

void CPDFPrintSettings::Write(DOCDRV::CStream& out) const {
  if (IsEmpty()) return;
  Put(out, "/ViewerPreferences<<");
  if (!Enforce.empty()) {
    Put(out, "/Enforce[");
    // Stored names carry their own slash and the format supplies one, so the first character is
    // skipped.
    for (const auto& name : Enforce) PutF(out, "/%n", name.data() + 1);
    Put(out, "]");
  }
  static const char* const kBoolKeys[] = {"/HideToolbar true", "/HideMenubar true", "/HideWindowUI true",
                                          "/FitWindow true", "/CenterWindow true", "/DisplayDocTitle true"};
  // Bit i belongs to key i, so the table must keep the order of the vp* flags: i = 3 tests 8,
  // vpFitWindow, and writes /FitWindow.
  for (std::uint32_t i = 0; i < 6; ++i)
    if (Flags & (1u << i)) PutText(out, kBoolKeys[i]);
  if (Flags & vpNonFullScrPageMode) {
    // The key is spelt as viewers of this engine's files have always read it.
    if (AddFlags & avNonFullScrUseNone) Put(out, "/NonFullScreenPageMode/UseNone");
    else if (AddFlags & avNonFullScrUseOutlines) Put(out, "/NonFullScreenPageMode/UseOutlines");
    else if (AddFlags & avNonFullScrUseThumbs) Put(out, "/NonFullScreenPageMode/UseThumbs");
    else if (AddFlags & avNonFullScrUseOC) Put(out, "/NonFullScreenPageMode/UseOC");
  }
  // Right to left is the answer whenever avDirectionL2R is absent, whether or not avDirectionR2L
  // is set.
  if (Flags & vpDirection) {
    if (AddFlags & avDirectionL2R) Put(out, "/Direction/L2R");
    else Put(out, "/Direction/R2L");
  }
  // One box serves all four area keys. If several box flags have accumulated, the first in this
  // order wins; without a box flag the area flags write nothing.
  const char* box = nullptr;
  if (AddFlags & avViewPrintArtBox) box = "/ArtBox";
  else if (AddFlags & avViewPrintBleedBox) box = "/BleedBox";
  else if (AddFlags & avViewPrintCropBox) box = "/CropBox";
  else if (AddFlags & avViewPrintMediaBox) box = "/MediaBox";
  else if (AddFlags & avViewPrintTrimBox) box = "/TrimBox";
  if (box) {
    static const char* const kBoxKeys[] = {"/ViewArea", "/ViewClip", "/PrintArea", "/PrintClip"};
    for (std::uint32_t i = 0; i < 4; ++i) {
      // The four area flags are consecutive bits: 256 << 2 is 1024, vpPrintArea, which matches
      // kBoxKeys[2]. Flags 1280 with avViewPrintCropBox therefore gives
      // /ViewArea/CropBox/PrintArea/CropBox.
      if (Flags & (vpViewArea << i)) {
        PutText(out, kBoxKeys[i]);
        PutText(out, box);
      }
    }
  }
  switch (DuplexMode) {
    case dpmSimplex: Put(out, "/Duplex/Simplex"); break;
    case dpmFlipShortEdge: Put(out, "/Duplex/DuplexFlipShortEdge"); break;
    case dpmFlipLongEdge: Put(out, "/Duplex/DuplexFlipLongEdge"); break;
    default: break;
  }
  if (NumCopies >= 1 && NumCopies <= 5) PutF(out, "/NumCopies %d", NumCopies);
  if (PickTrayByPDFSize == 0) Put(out, "/PickTrayByPDFSize false");
  else if (PickTrayByPDFSize == 1) Put(out, "/PickTrayByPDFSize true");
  // At least one first/last pair is needed; further pairs follow in the same flat array, so 1, 3,
  // 7, 9 becomes [1 3 7 9].
  if (PageRanges.size() > 1) {
    PutF(out, "/PrintPageRange[%d %d", PageRanges[0], PageRanges[1]);
    for (std::size_t i = 2; i < PageRanges.size(); ++i) PutF(out, " %d", PageRanges[i]);
    Put(out, "]");
  }
  if (PrintScaling == 1) Put(out, "/PrintScaling/None");
  Put(out, ">>");
}

// ------------------------------------------------------------------ catalog

CPDFCatalog::CPDFCatalog() : DOCDRV::CBaseObject(DOCDRV::otCatalog) {}

// Only these three are owned. The other pointers refer to objects that are kept elsewhere and must
// not be deleted here.
CPDFCatalog::~CPDFCatalog() {
  delete m_Language;
  delete m_BaseURI;
  delete m_PrintSettings;
}

CPDFPrintSettings& CPDFCatalog::Settings() {
  if (!m_PrintSettings) m_PrintSettings = new CPDFPrintSettings();
  return *m_PrintSettings;
}

// Because flags accumulate, a second call can add an alternative without replacing the first:
// avNonFullScrUseNone followed by avNonFullScrUseOC still writes UseNone, which Write tests
// earlier. Call with 0 first to change a choice.
void CPDFCatalog::SetViewerPreferences(std::uint32_t value, std::uint32_t additional) {
  CPDFPrintSettings& settings = Settings();
  if (value == 0) {
    settings.Flags = 0;
    settings.AddFlags = 0;
  } else {
    settings.Flags |= value;
    settings.AddFlags |= additional;
  }
}

// Replaces the print values as a whole but leaves the viewer flags and Enforce alone. rangeCount
// counts pairs, so a count of 2 reads four integers from `ranges`; null or a count below 1 leaves
// no ranges.
void CPDFCatalog::SetPrintSettings(std::int32_t duplexMode, std::int32_t pickTrayByPDFSize,
                                   std::int32_t numCopies, std::int32_t printScaling,
                                   const std::int32_t* ranges, std::int32_t rangeCount) {
  CPDFPrintSettings& settings = Settings();
  settings.DuplexMode = duplexMode;
  settings.PickTrayByPDFSize = pickTrayByPDFSize;
  settings.NumCopies = numCopies;
  settings.PrintScaling = printScaling;
  settings.PageRanges.clear();
  if (ranges && rangeCount > 0)
    settings.PageRanges.assign(ranges, ranges + 2 * static_cast<std::size_t>(rangeCount));
}

void CPDFCatalog::SetLanguage(const char* text) { SetOptionalText(m_Language, text); }
void CPDFCatalog::SetBaseURI(const char* text) { SetOptionalText(m_BaseURI, text); }

// Deletes what the catalog owns and merely forgets the borrowed objects. The optional content and
// navigation pointers stay attached.
void CPDFCatalog::Clear() {
  delete m_Language;
  m_Language = nullptr;
  delete m_BaseURI;
  m_BaseURI = nullptr;
  m_NeedsRendering = false;
  m_PageLayout = plDefault;
  m_PageMode = pmUseNone;
  m_PagesNumber = 0;
  m_Extensions = m_PieceInfo = m_Requirements = m_SpiderInfo = nullptr;
  m_PageLabels = m_StructTreeRoot = m_Threads = nullptr;
  m_Collection = nullptr;
  m_AcroForm = nullptr;
  m_BarcodeExtension = false;
  m_EncryptionExtensionLevel = 0;
  m_MarkInfo = nullptr;
  Reset(true);
  delete m_PrintSettings;
  m_PrintSettings = nullptr;
}

// Threads `next` through every step, each returning the next free number. The form, page labels,
// structure tree, threads and collection are not numbered here; Write looks at the numbers they
// already have.
std::int32_t CPDFCatalog::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // The catalog's own number first, then the objects its keys refer to.
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (m_Navigation) {
    next = m_Navigation->NumberFileObjects(next);
    next = m_Navigation->NumberActionObjects(next);
  }
  if (m_Extensions) next = m_Extensions->NumberExtraKeys(next, mark, numberPass);
  if (m_Navigation) next = m_Navigation->NumberOpenAction(next);
  // Piece, requirement and spider information are written in place in the
  // catalog: only the objects they refer to take numbers.
  for (DOCDRV::CBaseObject* object : {m_PieceInfo, m_Requirements, m_SpiderInfo})
    if (object) next = object->NumberExtraKeys(next, mark, numberPass);
  if (m_OCProperties) {
    // Preparation comes before the numbering of the optional-content objects.
    m_OCProperties->PrepareWrite();
    next = m_OCProperties->AssignObjNumbers(next, mark, numberPass);
  }
  return next;
}

bool CPDFCatalog::HasLayersToWrite(IObjectWriter& pdf) const {
  // The version test applies only when a group will be written, so PDF/A-1 output with unused
  // groups passes.
  const bool layers = m_OCProperties && m_OCProperties->AnyGroupToWrite();
  // PDF/A-1 knows no optional content: without it the content of hidden
  // layers would show. A conversion flattens layers; a file that merely
  // claims PDF/A-1 is refused.
  if (layers && IsPDFA1Version(pdf.PDFVersionCode())) throw DOCDRV::CDrvException(kErrFileContainsLayers);
  return layers;
}

void CPDFCatalog::WriteLayerObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (HasLayersToWrite(pdf)) m_OCProperties->WriteObjects(pdf, out);
}

void CPDFCatalog::Write(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten()) return;
  // Marked before any output, so a repeated call returns at once.
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  PutF(out, "/Type/Catalog/Pages %d 0 R", m_PagesNumber);
  pdf.WriteExtraKeys(this, out, number);
  // A pass-through dictionary is its object's key tree, written in place.
  auto writeInPlace = [&](const char* key, DOCDRV::CBaseObject* object) {
    if (!object) return;
    PutText(out, key);
    bool separator = true;
    pdf.WriteKeyList(number, object->GetExtraKeys(), out, separator);
  };
  // Guards every reference below: a null, unused or unnumbered object gets no key.
  auto written = [](const DOCDRV::CBaseObject* object) {
    return object && object->IsUsed() && object->GetObjNum() > 0;
  };
  if (m_Navigation) {
    m_Navigation->WriteActionsKey(out);
    m_Navigation->WriteFilesKey(out);
  }
  if (written(m_AcroForm)) PutF(out, "/AcroForm %R", m_AcroForm->GetObjNum(), 0);
  if (written(m_Collection)) PutF(out, "/Collection %R", m_Collection->GetObjNum(), 0);
  writeInPlace("/Extensions", m_Extensions);
  // One ADBE entry names the highest level that any feature needs.
  const std::int32_t level = std::max(m_BarcodeExtension ? 3 : 0, m_EncryptionExtensionLevel);
  // An imported dictionary takes precedence, which also keeps /Extensions from appearing twice.
  if (!m_Extensions && level > 0) PutF(out, "/Extensions<</ADBE<</BaseVersion/1.7/ExtensionLevel %d>>>>", level);
  if (m_Language) pdf.WriteStringKey(out, "/Lang", *m_Language, number);
  // The mark information depends on the structure tree: without a root to refer to it is left out
  // as well.
  if (written(m_StructTreeRoot) && m_MarkInfo) m_MarkInfo->Write(out);
  if (DOCDRV::CBaseObject* xmp = pdf.XMPStream()) {
    if (xmp->IsUsed() && xmp->GetObjNum() > 0) PutF(out, "/Metadata %R", xmp->GetObjNum(), 0);
  }
  if (m_Navigation) m_Navigation->WriteDestsKey(out);
  if (m_Navigation) m_Navigation->WriteNamesKey(out);
  if (m_NeedsRendering) Put(out, "/NeedsRendering true");
  if (HasLayersToWrite(pdf)) m_OCProperties->WriteDict(pdf, out, number);
  if (m_Navigation) {
    m_Navigation->WriteOpenActionKey(out);
    m_Navigation->WriteOutlinesKey(out);
  }
  pdf.WriteOutputIntentsKey(out);
  if (written(m_PageLabels)) PutF(out, "/PageLabels %R", m_PageLabels->GetObjNum(), 0);
  static const char* const kLayouts[] = {"/PageLayout/SinglePage",   "/PageLayout/OneColumn",
                                         "/PageLayout/TwoColumnLeft", "/PageLayout/TwoColumnRight",
                                         "/PageLayout/TwoPageLeft",  "/PageLayout/TwoPageRight"};
  // plDefault is 6, outside the table, so a layout that was never set writes no key.
  if (m_PageLayout >= 0 && m_PageLayout <= 5) PutText(out, kLayouts[m_PageLayout]);
  static const char* const kModes[] = {nullptr, "/PageMode/UseOutlines", "/PageMode/UseThumbs",
                                       "/PageMode/FullScreen", "/PageMode/UseOC", "/PageMode/UseAttachments"};
  // Starts at 1 because entry 0, pmUseNone, is null and must not reach PutText.
  if (m_PageMode >= 1 && m_PageMode <= 5) PutText(out, kModes[m_PageMode]);
  writeInPlace("/PieceInfo", m_PieceInfo);
  writeInPlace("/Requirements", m_Requirements);
  writeInPlace("/SpiderInfo", m_SpiderInfo);
  if (written(m_StructTreeRoot)) PutF(out, "/StructTreeRoot %R", m_StructTreeRoot->GetObjNum(), 0);
  if (written(m_Threads)) PutF(out, "/Threads %R", m_Threads->GetObjNum(), 0);
  if (m_BaseURI) {
    // The key text also opens the nested dictionary, which the next line closes.
    pdf.WriteStringKey(out, "/URI<</Base", *m_BaseURI, number);
    Put(out, ">>");
  }
  if (m_PrintSettings) m_PrintSettings->Write(out);
  WriteDictEnd(out);
  // Indirect objects cannot stand inside the catalog dictionary, so they follow once it is closed.
  pdf.WriteReferencedObjects(out, this);
  if (m_Navigation) {
    m_Navigation->WriteActionObjects(pdf, out);
    m_Navigation->WriteFileObjects(pdf, out);
  }
  if (m_Extensions) pdf.WriteReferencedObjects(out, m_Extensions);
  if (m_Navigation) m_Navigation->WriteOpenActionObjects(pdf, out);
  // These dictionaries were written in place above; only the objects they refer to remain, as in
  // AssignObjNumbers.
  for (DOCDRV::CBaseObject* object : {m_PieceInfo, m_Requirements, m_SpiderInfo})
    if (object) pdf.WriteReferencedObjects(out, object);
}

} // namespace Tarvoni
