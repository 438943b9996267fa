#pragma once
// The host constants of annotations: kinds, flags, border styles, line
// endings and icons.

#include <cstdint>

namespace Tarvoni {

// Annotation kinds. The three link kinds are all link annotations.
enum TAnnotType : std::int32_t {
  atCaret = 0, atCircle = 1, atFileLink = 2, atFreeText = 3, atHighlight = 4, atInk = 5, atLine = 6,
  atPageLink = 7, atPolygon = 8, atPolyLine = 9, atPopUp = 10, atSquare = 11, atSquiggly = 12, atStamp = 13,
  atStrikeOut = 14, atText = 15, atUnderline = 16, atWebLink = 17, atWidget = 18, at3D = 19, atSoundAnnot = 20,
  atFileAttach = 21, atRedact = 22, atWatermark = 23, atUnknown = 24, atMovieAnnot = 25, atPrinterMark = 26,
  atProjection = 27, atRichMedia = 28, atScreen = 29, atTrapNet = 30,
};

// Annotation flags (/F).
enum TAnnotFlags : std::int32_t {
  afNone = 0, afInvisible = 1, afHidden = 2, afPrint = 4, afNoZoom = 8, afNoRotate = 16, afNoView = 32,
  afReadOnly = 64, afLocked = 128, afToggleNoView = 256, afLockedContents = 512,
};

// Flags of FlattenAnnots and of drawing an appearance into content.
enum TAnnotFlattenFlags : std::uint32_t { affNone = 0, affUseViewState = 1, affMarkupAnnots = 2 };

enum TBorderStyle : std::int32_t {
  bsSolid = 0, bsBevelled = 1, bsInset = 2, bsUnderline = 3, bsDashed = 4, bsUserDefined = 5,
};

enum TBorderEffect : std::int32_t { beSolid = 0, beCloudy1 = 1, beCloudy2 = 2 };

enum TLineEndStyle : std::int32_t {
  leNone = 0, leButt = 1, leCircle = 2, leClosedArrow = 3, leDiamond = 4, leOpenArrow = 5,
  leRClosedArrow = 6, leROpenArrow = 7, leSlash = 8, leSquare = 9,
};

// Icons of text annotations; aiUserDefined selects a custom name.
enum TAnnotIcon : std::int32_t {
  aiComment = 0, aiHelp = 1, aiInsert = 2, aiKey = 3, aiNewParagraph = 4, aiNote = 5, aiParagraph = 6,
  aiUserDefined = 7,
};

// Icons of file attachment annotations; faiUserDefined selects a custom name.
enum TFileAttachIcon : std::int32_t { faiGraph = 0, faiPaperClip = 1, faiPushPin = 2, faiTag = 3, faiUserDefined = 4 };

// Built-in rubber stamps.
enum TRubberStamp : std::int32_t {
  rsApproved = 0, rsAsIs = 1, rsConfidential = 2, rsDepartmental = 3, rsDraft = 4, rsExperimental = 5,
  rsExpired = 6, rsFinal = 7, rsForComment = 8, rsForPublicRelease = 9, rsNotApproved = 10,
  rsNotForPublicRelease = 11, rsSold = 12, rsTopSecret = 13, rsUserDefined = 14,
};

// Highlight modes of links.
enum THighlightMode : std::int32_t { hmNone = 0, hmInvert = 1, hmOutline = 2, hmPush = 3, hmPushUpd = 4 };

// A packed colour value meaning "no colour" (with colour space 0).
constexpr std::uint32_t kAnnotNoColor = 0xFFFFFFF1u;

} // namespace Tarvoni
