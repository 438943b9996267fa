#pragma once

// The colour space an image of the content paints in, for the receivers
// that judge or measure images by their colours: the space an inline
// image's dictionary names, the space of an image object (an engine
// image's palette as the indexed space it is written with), or, for image
// data that brings its own colours (JPEG 2000 without /ColorSpace), the
// device space of its decoded samples.

namespace Tarvoni {

class CImportedColorSpace;
struct TContentImage;

// False when the space cannot be read (damaged or unknown); image masks
// have no colour space.
bool ReadImageSpace(const TContentImage& image, CImportedColorSpace& out);

} // namespace Tarvoni
