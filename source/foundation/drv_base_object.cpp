/*
 * Gives document objects their numbers, keeps each object's list of extra keys and manages
 * resource names. Numbering threads the next free number through the calls: an object takes it and
 * returns the following one, and the walk goes on through references in its keys to other objects.
 * A marking pass comes first, and numbering then picks the objects whose mark matches. Key nodes
 * form a singly linked list that is joined, searched and compared here but not freed, while a
 * resource owns its malloc'd name and releases it.
 */
#include "foundation/drv_base_object.h"

#include <cstdlib>
#include <cstring>

#include "foundation/drv_exception.h"

namespace DOCDRV {

namespace {
// Extra keys come from input files; a nesting this deep is not a real
// document, and walking it further would exhaust the stack.
constexpr std::int32_t kMaxKeyDepth = 256;
// Limits chains of objects that reach each other through references. WalkKeys starts again at
// depth 0 for each object, so its own limit does not catch them.
constexpr std::int32_t kMaxObjectDepth = 2048;
// Objects reached through extra keys may refer back to an object that is
// still being walked (without a number, when its mark differs); the
// unused top flag bit marks the walk in progress and ends such cycles.
constexpr std::uint32_t kWalking = 0x80000000;
thread_local std::int32_t t_ObjectDepth = 0;
} // namespace

// Handles this object alone and leaves its keys unvisited. With next = 7, a matching object
// becomes 7 and 8 is returned; an unused or already numbered object, or one of the other group,
// gives next back unchanged.
std::int32_t CBaseObject::AssignObjNumber(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  if (!numberPass) {
    if (mark) SetMarked();
    return next;
  }
  if (IsMarked() == mark) {
    m_Ref.ObjNum = next++;
    SetNumbered();
  }
  return next;
}

std::int32_t CBaseObject::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  if (!numberPass) {
    if (mark) SetMarked();
    return next;
  }
  if (IsMarked() == mark) {
    m_Ref.ObjNum = next++;
    SetNumbered();
  }
  // Checked after the number is given, so an object at the depth limit still has its number and
  // only its keys go unvisited.
  if ((m_Flags & kWalking) || t_ObjectDepth >= kMaxObjectDepth) return next;
  m_Flags |= kWalking;
  ++t_ObjectDepth;
  // Keys are followed even if this object's own mark did not match, as they may lead to objects of
  // the wanted group.
  next = NumberKeyList(m_KeysHead, next, mark, true);
  --t_ObjectDepth;
  m_Flags &= ~kWalking;
  return next;
}

std::int32_t CBaseObject::WalkKeys(CPDFParsedObj* list, std::int32_t next, bool mark,
                                   bool numberPass, std::int32_t depth) {
  if (depth > kMaxKeyDepth) return next;
  for (CPDFParsedObj* node = list; node; node = node->Next) {
    switch (node->Type()) {
      case Tarvoni::potArray:
        next = WalkKeys(static_cast<Tarvoni::CPDFParsedArray*>(node)->First, next, mark, numberPass,
                        depth + 1);
        break;
      case Tarvoni::potDictionary:
        next = WalkKeys(static_cast<Tarvoni::CPDFParsedDict*>(node)->First, next, mark, numberPass,
                        depth + 1);
        break;
      case Tarvoni::potReference:
        // Imported is untyped, so it must have been stored as a CBaseObject pointer for this cast
        // to hold.
        if (void* target = static_cast<Tarvoni::CPDFParsedRef*>(node)->Imported)
          next = static_cast<CBaseObject*>(target)->AssignObjNumbers(next, mark, numberPass);
        break;
      default:
        break;
    }
  }
  return next;
}

std::int32_t CBaseObject::NumberKeyList(CPDFParsedObj* list, std::int32_t next, bool mark,
                                        bool numberPass) {
  return WalkKeys(list, next, mark, numberPass, 0);
}

// Walks the keys without numbering the object itself. In the marking pass an object already marked
// is not walked again; numbering with mark false skips marked objects.
std::int32_t CBaseObject::NumberExtraKeys(std::int32_t next, bool mark, bool numberPass) {
  if (m_TypeCode == otPageRef || IsNumbered() || !IsUsed()) return next;
  if (mark) {
    if (!IsMarked()) SetMarked();
    else if (!numberPass) return next;
  } else {
    if (IsMarked() || !numberPass) return next;
  }
  if ((m_Flags & kWalking) || t_ObjectDepth >= kMaxObjectDepth) return next;
  m_Flags |= kWalking;
  ++t_ObjectDepth;
  next = WalkKeys(m_KeysHead, next, mark, numberPass, 0);
  --t_ObjectDepth;
  m_Flags &= ~kWalking;
  return next;
}

