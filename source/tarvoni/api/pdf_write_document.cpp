// The document of an engine object and the close step that writes it.
#include <cstdint>
#include <cstring>
#include <ctime>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/document/conformance_checks.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/fonts/pdf_font_manager.h"
#include "tarvoni/images/imported_image_recompress.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/document/imported_stream_recode.h"
#include "tarvoni/document/pdf_errors.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"

namespace Tarvoni {

CPDFDocument::~CPDFDocument() = default;

void CPDFDocumentDeleter::operator()(CPDFDocument* doc) const noexcept { delete doc; }

CPDFDocument& CPDF::Doc() {
  if (!m_Doc) m_Doc.reset(new CPDFDocument());
  return *m_Doc;
}

std::int32_t CPDF::PDFVersionCode() const noexcept { return m_Doc ? m_Doc->Version : pvPDF_1_4; }

bool CPDF::CheckImplLimits() const noexcept { return IsPDFAVersion(PDFVersionCode()); }

std::int32_t CPDF::CompressionLevel() const noexcept { return m_Doc ? m_Doc->CompressionLevel : clDefault; }

// ------------------------------------------------------------------ objects

CPDFPage* CPDF::AppendPage() {
  CPDFDocument& doc = Doc();
  auto* page = new CPDFPage(doc.Pages.Count());
  if (!doc.Pages.AddOwned(page)) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  return page;
}

std::int32_t CPDF::PageCount() const noexcept { return m_Doc ? m_Doc->Pages.Count() : 0; }

CPDFPage* CPDF::PageAt(std::int32_t index) const noexcept { return m_Doc ? m_Doc->Pages.At(index) : nullptr; }

CPDFTemplate* CPDF::NewTemplate() {
  CPDFDocument& doc = Doc();
  auto* tpl = new CPDFTemplate(doc.Templates.Count());
  if (!doc.Templates.AddOwned(tpl)) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  const std::int32_t result = tpl->SetRandomName("TL");
  if (result < 0) throw DOCDRV::CDrvException(result);
  return tpl;
}

DOCDRV::CStreamObj* CPDF::NewStreamObject(std::uint32_t growStep) {
  auto* stream = new (std::nothrow) DOCDRV::CStreamObj(growStep);
  if (!stream) return nullptr;
  return Doc().Streams.AddOwned(stream);
}

void CPDF::DeleteStreamObject(DOCDRV::CStreamObj* stream) {
  if (!stream || !m_Doc) return;
  // A job may still be making the stream's data; a failed one gives the
  // plain data back, which goes with the stream.
  if (m_PageCompressor.HasJobs()) m_PageCompressor.Finish();
  DOCDRV::CTArrayE<DOCDRV::CStreamObj>& streams = m_Doc->Streams;
  DOCDRV::CStreamObj** items = streams.Items();
  const std::int32_t count = streams.Count();
  for (std::int32_t i = 0; i < count; ++i) {
    if (items[i] != stream) continue;
    for (std::int32_t j = i; j + 1 < count; ++j) items[j] = items[j + 1];
    items[count - 1] = stream;
    if (m_Doc->XMPStream == stream) m_Doc->XMPStream = nullptr;
    streams.DeleteLast();
    return;
  }
}

DOCDRV::CBaseObject* CPDF::AdoptObject(DOCDRV::CBaseObject* object) {
  if (!object) return nullptr;
  if (!Doc().Objects.AddOwned(object)) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  return object;
}

CPDFOutputIntent* CPDF::AddOutputIntentObject() {
  auto* intent = new CPDFOutputIntent();
  if (!Doc().OutputIntents.AddOwned(intent)) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  return intent;
}

void CPDF::InitExtGState(TPDFExtGState& params) { params = TPDFExtGState{}; }

CPDFExtGState* CPDF::FindOrCreateExtGState(const TPDFExtGState& params) {
  CPDFDocument& doc = Doc();
  for (std::int32_t i = 0; i < doc.ExtGStates.Count(); ++i)
    if (doc.ExtGStates[i]->EqualsParams(params)) return doc.ExtGStates[i];
  auto* gstate = new CPDFExtGState();
  if (!doc.ExtGStates.AddOwned(gstate)) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  const std::int32_t result = gstate->SetRandomName("GS");
  if (result < 0) throw DOCDRV::CDrvException(result);
  gstate->SetFromParams(params);
  return gstate;
}

DOCDRV::CStreamObj* CPDF::XMPStream() const noexcept { return m_Doc ? m_Doc->XMPStream : nullptr; }

// ------------------------------------------------------------ document keys

void CPDF::WriteOutputIntentsKey(DOCDRV::CStream& out) {
  CPDFDocument& doc = Doc();
  bool first = true;
  for (std::int32_t i = 0; i < doc.OutputIntents.Count(); ++i) {
    CPDFOutputIntent* intent = doc.OutputIntents[i];
    if (!intent->IsUsed()) continue;
    PutF(out, first ? "/OutputIntents[%R" : " %R", intent->GetObjNum(), 0);
    first = false;
  }
  if (!first) Put(out, "]");
}

void CPDF::WriteInfo(DOCDRV::CStream& out) {
  CPDFDocument& doc = Doc();
  CPDFDocInfo& info = doc.DocInfo;
  info.SetWritten();
  const std::int32_t number = info.GetObjNum();
  WriteObjHeader(out, number, 0);
  // PDF/X-1a:2003 names its version "PDF/X-1:2003" (ISO 15930-4), as the
  // XMP identification does: the two must agree.
  static const char* const kPDFXVersions[][2] = {
      {"PDF/X-1:2001", "PDF/X-1a:2001"}, {"PDF/X-1:2003", "PDF/X-1a:2003"}, {"PDF/X-3:2002", nullptr},
      {"PDF/X-3:2003", nullptr},         {nullptr, nullptr},                 {"PDF/X-4", nullptr},
  };
  const char* const* pdfxKeys = IsPDFXVersion(doc.Version) ? kPDFXVersions[doc.Version - pvPDFX1a_2001] : nullptr;
  if (pdfxKeys) {
    WriteLiteralKey(out, "/GTS_PDFXVersion", pdfxKeys[0], static_cast<std::uint32_t>(std::strlen(pdfxKeys[0])),
                    number);
    if (pdfxKeys[1])
      WriteLiteralKey(out, "/GTS_PDFXConformance", pdfxKeys[1],
                      static_cast<std::uint32_t>(std::strlen(pdfxKeys[1])), number);
    if (!doc.TrappedSet) Put(out, "/Trapped/False");
  }
  static const char* const kKeys[] = {"/Author", "/Creator", "/Keywords", "/Producer",
                                      "/Subject", "/Title", "/Company"};
  // A custom entry named like a key that this dictionary gets anyway would
  // repeat that key, and readers would take either value: the engine's
  // own entry stands and the custom one is left out.
  auto repeatsOwnKey = [&](const std::string& name) {
    const char* key = name.c_str() + (name[0] == '/' ? 1 : 0);
    if (std::strcmp(key, "CreationDate") == 0 || std::strcmp(key, "ModDate") == 0) return true;
    if (std::strcmp(key, "Trapped") == 0) return doc.TrappedSet || pdfxKeys != nullptr;
    if (pdfxKeys && (std::strcmp(key, "GTS_PDFXVersion") == 0 ||
                     (pdfxKeys[1] && std::strcmp(key, "GTS_PDFXConformance") == 0)))
      return true;
    for (std::int32_t k = diAuthor; k <= diCompany; ++k)
      if (std::strcmp(key, kKeys[k] + 1) == 0) return info.FindEntry(k) != nullptr;
    return false;
  };
  for (std::int32_t i = 0; i < info.Count(); ++i) {
    CPDFDocInfo::TEntry* entry = info.Entry(i);
    if (entry->Key == diCustom && !entry->Name.empty()) {
      if (repeatsOwnKey(entry->Name)) continue;
      PutF(out, "/%n", entry->Name.c_str() + (entry->Name[0] == '/' ? 1 : 0));
      WriteStringKey(out, nullptr, entry->Value, number);
    } else if (entry->Key >= diAuthor && entry->Key <= diCompany) {
      WriteStringKey(out, kKeys[entry->Key], entry->Value, number);
    }
  }
  WriteDateKey(out, "/CreationDate", info.CreationDate(), number);
  WriteDateKey(out, "/ModDate", info.CurrentDate(), number);
  if (doc.TrappedSet) PutText(out, doc.Trapped ? "/Trapped/True" : "/Trapped/False");
  WriteExtraKeys(&info, out, number);
  WriteDictEnd(out);
  WriteReferencedObjects(out, &info);
}

// ----------------------------------------------------------------- close step

namespace {
// Images taken over from input files whose data is stored without
// compression are stored with Flate instead, and in PDF/A output, which
// allows no LZW, LZW data as well; before any of them is written.
void RecodeImportedImages(CPDFImageList& images, CPDFDocument& doc) {
  const bool noLZW = IsPDFAVersion(doc.Version);
  for (std::int32_t i = 0; i < images.Count(); ++i)
    if (CPDFImage* image = images.At(i); image && image->IsImported()) RecodeImportedImageData(*image, doc.Keys, noLZW);
}

// Other streams taken over from input files never keep LZW: they are
// stored at the document's compression level, whatever the version.
void RecodeImportedLZWStreams(CPDFDocument& doc) {
  for (std::int32_t i = 0; i < doc.Objects.Count(); ++i) {
    auto* stream = dynamic_cast<CPDFImportedObject*>(doc.Objects[i]);
    if (stream && stream->IsUsed() && !stream->IsWritten())
      RecodeImportedLZWStream(*stream, doc.Keys, doc.CompressionLevel);
  }
}
} // namespace

namespace {
// PDF/A-1 files hold no array of more than 8191 elements. A structure
// tree that would write one (a page with more marked content, an element
// with more kids) cannot be split without changing what it says: it is
// dropped, as the import drops such a tree, and the log says so.
void DropStructureTreeBeyondPDFA1Limits(CPDF& pdf) {
  const CPDFStructTreeRoot* tree = pdf.CurrentStructTree();
  if (!tree || !IsPDFA1Version(pdf.PDFVersionCode()) || tree->LongestArray() <= kMaxPDFA1ArrayElements) return;
  pdf.DropStructureTree();
  pdf.ErrLog().AddMessage("CloseFile", -1,
                          "Structure Tree contains an array with more than 8191 elements! Tree deleted.", -1, -1);
}
} // namespace

std::int32_t CPDF::NumberObjects() {
  CPDFDocument& doc = Doc();
  RecodeImportedImages(Images(), doc);
  RecodeImportedLZWStreams(doc);
  conformance::RecodeLZWInlineImages(*this, doc, doc.Pages.Count());
  DropStructureTreeBeyondPDFA1Limits(*this);
  BuildAnnotAppearances();
  BuildFieldAppearances();
  RemapFormFonts();
  std::int32_t next = doc.NextObjNum;
  const std::int32_t mergeLevel = doc.CompressionLevel > 0 ? doc.CompressionLevel : 1;
  for (std::int32_t i = doc.PagesFlushed; i < doc.Pages.Count(); ++i) {
    CPDFPage* page = doc.Pages[i];
    if (doc.PagesFlushed == 0) page->MergeContentStreams(*this, mergeLevel);
    next = page->AssignObjNumbers(next, false, true);
  }
  // The fields took their numbers with their widgets; the form follows them.
  if (doc.Form) next = doc.Form->AssignObjNumbers(next, false, true);
  doc.Catalog.SetAcroForm(doc.Form.get());
  next = NumberNavigation(next);
  for (std::int32_t i = 0; i < doc.OutputIntents.Count(); ++i)
    next = doc.OutputIntents[i]->AssignObjNumbers(next, false, true);
  next = doc.Navigation.AssignObjNumbers(next);
  NumberPageTree(next);
  doc.Catalog.SetPagesNumber(doc.TreeRoot);
  next = doc.Catalog.AssignObjNumbers(next, false, true);
  // PDF/A and PDF/X files carry only the keys the engine writes itself.
  if (IsPDFAVersion(doc.Version) || IsPDFXVersion(doc.Version)) ClearExtraKeys(&doc.DocInfo);
  next = doc.DocInfo.AssignObjNumbers(next, false, true);
  doc.EncryptObjNum = doc.Encryption.IsActive() ? next++ : 0;
  // The dates of the Info dictionary and of the XMP packet are those of this
  // write; the packet is built from them unless the caller supplied one.
  PrepareDocumentDates();
  BuildMetadata(false);
  if (doc.XMPStream) next = doc.XMPStream->AssignObjNumbers(next, false, true);
  return next;
}

namespace {
// A document ID for outputs that were opened without one.
void MakeDocumentID(std::string& id, const void* salt) {
  std::uint64_t state = static_cast<std::uint64_t>(std::time(nullptr)) ^
                        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(salt));
  static const char kHex[] = "0123456789ABCDEF";
  id.resize(32);
  for (int i = 0; i < 32; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    id[static_cast<std::size_t>(i)] = kHex[(state >> 60) & 0xF];
  }
}
} // namespace

