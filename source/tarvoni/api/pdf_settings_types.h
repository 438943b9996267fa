#pragma once
// Settings records exchanged with the caller: an extended graphics state met
// while parsing page content, and the parameters of document optimisation.

#include <cstdint>

namespace Tarvoni {

// An extended graphics state as the content parser reports it. BlendMode
// points to BlendModeCount blend modes owned by the parser. Entries that are
// not set keep the graphics state's own marks (0x7FFFFFFF for flags, a
// negative number for tolerances); functions, halftones and soft masks are
// told as 1 when the state has them, else 0.
struct TPDFExtGState2 {
  std::int32_t AlphaIsShape;
  std::int32_t AutoStrokeAdjust;
  std::int32_t BlackGen;
  std::int32_t BlackGen2;
  const std::int32_t* BlendMode;
  std::int32_t BlendModeCount;
  float FillAlpha;
  float FlatnessTol;
  std::int32_t Halftone;
  std::int32_t OverPrintFill;
  std::int32_t OverPrintStroke;
  std::int32_t OverPrintMode;
  std::int32_t RenderingIntent;
  float SmoothnessTol;
  std::int32_t SoftMask;
  float StrokeAlpha;
  std::int32_t TextKnockout;
  std::int32_t TransferF;
  std::int32_t TransferFCount;
  std::int32_t TransferF2;
  std::int32_t TransferF2Count;
  std::int32_t UnderColorRem;
  std::int32_t UnderColorRem2;
  std::uint8_t SoftMaskNone;
  std::int32_t Reserved[3];
};

// Resolutions (dots per inch) and the thinnest line width of optimisation.
struct TOptimizeParams {
  std::int32_t Min1BitRes;
  std::int32_t Min8BitRes;
  std::int32_t MinLutRes;
  std::int32_t MinColorRes;
  std::int32_t Res1BitImages;
  std::int32_t Res8BitImages;
  std::int32_t ResLutImages;
  std::int32_t ResColorImages;
  float MinLineWidth;
};

// Flags of FlushPages.
enum TFlushPageFlags : std::int32_t { fpfDefault = 0, fpfImagesOnly = 1, fpfExclLastPage = 2 };

// Flags of Optimize; ofNewLinkNames (32) and ofDeleteInvPaths (64) are the
// content writer's option bits of the same values
// (tarvoni/rewriter/content_writer.h).
enum TOptimizeFlags : std::uint32_t {
  ofInMemory = 1, ofConvertAllColors = 2, ofIgnoreICCBased = 4, ofScaleAllImages = 8, ofScaleImages = 16,
  ofFlattenLayers = 128,
};

// Scaling a viewer offers in its print dialogue (PrintScaling of the print
// settings).
enum TPrintScaling : std::int32_t { psAppDefault = 0, psNone = 1 };

// Kinds of objects SetMetadata and GetMetadata address.
enum TMetadataObj : std::int32_t { mdoCatalog = 0, mdoFont = 1, mdoImage = 2, mdoPage = 3, mdoTemplate = 4 };

// Flags of ConvertEMFSpool.
enum TSpoolConvFlags : std::uint32_t {
  spcDefault = 0, spcIgnorePaperFormat = 1, spcDontAddMargins = 2, spcLoadSpoolFontsOnly = 4, spcFlushPages = 8,
};

// Flags of PrintPDFFile. Printing is not built on this system: the
// operation refuses every call, so the flags only keep their values for
// host programs that pass them on.
enum TPrintFileFlags : std::uint32_t {
  pffDefault = 0, pffAutoRotateAndCenter = 1, pffPrintAsImage = 2, pffShrinkToPrintArea = 4, pffColor = 8,
  pffDuplexLongEdge = 16, pffDuplexShortEdge = 32, pffDuplexSimplex = 64, pffNoStartDoc = 128,
};

// Values the host interface reserves for host programs written against
// it. No operation of this engine reads them: they keep their numbers so
// that such programs still compile and pass the same values.
enum TReservedHostValues : std::int32_t {
  DRV_MAX_PATH = 4096,
  foHorizontal = 0, foVertical = 1,
  icBottomUp = 0, icTopDown = 1,
  AV_NONE = 0, AV_ACCEPTED = 1, AV_REJECTED = 2,
  icfDefault = 0, icfIgnoreVersion = 1, icfReplaceAlways = 2,
  pcrDefault = 0, pcrEncodeMCIDs = 1, pcrKeepPageRes = 2, pcrIgnoreText = 4,
  usbDefault = 0, usbNoTextScaling = 1, usbAbsolute = 2, usbRelative = 4, usbIgnoreSize = 8, usbIgnoreAscent = 16,
  usbIgnoreDescent = 32, usbIgnoreWidth = 64, usbUseLeading = 128, usbIgnoreLeading = 256, usbNoUpdate = 512,
};

}  // namespace Tarvoni
