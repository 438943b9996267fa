// Tagging operations of the engine object: the structure tree and the
// structure elements opened and closed in page content.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/annotations/pdf_annot_types.h"
#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/navigation/pdf_file_spec.h"
#include "tarvoni/navigation/pdf_navigation.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"

namespace Tarvoni {

namespace {
constexpr std::int32_t kTaggingDisabled = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 413);
constexpr std::int32_t kNoStructure = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 376);
constexpr std::int32_t kNoOpenTag = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 375);
using Tarvoni::EngineErr::kTooManyNested;
constexpr std::int32_t kPageTypeCode = 73;

// Elements the structure tree took out are freed here; a bookmark that
// names one is written without /SE.
void ReleaseElements(CPDFDocument& doc, CPDFStructTreeRoot::TRemovedElements removed) noexcept {
  if (removed.empty()) return;
  CPDFOutlines* outlines = doc.Navigation.Outlines.get();
  for (std::int32_t i = 0; outlines && i < outlines->Count(); ++i) {
    CPDFBookmark& bookmark = *outlines->At(i);
    for (const auto& element : removed)
      if (bookmark.SE == element.get()) bookmark.SE = nullptr;
  }
}
} // namespace

CPDFStructTreeRoot* CPDF::CurrentStructTree() const noexcept {
  if (!m_Doc || m_Doc->TaggingDisabled) return nullptr;
  return m_Doc->StructTree.get();
}

bool CPDF::HasStructureTree() const noexcept {
  const CPDFStructTreeRoot* root = CurrentStructTree();
  return root && root->IsUsed();
}

bool CPDF::GetIsTaggingEnabled() { return CurrentStructTree() != nullptr; }

std::int32_t CPDF::CreateStructureTree() {
  CPDFDocument& doc = Doc();
  if (doc.StructTree) return 0;
  if (doc.TaggingDisabled) return SetError(kTaggingDisabled, "CreateStructureTree");
  try {
    doc.StructTree.reset(new CPDFStructTreeRoot());
    doc.StructTree->MadeByAPI = true;
    return 0;
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "CreateStructureTree");
  }
}

void CPDF::DropStructureTree() {
  if (!m_Doc) return;
  // Pages keep their numbers into the parent tree; they are not written
  // without a tree.
  // Bookmarks lose the elements they name with the tree.
  if (CPDFOutlines* outlines = m_Doc->Navigation.Outlines.get())
    for (std::int32_t i = 0; i < outlines->Count(); ++i) outlines->At(i)->SE = nullptr;
  m_Doc->StructTree.reset();
  m_Doc->TaggingDisabled = true;
}

void CPDF::UntagAnnot(const DOCDRV::CBaseObject& annot) noexcept {
  if (m_Doc && m_Doc->StructTree) ReleaseElements(*m_Doc, m_Doc->StructTree->ForgetAnnot(&annot));
}

void CPDF::UntagContent(const CPDFTemplate& content) {
  if (m_Doc && m_Doc->StructTree) ReleaseElements(*m_Doc, m_Doc->StructTree->RemoveContent(&content));
}

