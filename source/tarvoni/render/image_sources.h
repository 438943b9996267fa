#pragma once

// The images the renderer paints, as the rasterizer asks for them: image
// objects of the engine's document, images taken over from input files
// (their dictionaries read here: colour space, Decode, image masks, /Mask
// arrays and streams, /SMask) and inline images of content streams, each
// decoded through the renderer's image reader into rows of the output's
// colour family.

#include <cstdint>
#include <memory>

#include "quelmir/image/qlm_decoded_image.h"
#include "tarvoni/render/managed_colors.h"

namespace DOCDRV {
class CErrLog;
class CRasImage;
}

namespace Tarvoni {

struct TContentImage;

// What the decoding needs from the renderer: its reader (reused so that
// decoders are made once per page), the error log, the fill colour of
// stencil masks packed in the output family's layout, the rendering
// intent and how device colours are converted.
struct TImageDecodeContext {
  DOCDRV::CRasImage* Reader = nullptr;
  DOCDRV::CErrLog* Log = nullptr;
  std::uint32_t StencilColor = 0;
  std::int32_t Intent = 2;
  TManagedColors Managed;
};

// Samples of an image beyond this many bytes are refused (memory).
constexpr std::uint64_t kMaxImageBytes = 1ull << 30;

// Whether an image brings its own soft mask (/SMask): such an image is
// drawn without the graphics state's soft mask.
bool HasOwnSoftMask(const TContentImage& image);

// The source of an image the content names; null when the image cannot be
// painted (the reason is logged).
std::unique_ptr<ras::IImageSource> MakeImageSource(const TContentImage& image, const TImageDecodeContext& context);

} // namespace Tarvoni
