/*
 * Sets up, compares and writes pattern objects. SetTiling and SetShading choose the kind, and
 * WriteObject branches on it: a tiling pattern is a stream whose dictionary is followed by the
 * cell content, a shading pattern is a dictionary alone. In both cases the pattern's own object is
 * finished before the objects it refers to and its resources are written. References are built
 * from object numbers, so numbering has to come before writing.
 */
#include "tarvoni/document/pdf_pattern.h"

#include <algorithm>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

// A pattern has no cell until it is given one.
CPDFPattern::CPDFPattern(std::int32_t handle) : CPDFTemplate(handle) {
  // The resource lists go by this type code to number the pattern and to enter it under /Pattern.
  SetTypeCode(77);
  m_MediaBox = TPDFRect{0, 0, 0, 0};
}

CPDFPattern::~CPDFPattern() = default;

// Steps set earlier with SetSteps stay in force; only kind, tiling type and box change.
void CPDFPattern::SetTiling(std::int32_t kind, std::int32_t tilingType, float width, float height) noexcept {
  m_Kind = kind;
  m_TilingType = tilingType;
  m_MediaBox = TPDFRect{0, 0, width, height};
}

// Either argument may be null: it is stored but not listed, and its key is then left out.
void CPDFPattern::SetShading(DOCDRV::CBaseResource* shading, DOCDRV::CBaseResource* extGState) {
  m_Kind = ptShadingPattern;
  m_Shading = shading;
  m_ExtGState = extGState;
  if (shading) AddResource(shading);
  if (extGState) AddResource(extGState);
}

// Shading, graphics state, colour space, group and /OC are compared by pointer, so equal copies
// count as different. So do a missing matrix and an identity matrix, although both are written
// without /Matrix.
bool CPDFPattern::IsSameAs(const CPDFPattern& other) const {
  const double* m = Matrix();
  const double* n = other.Matrix();
  // The null test on the matrices comes before std::equal, so n is valid whenever m is. The equal
  // content sizes make the index loop below valid for both lists.
  if (m_Kind != other.m_Kind || m_TilingType != other.m_TilingType || m_XStep != other.m_XStep ||
      m_YStep != other.m_YStep || m_MediaBox.x1 != other.m_MediaBox.x1 || m_MediaBox.y1 != other.m_MediaBox.y1 ||
      m_MediaBox.x2 != other.m_MediaBox.x2 || m_MediaBox.y2 != other.m_MediaBox.y2 || (m == nullptr) != (n == nullptr) ||
      (m && !std::equal(m, m + 6, n)) || m_ColorSpace != other.m_ColorSpace || m_Shading != other.m_Shading ||
      m_ExtGState != other.m_ExtGState || m_Group != other.m_Group || m_OC != other.m_OC ||
      m_Content.size() != other.m_Content.size() || !m_Resources.IsSameAs(other.m_Resources) ||
      !HasSameExtraKeys(other))
    return false;
  for (std::size_t i = 0; i < m_Content.size(); ++i)
    if (!m_Content[i]->HasSameData(*other.m_Content[i])) return false;
  return true;
}

// Expects the object header to be written already. The dictionary is closed before the referenced
// objects, which are objects of their own.
void CPDFPattern::WriteShadingPattern(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  Put(out, "/Type/Pattern/PatternType 2");
  pdf.WriteExtraKeys(this, out, number);
  const double* m = Matrix();
  if (m && !(m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0))
    PutF(out, "/Matrix[%f %f %f %f %f %f]", m[0], m[1], m[2], m[3], m[4], m[5]);
  if (m_ExtGState) PutF(out, "/ExtGState %R", m_ExtGState->GetObjNum(), 0);
  if (m_Shading) PutF(out, "/Shading %R", m_Shading->GetObjNum(), 0);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  // The graphics state and the shading are the pattern's resources.
  m_Resources.WriteResources(pdf, out);
}

void CPDFPattern::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  // Checked before the pattern is marked and its header written, so a bad kind leaves no
  // half-written object.
  if (m_Kind != ptColored && m_Kind != ptUnColored && m_Kind != ptShadingPattern)
    throw DOCDRV::CDrvException(DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 105));
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  if (m_Kind == ptShadingPattern) {
    WriteShadingPattern(pdf, out, number);
    return;
  }
  PutF(out, "/Type/Pattern/PatternType 1/PaintType %d", m_Kind == ptColored ? 1 : 2);
  const TPDFRect& box = m_MediaBox;
  // The constants count from 0 but /TilingType from 1: ttNoDistortion, 1, is written as 2.
  PutF(out, "/TilingType %d/BBox[%f %f %f %f]", m_TilingType + 1, static_cast<double>(box.x1),
       static_cast<double>(box.y1), static_cast<double>(box.x2), static_cast<double>(box.y2));
  // Both steps must be non-zero to count. With steps 5 and 0 and the box 0 0 10 20, the 5 is
  // ignored too and 10 and 20 are written.
  const bool steps = m_XStep != 0 && m_YStep != 0;
  PutF(out, "/XStep %f/YStep %f", steps ? static_cast<double>(m_XStep) : static_cast<double>(box.x2) - box.x1,
       steps ? static_cast<double>(m_YStep) : static_cast<double>(box.y2) - box.y1);
  const double* m = Matrix();
  if (m && !(m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0))
    PutF(out, "/Matrix[%f %f %f %f %f %f]", m[0], m[1], m[2], m[3], m[4], m[5]);
  pdf.WriteExtraKeys(this, out, number);
  // A pattern always names its resources, even none (with the procedure
  // set older versions list): viewers look them up in the pattern, not in
  // the page that uses it.
  m_Resources.WriteResourcesKey(pdf, out);
  // The content completes this object, so no key of the pattern may follow.
  pdf.WriteContentStreams(m_Content, false, number);
  ReleaseContentList();
  pdf.WriteReferencedObjects(out, this);
  m_Resources.WriteResources(pdf, out);
}

} // namespace Tarvoni