std::int32_t CPDF::OpenTag(std::int32_t tag, const char* lang, const char* alt8, const std::uint16_t* alt16,
                           const char* expansion8, const std::uint16_t* expansion16) {
  if (tag < btArt || tag > btTOCEntry) return SetError(EngineErr::kEnumUndefined, "OpenTag");
  try {
    CContentWriter* writer = DrawingTarget();
    CPDFTemplate* content = OpenTarget();
    if (!writer || !content) return SetError(EngineErr::kNoOpenPage, "OpenTag");
    CPDFStructTreeRoot* root = CurrentStructTree();
    if (!root) return SetError(kNoStructure, "OpenTag");
    // Content begun before the structure tree stays untagged.
    if (!writer->Structured()) return 0;
    if (writer->TagLevel() == INT32_MAX) return SetError(kTooManyNested, "OpenTag");
    const std::int32_t level = writer->TagLevel() + 1;
    if (tag == btArtifact) {
      // What was drawn before comes first, in the content and in the tree
      // (a text object outside any tag becomes an element of its own).
      writer->EndPendingDrawing();
      // Content inside an artifact belongs to the element around it. An
      // artifact creates no element, so it is not bound by the depth of
      // the elements the tree remembers.
      root->PassLevel(level);
      writer->BeginTag("/Artifact\nBMC\n", 14);
      return 0;
    }
    if (level > CPDFStructTreeRoot::kMaxLevel) return SetError(kTooManyNested, "OpenTag");
    writer->EndPendingDrawing();  // as for an artifact
    CPDFPage* page = content->GetTypeCode() == kPageTypeCode ? static_cast<CPDFPage*>(content) : nullptr;
    CPDFStructElem& element = root->BeginElement(*content, page, tag, level);
    auto store = [&](std::unique_ptr<DOCDRV::CString>& target, const char* text8, const std::uint16_t* text16) {
      if (!(text8 && *text8) && !(text16 && *text16)) return;
      std::unique_ptr<DOCDRV::CString> text(new DOCDRV::CString());
      StoreLayerText(*text, text8, text16);
      target = std::move(text);
    };
    store(element.Alt, alt8, alt16);
    store(element.E, expansion8, expansion16);
    if (lang && *lang) {
      std::unique_ptr<DOCDRV::CString> text(new DOCDRV::CString());
      const std::int32_t rc =
          text->SetValue(lang, static_cast<std::uint32_t>(std::strlen(lang)), DOCDRV::CString::kWinAnsi);
      if (rc < 0) throw DOCDRV::CDrvException(rc);
      element.Lang = std::move(text);
    }
    char line[64];
    const std::int32_t length = DOCDRV::FormatStr(line, line + sizeof(line) - 1, "/%s<</MCID %d>>BDC\n",
                                                  StructTypeName(tag), element.MCID);
    if (length <= 0) throw DOCDRV::CDrvException(EngineErr::kUnknown);
    writer->BeginTag(line, static_cast<std::size_t>(length));
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "OpenTag");
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "OpenTag");
  } catch (...) {
    return SetError(EngineErr::kUnknown, "OpenTag");
  }
}

std::string CPDF::TagUntaggedContent(CContentWriter::TUntagged kind, void* self) {
  return static_cast<CPDF*>(self)->BeginUntaggedElement(kind);
}

std::string CPDF::BeginUntaggedElement(CContentWriter::TUntagged kind) {
  CPDFStructTreeRoot* root = CurrentStructTree();
  CPDFTemplate* content = OpenTarget();
  if (!root || !content || !m_UserTarget || !m_Writer.Structured()) return std::string();
  // A template drawn while its page has a tag open belongs to that tag.
  for (const TTargetFrame& frame : m_ParentFrames)
    if (frame.Writer.TagLevel() > 0) return std::string();
  try {
    const std::int32_t type = kind == CContentWriter::TUntagged::Image ? btFigure : btP;
    CPDFPage* page = content->GetTypeCode() == kPageTypeCode ? static_cast<CPDFPage*>(content) : nullptr;
    const CPDFStructElem& element = root->BeginElement(*content, page, type, 1);
    char line[64];
    const std::int32_t length = DOCDRV::FormatStr(line, line + sizeof(line) - 1, "/%s<</MCID %d>>BDC\n",
                                                  StructTypeName(type), element.MCID);
    if (length <= 0) throw DOCDRV::CDrvException(EngineErr::kUnknown);
    return std::string(line, static_cast<std::size_t>(length));
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
  }
}

std::int32_t CPDF::OpenTagA(std::int32_t tag, const char* lang, const char* altText, const char* expansion) {
  return OpenTag(tag, lang, altText ? altText : "", nullptr, expansion ? expansion : "", nullptr);
}

