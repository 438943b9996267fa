// The one place where page and form resources of the kinds the engine has
// classes for (colour spaces, graphics states, shadings and patterns)
// become those engine objects; every other resource is kept
// as a copy of its value by the caller. A kind joins by a row of the table.
#include <cstring>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_colorspace_list.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/import/resources/resource_import_util.h"

namespace Tarvoni {

namespace {

// A colour space of a resource dictionary. The device families stay copies:
// the engine's device spaces are written by name only and cannot stand
// under a resource name of their own.
DOCDRV::CBaseResource* ColorSpaceResource(CPDFFile& file, CPDFParsedObj* value, int depth) {
  // A pattern space with a base space stays a copy: the colour conversions
  // of conformance output convert the base of copied pattern spaces only.
  const bool arrayOrRef = value->Type() == potArray || value->Type() == potReference;
  if (CPDFParsedArray* array = arrayOrRef ? file.GetArray(value, false) : nullptr) {
    const char* family = ResourceImport::NameText(array->First);
    if (family && std::strcmp(family, "/Pattern") == 0 && array->First->Next) return nullptr;
  }
  IPDFColorSpace* space = file.ImportColorSpace(value, depth);
  if (!space || space->IsDeviceSpace() || space->IsNameOnly()) return nullptr;
  return space;
}

DOCDRV::CBaseResource* ExtGStateResource(CPDFFile& file, CPDFParsedObj* value, int depth) {
  return file.ImportExtGState(value, depth);
}

DOCDRV::CBaseResource* ShadingResource(CPDFFile& file, CPDFParsedObj* value, int depth) {
  return file.ImportShading(value, depth);
}

DOCDRV::CBaseResource* PatternResource(CPDFFile& file, CPDFParsedObj* value, int depth) {
  return file.ImportPattern(value, depth);
}

struct TTypedKind {
  std::int32_t TypeCode;
  DOCDRV::CBaseResource* (*Import)(CPDFFile& file, CPDFParsedObj* value, int depth);
};
constexpr TTypedKind kTypedKinds[] = {
    {DOCDRV::otColorSpace, ColorSpaceResource},
    {DOCDRV::otExtGState, ExtGStateResource},
    {DOCDRV::otShading, ShadingResource},
    {DOCDRV::otPattern, PatternResource},
};

}  // namespace

DOCDRV::CBaseResource* CPDFFile::ImportTypedResource(CPDFParsedObj* value, std::int32_t typeCode, int depth) {
  const TTypedKind* kind = nullptr;
  for (const TTypedKind& k : kTypedKinds)
    if (k.TypeCode == typeCode) kind = &k;
  if (!kind || !value) return nullptr;
  // What a failed import added is taken back: the lists hold no half-read
  // objects and no reference leads to them.
  const std::int32_t spaces = m_Engine.ColorSpaces().Count();
  const std::int32_t functions = m_Engine.Functions().Count();
  CPDFDocument& doc = m_Engine.Doc();
  const std::int32_t shadings = doc.Shadings.Count();
  const std::int32_t patterns = doc.Patterns.Count();
  const std::size_t refs = m_TypedRefs.size();
  const std::int32_t forms = m_FormsImported;
  auto rollBack = [&]() {
    // Forms imported meanwhile may use what was made: it stays then.
    if (m_FormsImported != forms) return;
    for (std::size_t i = refs; i < m_TypedRefs.size(); ++i) SetRefObject(m_TypedRefs[i], nullptr);
    m_TypedRefs.resize(refs);
    while (m_Engine.ColorSpaces().Count() > spaces) m_Engine.ColorSpaces().RemoveLast();
    while (m_Engine.Functions().Count() > functions) m_Engine.Functions().RemoveLast();
    while (doc.Patterns.Count() > patterns) doc.Patterns.DeleteLast();
    while (doc.Shadings.Count() > shadings) doc.Shadings.DeleteLast();
  };
  DOCDRV::CBaseResource* resource = nullptr;
  try {
    resource = kind->Import(*this, value, depth);
  } catch (const DOCDRV::CDrvException& e) {
    rollBack();
    if (refs == 0) m_TypedRefs.clear();
    if (IsFatalError(e.Code())) throw;
    Warn(__LINE__, "A resource cannot be read as an engine object, it is kept as it is!",
         value->Type() == potReference ? static_cast<std::int64_t>(static_cast<CPDFParsedRef*>(value)->ObjNum) : -1);
    return nullptr;
  } catch (const std::bad_alloc&) {
    rollBack();
    Raise(ERR_OUT_OF_MEMORY);
  }
  if (refs == 0) m_TypedRefs.clear();
  return resource;
}

void CPDFFile::CopyOtherKeys(CPDFParsedDict* dict, DOCDRV::CBaseObject& object, const char* const* known, int depth) {
  const bool stream = dict->Type() == potStream;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || (stream && ResourceImport::IsStreamKey(e))) continue;
    bool own = false;
    for (const char* const* k = known; k && *k && !own; ++k) own = ResourceImport::KeyIs(e, *k);
    if (!own) CopyValue(e, &object, nullptr, e->Key, e->KeyLength(), depth + 1);
  }
}

void CPDFFile::ReadDecodedStream(CPDFParsedObj* node, CPDFParsedDict* stream, std::vector<std::uint8_t>& out) {
  const auto* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  const TObjIdent ident{ref ? ref->ObjNum : 0u, ref ? ref->Gen & 0xFFFFu : 0u};
  const std::int64_t size = GetStreamData(ident, stream, out);
  if (size < 0) Raise(static_cast<std::int32_t>(size));
}

}  // namespace Tarvoni
