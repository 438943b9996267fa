#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_stream.h"

namespace Tarvoni {

class IObjectWriter;
class IPDFColorSpace;

// Separation information of a page that is one separation of a
// pre-separated document.
class CPDFSeparationInfo : public DOCDRV::CBaseObject {
 public:
  CPDFSeparationInfo();
  ~CPDFSeparationInfo() override;

  void AddPage(std::int32_t index) { m_Pages.push_back(index); }
  const std::vector<std::int32_t>& Pages() const noexcept { return m_Pages; }
  bool HasPage(std::int32_t index) const noexcept;
  void SetDeviceColorant(const char* name);
  // The colorant without its leading "/".
  const std::string& DeviceColorant() const noexcept { return m_DeviceColorant; }
  // The colour space of the colorant; it belongs to the document. Only a
  // dictionary read from a file that named the space writes it again as
  // /ColorSpace: the engine's own dictionaries name none.
  void SetColorSpace(IPDFColorSpace* colorSpace, bool writeEntry = false) noexcept {
    m_ColorSpace = colorSpace;
    m_WriteColorSpace = colorSpace && writeEntry;
  }
  IPDFColorSpace* ColorSpace() const noexcept { return m_ColorSpace; }

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  std::vector<std::int32_t> m_Pages;  // 0-based page indices
  std::string m_DeviceColorant;       // without "/"
  IPDFColorSpace* m_ColorSpace = nullptr;
  bool m_WriteColorSpace = false;
};

// "key" (which includes the opening "[") and the values, then "]"; nothing
// without an array.
void WriteFloatArray(const char* key, const float* values, std::int32_t count, bool present, DOCDRV::CStream& out);
// Nothing for an empty array.
void WriteValueFloats(const char* key, const float* values, std::int32_t count, DOCDRV::CStream& out);
// "/Function %R" for one, "/Function[%R %R ...]" for several.
void WriteFunctionKey(std::int32_t count, DOCDRV::CBaseObject* const* functions, DOCDRV::CStream& out);

} // namespace Tarvoni