std::int32_t CPDF::OpenTagW(std::int32_t tag, const char* lang, const std::uint16_t* altText,
                            const std::uint16_t* expansion) {
  return OpenTag(tag, lang, nullptr, altText, nullptr, expansion);
}

std::int32_t CPDF::BeginPageStructure(const char* operation) {
  CPDFStructTreeRoot* root = CurrentStructTree();
  // Content begun before the structure tree stays untagged and needs no key.
  if (!root || !m_OpenPage || m_OpenTemplate || !m_Writer.Structured()) return 0;
  try {
    root->BeginPage(*m_OpenPage);
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, operation);
  }
}

void CPDF::TagNewAnnot(CPDFBaseAnnot& annot) {
  CPDFStructTreeRoot* root = CurrentStructTree();
  if (!root || !annot.Page || annot.StructParent >= 0) return;
  CContentWriter* writer = DrawingTarget();
  // Content begun before the structure tree stays untagged, and so do the
  // annotations placed on it.
  if (writer && !writer->Structured()) return;
  // What was drawn before the annotation comes before it in reading order.
  if (writer) writer->EndPendingDrawing();
  CPDFPage* page = annot.Page->GetTypeCode() == kPageTypeCode ? static_cast<CPDFPage*>(annot.Page) : nullptr;
  std::int32_t type = btAnnot;
  if (annot.Type == atWidget || annot.IsFormField()) type = btForm;
  else if (annot.Type == atWebLink || annot.Type == atPageLink || annot.Type == atFileLink) type = btLink;
  annot.StructParent = root->TagAnnotation(*annot.Page, page, writer ? writer->TagLevel() : 0, annot, type);
}

CPDFStructElem* CPDF::InnermostOpenTag(const char* operation, std::int32_t& rc) {
  CContentWriter* writer = DrawingTarget();
  CPDFStructTreeRoot* root = CurrentStructTree();
  if (!writer) rc = SetError(EngineErr::kNoOpenPage, operation);
  else if (!root) rc = SetError(kNoStructure, operation);
  else if (CPDFStructElem* element = root->OpenElement(writer->TagLevel())) return element;
  else rc = SetError(kNoOpenTag, operation);
  return nullptr;
}

std::int32_t CPDF::SetTagID(const char* id) {
  if (!id || !*id) return SetError(EngineErr::kNullString, "SetTagID");
  std::int32_t rc = 0;
  CPDFStructElem* element = InnermostOpenTag("SetTagID", rc);
  if (!element) return rc;
  try {
    const std::string value(id);
    // An ID names one element: the tree could not lead to two.
    const CPDFStructElem* owner = CurrentStructTree()->FindID(value);
    if (owner && owner != element) return SetError(EngineErr::kInvalidValue, "SetTagID");
    element->ID = value;
    return 0;
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "SetTagID");
  }
}

std::int32_t CPDF::AssociateEmbFileWithTag(std::int32_t relationship, std::uint32_t embFile) {
  std::int32_t rc = 0;
  CPDFStructElem* element = InnermostOpenTag("AssociateEmbFileWithTag", rc);
  if (!element) return rc;
  IPDFFileSpec* spec = AssociableFile(embFile, relationship, "AssociateEmbFileWithTag", rc);
  if (!spec) return rc;
  try {
    element->AssociatedFiles.Add(spec);
    return 0;
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "AssociateEmbFileWithTag");
  }
}

std::int32_t CPDF::CloseTag() {
  try {
    CContentWriter* writer = DrawingTarget();
    if (!writer) return SetError(EngineErr::kNoOpenPage, "CloseTag");
    // Content begun before the structure tree has no tags to close.
    if (!writer->Structured()) return 0;
    if (!writer->EndTag()) return SetError(kNoOpenTag, "CloseTag");
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "CloseTag");
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "CloseTag");
  } catch (...) {
    return SetError(EngineErr::kUnknown, "CloseTag");
  }
}

} // namespace Tarvoni
