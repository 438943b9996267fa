// Objects copied from input files as they were.
#include "tarvoni/document/pdf_imported_object.h"

#include <algorithm>

#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {

// Embedded files and metadata streams keep their place under the crypt
// filters of the document they are copied into.
TStreamUse UseOf(const CPDFImportedObject* stream) {
  const CImportedValue type = CImportedValue::Of(stream).Get("/Type");
  if (type.IsName("/EmbeddedFile")) return TStreamUse::EmbeddedFile;
  if (type.IsName("/Metadata")) return TStreamUse::Metadata;
  return TStreamUse::Ordinary;
}

} // namespace

void CPDFImportedObject::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!IsUsed() || IsWritten()) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjNumber(out, number, 0);
  bool separator = false;
  switch (m_Kind) {
    case kDictionary:
      Put(out, "<<");
      pdf.WriteKeyList(number, GetExtraKeys(), out, separator);
      Put(out, ">>");
      break;
    case kStream:
      Put(out, "<<");
      pdf.WriteKeyList(number, GetExtraKeys(), out, separator);
      WriteData(pdf, out, number, UseOf(this));
      Put(out, "\nendstream\r\nendobj\r");
      return;
    case kValue:
      // An object without any value would be invalid: it is null then.
      if (GetExtraKeys()) pdf.WriteKeyList(number, GetExtraKeys(), out, separator);
      else Put(out, "null");
      break;
  }
  WriteObjEnd(out);
}

const std::vector<std::uint8_t>& CPDFImportedObject::Data() const { return m_Data.Bytes(); }

std::vector<std::uint8_t>& CPDFImportedObject::Data() { return m_Data.Bytes(); }

void CPDFImportedObject::MarkUnpaintable(const void* value) const {
  if (!IsUnpaintable(value)) m_Unpaintable.push_back(value);
}

bool CPDFImportedObject::IsUnpaintable(const void* value) const noexcept {
  return std::find(m_Unpaintable.begin(), m_Unpaintable.end(), value) != m_Unpaintable.end();
}

void CPDFImportedObject::WriteData(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number,
                                   TStreamUse use) const {
  // Moved-out data are read for the write and stay out of memory; data that
  // could not be read back are not written as something else.
  std::vector<std::uint8_t> scratch;
  const std::vector<std::uint8_t>& data = m_Data.ForWrite(scratch);
  pdf.WriteStreamBytes(out, data.data(), static_cast<std::uint32_t>(data.size()), number, use);
}

} // namespace Tarvoni
