/*
 * Keeps a font's primary name and a singly linked list of alternatives, computing the four keys
 * when a name is stored. Copies and moves carry the keys along instead of computing them again, so
 * a name and its keys must change together. An empty primary means the object holds no names:
 * adding fills it first, and key lookup and copying stop there.
 */
#include "foundation/drv_font_name.h"

#include <cstring>
#include <new>

#include "foundation/drv_crc32.h"
#include "foundation/drv_exception.h"

namespace DOCDRV {

namespace {
bool SameText(const CString& a, const CString& b) {
  if (a.Length() != b.Length()) return false;
  // Raw byte values have no text class to compare by: compare their bytes.
  if (a.Class() == CString::kRawBytes || b.Class() == CString::kRawBytes) {
    // A raw value never equals a text value, even when the bytes agree.
    if (a.Class() != b.Class()) return false;
    return a.Length() == 0 || std::memcmp(a.Data(), b.Data(), a.Length()) == 0;
  }
  return a.Compare(b) == 0;
}
}  // namespace

void CFontName::ComputeKeys(const CString& value, std::uint32_t keys[4]) noexcept {
  std::uint32_t state = 0xFFFFFFFFu;
  CRC32Keys(state, keys, value);
}

std::int32_t CFontName::AddName(CString& value) {
  if (value.IsEmpty()) return 0;
  if (m_Name.IsEmpty()) {
    value.MoveTo(m_Name);
    ComputeKeys(m_Name, m_NameKeys);
    return 0;
  }
  // A duplicate stays in the caller's value; only a stored name is moved out of it.
  if (Contains(value)) return 0;
  TNode* node = new (std::nothrow) TNode;
  if (!node) throw CDrvException(E_OUT_OF_MEMORY);
  value.MoveTo(node->Name);
  ComputeKeys(node->Name, node->NameKeys);
  // Pushing at the head reverses the order: adding A, B, C gives primary A, then C, B.
  node->Next = m_Next;
  m_Next = node;
  return 0;
}

std::int32_t CFontName::AddNameA(const char* text) {
  if (!text || !*text) return 0;
  CString value;
  if (value.SetValue(text, static_cast<std::uint32_t>(std::strlen(text)), CString::kWinAnsi) < 0)
    throw CDrvException(E_OUT_OF_MEMORY);
  return AddName(value);
}

bool CFontName::Contains(const CString& value) const {
  if (SameText(m_Name, value)) return true;
  for (const TNode* node = m_Next; node; node = node->Next)
    if (SameText(node->Name, value)) return true;
  return false;
}

bool CFontName::HasKey(std::int32_t variant, std::uint32_t key) const noexcept {
  // An empty name has zeroed keys, so without this test a key of 0 would match.
  if (variant < 0 || variant > 3 || m_Name.IsEmpty()) return false;
  if (m_NameKeys[variant] == key) return true;
  for (const TNode* node = m_Next; node; node = node->Next)
    if (node->NameKeys[variant] == key) return true;
  return false;
}

void CFontName::Clear() noexcept {
  while (m_Next) {
    TNode* next = m_Next->Next;
    delete m_Next;
    m_Next = next;
  }
  m_Name.Free();
  std::memset(m_NameKeys, 0, sizeof(m_NameKeys));
}

// Appends without looking for duplicates: A, B receiving C, D becomes A, B, C, D. On failure the
// target keeps the names copied so far.
std::int32_t CFontName::CopyTo(CFontName& target) const noexcept {
  if (m_Name.IsEmpty()) return 0;
  if (target.m_Name.IsEmpty()) {
    if (m_Name.CopyTo(target.m_Name) < 0) return E_OUT_OF_MEMORY;
    std::memcpy(target.m_NameKeys, m_NameKeys, sizeof(m_NameKeys));
  } else {
    TNode* node = new (std::nothrow) TNode;
    if (!node || m_Name.CopyTo(node->Name) < 0) {
      delete node;
      return E_OUT_OF_MEMORY;
    }
    std::memcpy(node->NameKeys, m_NameKeys, sizeof(m_NameKeys));
    TNode** tail = &target.m_Next;
    while (*tail) tail = &(*tail)->Next;
    *tail = node;
  }
  TNode** tail = &target.m_Next;
  while (*tail) tail = &(*tail)->Next;
  for (const TNode* node = m_Next; node; node = node->Next) {
    TNode* copy = new (std::nothrow) TNode;
    if (!copy || node->Name.CopyTo(copy->Name) < 0) {
      delete copy;
      return E_OUT_OF_MEMORY;
    }
    std::memcpy(copy->NameKeys, node->NameKeys, sizeof(node->NameKeys));
    *tail = copy;
    tail = &copy->Next;
  }
  return 0;
}

void CFontName::MoveTo(CFontName& target) noexcept {
  // Clearing the target would otherwise destroy the names to be moved.
  if (&target == this) return;
  target.Clear();
  m_Name.MoveTo(target.m_Name);
  std::memcpy(target.m_NameKeys, m_NameKeys, sizeof(m_NameKeys));
  target.m_Next = m_Next;
  // The nodes now belong to the target; keeping the pointer would free them twice.
  m_Next = nullptr;
  std::memset(m_NameKeys, 0, sizeof(m_NameKeys));
}

}  // namespace DOCDRV
