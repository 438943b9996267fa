#pragma once

// The operation list of the checking content parser: every operator that
// survives the checks becomes a kind byte and a typed record; the replay
// walks the list and calls one writer entry per kind. Records, strings and
// arrays live in the list's pool until the list is destroyed. A record's
// kind set to 0 deletes the operation.

#include <cstdint>
#include <vector>

#include "foundation/drv_mempool.h"

namespace DRV_FONT {
class IFont;
}
namespace DOCDRV {
class CBaseResource;
}

namespace Tarvoni {

class IPDFColorSpace;

enum ContentOpKind : std::uint8_t {
  okDeleted = 0,
  okBeginCompat = 1,
  okBeginMarkedContent = 2,
  okBeginText = 3,
  okClipPaintPath = 4,
  okDrawImage = 5,
  okInlineImage = 6,
  okPaintPath = 7,
  okPaintShading = 8,
  okDrawForm = 9,
  okDrawGroupForm = 10,
  okEndCompat = 11,
  okEndMarkedContent = 12,
  okEndText = 13,
  okSetCharWidth = 14,
  okSetCacheDevice = 15,
  okDrawPostScript = 16,
  okMarkPoint = 17,
  okConcatMatrix = 18,
  okRestoreGState = 19,
  okSaveGState = 20,
  okSetCharSpacing = 21,
  okSetExtGState = 22,
  okSetFillColor = 23,
  okSetFillColorSpace = 24,
  okSetFillPattern = 25,
  okSetFlatness = 26,
  okSetFont = 27,
  okSetLineCap = 28,
  okSetDash = 29,
  okSetLineJoin = 30,
  okSetLineWidth = 31,
  okSetMiterLimit = 32,
  okSetIntent = 33,
  okSetStrokeColor = 34,
  okSetStrokeColorSpace = 35,
  okSetStrokePattern = 36,
  okSetTextRender = 37,
  okSetHorzScaling = 38,
  okSetWordSpacing = 39,
  okShowText = 40,
  okKindCount = 41,
};

// Path segment codes and the coordinates each carries.
enum ContentPathCode : std::uint8_t { pcCurveY = 0, pcCurveV = 1, pcCurve = 2, pcClose = 3, pcLine = 4, pcMove = 5, pcRect = 6 };
// Paint types of a painted path.
enum ContentPaint : std::int32_t {
  ptFill = 0, ptStroke = 1, ptFillStroke = 2, ptCloseStroke = 4, ptCloseFillStroke = 5,
  ptCloseFillStrokeEvenOdd = 7, ptFillEvenOdd = 8, ptFillStrokeEvenOdd = 9, ptNoPaint = 10, ptClose = 11,
};

// Number of coordinates a path code carries; -1 for an unknown code.
inline int PathCodeFloats(std::uint8_t code) noexcept {
  static const int kFloats[7] = {4, 4, 6, 0, 2, 2, 4};
  return code < 7 ? kFloats[code] : -1;
}

struct OneValueRecord {  // kinds 21, 26, 28, 30 to 33, 37 to 39
  union {
    float F;
    std::int32_t I;
  };
};

struct PathRecord {  // kinds 4 and 7
  const float* Points;
  const std::uint8_t* Codes;
  std::int32_t CodeCount;
  std::int32_t EvenOdd;  // kind 4: 1 for W*
  std::int32_t Paint;
};

struct MarkedContentRecord {  // kind 2
  std::int32_t Value;
  std::int32_t VisibleAtBegin;
  std::int32_t Type;  // 0 optional-content group, 1 membership dictionary, 2 other, 3 other after /MCID
  const char* PropsName;
  std::int32_t InnerCount;
  const char* Dict;
  std::int32_t DictLen;
  bool HasProps;
  const char* Tag;
};

struct MarkPointRecord {  // kind 17
  const char* PropsName;
  const char* Dict;
  std::int32_t DictLen;
  const char* Tag;
};

struct MatrixRecord {  // kinds 18 (a b c d e f)
  float M[6];
};

struct DashRecord {  // kind 29
  const float* Items;
  std::int32_t Count;
  float Phase;
};

struct GlyphMetricRecord {  // kinds 14 (wx wy) and 15 (llx lly urx ury wx wy)
  float V[6];
};

struct ColorRecord {  // kinds 23 and 34
  std::int32_t ColorKind;
  const float* Comps;
  std::int32_t CompCount;
  std::int32_t DefaultMark;  // ContentDefaultMark of a device colour a default space stands for, else 0
};

struct ColorSpaceRecord {  // kinds 24 and 35
  std::int32_t SpaceKind;
  const char* SpaceName;  // null for device and pattern spaces
  std::int32_t DefaultMark;  // as ColorRecord
};

// What a pattern resource is, kept in the pool for the pattern records.
struct PatternInfo {
  const void* Identity;               // the pattern object
  DOCDRV::CBaseResource* Resource;    // the document's pattern object, when the resources tell it
  std::int32_t PaintType;             // tiling patterns: 1 coloured, 2 uncoloured; 0 shading patterns
  float Matrix[6];                    // the pattern's /Matrix (the content's pattern space is the identity)
};

struct PatternRecord {  // kinds 25 and 36
  const float* PatComps;
  std::int32_t PatCompCount;
  const char* PatName;
  std::int32_t PatternType;  // 1 tiling, 2 shading
  // Uncoloured patterns: the colour-space kind of the components (-1 none)
  // and the base space's object when known.
  std::int32_t PatColorKind;
  IPDFColorSpace* PatColorSpace;
  const PatternInfo* Pattern;  // null when the resources told nothing more
  std::int32_t DrawsNothing;   // a tiling pattern whose cell draws nothing
};

struct ResourceRecord {  // the head of kinds 5, 8, 9, 10, 16 and 22: a resource drawn or set by name
  const char* Name;
  const void* Identity;  // the object behind the name, when the resources tell it
};

struct ImageRecord : ResourceRecord {  // kind 5
  DOCDRV::CBaseResource* Image;  // the document's image object, when the resources tell it
  float CTM[6];                  // where the image's unit square lands
  std::int32_t Visible;          // 0: hidden by optional content (kept without the removal option)
  std::int32_t Width, Height, BitsPerComponent;
  std::int32_t ImageMask;
};

struct ShadingRecord : ResourceRecord {  // kind 8
  DOCDRV::CBaseResource* Shading;  // the document's shading object, when the resources tell it
  std::int32_t ShadingType;        // /ShadingType, 0 when not known
};

struct PostScriptRecord : ResourceRecord {  // kind 16
  DOCDRV::CBaseResource* XObject;  // the document's object, when the resources tell it
};

// Kinds 9 (a form) and 10 (a form with a transparency group). The same
// record, kept in the pool outside the list and without a name, is the
// group of a soft mask.
struct FormRecord : ResourceRecord {
  float BBox[4];        // the form's /BBox placed on the page: x min, y min, x max, y max
  float Matrix[6];      // the form's /Matrix combined with the CTM at the Do
  std::int32_t Visible; // 0: hidden by optional content (its own, or marked content around it)
  // Kind 10: the device family of the group's colour space (0 RGB, 1 CMYK,
  // 2 gray; the parser's target family when the group names none), and
  // its /I and /K entries.
  std::int32_t Family;
  std::int32_t Isolated;
  std::int32_t Knockout;
};

// The soft mask of a graphics state, kept in the pool.
struct SoftMaskRecord {
  std::int32_t Backdrop;    // colour model of /BC: 0 RGB, 1 CMYK, 2 gray
  std::int32_t Luminosity;  // 1 /Luminosity, 0 /Alpha
  const FormRecord* Group;  // the mask's group form
  const std::uint8_t* Transfer;  // /TR sampled at 256 points, or null for the identity
};

struct ExtGStateRecord : ResourceRecord {  // kind 22
  const SoftMaskRecord* SoftMask;  // null: none, or the mask could not be used
  std::int32_t SoftMaskNone;       // /SMask /None
  DRV_FONT::IFont* TextFont;       // the font of its /Font entry, or null
  float FontSize;                  // and its size
};

struct InlineImageRecord {  // kind 6: the image as it stood, from BI to EI
  const std::uint8_t* Bytes;
  std::int32_t Length;
  std::int32_t Visible;
  std::int32_t DictLength;   // the bytes from BI up to ID
  std::int32_t Interpolate;  // the dictionary asks for interpolation
  // The name of the /ColorSpace resource its colour space is, as the
  // dictionary writes it; null for device and inline spaces.
  const char* SpaceName;
};

struct FontRecord {  // kind 27
  float Size;
  DRV_FONT::IFont* RecFont;
  const char* ResName;
};

struct GlyphRun {
  float Adjust;  // the TJ number before the string
  const std::uint8_t* Bytes;
  std::int32_t Len;
  float Width;
  GlyphRun* Next;
};

struct ShowTextRecord {  // kind 40
  DRV_FONT::IFont* TextFont;
  float TextPos[6];
  GlyphRun* Runs;
  float Total;
};

class ContentOpList {
 public:
  ContentOpList();
  ContentOpList(const ContentOpList&) = delete;
  ContentOpList& operator=(const ContentOpList&) = delete;

  // Appends an operation; returns its record (uninitialised pool memory of
  // the kind's record size) or null for kinds without a record.
  void* AddOp(std::uint8_t kind);
  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_Kinds.size()); }
  std::uint8_t* Kinds() noexcept { return m_Kinds.data(); }
  void** Records() noexcept { return m_Records.data(); }
  const std::vector<std::uint8_t>& KindList() const noexcept { return m_Kinds; }

  // Pool memory that lives as long as the list.
  void* Alloc(std::size_t size);
  const char* CopyString(const char* text, std::size_t length);
  template <typename T>
  T* CopyArray(const T* items, std::size_t count) {
    if (!count) return nullptr;
    auto* out = static_cast<T*>(Alloc(sizeof(T) * count));
    for (std::size_t i = 0; i < count; ++i) out[i] = items[i];
    return out;
  }

  static std::uint32_t RecordSize(std::uint8_t kind) noexcept;

 private:
  DOCDRV::CMemPool m_Pool;
  std::vector<std::uint8_t> m_Kinds;
  std::vector<void*> m_Records;
};

} // namespace Tarvoni
