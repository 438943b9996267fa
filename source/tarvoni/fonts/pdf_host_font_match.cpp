/*
 * Finds the font family that holds a name key and picks the record in it that comes closest to a
 * wanted style and weight. FindHostFamily yields a chain linked through Next, and the two
 * SelectFamilyRecord methods walk such a chain in the shared SelectRecord loop. That loop has
 * RecordStyleOK sort a record into exact, near or unusable and ranks the near ones with
 * BetterNearMatch. No state is kept between calls, and the returned pointers carry no ownership.
 */
#include <cstdlib>

#include "tarvoni/fonts/pdf_host_font_list.h"

namespace Tarvoni {

namespace {

bool RecordHasKey(const CHostFont& r, std::int32_t kind, std::uint32_t key, std::int32_t mode) noexcept {
  if (mode == 2) return r.FullNames.ContainsKey(kind, key);
  return kind >= 0 && kind < 4 && r.PostScriptKeys[kind] == key;
}

CHostFont* FindInFamily(CHostFont* head, std::int32_t kind, std::uint32_t key, std::int32_t mode) noexcept {
  for (CHostFont* r = head; r; r = r->Next.get())
    if (RecordHasKey(*r, kind, key, mode)) return r;
  return nullptr;
}

// Whether a near match is better than the best so far: agreement in the
// italic bit first, then the smaller weight distance; ties keep the older.
bool BetterNearMatch(std::uint32_t candidate, std::uint32_t best, std::uint32_t style, std::uint32_t weight) noexcept {
  bool italic = (style & 1) != 0;
  bool candAgrees = ((candidate & 1) != 0) == italic;
  bool bestAgrees = ((best & 1) != 0) == italic;
  if (candAgrees != bestAgrees) return candAgrees;
  long candDist = std::labs(static_cast<long>(StyleWeight(candidate)) - static_cast<long>(weight));
  long bestDist = std::labs(static_cast<long>(StyleWeight(best)) - static_cast<long>(weight));
  return candDist < bestDist;
}

template <class Accept>
CHostFont* SelectRecord(CHostFont* head, std::uint32_t style, std::uint32_t weight, bool& inexact, Accept&& accept) {
  CHostFont* best = nullptr;
  for (CHostFont* r = head; r; r = r->Next.get()) {
    if (!accept(*r)) continue;
    bool notExact = false;
    if (!CHostFontList::RecordStyleOK(*r, style, weight, notExact)) continue;
    if (!notExact) {
      inexact = false;
      return r;
    }
    if (!best || BetterNearMatch(r->Style, best->Style, style, weight)) best = r;
  }
  // If nothing passed, the result is null and inexact is false, so callers must test the pointer
  // before reading the flag.
  inexact = best != nullptr;
  return best;
}

} // namespace

CHostFont* CHostFontList::FindHostFamily(const CHostFontFamilies& list, std::int32_t kind, std::uint32_t key,
                                         std::int32_t mode) noexcept {
  std::size_t n = list.Heads.size();
  // Both ends move inward: n = 5 visits 0, 4, 1, 3, 2, 2, the odd middle twice. With n = 0 the
  // body never runs, so n - 1 cannot wrap.
  for (std::size_t i = 0; 2 * i + 1 <= n; ++i) {
    for (std::size_t k : {i, n - 1 - i}) {
      CHostFont* head = list.Heads[k].get();
      if (mode == 0) {
        if (head->FamilyNames.ContainsKey(kind, key)) return head;
      } else if (CHostFont* r = FindInFamily(head, kind, key, mode)) {
        // This may be a record inside the chain, whereas mode 0 returns the head; a selection
        // started here sees only the records from this one on.
        return r;
      }
    }
  }
  return nullptr;
}

bool CHostFontList::RecordStyleOK(const CHostFont& record, std::uint32_t style, std::uint32_t weight,
                                  bool& inexact) noexcept {
  if (StylesMatchExactly(record.Style, style)) {
    inexact = false;
    return true;
  }
  inexact = true;
  // An upright record may stand in for an italic request, but not the other way round.
  if ((record.Style & 1) && !(style & 1)) return false;
  std::uint32_t e = StyleWeight(record.Style);
  if (e > 300 && e < 600 && weight > 300 && weight < 600) return true;
  // The record may be at most 100 heavier than the request: 700 passes for 600. A request above
  // 300 also takes heavier records that lack style bit 2.
  return static_cast<std::int64_t>(e) - 100 <= static_cast<std::int64_t>(weight) ||
         (weight > 300 && !(record.Style & 2));
}

CHostFont* CHostFontList::SelectFamilyRecord(CHostFont* head, std::uint32_t style, std::uint32_t weight,
                                             bool& inexact) noexcept {
  return SelectRecord(head, style, weight, inexact, [](const CHostFont&) { return true; });
}

CHostFont* CHostFontList::SelectFamilyRecordForRanges(CHostFont* head, std::uint32_t style, std::uint32_t weight,
                                                      const std::uint32_t masks[4], bool& inexact) noexcept {
  return SelectRecord(head, style, weight, inexact, [masks](const CHostFont& r) {
    // Each bit set in the four masks must be present in the record; a zero mask demands nothing.
    for (int k = 0; k < 4; ++k)
      if ((r.UnicodeRange[k] & masks[k]) != masks[k]) return false;
    return true;
  });
}

} // namespace Tarvoni
