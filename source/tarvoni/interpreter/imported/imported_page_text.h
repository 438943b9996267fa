#pragma once

// The text of a page of an opened file: the page's own text in content
// order, then the text of the forms it draws (in the order first drawn,
// each followed by the forms it draws itself), with spaces between words
// and CR LF between lines.

#include <cstdint>
#include <vector>

namespace DOCDRV {
class CErrLog;
}

namespace Tarvoni {

class CPDFFile;

// Appends the UTF-16 text of page pageNum (1-based) to out. Returns 0 or a
// negative engine error code (a page that does not exist: kErrIndexRange).
std::int32_t ExtractImportedPageText(CPDFFile& file, std::int32_t pageNum, DOCDRV::CErrLog* log,
                                     std::vector<std::uint16_t>& out);

} // namespace Tarvoni
