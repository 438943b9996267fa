/*
 * Builds the transparency group dictionary, which is numbered first and then written under that
 * number, together with a colour space that is not a device space.
 */
#include "tarvoni/content/pdf_group.h"

#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

CPDFGroup::CPDFGroup(IPDFColorSpace* colorSpace, std::int32_t isolated, std::int32_t knockout) noexcept
    : DOCDRV::CBaseObject(kTypeCode), m_ColorSpace(colorSpace), m_Isolated(isolated), m_Knockout(knockout) {
  // Numbering and writing both skip unused objects, so the mark is set from the start.
  SetUsed();
}

CPDFGroup::~CPDFGroup() = default;

bool CPDFGroup::Matches(const IPDFColorSpace* colorSpace, std::int32_t isolated,
                        std::int32_t knockout) const noexcept {
  if (isolated != m_Isolated || knockout != m_Knockout) return false;
  // With a null on either side, only two nulls match.
  if (!colorSpace || !m_ColorSpace) return colorSpace == m_ColorSpace;
  if (colorSpace == m_ColorSpace) return true;
  return colorSpace->IsDeviceSpace() && m_ColorSpace->IsDeviceSpace() && colorSpace->Kind() == m_ColorSpace->Kind();
}

std::int32_t CPDFGroup::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // The device-space test must agree with the one in WriteObject, or a space would be written
  // without a number.
  if (numberPass && m_ColorSpace && !m_ColorSpace->IsDeviceSpace())
    next = m_ColorSpace->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFGroup::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  // Set before any output, so that a reference leading back here returns at once.
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/S/Transparency");
  pdf.WriteExtraKeys(this, out, number);
  if (m_ColorSpace) {
    Put(out, "/CS");
    m_ColorSpace->WriteName(out);
  }
  // Isolated 1 with knockout INT_MAX gives "/I true" and no /K.
  if (m_Isolated != INT_MAX) PutF(out, "/I %s", m_Isolated == 1 ? "true" : "false");
  if (m_Knockout != INT_MAX) PutF(out, "/K %s", m_Knockout == 1 ? "true" : "false");
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  if (m_ColorSpace && !m_ColorSpace->IsDeviceSpace()) pdf.WriteObject(out, m_ColorSpace);
}

} // namespace Tarvoni
