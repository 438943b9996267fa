// Glue families for array elements, properties and variants.
#include <type_traits>

#include "shell/sdk/host_entry_call.h"

namespace {

// Narrow integers travel as 32-bit values (signed ones sign-extended);
// everything else goes as it is.
template <typename T>
using Passed = std::conditional_t<std::is_integral<T>::value && (sizeof(T) < 4),
                                  std::conditional_t<std::is_signed<T>::value, int32_t, uint32_t>, T>;

// Asks the host for the procedure that handles this array's elements. The slot caches the address
// of the entry that hands out procedures, not the procedure itself, so the entry is called anew
// for each access and arrays of different types can share a slot. The first argument is a null
// pointer that only carries the entry's signature. The result is null when the host lacks the
// entry.
void* ArrayProcedure(void*& slot, const char* entry, OMBRarrayStruct* array) {
  return hostglue::CallAs(static_cast<void* (*)(OMBRarrayStruct*)>(nullptr), slot, entry,
                          static_cast<void*>(nullptr), array);
}

// One slot per entry name, shared by all element types, because the entry's signature does not
// involve T. Using this slot with another entry name would call the address cached for the first
// one.
void* gSetProcSlot = nullptr;
void* gGetProcSlot = nullptr;
void* gInsertProcSlot = nullptr;

// Widens the value to Passed<T> before the call, so the procedure sees a full 32-bit argument: a
// short of -2 travels as the int32_t -2, an unsigned short of 65535 as the uint32_t 65535. Floats,
// doubles and pointers go unchanged.
template <typename T>
void SetArrayValue(OMBRarrayStruct* array, long index, T value) {
  // The set procedure takes the value before the index, the reverse of this function's own
  // parameters. With integer elements a swap would still compile and write to the wrong place.
  void* proc = ArrayProcedure(gSetProcSlot, "RuntimeArrayDirectGetSetProc", array);
  if (proc)
    reinterpret_cast<void (*)(OMBRarrayStruct*, Passed<T>, long)>(proc)(
        array, static_cast<Passed<T>>(value), index);
}

// Reads the element in its widened form and narrows it back to T, so a short of -2 returns as the
// int32_t -2 and is stored as -2 again.
template <typename T>
void GetArrayValue(OMBRarrayStruct* array, long index, T* out) {
  // Without a procedure, or with a null out, nothing is read and the caller is not told; a
  // variable that was not initialised then stays so.
  void* proc = ArrayProcedure(gGetProcSlot, "RuntimeArrayDirectGetGetProc", array);
  if (proc && out)
    *out = static_cast<T>(reinterpret_cast<Passed<T> (*)(OMBRarrayStruct*, long)>(proc)(array, index));
}

// Widens the value just as SetArrayValue does, and does nothing when no procedure is found.
template <typename T>
void InsertArrayValue(OMBRarrayStruct* array, long index, T value) {
  // Here the index comes before the value, unlike in the set procedure, so the two casts must not
  // be copied from one to the other.
  void* proc = ArrayProcedure(gInsertProcSlot, "RuntimeArrayDirectGetInsertProc", array);
  if (proc)
    reinterpret_cast<void (*)(OMBRarrayStruct*, long, Passed<T>)>(proc)(
        array, index, static_cast<Passed<T>>(value));
}

// Common path of the property setters and getters; T is the value type for a setter and a pointer
// to it for a getter. The value goes in its own type, without the widening used for arrays. Each
// overload brings its own static slot, because each one has its own host entry.
template <typename T>
unsigned char PropCall(void*& slot, const char* entry, OMBRobjectStruct* object, const char* name,
                       T value) {
  // Turns any nonzero answer into 1, so callers may compare with 1. A 0 covers both a refusal by
  // the host and a missing entry.
  return hostglue::CallAs(static_cast<unsigned char (*)(OMBRobjectStruct*, const char*, T)>(nullptr),
                          slot, entry, static_cast<unsigned char>(0), object, name, value)
             ? 1
             : 0;
}

}  // namespace

// Ordinary overloads wrap the templates, so the templates stay private to this file while callers
// see only the header's functions. T is given explicitly to fix the widening by the declared type.
#define OMBR_ARRAY_FAMILY(T)                                                \
  void OMBRSetArrayValue(OMBRarrayStruct* array, long index, T value) {     \
    SetArrayValue<T>(array, index, value);                                  \
  }                                                                         \
  void OMBRGetArrayValue(OMBRarrayStruct* array, long index, T* out) {      \
    GetArrayValue<T>(array, index, out);                                    \
  }                                                                         \
  void OMBRInsertArrayValue(OMBRarrayStruct* array, long index, T value) {  \
    InsertArrayValue<T>(array, index, value);                               \
  }
// For object and string elements only the pointer is passed on; no lock or unlock is made here.
OMBR_ARRAY_FAMILY(OMBRobjectStruct*)
OMBR_ARRAY_FAMILY(OMBRstringStruct*)
OMBR_ARRAY_FAMILY(double)
OMBR_ARRAY_FAMILY(float)
OMBR_ARRAY_FAMILY(unsigned char)
OMBR_ARRAY_FAMILY(unsigned short)
OMBR_ARRAY_FAMILY(unsigned long)
OMBR_ARRAY_FAMILY(unsigned long long)
OMBR_ARRAY_FAMILY(char)
OMBR_ARRAY_FAMILY(short)
OMBR_ARRAY_FAMILY(long)
OMBR_ARRAY_FAMILY(long long)
#undef OMBR_ARRAY_FAMILY

