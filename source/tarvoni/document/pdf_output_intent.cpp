/*
 * Holds the texts and the profile reference of an output intent and writes them as one dictionary
 * object. The setters and the in-place text accessors fill the fields; AssignObjNumbers then has
 * to give out the numbers before Write, which skips an intent that is unused or already written.
 * The profile is numbered and written along with the intent but not deleted by it, while the two
 * optional strings are owned here.
 */
#include "tarvoni/document/pdf_output_intent.h"

#include <cstring>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_version.h"

namespace Tarvoni {

namespace {
void SetValue(DOCDRV::CString& value, const char* text) {
  const std::uint32_t length = text ? static_cast<std::uint32_t>(std::strlen(text)) : 0;
  if (length == 0) {
    value.Free();
    return;
  }
  const std::int32_t result = value.SetValue(text, length, DOCDRV::CString::kWinAnsi);
  if (result < 0) throw DOCDRV::CDrvException(result);
}

void SetOptional(DOCDRV::CString*& value, const char* text) {
  if (!text || !*text) {
    delete value;
    value = nullptr;
    return;
  }
  // The new string is stored in the member before it is filled, so the destructor still frees it
  // if SetValue throws.
  if (!value) value = new DOCDRV::CString();
  SetValue(*value, text);
}
} // namespace

CPDFOutputIntent::CPDFOutputIntent() : DOCDRV::CBaseObject(72) {}

CPDFOutputIntent::~CPDFOutputIntent() {
  delete m_Info;
  delete m_RegistryName;
}

void CPDFOutputIntent::SetInfo(const char* text) { SetOptional(m_Info, text); }
void CPDFOutputIntent::SetOutputCondition(const char* text) { SetValue(m_OutputCondition, text); }
void CPDFOutputIntent::SetOutputConditionIdentifier(const char* text) {
  SetValue(m_OutputConditionIdentifier, text);
}
void CPDFOutputIntent::SetRegistryName(const char* text) { SetOptional(m_RegistryName, text); }

DOCDRV::CString& CPDFOutputIntent::InfoText() {
  if (!m_Info) m_Info = new DOCDRV::CString();
  return *m_Info;
}

DOCDRV::CString& CPDFOutputIntent::RegistryNameText() {
  if (!m_RegistryName) m_RegistryName = new DOCDRV::CString();
  return *m_RegistryName;
}
void CPDFOutputIntent::SetSubtype(const char* name) {
  // Drops one leading slash, because Write adds its own: "/GTS_PDFX" is kept as "GTS_PDFX".
  if (name && *name == '/') ++name;
  m_Subtype = name ? name : "";
}

std::int32_t CPDFOutputIntent::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // The intent takes its number first and the profile continues from the value returned.
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (m_DestProfile) next = m_DestProfile->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFOutputIntent::Write(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/OutputIntent");
  pdf.WriteExtraKeys(this, out, number);
  // Without a number of its own the profile cannot be referred to, so the key is left out.
  if (m_DestProfile && m_DestProfile->IsUsed() && m_DestProfile->GetObjNum() > 0)
    PutF(out, "/DestOutputProfile %R", m_DestProfile->GetObjNum(), 0);
  if (m_Info) pdf.WriteStringKey(out, "/Info", *m_Info, number);
  else if (!m_OutputCondition.IsEmpty()) pdf.WriteStringKey(out, "/Info", m_OutputCondition, number);
  if (!m_OutputCondition.IsEmpty()) pdf.WriteStringKey(out, "/OutputCondition", m_OutputCondition, number);
  pdf.WriteStringKey(out, "/OutputConditionIdentifier", m_OutputConditionIdentifier, number);
  if (m_RegistryName) pdf.WriteStringKey(out, "/RegistryName", *m_RegistryName, number);
  // An explicit subtype wins; otherwise the document's PDF version chooses between the PDF/A and
  // PDF/X names.
  if (!m_Subtype.empty()) PutF(out, "/S/%n", m_Subtype.c_str());
  else if (IsPDFAVersion(pdf.PDFVersionCode())) Put(out, "/S/GTS_PDFA1");
  else Put(out, "/S/GTS_PDFX");
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  if (m_DestProfile) pdf.WriteObject(out, m_DestProfile);
}

} // namespace Tarvoni
