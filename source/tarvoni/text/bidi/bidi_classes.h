#pragma once
// Bidirectional classes of UTF-16 code units, as the reordering resolves
// them. The codes index the resolution steps; their order is fixed.

#include <cstdint>

namespace Tarvoni {

enum TBidiClass : std::uint8_t {
  bcON,   // other neutral (S and WS read as ON in the resolution steps)
  bcL,
  bcR,
  bcAN,
  bcEN,
  bcAL,
  bcNSM,
  bcCS,
  bcES,
  bcET,
  bcBN,   // boundary neutral; every explicit code becomes BN once levels are set
  bcS,
  bcWS,
  bcB,
  bcRLO,
  bcRLE,
  bcLRO,
  bcLRE,
  bcPDF,
  bcClassCount
};

// The raw class of a code unit: Unicode 5.0 classes, unassigned code points
// and everything above U+FFE6 ON, both halves of a surrogate pair L.
TBidiClass BidiClassOf(std::uint16_t unit) noexcept;

// The partner of a mirrored character (parentheses, brackets, relations),
// or the unit itself when it has none.
std::uint16_t BidiMirrorOf(std::uint16_t unit) noexcept;

}  // namespace Tarvoni
