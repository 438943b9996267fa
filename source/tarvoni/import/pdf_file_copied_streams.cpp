// Streams reached through copied values (unknown entries of pages,
// annotations and other objects): an image or form met there first is the
// engine's image or form, which the resources that draw it later share and
// which conversions reach; a plain copy beside it would be left as it was.
#include <cstring>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/annotations/media/pdf_3d_annot.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/pdf_embedded_file.h"

namespace Tarvoni {

bool CPDFFile::ImportCopiedStream(CPDFParsedRef* ref, int depth, DOCDRV::CBaseObject*& out) {
  out = nullptr;
  if (GetRefObject(ref)) return false;
  const std::int32_t r = ResolveNoThrow(ref, false);
  if (r < 0 || !ref->Resolved) {
    if (IsFatalError(r)) Raise(r);
    return false;
  }
  if (ref->Resolved->Type() != potStream) return false;
  auto* stream = static_cast<CPDFParsedDict*>(ref->Resolved);
  const char* type = NavImport::AsName(Target(FindKey(stream->First, "/Type", 5), false));
  CPDFParsedObj* subtype = Target(FindKey(stream->First, "/Subtype", 8), false);
  const auto is = [type](const char* name) { return type && std::strcmp(type, name) == 0; };
  if (is("/Metadata") || is("/MetaData")) {
    // Metadata where the caller asked for none is left out; otherwise the
    // stream is copied.
    return DropMetadataEntry();
  }
  // Only streams with a /Type of their own that is no XObject's are
  // passed over by the subtypes.
  const bool xobject = (!type || is("/XObject")) &&
                       (NavImport::NameIs(subtype, "/Image") || NavImport::NameIs(subtype, "/Form") || NavImport::NameIs(subtype, "/PS"));
  try {
    if (xobject) out = ImportResource(ref, DOCDRV::otImage, depth);
    else if (is("/Pattern")) out = ImportTypedObject(ref, DOCDRV::otPattern, depth);
    else if (is("/3D")) out = Import3DStream(ref);
    // An embedded file stays a copy: the conversions' attachment rules
    // check what copied values hold and refuse or delete it there, while an
    // engine attachment no list of the document names would pass unchecked.
    // Embedded CMaps are read by the fonts that use them: one reached
    // here stays a copy, which readers take the same.
  } catch (const CRefusedResource&) {
    out = nullptr;
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatalError(e.Code())) throw;
    out = nullptr;
  }
  // A stream that cannot be read as its kind is kept as the file has it.
  return out != nullptr;
}

} // namespace Tarvoni
