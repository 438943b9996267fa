#pragma once

// JPEG 2000 data of an image taken over from an input file, re-encoded for
// output that does not allow JPEG 2000 (PDF/A-1).

#include <cstdint>

namespace Tarvoni {

class CPDFImage;
class CPDFImportedObject;
class CPDFKeyStore;

// Decodes the image's JPEG 2000 data and stores the samples with Flate
// instead, lossless, so that the image draws as before: /Filter, its
// parameters and the bits per component are written anew and an image
// without colour space gets the device space of its component count.
// Images of other filters are left alone. 0 or an engine error code; on
// failure the image is unchanged.
std::int32_t RecompressImportedJPX(CPDFImportedObject& image, CPDFKeyStore& keys);

// Data of an image taken over from an input file that is stored without
// compression (no filter, or only the text encodings ASCIIHex and ASCII85),
// or with LZW
// where the output must not carry it (noLZW, the PDF/A versions), is
// decoded and stored with Flate. Where noLZW and LZW stands in front of
// an image codec (DCT, CCITT, JBIG2, JPX), JPEG data is freed of its
// wrapping and kept, other data is decoded and stored as a conversion
// stores it (CPDFImage::Recompress); a failure there is thrown. Other
// chains that hold an image codec, a crypt filter or a filter the engine
// cannot decode stay as they are, as does data that cannot be decoded.
// 1 when the data was stored anew, else 0.
std::int32_t RecodeImportedImageData(CPDFImage& image, CPDFKeyStore& keys, bool noLZW);

} // namespace Tarvoni
