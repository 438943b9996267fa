// Import files of the engine object: opening and closing them, importing
// pages as pages or templates, and the queries about the import file.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_lock.h"
#include "foundation/drv_utf8.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/import/import_proxy_list.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

namespace {
// Passwords given as 8-bit text are UTF-8 with this flag.
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
using Tarvoni::EngineErr::kErrNoImportFile;  // "No open import file!"
constexpr std::int32_t kErrScaleFactor = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 189);   // "Scale factor must greater zero!"
constexpr std::int32_t kErrUnknownBox = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 234);
// "Error reading page object!": the page tree names a page the file does not hold.
constexpr std::int32_t kErrReadPageObject = DOCDRV::MakeErrCode(DOCDRV::E_WARNING, 422);
constexpr std::int32_t kErrCannotOpenProxy = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 454);  // "Cannot open proxy!"


} // namespace

void CImportFileDeleter::operator()(CPDFFile* file) const noexcept { delete file; }

void CPDF::ForgetImportedObjects() noexcept {
  m_PagesImported = false;
  if (m_OwnImportFile) m_OwnImportFile->ForgetImportedObjects();
  // Registered files that are not current remember their imports too.
  if (m_ImportProxies) m_ImportProxies->ForEachReader([](CPDFFile& file) { file.ForgetImportedObjects(); });
}

void CPDF::ReleaseImportFilesAfterDocument() noexcept {
  if (m_Options & kOptUseGlobalImpFiles) return;
  DOCDRV::CLockGuard lock(LockBlock());
  DropCurrentImportFile();
  m_ImportProxies.reset();
}

void CPDF::FinishOpenImport() {
  CPDFFile& file = *m_ImportFile;
  m_UserRights = file.GetEncryptionFlags();
  file.ImportFlags = m_ImportFlags;
  file.ImportFlags2 = m_ImportFlags2;
  // The open reads no pages: the page tree is walked when pages are first
  // asked for, and the damage of a broken tree goes to the log then.
  // The output must be at least the version of what it takes in.
  if (file.VersionMajor() <= 1 && m_PDFVersion < static_cast<std::int32_t>(file.VersionMinor()) &&
      (m_PDFVersion & 0xFFFF) <= pvPDF_1_7)
    m_PDFVersion = file.VersionMinor();
}

std::int32_t CPDF::OpenImportFileA(const char* path, std::int32_t pwdType, const char* password) {
  DOCDRV::CLockGuard lock(LockBlock());
  DropCurrentImportFile();
  if (!path || !*path) return SetError(EngineErr::kCannotOpenFile, "OpenImportFile");
  std::unique_ptr<CPDFFile, CImportFileDeleter> reader;
  try {
    // A registered file of this path is made current, not opened twice.
    if (TImportProxy* entry = m_ImportProxies ? m_ImportProxies->FindName(CPDFFile::StoredName(path)) : nullptr) {
      if (m_ImportProxies->EnsureOpen(*entry) < 0) return SetError(kErrCannotOpenProxy, "OpenImportFile");
      m_ImportFile = entry->Reader.get();
      return entry->Handle;
    }
    reader.reset(new CPDFFile(*this));
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "OpenImportFile");
  }
  CPDFFile& file = *reader;
  file.SetPasswordOptions((m_GStateFlags & gfAnsiStringIsUTF8) != 0, (m_Options & kOptUseExactPwd) != 0);
  // The reader falls back to the repair scan where that can help.
  const std::int32_t rc = file.OpenFile(path, static_cast<std::uint32_t>(pwdType), password);
  if (rc < 0) return SetError(rc, "OpenImportFile");
  const std::int32_t handle = AdoptImportFile(std::move(reader), file.FileNameA().c_str());
  if (m_ImportFile) FinishOpenImport();
  return handle;
}

std::int32_t CPDF::OpenImportFileW(const std::uint16_t* path, std::int32_t pwdType, const char* password) {
  if (!path) return OpenImportFileA(nullptr, pwdType, password);
  const std::string utf8 = DOCDRV::UTF16ToUTF8String(path);
  return OpenImportFileA(utf8.c_str(), pwdType, password);
}

