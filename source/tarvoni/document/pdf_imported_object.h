#pragma once

#include <cstdint>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_stream.h"
#include "tarvoni/document/movable_data.h"

namespace DOCDRV {
class CByteStore;
class CSpillFile;
}

namespace Tarvoni {

class IObjectWriter;
enum class TStreamUse : std::uint8_t;

// An object taken over from an input file without a class of its own:
// the value lives in the extra entries (the entries of a dictionary or
// stream dictionary, or one unkeyed node for any other value), a stream
// keeps its data exactly as it was stored, filters included. The type
// code says which kind of page resource it stands for (fonts, colour
// spaces, patterns ...) so that resource lists file it under the right
// category; objects reached only through other objects carry the code of
// unknown objects.
class CPDFImportedObject : public DOCDRV::CBaseResource {
 public:
  enum TKind : std::int32_t { kValue = 0, kDictionary = 1, kStream = 2 };

  CPDFImportedObject(std::int32_t typeCode, TKind kind) noexcept : CBaseResource(typeCode), m_Kind(kind) {}

  TKind Kind() const noexcept { return m_Kind; }
  // The stored data. Data moved out of memory are read back and stay in
  // memory; when they cannot be read the data are empty and writing the
  // object fails. The changeable data no longer lie anywhere else.
  std::vector<std::uint8_t>& Data();
  const std::vector<std::uint8_t>& Data() const;
  // The size of the stored data wherever they are.
  std::uint32_t DataSize() const noexcept { return m_Data.Size(); }
  bool IsMovedOut() const noexcept { return m_Data.IsMovedOut(); }
  // Frees the data in memory: the same bytes lie at the offset of the store
  // (which outlives the object).
  void PlaceIn(DOCDRV::CByteStore& store, std::int64_t offset) noexcept { m_Data.PlaceIn(store, offset); }
  // Writes the data to the spill file and frees them; false (data kept)
  // when the file cannot take them.
  bool MoveToSpill(DOCDRV::CSpillFile& file) { return m_Data.MoveToSpill(file); }
  // A 16-byte digest of the stored value, filled by the importer for
  // streams so that equal streams can be found.
  std::uint8_t Digest[16] = {};
  bool HasDigest = false;
  // The digest is of the decoded data (else of the stored bytes).
  bool DecodedDigest = false;

  // Values of the object (the object itself, or a dictionary inside it)
  // that painting found unusable, such as a shading that cannot be
  // painted: every later rendering skips them without reporting them
  // again. Kept as rendering state beside the value, which they do not change.
  void MarkUnpaintable(const void* value) const;
  bool IsUnpaintable(const void* value) const noexcept;

  // Writes the object once (its referenced objects are written by the caller).
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
  // Writes the stored data of the object numbered `number` (moved-out data
  // are read for the write and freed again); throws when they cannot be read.
  void WriteData(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number, TStreamUse use) const;

 private:
  TKind m_Kind;
  // The stored data, in memory or out of it; data that could not be read
  // back make the object unwritable.
  CMovableData m_Data;
  mutable std::vector<const void*> m_Unpaintable;
};

} // namespace Tarvoni
