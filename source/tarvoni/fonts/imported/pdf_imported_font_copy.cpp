#include "tarvoni/fonts/imported/pdf_imported_font_copy.h"

#include "foundation/drv_base_object.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

void CImportedFontCopy::Bind(DOCDRV::CBaseObject& font, DOCDRV::CBaseObject* copy) noexcept {
  m_Copy = copy;
  font.SetObjNum(0);
  font.ClearFlags(DOCDRV::CBaseObject::kNumbered | DOCDRV::CBaseObject::kMarked | DOCDRV::CBaseObject::kWritten);
  font.SetUsed();
}

bool CImportedFontCopy::Replaced() const noexcept { return m_Replacement && m_Replacement->IsUsed(); }

std::int32_t CImportedFontCopy::Number(DOCDRV::CBaseObject& font, std::int32_t next, bool mark, bool numberPass) {
  if (!m_Copy || !font.IsUsed()) return next;
  if (Replaced()) {
    next = m_Replacement->AssignObjNumbers(next, mark, numberPass);
    if (m_Replacement->IsNumbered() && m_Replacement->GetObjNum() > 0) {
      font.SetObjNum(m_Replacement->GetObjNum());
      font.SetNumbered();
    }
    return next;
  }
  m_Copy->SetUsed();
  next = m_Copy->AssignObjNumbers(next, mark, numberPass);
  if (m_Copy->IsNumbered() && m_Copy->GetObjNum() > 0) {
    font.SetObjNum(m_Copy->GetObjNum());
    font.SetNumbered();
  }
  return next;
}

void CImportedFontCopy::Write(DOCDRV::CBaseObject& font, IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!m_Copy || !font.IsUsed() || font.IsWritten()) return;
  font.SetWritten();
  if (Replaced()) {
    m_Replacement->WriteFontObject(pdf, out);
    return;
  }
  pdf.WriteObject(out, m_Copy);
}

} // namespace Tarvoni
