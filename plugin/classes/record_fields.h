#pragma once
// Building blocks of the record classes whose fields the host reads and
// writes in the instance data itself: property rows, the instance data of an
// object, and the references a record holds.

#include <cstddef>
#include <cstdint>

#include "host/class_definition.h"
#include "host/host_types.h"

// A property over one field of the instance data at the given byte offset;
// read-only ones have no setter.
inline OMBRpropertyDefinition FieldProperty(const char* name, const char* type, std::size_t offset,
                                            bool writable = true) {
  return {nullptr, name, type, kPropertyFlags, HostAccessesField(),
          writable ? HostAccessesField() : nullptr, HostWord(offset), nullptr, 0, nullptr, 0,
          nullptr};
}

// A property read (and written, with a setter) through accessor functions
// that get the field number as their parameter.
inline OMBRpropertyDefinition AccessorProperty(const char* name, const char* type, void* getter,
                                               void* setter, HostWord field) {
  return {nullptr, name, type, kPropertyFlags, getter, setter, field, nullptr, 0, nullptr, 0,
          nullptr};
}

// The hidden "Constructor" row of a record class.
inline OMBRmethodDefinition RecordConstructorRow(void* function) {
  return {function, nullptr, "Constructor", kHiddenConstructorFlags, 0, nullptr};
}

// The instance data of an object of a registered class; null for nil.
template <class Record>
Record* RecordData(HostObject object, const OMBRclassDefinition& definition) {
  if (!object) return nullptr;
  return reinterpret_cast<Record*>(reinterpret_cast<char*>(object) + definition.dataOffset);
}

// Gives back a held reference and clears the field, so that releasing twice
// is harmless.
void ReleaseField(HostString& string);
void ReleaseField(HostObject& object);

// Host strings from engine texts; nil for null or empty text.
// Zero-terminated 8-bit text in Windows Latin-1.
HostString HostTextFromAnsi(const char* text);
// Zero-terminated UTF-16 text when unicode is set, else 8-bit text in
// Windows Latin-1 of exactly length bytes, zero bytes included; nil for
// length <= 0.
HostString HostTextFromFlagged(const void* text, bool unicode, std::int32_t length);
// Zero-terminated text in either form: UTF-16 when unicode is set, else 8-bit
// text in Windows Latin-1.
HostString HostTextFromFlaggedTerminated(const void* text, bool unicode);
// The UTF-16 form when it is there, else the 8-bit one.
HostString HostTextFromEither(const char* ansi, const std::uint16_t* wide);
