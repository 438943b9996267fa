#pragma once
// The raster-image options class: host properties copied into the engine's
// options record before a rendering and the results copied back after it,
// and the UpdateWindow event raised for the parts of the picture just drawn.

#include <cstdint>

#include "host/host_types.h"
#include "tarvoni/render/render_options.h"

class PictureTarget;

struct RasterImageData {
  std::int32_t Flags;
  std::int32_t DefScale;
  bool InitWhite;
  std::int32_t FrameColor;
  bool DrawFrameRect;
  std::int32_t UpdateOnPathCount;
  float UpdateOnImageCoverage;
  std::int32_t NumAnnots, NumBezierCurves, NumClipPaths, NumFormFields, NumGlyphs, NumImages, NumLineTo,
      NumPaths, NumPatterns, NumRectangles, NumRestoreGState, NumSaveGState, NumShadings, NumSoftMasks,
      NumTextRecords;
  HostObject Matrix;
  bool Yield;
  HostObject ClipRect;
  HostObject PageSpace;
  HostPicture heldPicture;        // locked while a rendering runs
  PictureTarget* boundTarget;     // the rasterizer's picture during RenderPage(MT)
  Tarvoni::TRasterImageRecord* record;  // owned
};

// The instance data with the engine record filled from the properties;
// null for nil.
RasterImageData* PrepareRasterOptions(HostObject options);
RasterImageData* RasterImageOf(HostObject options);
// Copies the results of a record (the options' own when null) back into the properties.
void SyncRasterOptions(HostObject options, const Tarvoni::TRasterImageRecord* from = nullptr);
// Binds or unbinds (null) the picture a rendering draws into; the picture
// is locked while bound.
void BindRasterPicture(HostObject options, PictureTarget* target);
// The options' UpdateWindow handler, or null.
void* UpdateWindowHandler(HostObject options);
// Raises UpdateWindow with the rectangle (or nil) and the bound picture.
std::int32_t RaiseUpdateWindow(HostObject options, void* handler, const std::int32_t* rect);
