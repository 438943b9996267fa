// Values that resources and pages share as the import file wrote them: a
// value given in place copied as an object of the document, and a metadata
// stream.
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

CPDFImportedObject* CPDFFile::CopyDirectValue(CPDFParsedObj* value, std::int32_t typeCode, int depth) {
  const bool dict = IsDictLike(value->Type());
  auto* object = new CPDFImportedObject(typeCode, dict ? CPDFImportedObject::kDictionary : CPDFImportedObject::kValue);
  m_Engine.AdoptObject(object);
  if (dict) {
    for (CPDFParsedObj* e = static_cast<CPDFParsedDict*>(value)->First; e; e = e->Next)
      CopyValue(e, object, nullptr, e->Key, e->KeyLength(), depth + 1);
  } else {
    CopyValue(value, object, nullptr, nullptr, 0, depth + 1);
  }
  return object;
}

DOCDRV::CStreamObj* CPDFFile::ImportMetadataStream(CPDFParsedObj* entry) {
  if (DropsMetadata() || !entry || entry->Type() != potReference) return nullptr;
  CPDFParsedDict* stream = nullptr;
  try {
    stream = GetDictObject(entry, false);
  } catch (const DOCDRV::CDrvException& e) {
    if (e.Code() == ERR_OUT_OF_MEMORY) throw;
  }
  if (!stream || stream->Type() != potStream) return nullptr;
  auto* ref = static_cast<CPDFParsedRef*>(entry);
  std::vector<std::uint8_t> data;
  const std::int64_t size = GetStreamData(TObjIdent{ref->ObjNum, ref->Gen & 0xFFFFu}, stream, data);
  if (size < 0) {
    if (size == ERR_OUT_OF_MEMORY) Raise(ERR_OUT_OF_MEMORY);
    return nullptr;
  }
  DOCDRV::CStreamObj* metadata = m_Engine.NewStreamObject(2048);
  if (!metadata) Raise(ERR_OUT_OF_MEMORY);
  metadata->SetMetadata();
  if (!data.empty() && metadata->Write(data.data(), static_cast<std::uint32_t>(data.size())) < 0)
    Raise(ERR_OUT_OF_MEMORY);
  // The writer gives the stream its type, subtype, length and filter; any
  // other entry of the file's stream goes with it.
  static const char* const kWritten[] = {"/Type", "/Subtype", "/Length", "/Filter", "/DecodeParms",
                                         "/DL",   "/F",       "/FFilter", "/FDecodeParms"};
  for (CPDFParsedObj* e = stream->First; e; e = e->Next) {
    if (!e->Key) continue;
    bool written = false;
    for (const char* key : kWritten) written = written || NavImport::KeyIs(e, key);
    if (written) continue;
    CopyValue(e, metadata, nullptr, e->Key, e->KeyLength(), 1);
  }
  // Decoded, the packet is no longer the file's bytes: past the document's
  // budget it goes to the spill file.
  MoveOutStreamData(*metadata, nullptr);
  return metadata;
}

} // namespace Tarvoni
