#pragma once

#include <climits>
#include <cstdint>

#include "foundation/drv_base_object.h"
#include "foundation/drv_stream.h"

namespace Tarvoni {

class IObjectWriter;
class IPDFColorSpace;

// The transparency group attributes a template or page refers to with
// /Group. Templates with the same attributes share one group object.
class CPDFGroup : public DOCDRV::CBaseObject {
 public:
  static constexpr std::int32_t kTypeCode = 46;

  // Isolated and knockout: INT_MAX not set, 1 true, anything else false.
  CPDFGroup(IPDFColorSpace* colorSpace, std::int32_t isolated, std::int32_t knockout) noexcept;
  ~CPDFGroup() override;

  IPDFColorSpace* ColorSpace() const noexcept { return m_ColorSpace; }
  std::int32_t Isolated() const noexcept { return m_Isolated; }
  std::int32_t Knockout() const noexcept { return m_Knockout; }
  // True when this group can stand for one with these attributes: equal
  // flags and the same colour space, or device spaces of the same kind, or
  // no colour space on either side.
  bool Matches(const IPDFColorSpace* colorSpace, std::int32_t isolated, std::int32_t knockout) const noexcept;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  IPDFColorSpace* m_ColorSpace;  // owned by the engine's colour-space list or a device space
  std::int32_t m_Isolated;
  std::int32_t m_Knockout;
};

} // namespace Tarvoni
