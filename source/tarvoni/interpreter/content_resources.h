#pragma once

// What the content interpreter needs to know about the resources of the
// content it runs: fonts, graphics states, colour spaces, XObjects,
// patterns, shadings and optional content, looked up by name (with the
// leading slash). One implementation reads the resources of an opened
// file; tests provide their own.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tarvoni/document/imported_value.h"

namespace DRV_FONT {
class IFont;
}
namespace DOCDRV {
class CBaseObject;
class CBaseResource;
class CStreamObj;
}

namespace Tarvoni {

class CPDFImportedObject;
class IPDFColorSpace;

class IContentResources;

// A number read from a resource dictionary as an int32. A value outside the
// range of int32 (or NaN) gives the fallback, as a missing entry does: a
// hostile /LC 1e30 must not reach a conversion whose result is undefined.
inline std::int32_t ResourceInt(double value, std::int32_t fallback) noexcept {
  if (!(value >= -2147483648.0 && value < 2147483648.0)) return fallback;
  return static_cast<std::int32_t>(value);
}

// The rendering intent of a name (/RI): 0 AbsoluteColorimetric, 1 Perceptual,
// 2 RelativeColorimetric, 3 Saturation; 4 (not set) for anything else.
inline std::int32_t RenderingIntentOf(const char* name) noexcept {
  static const char* const kNames[] = {"/AbsoluteColorimetric", "/Perceptual", "/RelativeColorimetric", "/Saturation"};
  if (!name) return 4;
  for (std::int32_t i = 0; i < 4; ++i)
    if (std::strcmp(name, kNames[i]) == 0) return i;
  return 4;
}

// The decoded bytes of one content stream of a page, form, pattern or glyph.
using TContentPieces = std::vector<std::vector<std::uint8_t>>;
// Where the interpreter writes the bytes it repairs in a piece: the content
// stream object the piece was read from, or the stored copy of a stream
// taken over from an input file (the glyph procedure of an imported Type 3
// font, which the font writes as it was copied). Neither: the repairs stay
// in the interpreter's copy.
struct TRepairTarget {
  // Not explicit: lists of content streams hand their stream objects over.
  TRepairTarget(DOCDRV::CStreamObj* stream = nullptr) noexcept : Stream(stream) {}
  explicit TRepairTarget(CPDFImportedObject* copied) noexcept : Copied(copied) {}
  explicit operator bool() const noexcept { return Stream || Copied; }

