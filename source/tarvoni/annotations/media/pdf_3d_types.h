#pragma once
// The host constants of 3D artwork: activation, projection, rendering and
// lighting.

#include <cstdint>

namespace Tarvoni {

// When a 3D annotation is activated and deactivated, and the state its
// artwork is in then.
enum T3DActivationType : std::int32_t { at3D_AppDefault = 0, at3D_PageOpen = 1, at3D_PageVisible = 2, at3D_Explicit = 3 };
enum T3DDeActivateType : std::int32_t {
  dt3D_AppDefault = 0, dt3D_PageClosed = 1, dt3D_PageInvisible = 2, dt3D_Explicit = 3,
};
enum T3DInstanceType : std::int32_t { it3D_AppDefault = 0, it3D_Instantiated = 1, it3D_Live = 2 };
enum T3DDeInstanceType : std::int32_t {
  di3D_AppDefault = 0, di3D_UnInstantiated = 1, di3D_Instantiated = 2, di3D_Live = 3,
};

// Set in the handle of Set3DAnnotProps: the artwork's background is transparent.
constexpr std::uint32_t TRANSP_3D_ANNOT = 0x40000000u;

enum T3DProjectionType : std::int32_t { pt3DOrthographic = 0, pt3DPerspective = 1 };
enum T3DScaleType : std::int32_t { st3DValue = 0, st3DWidth = 1, st3DHeight = 2, st3DMin = 3, st3DMax = 4 };

enum T3DRenderingMode : std::int32_t {
  rmBoundingBox = 0, rmHiddenWireframe = 1, rmIllustration = 2, rmShadedIllustration = 3, rmShadedVertices = 4,
  rmShadedWireframe = 5, rmSolid = 6, rmSolidOutline = 7, rmSolidWireframe = 8, rmTransparent = 9,
  rmTranspBBox = 10, rmTranspBBoxOutline = 11, rmTranspWireframe = 12, rmVertices = 13, rmWireframe = 14,
  rmNotSet = 15,
};

enum T3DLightingScheme : std::int32_t {
  lsArtwork = 0, lsBlue = 1, lsCAD = 2, lsCube = 3, lsDay = 4, lsHard = 5, lsHeadlamp = 6, lsNight = 7,
  lsNoLights = 8, lsPrimary = 9, lsRed = 10, lsWhite = 11, lsNotSet = 12,
};

// Named views of a go-to-3D-view action (Create3DGotoViewAction).
enum T3DNamedView : std::int32_t { nv3DDefault = 0, nv3DFirst = 1, nv3DLast = 2, nv3DNext = 3, nv3DPrevious = 4 };

} // namespace Tarvoni
