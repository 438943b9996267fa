#pragma once

// The annotation rules of the PDF/A levels: what an annotation keeps, what
// it loses and which kinds go. PDF/A-1 (based on PDF 1.4) knows fewer kinds
// and entries than PDF/A-2 and 3, so each has a rule set of its own.

#include <cstdint>

namespace Tarvoni {

class CPDFBaseAnnot;

namespace conformance {

struct TConformanceState;

// Results of a rule set beside negative engine codes.
constexpr std::int32_t kKeepAnnot = 0, kDeleteAnnot = 1;

// PDF/A-1: kKeepAnnot, kDeleteAnnot or a negative code (3D annotations).
std::int32_t AnnotRulesPDFA1(CPDFBaseAnnot& annot, TConformanceState& state);
// PDF/A-2 and 3 (and the invoice types, which are PDF/A-3):
// kKeepAnnot, kDeleteAnnot or a negative code.
std::int32_t AnnotRulesPDFA2(CPDFBaseAnnot& annot, TConformanceState& state);

// Removes the intent, rich text, reply type and the reply reference of a
// markup annotation; true when one of them was there.
bool DropMarkupExtras(CPDFBaseAnnot& annot);

} // namespace conformance
} // namespace Tarvoni
