#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_parsed_obj.h"

namespace Tarvoni {

// An extra dictionary entry with its value, as the document builds them (and
// as the writer reads them): a parsed-object node followed by the value.
struct CPDFKeyNode : DOCDRV::CPDFParsedObj {
  // Set on a node once the reference walk of the writer has passed it.
  static constexpr std::uint32_t kWalked = 0x80000000u;

  std::int32_t Int = 0;             // integers, booleans (0 or 1)
  float Real = 0;                   // numbers with a fraction
  const char* Bytes = nullptr;      // name (without "/") or string bytes
  std::uint32_t Length = 0;         // of Bytes, or the count of a run
  const float* Reals = nullptr;     // run of numbers
  const std::int32_t* Ints = nullptr;  // run of integers
  std::int32_t PageIndex = 0;       // target of a page reference
};

// Owns the extra-key nodes and their texts of a document; the objects that
// carry the nodes never free them. The Add functions append an entry to an
// object, or to a container node when `parent` is given (then the key may be
// null for array elements).
class CPDFKeyStore {
 public:
  CPDFKeyNode* AddInteger(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key, std::int32_t value);
  CPDFKeyNode* AddReal(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key, float value);
  CPDFKeyNode* AddBool(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key, bool value);
  CPDFKeyNode* AddName(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key, const char* name);
  CPDFKeyNode* AddString(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key, const char* bytes,
                         std::uint32_t length);
  CPDFKeyNode* AddNull(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key);
  CPDFKeyNode* AddRef(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key,
                      DOCDRV::CBaseObject* target);
  CPDFKeyNode* AddArray(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key);
  CPDFKeyNode* AddDict(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key);
  CPDFKeyNode* AddReals(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key, const float* values,
                        std::uint32_t count);
  CPDFKeyNode* AddInts(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key,
                       const std::int32_t* values, std::uint32_t count);

 private:
  CPDFKeyNode* Add(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, std::uint32_t kind, const char* key);
  const char* Keep(const char* bytes, std::uint32_t length);

  std::deque<CPDFKeyNode> m_Nodes;
  std::deque<std::string> m_Texts;
  std::deque<std::vector<float>> m_Reals;
  std::deque<std::vector<std::int32_t>> m_Ints;
};

} // namespace Tarvoni
