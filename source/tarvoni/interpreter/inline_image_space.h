#pragma once

// The colour space of an inline image as its dictionary names it.

#include "tarvoni/interpreter/content_resources.h"
#include "tarvoni/interpreter/inline_image_dict.h"

namespace Tarvoni {

// Reads the value of /ColorSpace at the reader's position: a device space
// by name, a space the resources name, or an indexed space [/I base hival
// lookup] over a device space (the lookup a literal or hexadecimal
// string). False for a value no colour space is made of.
bool ReadInlineColorSpace(CInlineDictReader& r, IContentResources* resources, TInlineColorSpace& out);

} // namespace Tarvoni