void CPDF::WriteFinishedPages(DOCDRV::CStream& out, std::int32_t end, bool firstNodeAfterPage) {
  CPDFDocument& doc = Doc();
  if (end > doc.Pages.Count()) end = doc.Pages.Count();
  if (end <= doc.PagesFlushed) return;
  FinishPageCompression();
  m_Output = &out;
  struct TOutputGuard {
    DOCDRV::CStream*& output;
    ~TOutputGuard() { output = nullptr; }
  } guard{m_Output};
  if (doc.DocID.size() != 32) MakeDocumentID(doc.DocID, this);
  WriteHeader(out);
  if (!doc.XRef) doc.XRef.reset(new CPDFXRef());
  RecodeImportedImages(Images(), doc);
  RecodeImportedLZWStreams(doc);
  conformance::RecodeLZWInlineImages(*this, doc, end);
  BuildAnnotAppearances();
  BuildFieldAppearances();
  RemapFormFonts();
  // Every 10 pages share a leaf of the page tree, whose number is taken now.
  std::int32_t next = doc.NextObjNum;
  for (std::int32_t i = doc.PagesFlushed; i < end; ++i) {
    CPDFPage* page = doc.Pages[i];
    if (i == 0 && firstNodeAfterPage) {
      next = page->AssignObjNumbers(next, false, true);
      page->SetParentNode(next++);
      continue;
    }
    page->SetParentNode(i % 10 == 0 ? next++ : doc.Pages[i - 1]->ParentNode());
    next = page->AssignObjNumbers(next, false, true);
  }
  if (next - 1 > kMaxIndirectObjects) throw DOCDRV::CDrvException(kErrTooManyObjects);
  doc.NextObjNum = next;
  doc.XRef->Grow(static_cast<std::uint32_t>(next) + 2, 100000);
  for (std::int32_t i = doc.PagesFlushed; i < end; ++i) {
    CPDFPage* page = doc.Pages[i];
    page->WriteDict(*this, out);
    page->WriteObjects(*this, out);
  }
  doc.PagesFlushed = end;
}