// Returns the first match, so later duplicates stay hidden. A length of 0 finds a node without a
// name and reads neither key pointer.
CPDFParsedObj* CBaseObject::FindKey(const char* key, std::uint32_t keyLength) const {
  for (CPDFParsedObj* node = m_KeysHead; node; node = node->Next) {
    if (node->KeyLength() == keyLength &&
        (keyLength == 0 || (node->Key && key && std::memcmp(node->Key, key, keyLength) == 0)))
      return node;
  }
  return nullptr;
}

// Unlinks the first match and hands it to the caller without freeing it.
CPDFParsedObj* CBaseObject::RemoveKey(const char* key, std::uint32_t keyLength) {
  CPDFParsedObj* found = FindKey(key, keyLength);
  if (!found) return nullptr;
  CPDFParsedObj* before = nullptr;
  for (CPDFParsedObj* node = m_KeysHead; node != found; node = node->Next) before = node;
  if (before) before->Next = found->Next;
  else m_KeysHead = found->Next;
  // Otherwise the next AppendKey would attach its node to the removed one. Removing the only node
  // leaves both ends null.
  if (m_KeysTail == found) m_KeysTail = before;
  found->Next = nullptr;
  return found;
}

namespace {

bool SameKeyNode(const CPDFParsedObj* a, const CPDFParsedObj* b, std::int32_t depth);

bool SameKeyList(const CPDFParsedObj* a, const CPDFParsedObj* b, std::int32_t depth) {
  for (; a && b; a = a->Next, b = b->Next)
    if (!SameKeyNode(a, b, depth)) return false;
  // True only if both lists ended together. Order matters: the same entries in another sequence
  // count as different.
  return a == b;
}

template <typename TRun>
bool SameRun(const CPDFParsedObj* a, const CPDFParsedObj* b) {
  const auto* x = static_cast<const TRun*>(a);
  const auto* y = static_cast<const TRun*>(b);
  // A null Data counts as an empty run, whatever Count says.
  const std::uint32_t n = x->Data ? x->Count : 0;
  if (n != (y->Data ? y->Count : 0)) return false;
  for (std::uint32_t i = 0; i < n; ++i)
    if (x->Data[i] != y->Data[i]) return false;
  return true;
}

bool SameKeyNode(const CPDFParsedObj* a, const CPDFParsedObj* b, std::int32_t depth) {
  using namespace Tarvoni;
  // Nesting past the limit counts as different, even if the entries are equal that far.
  if (depth > kMaxKeyDepth || a->Type() != b->Type() || a->KeyLength() != b->KeyLength()) return false;
  if (a->KeyLength() && (!a->Key || !b->Key || std::memcmp(a->Key, b->Key, a->KeyLength()) != 0)) return false;
  switch (a->Type()) {
    case potArray:
      return SameKeyList(static_cast<const CPDFParsedArray*>(a)->First, static_cast<const CPDFParsedArray*>(b)->First,
                         depth + 1);
    case potDictionary:
      return SameKeyList(static_cast<const CPDFParsedDict*>(a)->First, static_cast<const CPDFParsedDict*>(b)->First,
                         depth + 1);
    case potBool:
      return static_cast<const CPDFParsedBool*>(a)->Value == static_cast<const CPDFParsedBool*>(b)->Value;
    case potInteger:
      return static_cast<const CPDFParsedInt*>(a)->Written == static_cast<const CPDFParsedInt*>(b)->Written;
    case potReal:
      return static_cast<const CPDFParsedReal*>(a)->Value == static_cast<const CPDFParsedReal*>(b)->Value;
    case potRealArray:
      return SameRun<CPDFParsedRealArray>(a, b);
    case potIntArray:
      return SameRun<CPDFParsedIntArray>(a, b);
    case potName: {
      const auto* x = static_cast<const CPDFParsedName*>(a);
      const auto* y = static_cast<const CPDFParsedName*>(b);
      return x->Length == y->Length && (x->Length == 0 || std::memcmp(x->Text, y->Text, x->Length) == 0);
    }
    case potString: {
      const auto* x = static_cast<const CPDFParsedString*>(a);
      const auto* y = static_cast<const CPDFParsedString*>(b);
      const std::uint32_t n = x->Data ? x->Length : 0;
      return n == (y->Data ? y->Length : 0) && (n == 0 || std::memcmp(x->Data, y->Data, n) == 0);
    }
    case potReference:
      // Targets are compared by address and not entered, so cycles between objects cannot make the
      // comparison endless.
      return static_cast<const CPDFParsedRef*>(a)->Imported == static_cast<const CPDFParsedRef*>(b)->Imported;
    case potNull:
      return true;
    default:
      // Nodes of the reader's own records are never extra entries.
      return false;
  }
}

} // namespace

