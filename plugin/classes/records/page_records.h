#pragma once
// The page handle class: a host object naming one page of a document.

#include <cstdint>

#include "host/host_types.h"

namespace Tarvoni {
class CPDFPage;
}

// A new TarvoniPageZVK for the engine page of the page number, holding the
// document object; nil for a null page.
HostObject PageToHost(HostObject document, Tarvoni::CPDFPage* page, std::int32_t pageNum);
// The engine page a TarvoniPageZVK names, or null: for nil, for an object
// without a page, and for a page its document no longer has at that number
// (the document was freed or its pages changed).
Tarvoni::CPDFPage* PageOfHostPage(HostObject page);
