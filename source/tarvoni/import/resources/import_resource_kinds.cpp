// The one place where page and form resources of the kinds the engine has
// classes for (colour spaces, graphics states, shadings, patterns and
// images), and the transparency groups of pages and forms, become those
// engine objects; every other resource is kept as a copy of its value by
// the caller. A kind joins by a row of the table.
#include <cstring>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_colorspace_list.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/content/pdf_group.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/import/resources/resource_import_util.h"

namespace Tarvoni {

namespace {

// A colour space of a resource dictionary. The device families stay copies:
// the engine's device spaces are written by name only and cannot stand
// under a resource name of their own. An indexed space over a device
// family is a space of its own, written as the import read it (its highest
// index and its table as checked), not as the file had it.
DOCDRV::CBaseObject* ColorSpaceResource(CPDFFile& file, CPDFParsedObj* value, int depth) {
  IPDFColorSpace* space = file.ImportColorSpace(value, depth);
  if (!space || space->IsNameOnly() || (space->IsDeviceSpace() && space->Kind() != esIndexed)) return nullptr;
  return space;
}

// The colour space of an image. It stands under no resource name: an
// indexed space over a device family is the engine's space whether it is
// written in place or as an object (a reference always finds the space made
// for it), so that what changes the space, a conversion of its lookup table
// to the output family, changes what the image writes.
DOCDRV::CBaseObject* ImageColorSpace(CPDFFile& file, CPDFParsedObj* value, int depth) {
  IPDFColorSpace* space = file.ImportColorSpace(value, depth);
  if (!space || space->IsNameOnly()) return nullptr;
  return space;
}

DOCDRV::CBaseObject* ExtGStateResource(CPDFFile& file, CPDFParsedObj* value, int depth) {
  return file.ImportExtGState(value, depth);
}

// An XObject that is an image stream; forms and what was imported as
// something else are left to the caller.
DOCDRV::CBaseObject* ImageResource(CPDFFile& file, CPDFParsedObj* value, int depth) {
  if (value->Type() != potReference) return nullptr;
  DOCDRV::CBaseObject* known = file.GetRefObject(value);
  if (known && !dynamic_cast<CPDFImage*>(known)) return nullptr;
  CPDFParsedDict* stream = nullptr;
  try {
    stream = file.GetDictObject(value, false);
  } catch (const DOCDRV::CDrvException& e) {
    if (e.Code() == ERR_OUT_OF_MEMORY) throw;
  }
  return file.IsImageStream(stream) ? file.ImportImage(value, depth) : nullptr;
}

DOCDRV::CBaseObject* GroupObject(CPDFFile& file, CPDFParsedObj* value, int) { return file.ImportGroup(value); }

DOCDRV::CBaseObject* ShadingResource(CPDFFile& file, CPDFParsedObj* value, int depth) {
  return file.ImportShading(value, depth);
}

DOCDRV::CBaseObject* PatternResource(CPDFFile& file, CPDFParsedObj* value, int depth) {
  return file.ImportPattern(value, depth);
}

struct TTypedKind {
  std::int32_t TypeCode;
  DOCDRV::CBaseObject* (*Import)(CPDFFile& file, CPDFParsedObj* value, int depth);
  // A colour resource that cannot be read stays a copy of its value; for
  // images and groups the failure is the caller's, who leaves them out.
  bool CopiedOnFailure;
};
constexpr TTypedKind kTypedKinds[] = {
    {DOCDRV::otColorSpace, ColorSpaceResource, true},
    {CPDFFile::kImageColorSpace, ImageColorSpace, true},
    {DOCDRV::otExtGState, ExtGStateResource, true},
    {DOCDRV::otShading, ShadingResource, true},
    {DOCDRV::otPattern, PatternResource, true},
    {DOCDRV::otImage, ImageResource, false},
    {CPDFGroup::kTypeCode, GroupObject, false},
};

}  // namespace

DOCDRV::CBaseResource* CPDFFile::ImportTypedResource(CPDFParsedObj* value, std::int32_t typeCode, int depth) {
  return dynamic_cast<DOCDRV::CBaseResource*>(ImportTypedObject(value, typeCode, depth));
}

DOCDRV::CBaseObject* CPDFFile::ImportTypedObject(CPDFParsedObj* value, std::int32_t typeCode, int depth) {
  const TTypedKind* kind = nullptr;
  for (const TTypedKind& k : kTypedKinds)
    if (k.TypeCode == typeCode) kind = &k;
  if (!kind || !value) return nullptr;
  // What a failed import added is taken back: the lists hold no half-read
  // objects and no reference leads to them.
  const std::int32_t spaces = m_Engine.ColorSpaces().Count();
  const std::int32_t functions = m_Engine.Functions().Count();
  const std::int32_t images = m_Engine.Images().Count();
  CPDFDocument& doc = m_Engine.Doc();
  const std::int32_t shadings = doc.Shadings.Count();
  const std::int32_t patterns = doc.Patterns.Count();
  const std::size_t refs = m_TypedRefs.size();
  const std::int32_t forms = m_FormsImported;
  auto rollBack = [&]() {
    // Forms and images imported meanwhile may use what was made: it stays
    // then.
    if (m_FormsImported != forms || m_Engine.Images().Count() != images) return;
    for (std::size_t i = refs; i < m_TypedRefs.size(); ++i) SetRefObject(m_TypedRefs[i], nullptr);
    m_TypedRefs.resize(refs);
    while (m_Engine.ColorSpaces().Count() > spaces) m_Engine.ColorSpaces().RemoveLast();
    while (m_Engine.Functions().Count() > functions) m_Engine.Functions().RemoveLast();
    while (doc.Patterns.Count() > patterns) doc.Patterns.DeleteLast();
    while (doc.Shadings.Count() > shadings) doc.Shadings.DeleteLast();
  };
  // Imports nest (the colour space of an image): the references are
  // forgotten when the outermost one ends, so that its failure still
  // finds those of the imports it made.
  struct TNesting {
    CPDFFile& file;
    explicit TNesting(CPDFFile& f) : file(f) { ++file.m_TypedNesting; }
    ~TNesting() {
      if (--file.m_TypedNesting == 0) file.m_TypedRefs.clear();
    }
  } nesting{*this};
  DOCDRV::CBaseObject* resource = nullptr;
  try {
    resource = kind->Import(*this, value, depth);
  } catch (const CRefusedResource&) {
    rollBack();
    throw;
  } catch (const DOCDRV::CDrvException& e) {
    rollBack();
    if (IsFatalError(e.Code()) || !kind->CopiedOnFailure) throw;
    Warn(__LINE__, "A resource cannot be read as an engine object, it is kept as it is!",
         value->Type() == potReference ? static_cast<std::int64_t>(static_cast<CPDFParsedRef*>(value)->ObjNum) : -1);
    return nullptr;
  } catch (const std::bad_alloc&) {
    rollBack();
    Raise(ERR_OUT_OF_MEMORY);
  }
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
