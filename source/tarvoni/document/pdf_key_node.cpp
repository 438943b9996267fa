/*
 * Builds PDF value nodes and strings them into singly linked lists. Each Add method appends a node
 * to the deque for its kind, fills in the value, and calls Link, which sets key and header and
 * hooks the node onto the end of a list. Texts and number runs are copied into the store as well.
 * Growing a deque at its end does not move its elements, so a returned array or dictionary node
 * can serve as `parent` in later calls, and lists stay intact while more nodes are added.
 */
#include "tarvoni/document/pdf_key_node.h"

#include <cstring>

namespace Tarvoni {

// The returned address holds as long as the store, even for short texts kept inside the string
// object itself, because m_Texts only grows at its end. Null bytes give an empty text.
char* CPDFKeyStore::Keep(const char* bytes, std::uint32_t length) {
  m_Texts.emplace_back(bytes ? bytes : "", bytes ? length : 0);
  return &m_Texts.back()[0];
}

// Finds the end of the list by walking it, so entries keep the order in which they were added; an
// existing entry with the same key is not looked for.
void CPDFKeyStore::Link(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, CPDFParsedObj* node,
                        std::uint32_t type, const char* key) {
  std::uint32_t keyLength = 0;
  node->Key = nullptr;
  if (key && *key) {
    // Keys are stored with their slash, as the reader stores them.
    std::string text = *key == '/' ? std::string(key) : "/" + std::string(key);
    keyLength = static_cast<std::uint32_t>(text.size());
    node->Key = Keep(text.data(), keyLength);
  }
  // The type sits in bits 26 to 30 and the key length, slash included, in the low 26 bits: key "W"
  // is stored as "/W" with length 2. Bit 31 stays clear, so a new node does not count as walked.
  node->Header = ((type & 0x1Fu) << 26) | (keyLength & 0x03FFFFFFu);
  node->Next = nullptr;
  // A parent takes precedence over the object. It must be an array or dictionary node, since
  // whatever is not an array is cast to a dictionary.
  if (parent) {
    CPDFParsedObj** link = parent->Type() == potArray ? &static_cast<CPDFParsedArray*>(parent)->First
                                                      : &static_cast<CPDFParsedDict*>(parent)->First;
    while (*link) link = &(*link)->Next;
    *link = node;
  } else if (object) {
    object->AppendKey(node);
  }
}

CPDFParsedObj* CPDFKeyStore::AddInteger(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key,
                                        std::int64_t value) {
  CPDFParsedInt& node = m_Ints.emplace_back();
  // Set is used because readers take the number from two fields, Value and Written.
  node.Set(value);
  Link(object, parent, &node, potInteger, key);
  return &node;
}

CPDFParsedObj* CPDFKeyStore::AddReal(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key,
                                     float value) {
  CPDFParsedReal& node = m_Reals.emplace_back();
  node.Value = value;
  Link(object, parent, &node, potReal, key);
  return &node;
}

CPDFParsedObj* CPDFKeyStore::AddBool(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key,
                                     bool value) {
  CPDFParsedBool& node = m_Bools.emplace_back();
  node.Value = value ? 1 : 0;
  Link(object, parent, &node, potBool, key);
  return &node;
}

CPDFParsedObj* CPDFKeyStore::AddName(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key,
                                     const char* name) {
  CPDFParsedName& node = m_Names.emplace_back();
  // "Red" and "/Red" both become "/Red" with length 4; a null or empty name becomes a lone "/".
  const std::string text = (name && *name == '/') ? std::string(name) : "/" + std::string(name ? name : "");
  node.Length = static_cast<std::uint32_t>(text.size());
  node.Text = Keep(text.data(), node.Length);
  Link(object, parent, &node, potName, key);
  return &node;
}

CPDFParsedObj* CPDFKeyStore::AddString(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key,
                                       const char* bytes, std::uint32_t length) {
  CPDFParsedString& node = m_Strings.emplace_back();
  node.Length = bytes ? length : 0;
  // An empty string has null data and takes no entry in m_Texts.
  node.Data = node.Length ? reinterpret_cast<std::uint8_t*>(Keep(bytes, length)) : nullptr;
  Link(object, parent, &node, potString, key);
  return &node;
}

CPDFParsedObj* CPDFKeyStore::AddNull(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key) {
  CPDFParsedObj& node = m_Nulls.emplace_back();
  Link(object, parent, &node, potNull, key);
  return &node;
}

CPDFParsedObj* CPDFKeyStore::AddRef(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key,
                                    DOCDRV::CBaseObject* target) {
  // Only the pointer to the target is stored, and NodeTarget later hands it back; the object
  // number stays 0.
  CPDFParsedRef& node = m_Refs.emplace_back();
  node.ObjNum = 0;
  node.Gen = 0;
  node.Resolved = nullptr;
  node.Imported = target;
  Link(object, parent, &node, potReference, key);
  return &node;
}

CPDFParsedObj* CPDFKeyStore::AddArray(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key) {
  CPDFParsedArray& node = m_Arrays.emplace_back();
  // Link walks from First until it meets null, so this must be set before a child is added.
  node.First = nullptr;
  Link(object, parent, &node, potArray, key);
  return &node;
}

CPDFParsedObj* CPDFKeyStore::AddDict(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key) {
  CPDFParsedDict& node = m_Dicts.emplace_back();
  node.First = nullptr;
  node.StreamOffset = 0;
  node.StreamLength = 0;
  Link(object, parent, &node, potDictionary, key);
  return &node;
}

CPDFParsedObj* CPDFKeyStore::AddReals(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key,
                                      const float* values, std::uint32_t count) {
  CPDFParsedRealArray& node = m_RealRuns.emplace_back();
  // The whole run is one node: four values give Count 4, not four children. The inner vector is
  // never resized afterwards, which keeps Data valid.
  std::vector<float>& data = m_RealData.emplace_back(values, values + count);
  node.Data = data.data();
  node.Count = count;
  Link(object, parent, &node, potRealArray, key);
  return &node;
}

CPDFParsedObj* CPDFKeyStore::AddInts(DOCDRV::CBaseObject* object, CPDFParsedObj* parent, const char* key,
                                     const std::int32_t* values, std::uint32_t count) {
  CPDFParsedIntArray& node = m_IntRuns.emplace_back();
  std::vector<std::int32_t>& data = m_IntData.emplace_back(values, values + count);
  node.Data = data.data();
  node.Count = count;
  Link(object, parent, &node, potIntArray, key);
  return &node;
}

} // namespace Tarvoni
