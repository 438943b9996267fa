// Questions about the whole input document: XFA forms, signatures, trapping,
// the form's field count and the metadata streams.
#include <new>
#include <string_view>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_lock.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

namespace {
// Elements of an array node, whatever form the reader gave it.
std::uint32_t ElementCount(CPDFParsedObj* array) {
  switch (array->Type()) {
    case potArray: {
      std::uint32_t n = 0;
      for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(array)->First; e; e = e->Next) ++n;
      return n;
    }
    case potIntArray:
      return static_cast<CPDFParsedIntArray*>(array)->Count;
    case potRealArray:
      return static_cast<CPDFParsedRealArray*>(array)->Count;
    default:
      return 0;
  }
}

bool IsArrayType(std::uint32_t type) { return type == potArray || type == potIntArray || type == potRealArray; }
} // namespace

bool CPDFFile::IsXFAForm() {
  if (!m_AcroForm) return false;
  DOCDRV::CLockGuard lock(static_cast<DOCDRV::CLockBlock*>(m_Mutex));
  try {
    CPDFParsedDict* form = GetDictionary(m_AcroForm, false, true);
    CPDFParsedObj* xfa = form ? Target(FindKey(form->First, "/XFA", 4), false) : nullptr;
    if (!xfa) return false;
    if (xfa->Type() == potStream) return true;
    return IsArrayType(xfa->Type()) && ElementCount(xfa) > 0;
  } catch (const DOCDRV::CDrvException&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CPDFFile::IsSigned() {
  if (!m_AcroForm) return false;
  DOCDRV::CLockGuard lock(static_cast<DOCDRV::CLockBlock*>(m_Mutex));
  try {
    CPDFParsedDict* form = GetDictionary(m_AcroForm, false, true);
    CPDFParsedObj* flags = form ? FindKey(form->First, "/SigFlags", 9) : nullptr;
    // Bit 1 only says that signatures exist; a signed document that must be
    // saved incrementally has the append-only bit.
    return flags && (GetIntValue(flags, true) & 2) != 0;
  } catch (const DOCDRV::CDrvException&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CPDFFile::IsTrapped() {
  if (!m_Info) return false;
  DOCDRV::CLockGuard lock(static_cast<DOCDRV::CLockBlock*>(m_Mutex));
  try {
    CPDFParsedObj* trapped = Target(FindKey(m_Info->First, "/Trapped", 8), false);
    // Only the name counts: a boolean or a string True is not the value the
    // format defines.
    return trapped && trapped->Type() == potName &&
           std::string_view(static_cast<CPDFParsedName*>(trapped)->Text) == "/True";
  } catch (const DOCDRV::CDrvException&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::int32_t CPDFFile::GetFieldCount() {
  if (!m_AcroForm) return 0;
  DOCDRV::CLockGuard lock(static_cast<DOCDRV::CLockBlock*>(m_Mutex));
  CPDFParsedDict* form = GetDictionary(m_AcroForm, false, true);
  CPDFParsedObj* fields = form ? Target(FindKey(form->First, "/Fields", 7), false) : nullptr;
  if (!fields || !IsArrayType(fields->Type())) return 0;
  return static_cast<std::int32_t>(ElementCount(fields));
}

bool CPDFFile::GetMetadata(std::int32_t pageNum, std::vector<std::uint8_t>& out) {
  out.clear();
  DOCDRV::CLockGuard lock(static_cast<DOCDRV::CLockBlock*>(m_Mutex));
  CPDFParsedObj* node = nullptr;
  if (pageNum < 1) {
    node = m_Metadata;
  } else {
    TImportPage* page = FindPage(pageNum);
    if (!page) return false;
    node = FindKey(page->Dict->First, "/Metadata", 9);
  }
  if (!node) return true;
  CPDFParsedObj* target = Target(node, false);
  if (!target || target->Type() != potStream) return true;
  // Streams are always indirect objects; the key of a direct one (damage)
  // would be that of object 0.
  const auto* ref = node->Type() == potReference ? static_cast<const CPDFParsedRef*>(node) : nullptr;
  const TObjIdent ident{ref ? ref->ObjNum : 0u, ref ? ref->Gen & 0xFFFFu : 0u};
  const std::int64_t r = GetStreamData(ident, static_cast<CPDFParsedDict*>(target), out);
  if (r < 0) Raise(static_cast<std::int32_t>(r));
  return true;
}

} // namespace Tarvoni