  DOCDRV::CStreamObj* Stream = nullptr;
  CPDFImportedObject* Copied = nullptr;
};
// The targets of the pieces, one per piece. Empty when the content is read
// only.
using TContentStreams = std::vector<TRepairTarget>;

// A soft mask of a graphics state: the group form whose luminosity (or
// alpha) masks what is painted, the backdrop of luminosity masks in the
// group's colour components and the transfer function sampled at 256
// points (empty: identity).
struct TContentSoftMask;

// The entries of an extended graphics state the receivers use. Entries that
// are not set keep the values below.
struct TContentExtGState {
  std::int32_t BlendMode = 0;        // bmNotSet .. bmSoftLight
  bool HasSoftMask = false;
  bool SoftMaskNone = false;         // /SMask /None: masks end
  std::shared_ptr<const TContentSoftMask> SoftMask;
  float FillAlpha = -1.0f;           // /ca, < 0 not set
  float StrokeAlpha = -1.0f;         // /CA, < 0 not set
  std::int32_t LineCap = 0x7FFFFFFF;   // /LC
  std::int32_t LineJoin = 0x7FFFFFFF;  // /LJ
  float LineWidth = -1.0f;           // /LW, -1 and below not set
  float MiterLimit = 0.0f;           // /ML, <= 0 not set
  std::int32_t RenderingIntent = 4;  // /RI 0..3, 4 not set
  std::int32_t Overprint = 0x7FFFFFFF;       // /OP 0 or 1
  std::int32_t FillOverprint = 0x7FFFFFFF;   // /op 0 or 1
  std::int32_t OverprintMode = 0x7FFFFFFF;   // /OPM
  DRV_FONT::IFont* Font = nullptr;   // /Font
  float FontSize = 0.0f;
  // /D: the dash lengths and phase.
  bool HasDash = false;
  std::vector<float> DashArray;
  float DashPhase = 0.0f;
  // Entries no receiver draws with, for callers that are told them.
  std::int32_t AlphaIsShape = 0x7FFFFFFF;      // /AIS 0 or 1
  std::int32_t AutoStrokeAdjust = 0x7FFFFFFF;  // /SA 0 or 1
  std::int32_t TextKnockout = 0x7FFFFFFF;      // /TK 0 or 1
  float Flatness = -1.0f;                      // /FL, < 0 not set
  float Smoothness = -1.0f;                    // /SM, < 0 not set
  // Functions and halftones are only told to be there (/BG, /BG2, /HT,
  // /UCR, /UCR2), transfer functions by their count (/TR, /TR2).
  bool BlackGeneration = false;
  bool BlackGeneration2 = false;
  bool Halftone = false;
  bool UnderColorRemoval = false;
  bool UnderColorRemoval2 = false;
  std::int32_t TransferCount = 0;
  std::int32_t Transfer2Count = 0;
};

// A colour space as far as the interpreter selects it: its kind
// (TColorSpaceKind) and component count; a pattern space may name an
// underlying space of uncoloured patterns.
struct TContentColorSpace {
  std::int32_t Kind = 0;
  std::int32_t Components = 1;
  std::int32_t BaseComponents = 0;  // pattern spaces: components of the base, 0 none
  // The document's colour-space object, for receivers that name it; null
  // for device spaces and when the resources keep no such objects.
  IPDFColorSpace* Space = nullptr;
  // A colour space taken over from an input file as a plain copy of its
  // value (read with CImportedValue), for receivers that convert colours.
  const DOCDRV::CBaseObject* Imported = nullptr;
  // Pattern spaces with a base (uncoloured patterns paint in it): its kind
  // (-1 none or not known) and, when the resources keep one, its object.
  std::int32_t BaseKind = -1;
  IPDFColorSpace* BaseSpace = nullptr;
};

// The colour space an inline image's dictionary names: a device space or a
// space of the resources, or an indexed space over either with its lookup
// bytes as the dictionary gives them.
struct TInlineColorSpace {
  bool Given = false;         // the dictionary has /ColorSpace
  TContentColorSpace Space;   // Kind esIndexed for an indexed space in place
  TContentColorSpace Base;    // the base of an indexed space in place
  std::int32_t HiVal = -1;    // an indexed space in place: its highest index
  std::vector<std::uint8_t> Lookup;
};

// A shading painted by sh, as far as receivers that classify or measure it
// need it. Entries a shading does not have keep the values below.
struct TContentShading {
  std::int32_t ShadingType = 0;  // 0 not known
  std::int32_t SpaceKind = -1;   // TColorSpaceKind of /ColorSpace, -1 not known
  std::int32_t SpaceComponents = 0;
  std::vector<double> Coords;
  bool ExtendStart = false, ExtendEnd = false;
  bool HasBBox = false;
  double BBox[4] = {0, 0, 0, 0};
  std::vector<double> Domain;    // function-based shadings
  double Matrix[6] = {1, 0, 0, 1, 0, 0};
  // The document's shading object, for receivers that name it to their
  // callers; null for shadings the resources keep as values.
  const void* Object = nullptr;
};

// A form XObject, tiling pattern or Type 3 glyph procedure: content to run
// nested, with its own resources (null: the caller's).
struct TNestedContent {
  const void* Identity = nullptr;  // the same object gives the same value; guards recursion
  TContentPieces Pieces;
  TContentStreams Streams;  // where repairs of the pieces go back to
  std::shared_ptr<IContentResources> Resources;
  double Matrix[6] = {1, 0, 0, 1, 0, 0};
  double BBox[4] = {0, 0, 0, 0};
  bool HasBBox = false;
  // Patterns: the document's pattern object, for receivers that paint it.
  DOCDRV::CBaseResource* Resource = nullptr;
  // Tiling patterns: /PaintType (1 coloured, 2 uncoloured) and the steps.
  std::int32_t PaintType = 0;
  double XStep = 0;
  double YStep = 0;
  // Forms: a transparency group (/Group with /S /Transparency) and its
  // /I (isolated) and /K (knockout) entries.
  // Shading patterns known only as a value (inside copied resources).
  CImportedValue ShadingPattern;
  // Shading patterns: their shading as far as the resources tell
  // (ShadingType 0 when they cannot), for receivers that judge its colours.
  TContentShading Shading;
  // Shading patterns: the graphics state of their /ExtGState, in force
  // while the shading paints (null: none).
  std::shared_ptr<const TContentExtGState> PatternState;
  bool TransparencyGroup = false;
  bool Isolated = false;
  bool Knockout = false;
  // A form the page import made of a whole page: drawn as the page's
  // content, never as a group of its own.
  bool ImportedPage = false;
  // The device family of the group's colour space (/CS): 0 RGB, 1 CMYK,
  // 2 gray; -1 when the group names none.
  std::int32_t GroupFamily = -1;
};

struct TContentSoftMask {
  TNestedContent Group;
  bool Luminosity = true;
  std::vector<float> Backdrop;
  std::vector<std::uint8_t> Transfer;
  // The engine error code of a transfer function that could not be
  // prepared for one input and one output (0: none, or a usable one).
  std::int32_t TransferError = 0;
};

// Image XObjects: what receivers of images need.
struct TContentImage {
  const void* Identity = nullptr;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t BitsPerComponent = 0;
  std::int32_t Components = 0;  // 0 unknown
  bool ImageMask = false;
  bool Inline = false;
  TInlineColorSpace InlineSpace;  // inline images: the space their dictionary names
  std::int32_t RenderingIntent = 4;
  bool Interpolate = false;
  std::vector<float> Decode;
  std::vector<std::uint8_t> Data;  // inline images: the decoded samples (or the raw data, see Undecoded)
  bool Undecoded = false;          // the filters could not be applied here
  // The document's image object (an engine image or one taken over from an
  // input file), for receivers that decode it; null for inline images.
  DOCDRV::CBaseResource* Resource = nullptr;
};

enum TXObjectKind : std::int32_t { xkNone = 0, xkImage = 51, xkPostScript = 79, xkForm = 108 };

class IContentResources {
 public:
  virtual ~IContentResources() = default;

