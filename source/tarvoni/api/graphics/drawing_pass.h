#pragma once
// The end of a drawing pass on a page or template.

namespace Tarvoni {

class CPDFTemplate;
struct TWrittenState;

// Records in the page or template, when a drawing pass on it ends with the
// writer's state `written`, what the next drawing pass resets before it
// draws. The writer states every other value again on content it did not
// just write; what it cannot state again by itself is the transparency an
// ExtGState left in effect (alpha, blend mode, soft mask).
void RecordDrawingPassEnd(CPDFTemplate& target, const TWrittenState& written);

} // namespace Tarvoni
