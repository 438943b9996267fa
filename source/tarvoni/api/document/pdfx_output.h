#pragma once

// Writing under a PDF/X version code (pvPDFX1a_2001 to pvPDFX3_2003,
// pvPDFX_4): the file must name its printing condition with an output
// intent, every page needs a trim (or art) box, and the PDF/X-1a and -3
// versions allow no transparency. CloseFile calls this before the file is
// written; the Info keys, XMP identification and /GTS_PDFX intent subtype
// follow from the version code in the writers themselves.

#include <cstdint>

namespace Tarvoni {

class CPDFDocument;

namespace pdfx {

// Adds the page boxes that are missing and checks what the engine cannot
// repair; 0 or the code that names the obstacle (nothing is written then).
std::int32_t PrepareOutput(CPDFDocument& doc);

} // namespace pdfx
} // namespace Tarvoni