std::int32_t CPDF::OpenImportBuffer(const void* buffer, std::uint32_t size, std::int32_t pwdType,
                                    const char* password) {
  DOCDRV::CLockGuard lock(LockBlock());
  DropCurrentImportFile();
  std::unique_ptr<CPDFFile, CImportFileDeleter> reader;
  try {
    reader.reset(new CPDFFile(*this));
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "OpenImportBuffer");
  }
  CPDFFile& file = *reader;
  file.SetPasswordOptions((m_GStateFlags & gfAnsiStringIsUTF8) != 0, (m_Options & kOptUseExactPwd) != 0);
  const std::int32_t rc = file.OpenBuffer(static_cast<const std::uint8_t*>(buffer), buffer ? size : 0,
                                          static_cast<std::uint32_t>(pwdType), password, 0, 0);
  if (rc < 0) return SetError(rc, "OpenImportBuffer");
  const std::int32_t handle = AdoptImportFile(std::move(reader), nullptr);
  if (m_ImportFile) FinishOpenImport();
  return handle;
}

std::int32_t CPDF::CloseImportFile() {
  DOCDRV::CLockGuard lock(LockBlock());
  TImportProxy* entry = m_ImportProxies ? m_ImportProxies->FindReader(m_ImportFile) : nullptr;
  // A registered file keeps its entry (a buffer's goes); any other reader
  // is deleted.
  if (entry) m_ImportProxies->Close(*entry);
  DropCurrentImportFile();
  return 0;
}

std::int32_t CPDF::GetInPageCount() {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "GetInPageCount");
  try {
    return m_ImportFile->CollectPages();
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "GetInPageCount");
  }
}

std::int32_t CPDF::GetInPDFVersion() {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "GetInPDFVersion");
  const std::int32_t major = m_ImportFile->VersionMajor();
  const std::int32_t minor = m_ImportFile->VersionMinor();
  return major <= 1 ? minor : 10 * major + minor;
}

std::int32_t CPDF::GetInBBox(std::int32_t pageNum, std::int32_t boundary, TPDFBoxRect* rect) {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "GetInBBox");
  if (!rect) return SetError(EngineErr::kNullPointer, "GetInBBox");
  if (boundary < pbArtBox || boundary > pbMediaBox) return SetError(kErrUnknownBox, "GetInBBox");
  *rect = TPDFBoxRect{0, 0, 0, 0};
  DOCDRV::CLockGuard lock(LockBlock());
  try {
    TImportPage* page = m_ImportFile->FindPage(pageNum);
    if (!page) return SetError(EngineErr::kPageNotFound, "GetInBBox");
    if (page->Missing) return SetError(kErrReadPageObject, "GetInBBox");
    // A crop box is inherited like the media box, but none is no box:
    // the caller tells an absent box from the media box.
    TPDFRect box;
    const std::int32_t found = m_ImportFile->GetPageBox(*page, boundary, box);
    if (found < 0) return SetError(found == -1 ? ERR_READ_OBJECT : found, "GetInBBox");
    if (found == 0) return -1;
    *rect = TPDFBoxRect{box.x1, box.y1, box.x2, box.y2};
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "GetInBBox");
  }
}

std::int32_t CPDF::GetInOrientation(std::int32_t pageNum) {
  if (!m_ImportFile) return SetError(kErrNoImportFile, "GetInOrientation");
  DOCDRV::CLockGuard lock(LockBlock());
  try {
    TImportPage* page = m_ImportFile->FindPage(pageNum);
    if (!page) return SetError(EngineErr::kPageNotFound, "GetInOrientation");
    if (page->Missing) return SetError(kErrReadPageObject, "GetInOrientation");
    const std::int32_t turn = m_ImportFile->GetRotateValue(*page);
    // A turn is at least -359; anything below is an error code.
    return turn < -360 ? SetError(turn, "GetInOrientation") : turn;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "GetInOrientation");
  }
}

