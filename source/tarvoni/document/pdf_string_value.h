#pragma once

#include <cstdint>

#include "foundation/drv_base_object.h"
#include "foundation/drv_list.h"
#include "foundation/drv_string.h"

namespace DOCDRV {
class CEncrypt;
class CStream;
} // namespace DOCDRV

namespace Tarvoni {

// PDF string values are engine strings.
using CPDFString = DOCDRV::CString;
using CStringArray = DOCDRV::CTArrayE<DOCDRV::CString>;

// A PDF string object: a base object whose value is a string.
class CPDFStringObj : public DOCDRV::CBaseObject, public CPDFString {
 public:
  CPDFStringObj() noexcept : CBaseObject(DOCDRV::otStringObj) {}
};

// Setters of string values that exist only while their text is not empty:
// empty or null text deletes the value and clears the pointer. Out of
// memory throws CDrvException.
void SetStringObjW(CPDFStringObj*& object, const std::uint16_t* text);
void SetStringW(DOCDRV::CString*& value, const std::uint16_t* text);
void SetStringA(DOCDRV::CString*& value, const char* text);

// Writes the key bytes and the value as a PDF text string through the
// document's encryption (null: unencrypted). A WinAnsi value is converted
// to PDFDocEncoding in place first. Returns the write result.
std::int32_t WriteStringValue(DOCDRV::CString& value, const char* key, std::uint32_t keyLength,
                              DOCDRV::CStream& out, const DOCDRV::CEncrypt* encrypt,
                              const DOCDRV::CBaseObject::TObjNumRef& ref);
std::int32_t WriteStringValueAt(DOCDRV::CString& value, const char* key, std::uint32_t keyLength,
                                DOCDRV::CStream& out, const DOCDRV::CEncrypt* encrypt,
                                std::int32_t objNum);

// Index of an equal item (searched from both ends at once), or -1.
std::int32_t FindStringValue(const CStringArray& array, const DOCDRV::CString& value);
// Replaces the target's items by copies of the source's; 0 or E_OUT_OF_MEMORY.
std::int32_t CopyStringArray(const CStringArray& source, CStringArray& target);

} // namespace Tarvoni
