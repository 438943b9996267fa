#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "tarvoni/reader/pdf_parsed_obj.h"

namespace Tarvoni {

// Set in a node's header once the reference walk of the writer has passed it.
constexpr std::uint32_t kNodeWalked = 0x80000000u;

// Builds extra dictionary entries of a document's objects in the reader's
// node form and owns them; the objects that carry the nodes never free
// them. Each Add appends an entry to an object, or to a container node when
// `parent` is given (the key may then be null for array elements). Keys are
// given with or without their leading "/".
class CPDFKeyStore {
 public:
  CPDFKeyStore() = default;
  CPDFKeyStore(const CPDFKeyStore&) = delete;
  CPDFKeyStore& operator=(const CPDFKeyStore&) = delete;

  CPDFParsedObj* AddInteger(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key, std::int64_t value);
  CPDFParsedObj* AddReal(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key, float value);
  CPDFParsedObj* AddBool(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key, bool value);
  CPDFParsedObj* AddName(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key, const char* name);
  CPDFParsedObj* AddString(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key, const char* bytes,
                           std::uint32_t length);
  CPDFParsedObj* AddNull(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key);
  CPDFParsedObj* AddRef(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key,
                        DOCDRV::CBaseObject* target);
  CPDFParsedObj* AddArray(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key);
  CPDFParsedObj* AddDict(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key);
  CPDFParsedObj* AddReals(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key, const float* values,
                          std::uint32_t count);
  CPDFParsedObj* AddInts(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key,
                         const std::int32_t* values, std::uint32_t count);

 private:
  void Link(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, CPDFParsedObj* node, std::uint32_t type,
            const char* key);
  char* Keep(const char* bytes, std::uint32_t length);

  std::deque<CPDFParsedInt> m_Ints;
  std::deque<CPDFParsedReal> m_Reals;
  std::deque<CPDFParsedBool> m_Bools;
  std::deque<CPDFParsedName> m_Names;
  std::deque<CPDFParsedString> m_Strings;
  std::deque<CPDFParsedObj> m_Nulls;
  std::deque<CPDFParsedRef> m_Refs;
  std::deque<CPDFParsedArray> m_Arrays;
  std::deque<CPDFParsedDict> m_Dicts;
  std::deque<CPDFParsedRealArray> m_RealRuns;
  std::deque<CPDFParsedIntArray> m_IntRuns;
  std::deque<std::string> m_Texts;
  std::deque<std::vector<float>> m_RealData;
  std::deque<std::vector<std::int32_t>> m_IntData;
};

} // namespace Tarvoni