void CPDF::WriteImagesEarly(DOCDRV::CStream& out) {
  CPDFDocument& doc = Doc();
  m_Output = &out;
  struct TOutputGuard {
    DOCDRV::CStream*& output;
    ~TOutputGuard() { output = nullptr; }
  } guard{m_Output};
  WriteHeader(out);
  if (!doc.XRef) doc.XRef.reset(new CPDFXRef());
  CPDFImageList& images = Images();
  RecodeImportedImages(images, doc);
  // An image numbers its mask with it; the masks are in the list as well
  // and are then passed over.
  std::int32_t next = doc.NextObjNum;
  for (std::int32_t i = 0; i < images.Count(); ++i) next = images.At(i)->AssignObjNumbers(next, false, true);
  if (next - 1 > kMaxIndirectObjects) throw DOCDRV::CDrvException(kErrTooManyObjects);
  doc.NextObjNum = next;
  doc.XRef->Grow(static_cast<std::uint32_t>(next) + 2, 100000);
  // Pages written later refer to the numbers taken now; an image already in
  // the file is not written again.
  for (std::int32_t i = 0; i < images.Count(); ++i) images.At(i)->WriteObject(*this, out);
}

void CPDF::WriteFontsOfFlushedPages(DOCDRV::CStream& out) {
  CPDFFontManager& fonts = FontManager();
  for (std::int32_t i = 0; i < fonts.FontCount(); ++i) {
    DRV_FONT::IFont* font = fonts.FontAt(i);
    // Only fonts numbered for pages already in the file; the others follow
    // with their pages. Fonts of imported pages wait for the close.
    if (font && font->GetObjNum() > 0 && !fonts.IsImportedFont(font)) WriteResourceObject(out, font);
  }
  // So do the form's fonts the appearances of those pages drew with.
  for (std::int32_t i = 0; i < fonts.FormFontCount(); ++i) {
    DRV_FONT::IFont* font = fonts.FormFontAt(i);
    if (font && font->GetObjNum() > 0) WriteResourceObject(out, font);
  }
  // Fonts copied from import files wait for the close as well.
  CPDFDocument& doc = Doc();
  for (std::int32_t i = 0; i < doc.Objects.Count(); ++i) {
    DOCDRV::CBaseObject* object = doc.Objects[i];
    if (object->GetTypeCode() == 40 && object->GetObjNum() > 0 && dynamic_cast<CPDFImportedObject*>(object))
      WriteObject(out, object);
  }
}

