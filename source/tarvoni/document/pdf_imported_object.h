#pragma once

#include <cstdint>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_stream.h"

namespace Tarvoni {

class IObjectWriter;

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
  std::vector<std::uint8_t>& Data() noexcept { return m_Data; }
  const std::vector<std::uint8_t>& Data() const noexcept { return m_Data; }
  // A 16-byte digest of the stored value, filled by the importer for
  // streams so that equal streams can be found.
  std::uint8_t Digest[16] = {};
  bool HasDigest = false;
  // The digest is of the decoded data (else of the stored bytes).
  bool DecodedDigest = false;

  // Writes the object once (its referenced objects are written by the caller).
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  TKind m_Kind;
  std::vector<std::uint8_t> m_Data;
};

} // namespace Tarvoni
