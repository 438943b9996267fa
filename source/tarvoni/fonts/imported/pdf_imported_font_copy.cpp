#include "tarvoni/fonts/imported/pdf_imported_font_copy.h"

#include <string>

#include "foundation/drv_base_object.h"
#include "foundation/drv_parsed_obj.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/fonts/pdf_font_descriptor.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

namespace {

// The object a reference of the copy leads to, or null.
DOCDRV::CBaseObject* Target(CPDFParsedObj* node) {
  if (!node || node->Type() != potReference) return nullptr;
  return static_cast<DOCDRV::CBaseObject*>(static_cast<CPDFParsedRef*>(node)->Imported);
}

// The entries of a dictionary value: those of an inline dictionary, or of
// the copied object a reference leads to.
CPDFParsedObj* Entries(CPDFParsedObj* node) {
  if (DOCDRV::CBaseObject* object = Target(node)) return object->GetExtraKeys();
  return node && IsDictLike(node->Type()) ? static_cast<CPDFParsedDict*>(node)->First : nullptr;
}

CPDFParsedObj* Entry(CPDFParsedObj* first, const char* key) {
  const std::string wanted(key);
  for (CPDFParsedObj* e = first; e; e = e->Next)
    if (e->Key && e->KeyLength() == wanted.size() && wanted.compare(0, wanted.size(), e->Key, e->KeyLength()) == 0)
      return e;
  return nullptr;
}

// A font name that is no valid UTF-8 cannot be told apart from another
// damaged one and is refused by PDF/A: it is written as /UnknownFont.
void RepairName(CPDFParsedObj* entry) {
  static const char kUnknown[] = "/UnknownFont";
  if (!entry || entry->Type() != potName) return;
  auto* name = static_cast<CPDFParsedName*>(entry);
  if (!name->Text || IsValidUTF8(std::string(name->Text, name->Length))) return;
  name->Text = kUnknown;
  name->Length = sizeof(kUnknown) - 1;
}

void RepairDescriptorName(CPDFParsedObj* descriptor) {
  if (auto* engine = dynamic_cast<CPDFFontDescriptor*>(Target(descriptor))) {
    engine->CheckFontName();
    return;
  }
  RepairName(Entry(Entries(descriptor), "/FontName"));
}

// The names of a font dictionary, of its descriptor and, for a composite
// font, of its descendant CIDFont and that one's descriptor.
void RepairFontNames(CPDFParsedObj* first, int depth) {
  RepairName(Entry(first, "/BaseFont"));
  RepairDescriptorName(Entry(first, "/FontDescriptor"));
  CPDFParsedObj* descendants = Entry(first, "/DescendantFonts");
  if (DOCDRV::CBaseObject* array = Target(descendants)) descendants = array->GetExtraKeys();
  if (depth == 0 && descendants && descendants->Type() == potArray)
    for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(descendants)->First; e; e = e->Next)
      RepairFontNames(Entries(e), depth + 1);
}

// A /CIDSet lists the CIDs a composite font's program holds; only PDF/A-1
// asks for it, and a list that no longer matches the program (a file edited
// after it was written) only misleads a reader. The descriptors of the
// descendant CIDFonts lose it in every other output.
void DropCIDSets(CPDFParsedObj* first) {
  CPDFParsedObj* descendants = Entry(first, "/DescendantFonts");
  if (DOCDRV::CBaseObject* array = Target(descendants)) descendants = array->GetExtraKeys();
  if (!descendants || descendants->Type() != potArray) return;
  for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(descendants)->First; e; e = e->Next) {
    CPDFParsedObj* descriptor = Entry(Entries(e), "/FontDescriptor");
    DOCDRV::CBaseObject* object = Target(descriptor);
    if (auto* engine = dynamic_cast<CPDFFontDescriptor*>(object)) engine->CIDSet = nullptr;
    // A descriptor is an indirect object; one given in place stays as it is.
    if (!object) continue;
    while (object->RemoveKey("/CIDSet", 7)) {
    }
  }
}

} // namespace

void CImportedFontCopy::Bind(DOCDRV::CBaseObject& font, DOCDRV::CBaseObject* copy,
                             const IObjectWriter* document) noexcept {
  m_Copy = copy;
  m_Document = document;
  font.SetObjNum(0);
  font.ClearFlags(DOCDRV::CBaseObject::kNumbered | DOCDRV::CBaseObject::kMarked | DOCDRV::CBaseObject::kWritten);
  font.SetUsed();
}

bool CImportedFontCopy::Replaced() const noexcept { return m_Replacement && m_Replacement->IsUsed(); }

std::int32_t CImportedFontCopy::Number(DOCDRV::CBaseObject& font, std::int32_t next, bool mark, bool numberPass) {
  if (!m_Copy || !font.IsUsed()) return next;
  if (Replaced()) {
    next = m_Replacement->AssignObjNumbers(next, mark, numberPass);
    if (m_Replacement->IsNumbered() && m_Replacement->GetObjNum() > 0) {
      font.SetObjNum(m_Replacement->GetObjNum());
      font.SetNumbered();
    }
    return next;
  }
  if (m_Document && !IsPDFA1Version(m_Document->PDFVersionCode())) DropCIDSets(m_Copy->GetExtraKeys());
  m_Copy->SetUsed();
  next = m_Copy->AssignObjNumbers(next, mark, numberPass);
  if (m_Copy->IsNumbered() && m_Copy->GetObjNum() > 0) {
    font.SetObjNum(m_Copy->GetObjNum());
    font.SetNumbered();
  }
  return next;
}

void CImportedFontCopy::Write(DOCDRV::CBaseObject& font, IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!m_Copy || !font.IsUsed() || font.IsWritten()) return;
  font.SetWritten();
  if (Replaced()) {
    m_Replacement->WriteFontObject(pdf, out);
    return;
  }
  RepairFontNames(m_Copy->GetExtraKeys(), 0);
  pdf.WriteObject(out, m_Copy);
}

} // namespace Tarvoni
