// The logical structure (tags) of an import file: the root's entries are
// copied as they are read, with the structure elements, the parent tree,
// the ID tree and the role and class maps; references to pages lead to the
// document pages they were imported into. Pages and annotations keep their
// /StructParents and /StructParent numbers (see the page and annotation
// import), which the copied parent tree resolves.
#include <cstring>
#include <memory>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"

namespace Tarvoni {

using namespace NavImport;

namespace {
constexpr std::int32_t ERR_ARRAY_TOO_LARGE = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 471);
} // namespace

void CPDFFile::ImportStructTree() {
  if (!WantsStructTree()) return;
  CPDFDocument& doc = m_Engine.Doc();
  if (doc.TaggingDisabled) return;
  if (doc.StructTree) {
    // Two trees cannot be merged into one: the document stays untagged
    // rather than claim a structure that covers only some of its pages.
    Warn(__LINE__, "The document has a structure tree already, a second one removes it!", -1);
    doc.StructTree.reset();
    return;
  }
  try {
    CPDFParsedDict* dict = AsDict(Target(m_StructTreeRoot, false));
    if (!dict || !dict->First) return;
    doc.StructTree.reset(new CPDFStructTreeRoot());
    CPDFStructTreeRoot& root = *doc.StructTree;
    root.SetUsed();
    root.SetImported();
    if (CPDFParsedRef* ref = m_StructTreeRoot->Type() == potReference ? static_cast<CPDFParsedRef*>(m_StructTreeRoot)
                                                                      : nullptr)
      SetRefObject(ref, &root);
    for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
      if (KeyIs(e, "/Type")) continue;
      CopyValue(e, &root, nullptr, e->Key, e->KeyLength(), 1);
    }
    if (CPDFParsedDict* mark = m_MarkInfo) {
      root.MarkInfo.Marked = AsBool(Target(FindKey(mark->First, "/Marked", 7), false), false);
      root.MarkInfo.Suspects = AsBool(Target(FindKey(mark->First, "/Suspects", 9), false), false);
      root.MarkInfo.UserProperties = AsBool(Target(FindKey(mark->First, "/UserProperties", 15), false), false);
    }
  } catch (const DOCDRV::CDrvException& e) {
    if (e.Code() == ERR_ARRAY_TOO_LARGE) {
      Warn(__LINE__, "Structure Tree contains an array with more than 8191 elements! Tree deleted.", -1);
    } else if (IsFatalError(e.Code())) {
      doc.StructTree.reset();
      throw;
    } else {
      Warn(__LINE__, "Structure Tree contains errors! Tree deleted.", -1);
    }
    doc.StructTree.reset();
    // Later steps of this import (the pages' numbers into the tree) no
    // longer have a tree to lead to.
    m_StructTreeRoot = nullptr;
  }
}

} // namespace Tarvoni
