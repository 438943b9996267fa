// Mirroring of characters that stand at right-to-left levels: each member
// of a pair is shown as the other.
#include <array>
#include <cstddef>
#include <cstdint>

#include "tarvoni/text/bidi/bidi_classes.h"

namespace Tarvoni {
namespace {

// One direction of a mirroring: From is the unit looked up, To the unit shown in its place.
struct TMirrorPair {
  std::uint16_t From;
  std::uint16_t To;
};

// Pairs that stand alone.
constexpr TMirrorPair kSinglePairs[] = {
    {0x0028, 0x0029}, {0x003C, 0x003E}, {0x005B, 0x005D}, {0x007B, 0x007D}, {0x00AB, 0x00BB},
    {0x2039, 0x203A}, {0x2045, 0x2046}, {0x207D, 0x207E}, {0x208D, 0x208E}, {0x2208, 0x220B},
    {0x2209, 0x220C}, {0x220A, 0x220D}, {0x2215, 0x29F5}, {0x223C, 0x223D}, {0x2243, 0x22CD},
    {0x2298, 0x29B8}, {0x22A2, 0x22A3}, {0x22A6, 0x2ADE}, {0x22A8, 0x2AE4}, {0x22A9, 0x2AE3},
    {0x22AB, 0x2AE5}, {0x22D0, 0x22D1}, {0x22F0, 0x22F1}, {0x22F2, 0x22FA}, {0x22F3, 0x22FB},
    {0x22F4, 0x22FC}, {0x22F6, 0x22FD}, {0x22F7, 0x22FE}, {0x2329, 0x232A}, {0x27D5, 0x27D6},
    {0x27DD, 0x27DE}, {0x298D, 0x2990}, {0x298E, 0x298F}, {0x29C0, 0x29C1}, {0x29C4, 0x29C5},
    {0x29D4, 0x29D5}, {0x29F8, 0x29F9}, {0x29FC, 0x29FD}, {0x2A34, 0x2A35}, {0x2A3C, 0x2A3D},
    {0x2A64, 0x2A65}, {0x2A79, 0x2A7A}, {0x2A8B, 0x2A8C}, {0x2AA1, 0x2AA2}, {0x2AAF, 0x2AB0},
    {0x2AB3, 0x2AB4}, {0x2AEC, 0x2AED}, {0xFF08, 0xFF09}, {0xFF1C, 0xFF1E}, {0xFF3B, 0xFF3D},
    {0xFF5B, 0xFF5D}, {0xFF5F, 0xFF60}, {0xFF62, 0xFF63},
};

// Runs of neighbouring pairs: first and count; the run's units pair as
// first with first + 1, first + 2 with first + 3, and so on.
struct TMirrorRun {
  std::uint16_t First;
  std::uint16_t Pairs;
};
// Here {0x2252, 2} stands for 0x2252 with 0x2253 and 0x2254 with 0x2255. First must be the lower
// unit of its first pair, since a start off by one would pair every unit of the run with the wrong
// neighbour.
constexpr TMirrorRun kPairRuns[] = {
    {0x2252, 2}, {0x2264, 4},  {0x226E, 15}, {0x228F, 2}, {0x22B0, 4}, {0x22C9, 2},
    {0x22D6, 12}, {0x2308, 2}, {0x2768, 7},  {0x27E2, 5}, {0x2983, 5}, {0x2991, 4},
    {0x29CF, 2}, {0x29D8, 2},  {0x2A2B, 2},  {0x2A7D, 4}, {0x2A91, 6}, {0x2AA6, 4},
    {0x2ABB, 6}, {0x2ACD, 5},  {0x2AF7, 2},  {0x3008, 5}, {0x3014, 4},
};

constexpr std::size_t CountRunPairs() {
  std::size_t n = 0;
  for (const TMirrorRun& run : kPairRuns) n += run.Pairs;
  return n;
}

constexpr std::size_t kPairCount = std::size(kSinglePairs) + CountRunPairs();
// 53 single pairs and 106 from the runs. Adding or removing a pair in either list means changing
// this number too.
static_assert(kPairCount == 159, "the mirroring table holds 159 pairs");

// Both directions of every pair, sorted by the unit mirrored, for bisection.
using TMirrorTable = std::array<TMirrorPair, 2 * kPairCount>;

constexpr TMirrorTable BuildMirrorTable() {
  TMirrorTable table{};
  std::size_t n = 0;
  for (const TMirrorPair& p : kSinglePairs) {
    table[n++] = p;
    // The reverse entry lets a lookup search From alone, whichever member of the pair it is given.
    table[n++] = {p.To, p.From};
  }
  for (const TMirrorRun& run : kPairRuns) {
    for (std::uint16_t i = 0; i < run.Pairs; ++i) {
      const auto a = static_cast<std::uint16_t>(run.First + 2 * i);
      const auto b = static_cast<std::uint16_t>(a + 1);
      table[n++] = {a, b};
      table[n++] = {b, a};
    }
  }
  for (std::size_t i = 1; i < n; ++i) {  // insertion sort, at compile time
    // The key is copied out first because the shifting below overwrites its slot.
    TMirrorPair key = table[i];
    std::size_t j = i;
    for (; j > 0 && table[j - 1].From > key.From; --j) table[j] = table[j - 1];
    table[j] = key;
  }
  return table;
}

constexpr TMirrorTable kMirrorTable = BuildMirrorTable();

// After the sort only equal neighbours can fail this, which happens when a unit is listed twice,
// in one list or across both. Bisection would then find just one of its partners.
constexpr bool StrictlySorted(const TMirrorTable& table) {
  for (std::size_t i = 1; i < table.size(); ++i)
    if (table[i - 1].From >= table[i].From) return false;
  return true;
}
static_assert(StrictlySorted(kMirrorTable), "no unit may belong to two pairs");

}  // namespace

// Finds the first entry whose From is not below the unit, then checks that it is an exact match.
// 0x0028 gives 0x0029, while 0x0041 lands on a larger From and comes back unchanged.
std::uint16_t BidiMirrorOf(std::uint16_t unit) noexcept {
  std::size_t lo = 0, hi = kMirrorTable.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (kMirrorTable[mid].From < unit) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // A unit above 0xFF63, the largest From, leaves lo at the table's size, so the bound must be
  // tested before the entry is read.
  return (lo < kMirrorTable.size() && kMirrorTable[lo].From == unit) ? kMirrorTable[lo].To : unit;
}

}  // namespace Tarvoni