// ------------------------------------------------------------ page import

namespace {

// What a document page holds before a page of the import file comes into
// it: a failed import takes back what it added (streams, resources, boxes
// and turn), and the page keeps the content it had and the resources that
// content names.
class CPageImportMark {
 public:
  explicit CPageImportMark(CPDFTemplate& page)
      : m_Page(page), m_Streams(page.ContentList().size()), m_Current(page.CurrentStream()),
        m_Media(page.MediaBox()), m_Rotation(page.Rotation()) {
    for (const CPDFResGroup* g = page.Resources().First(); g; g = g->Next) m_Groups.insert(g);
    for (std::int32_t type = pbArtBox; type < pbMediaBox; ++type) page.GetBox(type, m_Boxes[type]);
  }
  void TakeBack(IObjectWriter& pdf) {
    m_Page.Resources().RemoveGroupsIf(
        [](const CPDFResGroup& group, void* kept) {
          return static_cast<std::unordered_set<const CPDFResGroup*>*>(kept)->count(&group) == 0;
        },
        &m_Groups);
    m_Page.DropContentFrom(pdf, m_Streams, m_Current);
    m_Page.SetBox(pbMediaBox, m_Media);
    // An absent box is an empty one, which removes the box.
    for (std::int32_t type = pbArtBox; type < pbMediaBox; ++type) m_Page.SetBox(type, m_Boxes[type]);
    m_Page.SetRotation(m_Rotation);
  }

 private:
  CPDFTemplate& m_Page;
  std::size_t m_Streams;
  DOCDRV::CStreamObj* m_Current;
  TPDFRect m_Media;
  TPDFRect m_Boxes[pbMediaBox] = {};
  std::int32_t m_Rotation;
  std::unordered_set<const CPDFResGroup*> m_Groups;
};

// A page of the file drawn as a form whose import failed: the form is left
// empty and unused, and the page is no longer known as drawn by it.
void DropFailedForm(IObjectWriter& pdf, TImportPage& page, CPDFTemplate& form) {
  form.ClearResources();
  form.ClearContent(pdf, 0, false);
  form.ClearUsed();
  if (page.Imported == &form) page.Imported = nullptr;
}

}  // namespace


CPDFTemplate* CPDF::ImportPageAsNewTemplate(std::int32_t pageNum) {
  TImportPage* page = m_ImportFile->FindPage(pageNum);
  if (!page) throw DOCDRV::CDrvException(EngineErr::kPageNotFound);
  m_PagesImported = true;
  CPDFTemplate* tpl = NewTemplate();
  tpl->SetFlags(kTplImportedPage);
  m_ImportFile->ImportPageInto(*page, *tpl, false);
  page->Imported = tpl;
  return tpl;
}

CPDFTemplate* CPDF::ImportPageAsTemplate(std::int32_t pageNum) {
  TImportPage* page = m_ImportFile->FindPage(pageNum);
  if (!page) throw DOCDRV::CDrvException(EngineErr::kPageNotFound);
  // The last import of the page made a template (not a page): the file's
  // pages drawn again share it.
  if (auto* known = dynamic_cast<CPDFTemplate*>(page->Imported)) return known;
  return ImportPageAsNewTemplate(pageNum);
}

void CPDF::DrawImportedTemplate(CPDFPage& page, CPDFTemplate& tpl, double sx, double sy, std::int32_t rotation) {
  // The page takes the template's boxes, scaled, and shows it whole.
  for (std::int32_t type : {pbMediaBox, pbCropBox, pbBleedBox, pbTrimBox, pbArtBox}) {
    TPDFRect box;
    if (type == pbMediaBox) box = tpl.MediaBox();
    else if (!tpl.GetBox(type, box)) continue;
    box = TPDFRect{static_cast<float>(box.x1 * sx), static_cast<float>(box.y1 * sy), static_cast<float>(box.x2 * sx),
                   static_cast<float>(box.y2 * sy)};
    const std::int32_t rc = page.SetBox(type, box);
    if (rc < 0) throw DOCDRV::CDrvException(rc);
  }
  page.SetRotation(rotation);
  tpl.SetUsed();
  const std::int32_t rc = page.Resources().AddResource(&tpl);
  if (rc < 0) throw DOCDRV::CDrvException(rc);
  DOCDRV::CStreamObj* stream = NewStreamObject(256);
  if (!stream) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  page.AddContentStream(stream);
  PutF(*stream, "q %f 0 0 %f 0 0 cm %n Do Q\n", sx, sy, CurrentName(&tpl));
}

