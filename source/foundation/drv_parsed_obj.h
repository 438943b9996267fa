#pragma once

#include <cstdint>

namespace DOCDRV {

class CBaseObject;

// Node kinds of the parsed-object tree (bits 26-30 of a node's first word).
enum TParsedKind : std::uint32_t {
  pkArray = 0,
  pkBoolean = 1,
  pkDictionary = 3,
  pkReal = 6,
  pkRealRun = 7,
  pkReference = 8,
  pkInteger = 9,
  pkIntegerRun = 10,
  pkName = 11,
  pkNull = 12,
  pkString = 17,
};

// A node of the parsed-object tree built by the PDF reader from its pools
// and never freed one by one. A base object's extra dictionary entries are a
// chain of such nodes. Only the fields the object model walks are here; the
// reader keeps the node values behind them.
struct CPDFParsedObj {
  static constexpr std::uint32_t kKeyLengthMask = 0x03FFFFFF;

  std::uint32_t Word = 0;            // bits 26-30 kind, bits 0-25 key length
  CPDFParsedObj* Next = nullptr;     // next sibling
  const char* Key = nullptr;         // key text, not terminated
  CPDFParsedObj* Children = nullptr; // arrays and dictionaries
  CBaseObject* Object = nullptr;     // references: the resolved object, or null

  std::uint32_t Kind() const { return (Word >> 26) & 0x1F; }
  std::uint32_t KeyLength() const { return Word & kKeyLengthMask; }
  void Set(std::uint32_t kind, const char* key, std::uint32_t keyLength) {
    Word = (kind & 0x1F) << 26 | (keyLength & kKeyLengthMask);
    Key = key;
  }
};

} // namespace DOCDRV
