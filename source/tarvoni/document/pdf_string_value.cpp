/*
 * Sets, writes, searches and copies the strings held in PDF objects. The setters tie a value's
 * existence to its text, so a non-null pointer stands for a non-empty string that was set. Writing
 * sends the key as plain bytes and the value through the encryption object, which needs the number
 * and generation of the object that contains the string.
 */
#include "tarvoni/document/pdf_string_value.h"

#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "tarvoni/security/pdf_encrypt.h"

namespace Tarvoni {

using DOCDRV::CDrvException;
using DOCDRV::CString;

namespace {
// Counts 16-bit units up to the terminator, not characters: a surrogate pair counts as two. Null
// counts as 0, which the setters treat like empty text.
std::uint32_t UnitCount(const std::uint16_t* text) {
  std::uint32_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}
} // namespace

void SetStringObjW(CPDFStringObj*& object, const std::uint16_t* text) {
  std::uint32_t n = UnitCount(text);
  if (n == 0) {
    delete object;
    object = nullptr;
    return;
  }
  if (!object) {
    object = new (std::nothrow) CPDFStringObj;
    if (!object) throw CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
  // An existing object is refilled rather than replaced, so pointers to it and its object number
  // stay valid.
  DOCDRV::ThrowIfError(object->SetUnicode(text, n, 0));
}

void SetStringW(CString*& value, const std::uint16_t* text) {
  std::uint32_t n = UnitCount(text);
  if (n == 0) {
    delete value;
    value = nullptr;
    return;
  }
  if (!value) {
    value = new (std::nothrow) CString;
    if (!value) throw CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
  DOCDRV::ThrowIfError(value->SetUnicode(text, n, 0));
}

void SetStringA(CString*& value, const char* text) {
  std::size_t n = text ? std::strlen(text) : 0;
  if (n == 0) {
    delete value;
    value = nullptr;
    return;
  }
  if (!value) {
    value = new (std::nothrow) CString;
    if (!value) throw CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
  DOCDRV::ThrowIfError(value->SetValue(text, static_cast<std::uint32_t>(n), 0));
}

std::int32_t WriteStringValue(CString& value, const char* key, std::uint32_t keyLength,
                              DOCDRV::CStream& out, const DOCDRV::CEncrypt* encrypt,
                              const DOCDRV::CBaseObject::TObjNumRef& ref) {
  // A default-constructed encryption object stands in for null, so both cases share the write
  // calls below.
  static const DOCDRV::CEncrypt kPlain;
  const DOCDRV::CEncrypt& enc = encrypt ? *encrypt : kPlain;
  if (keyLength) {
    std::int32_t r = out.Write(key, keyLength);
    if (r < 0) return r;
  }
  if (value.IsUnicode())
    return enc.WriteEncryptedUnicodeString(out, value.Units(), value.Length(), ref.ObjNum, ref.Generation);
  // This changes the caller's string, not a copy; its class and bytes may differ after the call.
  if (value.Class() == CString::kWinAnsi) value.ToAltCodePage();
  return enc.WriteEncryptedString(out, value.Bytes(), value.Length(), ref.ObjNum, ref.Generation);
}

std::int32_t WriteStringValueAt(CString& value, const char* key, std::uint32_t keyLength,
                                DOCDRV::CStream& out, const DOCDRV::CEncrypt* encrypt,
                                std::int32_t objNum) {
  return WriteStringValue(value, key, keyLength, out, encrypt,
                          DOCDRV::CBaseObject::TObjNumRef{objNum, 0});
}

std::int32_t FindStringValue(const CStringArray& array, const CString& value) {
  std::int32_t n = array.Count();
  // With equal items the result need not be the lowest index: searching A in {B, A, C, A} tests
  // index 0, then 3, and returns 3. Null items are skipped.
  for (std::int32_t i = 0, j = n - 1; i <= j; ++i, --j) {
    if (array[i] && array[i]->Compare(value) == 0) return i;
    if (array[j] && array[j]->Compare(value) == 0) return j;
  }
  return -1;
}

std::int32_t CopyStringArray(const CStringArray& source, CStringArray& target) {
  // The target is emptied before the source is read, so the two must be different arrays.
  target.DeleteAll();
  std::int32_t n = source.Count();
  if (n == 0) return 0;
  target.SetAllocBy(n > 0 ? n : 10);
  for (std::int32_t i = 0; i < n; ++i) {
    auto* copy = new (std::nothrow) CString;
    if (!copy) return DOCDRV::E_OUT_OF_MEMORY;
    // A null source item becomes an empty string, which keeps the indices of both arrays aligned.
    // After an error the target holds the copies made so far.
    if (source[i] && source[i]->CopyTo(*copy) < 0) {
      delete copy;
      return DOCDRV::E_OUT_OF_MEMORY;
    }
    if (!target.AddOwned(copy)) return DOCDRV::E_OUT_OF_MEMORY;
  }
  return 0;
}

} // namespace Tarvoni