void CPDF::WriteDocument(DOCDRV::CStream& out) {
  CPDFDocument& doc = Doc();
  FinishPageCompression();
  m_Output = &out;
  struct TOutputGuard {
    DOCDRV::CStream*& output;
    ~TOutputGuard() { output = nullptr; }
  } guard{m_Output};

  if (doc.Pages.Count() == 0) AppendPage();
  if (doc.DocID.size() != 32) MakeDocumentID(doc.DocID, this);
  WriteHeader(out);
  std::int32_t next = NumberObjects();
  // Pages written early keep their offsets in the table made then.
  if (!doc.XRef) doc.XRef.reset(new CPDFXRef());
  if (PDFVersionNumber(doc.Version) > 140 && !(doc.EngineFlags & gfNoObjCompression)) doc.XRef->SetObjNum(next++);
  if (next - 1 > kMaxIndirectObjects) throw DOCDRV::CDrvException(kErrTooManyObjects);
  doc.NextObjNum = next;
  doc.XRef->Grow(static_cast<std::uint32_t>(next), 1);

  const std::int32_t pages = doc.Pages.Count();
  if (m_InitProgress) m_InitProgress(m_ProgressData, 1, pages);
  if (m_Progress && m_Progress(m_ProgressData, 1) != 0) throw DOCDRV::CDrvException(kErrCanceled);
  if (doc.PagesFlushed > 0) WriteFontsOfFlushedPages(out);
  for (std::int32_t i = doc.PagesFlushed; i < pages; ++i) {
    if (m_Progress && m_Progress(m_ProgressData, i + 1) != 0) throw DOCDRV::CDrvException(kErrCanceled);
    CPDFPage* page = doc.Pages[i];
    page->WriteDict(*this, out);
    page->WriteObjects(*this, out);
  }
  // Document objects come before the page tree and the catalog: layers,
  // page labels, form, name trees, collection, outline, threads, structure
  // tree and output intents.
  doc.Catalog.WriteLayerObjects(*this, out);
  WriteNavigation(out);
  for (std::int32_t i = 0; i < doc.OutputIntents.Count(); ++i) doc.OutputIntents[i]->Write(*this, out);
  WritePageTree(out);
  doc.Catalog.Write(*this, out);
  WriteInfo(out);
  if (doc.EncryptObjNum > 0) WriteEncryptDict(out);
  if (doc.XMPStream) WriteStreamObject(doc.XMPStream);
  WriteXRefAndTrailer(out);
}

} // namespace Tarvoni
