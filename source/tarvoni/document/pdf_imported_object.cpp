// Objects copied from input files as they were.
#include "tarvoni/document/pdf_imported_object.h"

#include <new>

#include "foundation/drv_exception.h"
#include "foundation/drv_spill_file.h"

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

std::int32_t CPDFImportedObject::ReadStored(std::vector<std::uint8_t>& out) const {
  try {
    out.resize(m_StoreSize);
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  return m_StoreSize ? m_Store->Get(m_StoreOffset, out.data(), m_StoreSize) : 0;
}

void CPDFImportedObject::Load() const {
  if (!m_Store || m_LoadError < 0) return;
  std::vector<std::uint8_t> data;
  const std::int32_t rc = ReadStored(data);
  if (rc < 0) {
    m_LoadError = rc;
    return;
  }
  m_Data.swap(data);
  m_Store = nullptr;
}

const std::vector<std::uint8_t>& CPDFImportedObject::Data() const {
  Load();
  return m_Data;
}

std::vector<std::uint8_t>& CPDFImportedObject::Data() {
  Load();
  return m_Data;
}

void CPDFImportedObject::PlaceIn(DOCDRV::CByteStore& store, std::int64_t offset) noexcept {
  m_StoreSize = static_cast<std::uint32_t>(m_Data.size());
  std::vector<std::uint8_t>().swap(m_Data);
  m_Store = &store;
  m_StoreOffset = offset;
}

bool CPDFImportedObject::MoveToSpill(DOCDRV::CSpillFile& file) {
  if (m_Store || m_Data.empty()) return false;
  const std::int64_t at = file.Put(m_Data.data(), static_cast<std::uint32_t>(m_Data.size()));
  if (at < 0) return false;
  PlaceIn(file, at);
  return true;
}

void CPDFImportedObject::WriteData(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number,
                                   TStreamUse use) const {
  // Data that could not be read back are not written as something else.
  if (m_LoadError < 0) throw DOCDRV::CDrvException(m_LoadError);
  if (!m_Store) {
    pdf.WriteStreamBytes(out, m_Data.data(), static_cast<std::uint32_t>(m_Data.size()), number, use);
    return;
  }
  std::vector<std::uint8_t> data;
  const std::int32_t rc = ReadStored(data);
  if (rc < 0) {
    m_LoadError = rc;
    throw DOCDRV::CDrvException(rc);
  }
  pdf.WriteStreamBytes(out, data.data(), static_cast<std::uint32_t>(data.size()), number, use);
}

} // namespace Tarvoni
