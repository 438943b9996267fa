#pragma once

// Nodes of the parsed-object trees that the PDF reader builds. Nodes live in
// the reader's memory pools and are never freed one by one; they disappear
// together when the reader is reset or destroyed. They are declared down
// here because every object of the object model can carry such nodes as
// extra dictionary entries (drv_base_object.h).

#include <cstdint>
#include <memory>
#include <vector>

namespace Tarvoni {

// Type codes of parsed nodes (bits 26-30 of the header word).
enum TParsedType : std::uint32_t {
  potArray = 0,
  potBool = 1,
  potCatalog = 2,
  potDictionary = 3,
  potInfo = 4,
  potEncrypt = 5,
  potReal = 6,
  potRealArray = 7,
  potReference = 8,
  potInteger = 9,
  potIntArray = 10,
  potName = 11,
  potNull = 12,
  potObjStream = 13,
  potPage = 14,
  potPages = 15,
  potStream = 16,
  potString = 17,
  potXRefSection = 18,
};

// The codes every dictionary getter accepts: 3, 4, 5, 14, 15 and 16.
constexpr std::uint32_t DICT_LIKE_MASK = 0x1C038;
constexpr bool IsDictLike(std::uint32_t type) { return type < 32 && ((DICT_LIKE_MASK >> type) & 1u) != 0; }

// Set in a generation word once the object is known to lie in an object
// stream: its strings were decrypted with the whole stream.
constexpr std::uint32_t GEN_IN_OBJSTREAM = 0x40000000;

struct CPDFParsedObj {
  std::uint32_t Header;       // bits 0-25 key length, 26-30 type code, 31 reserved
  CPDFParsedObj* Next;        // next element or entry of the same container
  const char* Key;            // "/Key" with its slash for dictionary entries, else null

  std::uint32_t KeyLength() const { return Header & 0x03FFFFFFu; }
  std::uint32_t Type() const { return (Header >> 26) & 0x1Fu; }
  // Retyping replaces the type code only.
  void SetType(std::uint32_t type) { Header = (Header & 0x83FFFFFFu) | ((type & 0x1Fu) << 26); }
};

struct CPDFParsedArray : CPDFParsedObj {
  CPDFParsedObj* First;
};
struct CPDFParsedBool : CPDFParsedObj {
  std::uint8_t Value;
};
struct CPDFParsedDict : CPDFParsedObj {
  CPDFParsedObj* First;
  std::uint64_t StreamOffset;  // data offset in the file for streams
  std::uint32_t StreamLength;  // data length; for a page its 1-based number once counted
};
struct CPDFParsedReal : CPDFParsedObj {
  float Value;
};
struct CPDFParsedRealArray : CPDFParsedObj {
  float* Data;
  std::uint32_t Count;
};
struct CPDFParsedRef : CPDFParsedObj {
  std::uint32_t ObjNum;
  std::uint32_t Gen;            // bit 30: target lies in an object stream
  CPDFParsedObj* Resolved;      // null until resolved
  void* Imported;               // engine object built from the target
};
// The 32-bit reading of a whole number: itself when it fits; a number up to
// 2^32-1 stands for the signed value of its 32 bits (files write /P that
// way); beyond, the nearest 32-bit value, so that a sign never flips.
constexpr std::int32_t WholeToInt32(std::int64_t v) {
  if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<std::int32_t>(v);
  if (v > INT32_MAX && v <= static_cast<std::int64_t>(UINT32_MAX))
    return static_cast<std::int32_t>(v - (static_cast<std::int64_t>(1) << 32));
  return v < 0 ? INT32_MIN : INT32_MAX;
}

struct CPDFParsedInt : CPDFParsedObj {
  std::int32_t Value;           // the 32-bit reading every reader of the value uses
  std::int64_t Written;         // the number as the file wrote it, for writing it back

  void Set(std::int64_t v) {
    Written = v;
    Value = WholeToInt32(v);
  }
};
struct CPDFParsedIntArray : CPDFParsedObj {
  std::int32_t* Data;
  std::uint32_t Count;
};
struct CPDFParsedName : CPDFParsedObj {
  const char* Text;             // with its slash, NUL-terminated
  std::uint32_t Length;         // including the slash
};
struct CPDFParsedString : CPDFParsedObj {
  std::uint8_t* Data;           // NUL-terminated, may contain NUL bytes; null when empty
  std::uint32_t Length;
};

struct TObjStreamRec;

struct CPDFParsedObjStream : CPDFParsedDict {
  TObjStreamRec* Record;
};

// One cross-reference section: a table with its trailer, a cross-reference
// stream, or a trailer or /Root dictionary found by scanning.
struct CPDFXRefSection : CPDFParsedDict {
  CPDFXRefSection* Link;        // the section record created before this one
  std::uint32_t ObjNum;
  std::uint32_t Gen;
  std::uint64_t Start;
  std::uint64_t End;
  bool HasStreamData() const { return StreamOffset != 0 || StreamLength != 0; }
};

// Kinds in the top bits of TXRefEntry::KindDetail.
constexpr std::uint32_t XREF_KIND_MASK = 0xF0000000;
constexpr std::uint32_t XREF_IN_USE = 0x20000000;
constexpr std::uint32_t XREF_COMPRESSED = 0x40000000;
constexpr std::uint32_t XREF_DETAIL_MASK = 0x0FFFFFFF;

struct TXRefEntry {
  std::uint64_t Offset;          // 0: no position known
  std::uint32_t ObjNum;          // object number, or the object stream for compressed entries
  std::uint32_t KindDetail;      // kind bits and generation or index in the object stream
  CPDFParsedObj* Parsed;         // cached root node
  CPDFParsedObjStream* ObjStream;  // for an object stream: its node once loaded
  void* Imported;                // engine object built from this object
  std::uint32_t Busy;            // the object is being parsed right now (cycle guard)
};

struct TObjStreamEntry {
  std::uint32_t ObjNum;
  std::uint64_t Offset;          // relative to /First
};

struct TObjStreamRec {
  std::vector<std::uint8_t> Data;    // decoded stream data
  bool HasData = false;
  bool Loading = false;              // decoding in progress (cycle guard)
  CPDFParsedObjStream* Owner = nullptr;
  std::vector<TObjStreamEntry> Table;
  std::uint32_t N = 0;
  std::uint32_t Taken = 0;
};

} // namespace Tarvoni