void CPDF::DrawImportedTemplateInto(CPDFTemplate& target, CPDFTemplate& tpl) {
  // The template grows to the page it shows, so that nothing of it is cut.
  target.SetBoundingBox(tpl.MediaBox());
  for (std::int32_t type : {pbCropBox, pbBleedBox, pbTrimBox, pbArtBox}) {
    TPDFRect box;
    if (!tpl.GetBox(type, box)) continue;
    const std::int32_t rc = target.SetBox(type, box);
    if (rc < 0) throw DOCDRV::CDrvException(rc);
  }
  TakePageFormat(target);
  CContentWriter* writer = DrawingTarget();
  if (!writer) throw DOCDRV::CDrvException(EngineErr::kNoOpenPage);
  if (target.Resources().AddResource(&tpl) < 0) throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
  tpl.SetUsed();
  // At the origin in its natural size; top-down coordinates count from the top.
  double m[6] = {1, 0, 0, 1, 0, 0};
  if (m_PageCoords == 1) {
    m[3] = -1;
    m[5] = static_cast<double>(tpl.MediaBox().y2) - tpl.MediaBox().y1;
  }
  m_TextWriter.EndText();
  writer->PlaceTemplate(m, tpl.GetName());
}

std::int32_t CPDF::ImportPage(std::uint32_t pageNum) {
  DOCDRV::CLockGuard lock(LockBlock());
  if (!m_ImportFile) return SetError(kErrNoImportFile, "ImportPage");
  try {
    if (!m_ImportFile->FindPage(static_cast<std::int32_t>(pageNum)))
      return SetError(EngineErr::kPageNotFound, "ImportPage");
    m_ImportFile->ImportFlags = 0;
    m_ImportFile->ImportFlags2 = m_ImportFlags2;
    return ImportPageAsNewTemplate(static_cast<std::int32_t>(pageNum))->Handle();
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "ImportPage");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "ImportPage");
  }
}

