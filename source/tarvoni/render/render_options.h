#pragma once

// The options of one page rendering (the host's raster-image record) and
// the render flags beyond those that choose the page box.

#include <cstdint>

#include "tarvoni/document/pdf_template.h"

namespace Tarvoni {

enum TRenderFlags : std::uint32_t {
  rfDefault = 0,
  rfClipBoxMask = 0x1C,
  rfExclAnnotations = 0x20,
  rfExclFormFields = 0x40,
  rfSkipUpdateBG = 0x80,
  rfInitBlack = 0x800,
  rfCompositeWhite = 0x1000,
  rfExclPageContent = 0x2000,
  // Form fields of one kind left out (rfExclFormFields leaves out all).
  rfExclButtons = 0x4000,
  rfExclCheckBoxes = 0x8000,
  rfExclComboBoxes = 0x10000,
  rfExclListBoxes = 0x20000,
  rfExclTextFields = 0x40000,
  rfExclSigFields = 0x80000,
  rfDisableAAClipping = 0x200000,
  rfDisableAAText = 0x400000,
  rfDisableAAVector = 0x800000,
  rfDisableAntiAliasing = 0xE00000,
  rfDisableBiLinearFilter = 0x1000000,
};

// Host update callback: user data and the changed rectangle {x1, y1, x2, y2}.
using TOnUpdateWindow = std::int32_t (*)(void* user, std::int32_t* rect);

struct TRasterImageRecord {
  std::int32_t StructSize = 220;
  std::uint32_t Flags = 0;
  std::int32_t DefScale = 0;  // psFitWidth .. psFitZoom
  std::int32_t InitWhite = 0;
  std::int32_t ClipRect[4] = {0, 0, 0, 0};
  double Matrix[6] = {1, 0, 0, 1, 0, 0};
  double PageSpace[6] = {1, 0, 0, 1, 0, 0};
  std::int32_t DrawFrameRect = 0;
  std::uint32_t FrameColor = 0;
  TOnUpdateWindow OnUpdateWindow = nullptr;
  std::int32_t Reserved[2] = {0, 0};
  void* UserData = nullptr;
  std::int32_t UpdateOnPathCount = 0;
  float UpdateOnImageCoverage = 0.0f;
  std::int32_t NumAnnots = 0;
  std::int32_t NumBezierCurves = 0;
  std::int32_t NumClipPaths = 0;
  std::int32_t NumFormFields = 0;
  std::int32_t NumGlyphs = 0;
  std::int32_t NumImages = 0;
  std::int32_t NumLineTo = 0;
  std::int32_t NumPaths = 0;
  std::int32_t NumPatterns = 0;
  std::int32_t NumRectangles = 0;
  std::int32_t NumRestoreGState = 0;
  std::int32_t NumSaveGState = 0;
  std::int32_t NumShadings = 0;
  std::int32_t NumSoftMasks = 0;
  std::int32_t NumTextRecords = 0;
};

} // namespace Tarvoni