bool CBaseObject::HasSameExtraKeys(const CBaseObject& other) const {
  return SameKeyList(m_KeysHead, other.m_KeysHead, 0);
}

bool CBaseObject::IsSameEntry(const CPDFParsedObj& a, const CPDFParsedObj& b) { return SameKeyNode(&a, &b, 0); }

void CBaseObject::AppendKey(CPDFParsedObj* node) {
  // Overwrites the node's link, so appending a node that is still in another list would cut that
  // list short.
  node->Next = nullptr;
  if (m_KeysTail) m_KeysTail->Next = node;
  else m_KeysHead = node;
  m_KeysTail = node;
}

void CBaseObject::Reset(bool keepInUse) {
  // Lets the nodes go without freeing them.
  m_KeysHead = m_KeysTail = nullptr;
  m_Flags = keepInUse ? kInUse : 0;
  m_Ref = TObjNumRef{0, 0};
}

void CBaseObject::SetObjNum(std::int32_t number) {
  m_Ref.ObjNum = number;
  m_Ref.Generation = 0;
  SetNumbered();
}

void CBaseObject::CopyObjState(const CBaseObject& other) {
  m_Ref = other.m_Ref;
  // A copy made during a walk must not inherit the walking bit: nothing would clear it, and later
  // walks would skip the object's keys.
  m_Flags = other.m_Flags & ~kWalking;
}

// ---------------------------------------------------------------------------

const char ResNameLetters[52] = "ABCDEFGHIJKLMNOPQRSTUWXYZabcdefghijklmnopqrstuvwxyz";

// Fills 12 bytes: a slash, two prefix characters, eight random letters and the terminator. The
// prefix "F" gives "/FS" plus the letters, and a null one "/RS".
void MakeRandomResName(const char* prefix, char* output) {
  output[0] = '/';
  output[1] = prefix && prefix[0] ? prefix[0] : 'R';
  output[2] = prefix && prefix[0] && prefix[1] ? prefix[1] : 'S';
  // The table holds 51 letters, capital V being absent, so the remainder never picks its
  // terminator.
  for (int k = 0; k < 8; ++k) output[3 + k] = ResNameLetters[std::rand() % 51];
  output[11] = 0;
}

// buffer must be null or come from malloc. If the allocation fails it is left null rather than
// pointing at freed memory.
std::int32_t AllocRandomResName(const char* prefix, char*& buffer) {
  std::free(buffer);
  buffer = static_cast<char*>(std::malloc(12));
  if (!buffer) return E_OUT_OF_MEMORY;
  MakeRandomResName(prefix, buffer);
  return 0;
}

CBaseResource::~CBaseResource() { std::free(m_OwnName); }

void CBaseResource::Reset(bool keepInUse) {
  std::free(m_OwnName);
  m_OwnName = nullptr;
  m_Name = nullptr;
  CBaseObject::Reset(keepInUse);
}

// Takes over a malloc'd buffer and nulls the caller's pointer, so the text has one owner. It must
// not be the name already owned, which is freed first.
const char* CBaseResource::AdoptName(char*& buffer) {
  if (m_Name == m_OwnName) m_Name = nullptr;
  std::free(m_OwnName);
  m_OwnName = buffer;
  buffer = nullptr;
  m_Name = m_OwnName;
  return m_OwnName;
}

const char* CBaseResource::GetName() {
  // Asking for the name counts as use; numbering passes over unused objects.
  SetUsed();
  return m_Name;
}

std::int32_t CBaseResource::SetRandomName(const char* prefix) {
  // Dropped before the old text is freed, so a failed allocation cannot leave m_Name dangling.
  if (m_Name == m_OwnName) m_Name = nullptr;
  std::int32_t r = AllocRandomResName(prefix, m_OwnName);
  if (r < 0) return r;
  m_Name = m_OwnName;
  return 0;
}

std::int32_t CBaseResource::SetName(const char* text, std::uint32_t length) {
  // The current name must not keep pointing at the freed owned name.
  if (m_Name == m_OwnName) m_Name = nullptr;
  // text must not point into the present owned name, which is gone before the copy is made.
  std::free(m_OwnName);
  m_OwnName = nullptr;
  if (length == 0) {
    m_Name = nullptr;
    return 0;
  }
  m_OwnName = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
  if (!m_OwnName) return E_OUT_OF_MEMORY;
  if (text) std::memcpy(m_OwnName, text, length);
  else std::memset(m_OwnName, 0, length);
  m_OwnName[length] = 0;
  m_Name = m_OwnName;
  return 0;
}

} // namespace DOCDRV