std::int32_t CPDF::ImportPageEx(std::uint32_t pageNum, double scaleX, double scaleY) {
  DOCDRV::CLockGuard lock(LockBlock());
  if (!m_ImportFile) return SetError(kErrNoImportFile, "ImportPageEx");
  try {
    TImportPage* page = m_ImportFile->FindPage(static_cast<std::int32_t>(pageNum));
    if (!page) return SetError(EngineErr::kPageNotFound, "ImportPageEx");
    // Into an open template, or without anything open, the page comes in
    // with its content only, in its own size.
    if (!m_OpenPage || m_OpenTemplate) {
      m_ImportFile->ImportFlags = 0;
      m_ImportFile->ImportFlags2 = m_ImportFlags2;
      CPDFTemplate* tpl = ImportPageAsNewTemplate(static_cast<std::int32_t>(pageNum));
      if (m_OpenTemplate) DrawImportedTemplateInto(*m_OpenTemplate, *tpl);
      return tpl->Handle();
    }
    if (!(scaleX > 0) || !(scaleY > 0) || !std::isfinite(scaleX) || !std::isfinite(scaleY))
      return SetError(kErrScaleFactor, "ImportPageEx");
    // Links of a single page lead nowhere unless the caller asks for them.
    m_ImportFile->ImportFlags =
        m_ImportFlags & ~(ifStructureTree | ifArticles | ((m_ImportFlags & ifAllPageObjects) ? 0u : ifLink));
    m_ImportFile->ImportFlags2 = m_ImportFlags2;
    m_ImportFile->ScaleX = static_cast<float>(scaleX);
    m_ImportFile->ScaleY = static_cast<float>(scaleY);
    // What was drawn so far is closed; drawing after the import goes into a
    // stream of its own after the imported page.
    FinishDrawing();
    if (m_ImportFlags & ifImportAsPage) {
      ImportPageIntoOpenPage(static_cast<std::int32_t>(pageNum), scaleX, scaleY);
    } else {
      m_ImportFile->PageOffset = PageIndexOf(m_OpenPage);
      CPDFTemplate* tpl = ImportPageAsNewTemplate(static_cast<std::int32_t>(pageNum));
      CPageImportMark mark(*m_OpenPage);
      try {
        DrawImportedTemplate(*m_OpenPage, *tpl, scaleX, scaleY, m_ImportFile->GetPageRotation(*page));
        // Links of the file to this page lead to the open page from now on.
        m_ImportFile->SetDocPage(static_cast<std::int32_t>(pageNum), PageIndexOf(m_OpenPage), tpl);
        // An annotation that cannot be imported fails the page's import:
        // the open page keeps what it had.
        m_ImportFile->ImportPageAnnots(static_cast<std::int32_t>(pageNum), *m_OpenPage);
      } catch (const DOCDRV::CDrvException& e) {
        if (!IsFatalError(e.Code())) {
          mark.TakeBack(*this);
          DropFailedForm(*this, *page, *tpl);
        }
        throw;
      }
      // Later pages, and drawing on this one, take the format it has now.
      TakePageFormat(*m_OpenPage);
      const std::int32_t rc = m_OpenPage->AppendContentStream(*this, static_cast<std::uint32_t>(m_AllocBy));
      if (rc < 0) return SetError(rc, "ImportPageEx");
      return tpl->Handle();
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "ImportPageEx");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "ImportPageEx");
  }
}

namespace {
// A content stream of its own for the page, after the streams it has.
DOCDRV::CStreamObj* AddContentStreamTo(CPDF& engine, CPDFTemplate& page) {
  DOCDRV::CStreamObj* stream = engine.NewStreamObject(64);
  if (!stream) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  page.AddContentStream(stream);
  return stream;
}
} // namespace

void CPDF::ImportPageIntoOpenPage(std::int32_t pageNum, double scaleX, double scaleY) {
  CPDFFile& file = *m_ImportFile;
  CPDFPage& target = *m_OpenPage;
  TImportPage& page = *file.FindPage(pageNum);
  const std::int32_t index = PageIndexOf(&target);
  // The reader places page j at the destination index plus j - 1; this one
  // page is the open page.
  file.PageOffset = index - (pageNum - 1);
  const bool scaled = scaleX != 1.0 || scaleY != 1.0;
  CPageImportMark mark(target);
  m_PagesImported = true;
  CPDFTemplate* placedForm = nullptr;
  try {
    // The page's resources and content become the open page's. Its content
    // runs in a saved graphics state, so that what was drawn before and what
    // is drawn after it find the state they left. Scaled, the content, the
    // boxes and (in the reader) the annotations are scaled alike.
    DOCDRV::CStreamObj* before = AddContentStreamTo(*this, target);
    if (scaled) PutF(*before, "q %f 0 0 %f 0 0 cm\n", scaleX, scaleY);
    else PutF(*before, "q\n");
    placedForm = file.ImportPageInto(page, target, true);
    PutF(*AddContentStreamTo(*this, target), "Q\n");
    if (scaled) {
      for (std::int32_t type : {pbMediaBox, pbCropBox, pbBleedBox, pbTrimBox, pbArtBox}) {
        TPDFRect box;
        if (type == pbMediaBox) box = target.MediaBox();
        else if (!target.GetBox(type, box) || box.x2 - box.x1 < 1.0f) continue;
        box = TPDFRect{static_cast<float>(box.x1 * scaleX), static_cast<float>(box.y1 * scaleY),
                       static_cast<float>(box.x2 * scaleX), static_cast<float>(box.y2 * scaleY)};
        const std::int32_t rc = target.SetBox(type, box);
        if (rc < 0) throw DOCDRV::CDrvException(rc);
      }
    }
  } catch (const DOCDRV::CDrvException& e) {
    if (!IsFatalError(e.Code())) mark.TakeBack(*this);
    throw;
  }
  // The page became a page, no template to draw again.
  page.Imported = nullptr;
  // Links of the file to this page lead to the open page from now on.
  file.SetDocPage(pageNum, index, placedForm);
  file.ImportPageActionsOf(pageNum, target);
  try {
    // An annotation that cannot be imported fails the page's import.
    file.ImportPageAnnots(pageNum, target);
  } catch (const DOCDRV::CDrvException& e) {
    if (!IsFatalError(e.Code())) mark.TakeBack(*this);
    throw;
  }
  // Later pages, and drawing on this one, take the format it has now.
  TakePageFormat(target);
  const std::int32_t rc = target.BeginContent(*this, static_cast<std::uint32_t>(m_AllocBy));
  if (rc < 0) throw DOCDRV::CDrvException(rc);
}

