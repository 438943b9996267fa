/*
 * Writes one column as a name followed by a dictionary, placed inside the object whose number is
 * passed as holder.
 */
#include "tarvoni/navigation/collection/pdf_collection_field.h"

#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

void CPDFColField::WriteEntry(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t holder) {
  WriteNameBytes(out, Key.data(), static_cast<std::uint32_t>(Key.size()));
  Put(out, "<<");
  pdf.WriteExtraKeys(this, out, holder);
  // Indexed by Subtype in the order of TColumnType: cisSize, 4, gives /Subtype/Size. A value
  // outside the enum writes no subtype.
  static const char* const kSubtypes[] = {"/Subtype/CreationDate", "/Subtype/Desc", "/Subtype/F",
                                          "/Subtype/ModDate",      "/Subtype/Size", "/Subtype/D",
                                          "/Subtype/N",            "/Subtype/S",    "/Subtype/CompressedSize"};
  if (Subtype >= cisCreationDate && Subtype <= cisCompressedSize) PutText(out, kSubtypes[Subtype]);
  pdf.WriteStringKey(out, "/N", N, holder);
  if (E) Put(out, "/E true");
  if (O != kNoColumn) PutF(out, "/O %d", O);
  // Columns are visible by default in PDF, so only a hidden one needs the key.
  if (!V) Put(out, "/V false");
  Put(out, ">>");
}

} // namespace Tarvoni