#define OMBR_SET_PROP(T, ENTRY)                                                            \
  unsigned char OMBRSetPropValue(OMBRobjectStruct* object, const char* name, T value) {    \
    static void* slot = nullptr;                                                           \
    return PropCall<T>(slot, ENTRY, object, name, value);                                  \
  }
#define OMBR_GET_PROP(T, ENTRY)                                                            \
  unsigned char OMBRGetPropValue(OMBRobjectStruct* object, const char* name, T* out) {     \
    static void* slot = nullptr;                                                           \
    return PropCall<T*>(slot, ENTRY, object, name, out);                                   \
  }
OMBR_SET_PROP(const unsigned char*, "OMBRSetPropValuePString")
OMBR_SET_PROP(const wchar_t*, "OMBRSetPropValueWString")
OMBR_SET_PROP(const char*, "OMBRSetPropValueCString")
OMBR_SET_PROP(void*, "OMBRSetPropValuePtr")
OMBR_SET_PROP(float, "OMBRSetPropValueSingle")
OMBR_SET_PROP(unsigned char, "OMBRSetPropValueBoolean")
OMBR_SET_PROP(char, "OMBRSetPropValueInt8")
OMBR_SET_PROP(unsigned short, "OMBRSetPropValueUInt16")
OMBR_SET_PROP(short, "OMBRSetPropValueInt16")
OMBR_SET_PROP(long long, "OMBRSetPropValueInt64")
OMBR_SET_PROP(unsigned long long, "OMBRSetPropValueUInt64")
OMBR_SET_PROP(unsigned long, "OMBRSetPropValueUInt32")
OMBR_SET_PROP(OMBRobjectStruct*, "OMBRSetPropValueObject")
OMBR_SET_PROP(double, "OMBRSetPropValueDouble")
OMBR_SET_PROP(OMBRstringStruct*, "OMBRSetPropValueString")
OMBR_SET_PROP(long, "OMBRSetPropValueInt")
OMBR_GET_PROP(float, "OMBRGetPropValueSingle")
OMBR_GET_PROP(unsigned char, "OMBRGetPropValueBool")
OMBR_GET_PROP(char, "OMBRGetPropValueInt8")
OMBR_GET_PROP(short, "OMBRGetPropValueInt16")
OMBR_GET_PROP(unsigned short, "OMBRGetPropValueUInt16")
OMBR_GET_PROP(unsigned long, "OMBRGetPropValueUInt32")
OMBR_GET_PROP(unsigned long long, "OMBRGetPropValueUInt64")
OMBR_GET_PROP(long long, "OMBRGetPropValueInt64")
OMBR_GET_PROP(const unsigned char*, "OMBRGetPropValuePString")
OMBR_GET_PROP(const wchar_t*, "OMBRGetPropValueWString")
OMBR_GET_PROP(const char*, "OMBRGetPropValueCString")
OMBR_GET_PROP(void*, "OMBRGetPropValuePtr")
OMBR_GET_PROP(OMBRobjectStruct*, "OMBRGetPropValueObject")
OMBR_GET_PROP(double, "OMBRGetPropValueDouble")
OMBR_GET_PROP(OMBRstringStruct*, "OMBRGetPropValueString")
OMBR_GET_PROP(long, "OMBRGetPropValueInt")
#undef OMBR_SET_PROP
#undef OMBR_GET_PROP

#define OMBR_VARIANT(FUNC, ENTRY, T) \
  OMBR_FORWARD(OMBRobjectStruct*, nullptr, FUNC, ENTRY, (T value), value)
OMBR_VARIANT(OMBRNewVariantCurrency, "CurrencyToVariant", long long)
OMBR_VARIANT(OMBRNewVariantSingle, "SingleToVariant", float)
OMBR_VARIANT(OMBRNewVariantUInt64, "UInt64ToVariant", unsigned long long)
OMBR_VARIANT(OMBRNewVariantInt64, "Int64ToVariant", long long)
OMBR_VARIANT(OMBRNewVariantUInt32, "UInt32ToVariant", unsigned long)
OMBR_VARIANT(OMBRNewVariantColor, "ColorToVariant", long)
OMBR_VARIANT(OMBRNewVariantBoolean, "BooleanToVariant", unsigned char)
OMBR_VARIANT(OMBRNewVariantDouble, "DoubleToVariant", double)
OMBR_VARIANT(OMBRNewVariantInteger, "Int32ToVariant", long)
OMBR_VARIANT(OMBRNewVariantOSType, "OSTypeToVariant", unsigned long)
OMBR_VARIANT(OMBRNewVariantPString, "PStringToVariant", const unsigned char*)
OMBR_VARIANT(OMBRNewVariantWString, "WStringToVariant", const wchar_t*)
OMBR_VARIANT(OMBRNewVariantCString, "CStringToVariant", const char*)
OMBR_VARIANT(OMBRNewVariantPtr, "PtrToVariant", void*)
OMBR_VARIANT(OMBRNewVariantString, "StringToVariant", OMBRstringStruct*)
#undef OMBR_VARIANT
OMBR_FORWARD(OMBRobjectStruct*, nullptr, OMBRNewVariantStructure, "PluginStructureToVariant",
             (const void* value, unsigned long size), value, size)
