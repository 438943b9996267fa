/*
 * Builds trees of key nodes and owns what they point to. Each typed method creates its node
 * through Add, which stores the key and links the node, and then fills in the value. Texts and
 * number runs are copied into the store's containers while nodes hold bare pointers to them, so
 * those containers must not move stored elements as they grow, and the store must outlive its
 * nodes.
 */
#include "tarvoni/pdf_key_node.h"

#include <cstring>

namespace Tarvoni {

// A null pointer is stored as an empty text whatever the length says, so the result is never null.
const char* CPDFKeyStore::Keep(const char* bytes, std::uint32_t length) {
  m_Texts.emplace_back(bytes ? bytes : "", bytes ? length : 0);
  return m_Texts.back().data();
}

// A parent takes precedence over object. With neither, the node is stored but linked nowhere.
CPDFKeyNode* CPDFKeyStore::Add(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, std::uint32_t kind,
                               const char* key) {
  m_Nodes.emplace_back();
  CPDFKeyNode* node = &m_Nodes.back();
  // Keys are kept without their leading "/".
  if (key && *key == '/') ++key;
  const auto keyLength = key ? static_cast<std::uint32_t>(std::strlen(key)) : 0u;
  // A missing or empty key gives a null text of length 0, as suits array elements.
  node->Set(kind, keyLength ? Keep(key, keyLength) : nullptr, keyLength);
  if (parent) {
    // Walks the links themselves, so an empty list needs no special case: link then still points
    // at Children. Appending at the end keeps the children in the order they were added.
    DOCDRV::CPDFParsedObj** link = &parent->Children;
    while (*link) link = &(*link)->Next;
    *link = node;
  } else if (object) {
    object->AppendKey(node);
  }
  return node;
}

CPDFKeyNode* CPDFKeyStore::AddInteger(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key,
                                      std::int32_t value) {
  CPDFKeyNode* node = Add(object, parent, DOCDRV::pkInteger, key);
  node->Int = value;
  return node;
}

CPDFKeyNode* CPDFKeyStore::AddReal(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key, float value) {
  CPDFKeyNode* node = Add(object, parent, DOCDRV::pkReal, key);
  node->Real = value;
  return node;
}

CPDFKeyNode* CPDFKeyStore::AddBool(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key, bool value) {
  CPDFKeyNode* node = Add(object, parent, DOCDRV::pkBoolean, key);
  node->Int = value ? 1 : 0;
  return node;
}

// One leading "/" is dropped from the name too, so "/DeviceRGB" is kept as "DeviceRGB" with length
// 9.
CPDFKeyNode* CPDFKeyStore::AddName(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key,
                                   const char* name) {
  CPDFKeyNode* node = Add(object, parent, DOCDRV::pkName, key);
  if (name && *name == '/') ++name;
  node->Length = name ? static_cast<std::uint32_t>(std::strlen(name)) : 0;
  node->Bytes = Keep(name, node->Length);
  return node;
}

// The length is explicit, so the bytes may contain zeros.
CPDFKeyNode* CPDFKeyStore::AddString(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key,
                                     const char* bytes, std::uint32_t length) {
  CPDFKeyNode* node = Add(object, parent, DOCDRV::pkString, key);
  node->Length = length;
  node->Bytes = Keep(bytes, length);
  return node;
}

CPDFKeyNode* CPDFKeyStore::AddNull(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key) {
  return Add(object, parent, DOCDRV::pkNull, key);
}

// Only the pointer is stored, so target must stay alive as long as the node is used.
CPDFKeyNode* CPDFKeyStore::AddRef(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key,
                                  DOCDRV::CBaseObject* target) {
  CPDFKeyNode* node = Add(object, parent, DOCDRV::pkReference, key);
  node->Object = target;
  return node;
}

CPDFKeyNode* CPDFKeyStore::AddArray(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key) {
  return Add(object, parent, DOCDRV::pkArray, key);
}

// The result starts without children; pass it as parent to later calls to fill it.
CPDFKeyNode* CPDFKeyStore::AddDict(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key) {
  return Add(object, parent, DOCDRV::pkDictionary, key);
}

// The values are copied, so the caller's array may go away after the call. It must hold count
// readable values.
CPDFKeyNode* CPDFKeyStore::AddReals(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key,
                                    const float* values, std::uint32_t count) {
  CPDFKeyNode* node = Add(object, parent, DOCDRV::pkRealRun, key);
  m_Reals.emplace_back(values, values + count);
  node->Reals = m_Reals.back().data();
  node->Length = count;
  return node;
}

CPDFKeyNode* CPDFKeyStore::AddInts(DOCDRV::CBaseObject* object, CPDFKeyNode* parent, const char* key,
                                   const std::int32_t* values, std::uint32_t count) {
  CPDFKeyNode* node = Add(object, parent, DOCDRV::pkIntegerRun, key);
  m_Ints.emplace_back(values, values + count);
  node->Ints = m_Ints.back().data();
  node->Length = count;
  return node;
}

} // namespace Tarvoni
