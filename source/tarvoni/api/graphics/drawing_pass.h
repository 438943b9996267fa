#pragma once
// The end of a drawing pass on a page or template.
//
// A drawing pass lasts from opening a page or template for drawing to its
// end (EndPage, EndTemplate). The writer may leave it earlier and come back
// within the same pass (content read back, a page imported into it); the
// state in effect carries on then. The writer states every other value again
// on content it did not just write; what it cannot state again by itself is
// the transparency an ExtGState left in effect (alpha, blend mode, soft
// mask), which the next pass resets before it draws.

namespace Tarvoni {

class CPDFTemplate;
struct TWrittenState;

// Records in the page or template, when the writer leaves it with the state
// `written`, what the ExtGState it wrote last leaves in effect. After a
// session that wrote no ExtGState on content it did not write itself, the
// record of an earlier session of the pass stays.
void RecordDrawingSessionEnd(CPDFTemplate& target, const TWrittenState& written);
// Ends the drawing pass: the next pass resets what was recorded.
void EndDrawingPass(CPDFTemplate& target);
// The pass has just reset what the content was recorded to leave in effect:
// from here on it leaves nothing of it.
void ForgetRecordedGStateUse(CPDFTemplate& target);

} // namespace Tarvoni
