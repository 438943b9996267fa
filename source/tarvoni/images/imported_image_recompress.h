#pragma once

// JPEG 2000 data of an image taken over from an input file, re-encoded for
// output that does not allow JPEG 2000 (PDF/A-1).

#include <cstdint>

namespace Tarvoni {

class CPDFImportedObject;
class CPDFKeyStore;

// Decodes the image's JPEG 2000 data and stores the samples with Flate
// instead, lossless, so that the image draws as before: /Filter, its
// parameters and the bits per component are written anew and an image
// without colour space gets the device space of its component count.
// Images of other filters are left alone. 0 or an engine error code; on
// failure the image is unchanged.
std::int32_t RecompressImportedJPX(CPDFImportedObject& image, CPDFKeyStore& keys);

} // namespace Tarvoni