  virtual DRV_FONT::IFont* Font(const char* name) = 0;
  virtual bool ExtGState(const char* name, TContentExtGState& out) = 0;
  virtual bool ColorSpace(const char* name, TContentColorSpace& out) = 0;
  // The kind of the XObject of that name (xkNone when missing); forms fill
  // form, images fill image. hidden: its optional content hides it.
  virtual TXObjectKind XObject(const char* name, TNestedContent& form, TContentImage& image, bool& hidden) = 0;
  // Patterns: type 1 tiling (content filled), 2 shading; 0 missing.
  virtual std::int32_t Pattern(const char* name, TNestedContent& content) = 0;
  // The tiling pattern of that name with its content, for receivers that
  // look into the cell (resources whose Pattern leaves the content out
  // read it here); false when there is no such tiling pattern.
  virtual bool TilingPattern(const char* name, TNestedContent& content) { return Pattern(name, content) == 1; }
  virtual bool Shading(const char* name) = 0;
  // The document's shading object of that name, for receivers that paint
  // it; null when missing or when the resources keep no such objects.
  virtual DOCDRV::CBaseResource* ShadingObject(const char*) { return nullptr; }
  // The type, colour space and geometry of the shading of that name; false
  // when the resources cannot tell (receivers then take the whole clip).
  virtual bool ShadingInfo(const char*, TContentShading&) { return false; }
  // Optional content of a property list named by BDC /OC: found says a
  // group or membership dictionary is there, the result its visibility.
  virtual bool OptionalContentVisible(const char* name, bool& found) = 0;
  // Whether a property list of that name (optional content or any other)
  // is there, for marked content that names one.
  virtual bool PropertyList(const char*) { return false; }
  // The document's group or membership dictionary of that name, for
  // receivers that name it to their callers; null when the resources keep
  // no such objects.
  virtual const DOCDRV::CBaseObject* OptionalContentObject(const char*) { return nullptr; }
  // The glyph procedure of a Type 3 font for a byte code; false when the
  // font has none for it. A glyph the font names but whose procedure is
  // missing also gives false, with content.Identity and Matrix set.
  virtual bool GlyphProcedure(DRV_FONT::IFont* font, std::uint8_t code, TNestedContent& content) = 0;
  // For content that is written anew: lists the font that the graphics
  // state of that name sets (its /Font) among these resources, so that the
  // new content selects it with Tf like any other font. The name it is
  // listed under, or null when these resources cannot list it (the state
  // then goes on setting the font).
  virtual const char* ListStateFont(const char*, DRV_FONT::IFont*) { return nullptr; }
};

} // namespace Tarvoni