std::int32_t CPDF::ImportPDFFile(std::uint32_t destPage, double scaleX, double scaleY) {
  std::uint32_t flags = m_ImportFlags;
  if (flags & 0x20000000u) flags = 0xA1090081u;
  else flags |= ifAllPageObjects | ((flags & ifNoContent) ? ifImportAsPage : 0u);
  return ImportFilePages("ImportPDFFile", destPage, scaleX, scaleY, flags, m_ImportFlags2, false);
}

std::int32_t CPDF::ImportPDFFileEx() {
  static const char kName[] = "ImportPDFFileEx";
  DOCDRV::CLockGuard lock(LockBlock());
  if (!m_ImportFile) return SetError(kErrNoImportFile, kName);
  // Every page of the file after the document's pages, with everything the
  // import can take, whatever the caller's flags say; then the file's
  // document information and catalog entries.
  const std::int32_t rc =
      ImportFilePages(kName, static_cast<std::uint32_t>(PageCount()) + 1, 1.0, 1.0, 0x8FFFFFFEu, 0, true);
  return rc < 0 ? rc : 0;
}

std::int32_t CPDF::ImportWholeFileCatalog(const char* operation) {
  CPDFFile& file = *m_ImportFile;
  file.ImportFlags = 0x8FFFFFFEu;
  file.ImportFlags2 = 0;
  try {
    const std::int32_t rc = ImportDocInfoEntries();
    if (rc < 0) return SetError(rc, operation);
    // Once per file, as for ImportCatalogObjects: a second import of the
    // same file would list its bookmarks and labels twice.
    if (!file.CatalogImported()) file.ImportCatalog();
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, operation);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  }
  // Values of the wrong type that were left out, the rest being imported.
  if (const std::int32_t deferred = file.TakeDeferredError(); deferred < 0) return SetError(deferred, operation);
  return 0;
}

