#pragma once

#include <cstdint>

#include "foundation/drv_string.h"

namespace DOCDRV {

// The names of a font: one primary name with its four CRC-32 lookup keys
// (exact, spaces skipped, case folded, both) and a chain of alternative
// names. Fonts are found by these keys, never by comparing texts.
class CFontName {
 public:
  struct TNode {
    CString Name;
    std::uint32_t NameKeys[4] = {};
    TNode* Next = nullptr;
  };

  CFontName() noexcept = default;
  CFontName(const CFontName&) = delete;
  CFontName& operator=(const CFontName&) = delete;
  ~CFontName() { Clear(); }

  // An empty value is ignored. An empty primary takes the value over (the
  // caller's value is left empty); a name already present is not added
  // again; otherwise a new alternative goes right after the primary.
  // Returns 0; throws the out-of-memory code.
  std::int32_t AddName(CString& value);
  // The same for 8-bit text (copied).
  std::int32_t AddNameA(const char* text);
  bool Contains(const CString& value) const;
  void Clear() noexcept;
  // Deep copy appended to the target's names; 0 or the out-of-memory code.
  std::int32_t CopyTo(CFontName& target) const noexcept;
  // Clears the target and moves every name into it.
  void MoveTo(CFontName& target) noexcept;

  const CString& Name() const noexcept { return m_Name; }
  const std::uint32_t* NameKeys() const noexcept { return m_NameKeys; }
  const TNode* Alternatives() const noexcept { return m_Next; }
  // True when the primary or an alternative has the key of the variant.
  bool HasKey(std::int32_t variant, std::uint32_t key) const noexcept;

 private:
  static void ComputeKeys(const CString& value, std::uint32_t keys[4]) noexcept;

  CString m_Name;
  std::uint32_t m_NameKeys[4] = {};
  TNode* m_Next = nullptr;
};

}  // namespace DOCDRV
