#pragma once

// Read access to the values of objects taken over from input files: the
// entries of an imported dictionary or stream, arrays (also the compact
// number runs), names, numbers and strings, with references followed to
// the imported objects they point to. Used where the renderer needs what an
// imported image, colour space or function says.

#include <cstdint>
#include <vector>

#include "foundation/drv_compr_stream.h"

namespace DOCDRV {
class CBaseObject;
}

namespace Tarvoni {

struct CPDFParsedObj;
class CPDFImportedObject;

class CImportedValue {
 public:
  CImportedValue() = default;
  // The value of an imported object (null or another kind of object: none).
  static CImportedValue Of(const DOCDRV::CBaseObject* object);
  // A node; references are followed.
  static CImportedValue Of(const CPDFParsedObj* node);

  bool IsNone() const noexcept { return !m_Node && !m_Object && !m_IsNumber; }
  bool IsDict() const noexcept;
  bool IsArray() const noexcept;
  bool IsStream() const noexcept;
  bool IsNumber() const noexcept;
  // The name with its slash, or "" for other values.
  const char* Name() const noexcept;
  bool IsName(const char* name) const noexcept;
  double Number(double fallback) const noexcept;
  bool Bool(bool fallback) const noexcept;
  // String bytes (null and 0 for other values).
  const std::uint8_t* Bytes(std::uint32_t& length) const noexcept;

  // A dictionary or stream entry ("/Key"); none when missing.
  CImportedValue Get(const char* key) const;
  // Either of two keys (full and abbreviated names).
  CImportedValue Get(const char* key, const char* alias) const;
  std::uint32_t Count() const noexcept;
  CImportedValue At(std::uint32_t index) const;
  // The values of a dictionary's or stream's entries, references followed.
  std::vector<CImportedValue> Values() const;
  // Up to max numbers of an array.
  std::vector<float> Numbers(std::uint32_t max = 64) const;

  // The imported stream object behind the value, or null.
  const CPDFImportedObject* Stream() const noexcept;
  // The name (with its slash) is one of the standard filters, full or
  // abbreviated.
  static bool IsFilterName(const char* name) noexcept;
  // The filter code (DOCDRV::dfASCII85Decode ...) of a standard filter's
  // name, full or abbreviated; 0 for any other name.
  static std::uint32_t FilterCode(const char* name) noexcept;
  // The filter chain of a stream from /Filter and /DecodeParms; false when a
  // filter is unknown. /Crypt entries are left out: reading undid them.
  bool FilterChain(DOCDRV::CFilterList& chain) const;
  // The stream's data with every filter undone; false on failure.
  // `stagesLeftOut` last filters of the chain are not applied (the data of
  // an image codec freed of the general filters that wrap it).
  bool DecodedData(std::vector<std::uint8_t>& out, std::size_t stagesLeftOut = 0) const {
    return ReadDecodedData(out, stagesLeftOut) == 0;
  }
  // The same, with 0 or the engine error code that tells why the data
  // cannot be had (a filter the engine does not know, data a filter
  // cannot decode).
  std::int32_t ReadDecodedData(std::vector<std::uint8_t>& out, std::size_t stagesLeftOut = 0) const;
  // The identity of the value (the same object gives the same pointer).
  const void* Identity() const noexcept;
  // The imported object the value lies in: the value's own object when it
  // is a whole object, else the object whose dictionary, array or entry it
  // is; null for engine objects and for nodes given without their object.
  const CPDFImportedObject* Holder() const noexcept { return m_Object ? m_Object : m_Holder; }
  // Painting found the value unusable (a shading that cannot be painted):
  // its holder remembers that for as long as it lives, so that every later
  // rendering skips the value without reporting it again. A value without
  // holder is not remembered.
  void MarkUnpaintable() const;
  bool IsUnpaintable() const noexcept;
  // The engine object a reference leads to when that is no copied value
  // (an object of a class of its own, such as a colour space taken over
  // from the file); the value itself reads as none then.
  const DOCDRV::CBaseObject* EngineObject() const noexcept { return m_Engine; }
  // The parsed node of a value inside a copied object (null for whole
  // objects, engine objects and elements of number runs).
  const CPDFParsedObj* Node() const noexcept { return m_IsNumber ? nullptr : m_Node; }

 private:
  static CImportedValue Follow(const CPDFParsedObj* node, int depth, const CPDFImportedObject* holder);
  const CPDFParsedObj* Entries() const noexcept;

  const CPDFParsedObj* m_Node = nullptr;          // null for whole objects
  const CPDFImportedObject* m_Object = nullptr;  // dictionaries and streams of their own
  const DOCDRV::CBaseObject* m_Engine = nullptr;  // an engine object a reference leads to
  const CPDFImportedObject* m_Holder = nullptr;   // the object a node lies in
  bool m_IsNumber = false;                       // an element of a number run
  double m_Number = 0;
};

} // namespace Tarvoni