std::int32_t CPDF::ImportFilePages(const char* operation, std::uint32_t destPage, double scaleX, double scaleY,
                                   std::uint32_t flags, std::uint32_t flags2, bool wholeFile) {
  DOCDRV::CLockGuard lock(LockBlock());
  if (!m_ImportFile) return SetError(kErrNoImportFile, operation);
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, operation);
  if (m_OpenPage) return SetError(EngineErr::kOpenPage, operation);
  CPDFFile& file = *m_ImportFile;
  std::int32_t count = 0;
  try {
    count = file.CollectPages();
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  }
  if (count <= 0 && !wholeFile) return 0;
  const std::int32_t dest = destPage == 0 ? 0 : static_cast<std::int32_t>(destPage) - 1;
  const bool asPage = (flags & ifImportAsPage) != 0;
  if (asPage) scaleX = scaleY = 1.0;
  else if (!(scaleX > 0) || !(scaleY > 0) || !std::isfinite(scaleX) || !std::isfinite(scaleY))
    return SetError(kErrScaleFactor, operation);
  file.ImportFlags = flags;
  file.ImportFlags2 = flags2;
  file.ScaleX = static_cast<float>(scaleX);
  file.ScaleY = static_cast<float>(scaleY);
  file.PageOffset = dest;
  // What each page of the file came into, so that a page whose annotations
  // fail once every page is in can still be taken back, and the result of
  // each page's import.
  struct TPageImport {
    std::unique_ptr<CPageImportMark> Mark;
    CPDFPage* Target = nullptr;
    bool Added = false;
    CPDFTemplate* Form = nullptr;
    std::int32_t Result = 0;
  };
  std::vector<TPageImport> pages(static_cast<std::size_t>(count > 0 ? count + 1 : 1));
  std::int32_t lastPage = 0;
  // A page that fails keeps what it had; a page added for it is left empty.
  auto takeBack = [&](TPageImport& record) {
    if (record.Added) {
      record.Target->ClearResources();
      record.Target->ClearContent(*this, 0, false);
    } else {
      record.Mark->TakeBack(*this);
    }
  };
  try {
    // Pages in front of the first imported one are empty pages of the
    // current format.
    while (count > 0 && PageCount() < dest) AppendPageOfFormat();
    if (count > 0 && m_InitProgress) m_InitProgress(m_ProgressData, 0, count);
    for (std::int32_t j = 1; j <= count; ++j) {
      if (m_Progress && m_Progress(m_ProgressData, j) != 0) break;
      const std::int32_t index = dest + j - 1;
      TPageImport& record = pages[static_cast<std::size_t>(j)];
      record.Added = index >= PageCount();
      record.Target = record.Added ? AppendPage() : PageAt(index);
      lastPage = j;
      // From the first page on, an import file no longer passes on its
      // PDF/X version: the document is no copy of it.
      m_PagesImported = true;
      record.Mark = std::make_unique<CPageImportMark>(*record.Target);
      try {
        if (asPage) {
          TImportPage& page = *file.FindPage(j);
          record.Form = file.ImportPageInto(page, *record.Target, true);
          // The page became a page, no template to draw again.
          page.Imported = nullptr;
        } else {
          record.Form = ImportPageAsTemplate(j);
          DrawImportedTemplate(*record.Target, *record.Form, scaleX, scaleY, file.GetPageRotation(*file.FindPage(j)));
        }
        file.SetDocPage(j, index, record.Form);
      } catch (const DOCDRV::CDrvException& e) {
        if (IsFatalError(e.Code())) throw;
        // The others go on.
        takeBack(record);
        record.Result = e.Code();
      }
    }
    // Annotations follow once every page is in: links lead to all of them.
    // An annotation that cannot be imported fails its page's import as any
    // other damage of the page does.
    for (std::int32_t j = 1; j <= lastPage; ++j) {
      TPageImport& record = pages[static_cast<std::size_t>(j)];
      TImportPage* page = file.FindPage(j);
      if (record.Result < 0 || !page || page->DocPage < 0 || page->DocPage >= PageCount()) continue;
      try {
        file.ImportPageAnnots(j, *PageAt(page->DocPage));
      } catch (const DOCDRV::CDrvException& e) {
        if (IsFatalError(e.Code())) throw;
        takeBack(record);
        if (record.Form) DropFailedForm(*this, *page, *record.Form);
        record.Result = e.Code();
      }
    }
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, operation);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  }
  // The result of the last page imported is reported when it is an error.
  const std::int32_t last = pages[static_cast<std::size_t>(lastPage)].Result;
  if (last < 0) SetError(last, operation);
  if (DocumentEnded()) return m_LastError;
  if (wholeFile) return ImportWholeFileCatalog(operation);
  if (PageCount() > 0) TakePageFormat(*PageAt(PageCount() - 1));
  // The pages are in; the document-level entries of the file follow them.
  const std::int32_t rc = ImportCatalogObjects();
  if (rc < 0) return rc;
  return dest + count;
}

} // namespace Tarvoni
