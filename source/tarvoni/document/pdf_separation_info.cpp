/*
 * Keeps which pages and which colorant a separation dictionary covers, and writes that dictionary,
 * with helpers for writing float arrays and /Function keys. One object can serve several pages, so
 * numbering and writing each stop at a mark set on the first visit. Numbers have to be assigned
 * before writing, because the dictionary refers to its pages by object number.
 */
#include "tarvoni/document/pdf_separation_info.h"

#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_template.h"

namespace Tarvoni {

CPDFSeparationInfo::CPDFSeparationInfo() : DOCDRV::CBaseObject(94) {}
CPDFSeparationInfo::~CPDFSeparationInfo() = default;

bool CPDFSeparationInfo::HasPage(std::int32_t index) const noexcept {
  for (std::int32_t page : m_Pages)
    if (page == index) return true;
  return false;
}

void CPDFSeparationInfo::SetDeviceColorant(const char* name) {
  // Strips one slash, since WriteObject puts its own before the name: "/Cyan" is stored as "Cyan".
  // Null gives an empty colorant.
  if (name && *name == '/') ++name;
  m_DeviceColorant = name ? name : "";
}

std::int32_t CPDFSeparationInfo::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // Every page that shares this object passes through here; only the first one gives it a number.
  if (IsNumbered()) return next;
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // SetColorSpace raises m_WriteColorSpace only with a non-null space, so the pointer needs no
  // test of its own. A device space is written by name and gets no object.
  if (numberPass && m_WriteColorSpace && !m_ColorSpace->IsDeviceSpace())
    next = m_ColorSpace->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFSeparationInfo::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  pdf.WriteExtraKeys(this, out, number);
  if (m_WriteColorSpace) {
    Put(out, "/ColorSpace");
    m_ColorSpace->WriteName(out);
  }
  PutF(out, "/DeviceColorant/%n", m_DeviceColorant.c_str());
  Put(out, "/Pages[");
  bool first = true;
  for (std::int32_t index : m_Pages) {
    CPDFPage* page = pdf.PageAt(index);
    // The index list can name pages that are gone or that belong to another separation info; only
    // pages pointing back to this object are listed.
    if (!page || page->SeparationInfo() != this) continue;
    PutF(out, first ? "%R" : " %R", page->GetObjNum(), 0);
    first = false;
  }
  Put(out, "]");
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  // Comes after the dictionary is closed, because one indirect object cannot be written inside
  // another.
  if (m_WriteColorSpace && !m_ColorSpace->IsDeviceSpace()) pdf.WriteObject(out, m_ColorSpace);
}

void WriteFloatArray(const char* key, const float* values, std::int32_t count, bool present, DOCDRV::CStream& out) {
  if (!present) return;
  PutText(out, key);
  for (std::int32_t i = 0; i < count; ++i) PutF(out, i == 0 ? "%f" : " %f", static_cast<double>(values[i]));
  Put(out, "]");
}

void WriteValueFloats(const char* key, const float* values, std::int32_t count, DOCDRV::CStream& out) {
  if (count <= 0) return;
  WriteFloatArray(key, values, count, true, out);
}

// The caller numbers the functions beforehand. Three functions numbered 5, 6 and 7 give
// "/Function[5 0 R 6 0 R 7 0 R]".
void WriteFunctionKey(std::int32_t count, DOCDRV::CBaseObject* const* functions, DOCDRV::CStream& out) {
  if (count <= 0 || !functions) return;
  if (count == 1) {
    PutF(out, "/Function %R", functions[0]->GetObjNum(), 0);
    return;
  }
  PutF(out, "/Function[%R", functions[0]->GetObjNum(), 0);
  for (std::int32_t i = 1; i < count; ++i) PutF(out, " %R", functions[i]->GetObjNum(), 0);
  Put(out, "]");
}

} // namespace Tarvoni
