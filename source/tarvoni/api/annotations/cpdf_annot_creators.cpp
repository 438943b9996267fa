// Creators of the markup annotations: notes, stamps, free text, carets,
// squares and circles, text markup, file attachments, lines, ink,
// polygons and polylines.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "tarvoni/annotations/appearance/pdf_appearance_paths.h"
#include "tarvoni/annotations/pdf_other_annots.h"
#include "tarvoni/api/cpdf_annotations.h"
#include "tarvoni/api/cpdf_navigation.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineErr::kNullString;  // "String value cannot be NULL!"
using Tarvoni::EngineErr::kTooSmall;
// Point lists longer than this are refused rather than written.
constexpr std::uint32_t kMaxPoints = 1u << 20;
// Size of the pop-up that shows a markup annotation's text.
constexpr double kPopupWidth = 180, kPopupHeight = 120;

// The colour value and its colour space travel as one pair. The space argument must say how the
// value is to be read: the note and stamp creators pass a fixed 0, while the other creators pass
// the caller's colorSpace or the current colour space.
TAnnotColor Packed(std::uint32_t value, std::int32_t space) { return TAnnotColor{value, space}; }

// The points as a flat list in page coordinates; bad counts and values that
// are not finite numbers are refused.
std::vector<float> CheckedPoints(const TFltPoint* points, std::uint32_t count, std::uint32_t minimum) {
  // The null test comes before the count test, so a null list is refused even with a count of 0.
  // SetAnnotQuadPoints and AddInkList, which accept zero points, therefore handle that case before
  // they call this function.
  if (!points) throw DOCDRV::CDrvException(EngineErr::kNullPointer);
  // The caller chooses the minimum: 1 for a stroke added to an ink, 2 for a new ink, polygon or
  // polyline, 4 for quad points. A count equal to kMaxPoints still passes.
  if (count < minimum || count > kMaxPoints) throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
  std::vector<float> values;
  // The memory is reserved only after the count has been checked, so a wild count cannot ask for a
  // huge block; the largest reservation is 2 * 1048576 floats.
  values.reserve(static_cast<std::size_t>(count) * 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    // One bad coordinate refuses the whole list, so callers never receive a partly filled one.
    // Values that are not finite have to stop here, because the comparisons in BoundsOf would let
    // a NaN through or skip it, depending on its position.
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
      throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
    values.push_back(points[i].x);
    values.push_back(points[i].y);
  }
  // The list holds x and y in turn, so three points give six floats. The values are still in the
  // caller's coordinates; PointsToPage converts them afterwards.
  return values;
}

// Border widths of lines, ink and polygons run from 0 to 12.
double LimitedLineWidth(double width) { return std::min(std::max(width, 0.0), 12.0); }

// The creators call this before they make the annotation, so a refused number adds nothing to the
// document. It must also run before LimitedLineWidth: a NaN fails each comparison in min and max
// and would come out of that function unchanged.
void CheckFinite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
}

// The rectangle around the points, widened by `margin` on every side.
void BoundsOf(const std::vector<float>& values, float margin, float* rect) {
  // The first point seeds all four limits, so the list must hold at least one point. Callers
  // ensure this through CheckedPoints, through a fixed list of two line ends, or by testing for an
  // empty list first.
  float x1 = values[0], y1 = values[1], x2 = values[0], y2 = values[1];
  // Writing the test as i + 1 < size rather than i < size - 1 avoids wrapping the unsigned size,
  // and it ignores a last value that has no partner.
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    x1 = std::min(x1, values[i]);
    x2 = std::max(x2, values[i]);
    y1 = std::min(y1, values[i + 1]);
    y2 = std::max(y2, values[i + 1]);
  }
  // The result is ordered as left, bottom, right, top with the smaller values first, whatever the
  // order of the points. Points (10, 20) and (50, 5) with a margin of 3 give 7, 2, 53, 23.
  rect[0] = x1 - margin;
  rect[1] = y1 - margin;
  rect[2] = x2 + margin;
  rect[3] = y2 + margin;
}
// The quarter turn of a page whose coordinates turn with it (0, 90, 180 or
// 270); 0 for other pages.
std::int32_t TurnedPageRotation(const CPDFPage& page) {
  // Without this flag the page's rotation does not matter here, and MarkupQuad falls into its
  // default order.
  if (!(page.GetFlags() & kTplTurnedCoordinates)) return 0;
  // Adding 4 and taking the remainder again brings negative turns into range, as % keeps the sign
  // in C++. A rotation of -90 gives -1, then 3, then 270; 450 gives 5, then 1, then 90.
  return ((page.Rotation() / 90) % 4 + 4) % 4 * 90;
}

// The quadrilateral of text covering a rectangle (x1 y1 x2 y2 as
// converted): its top edge in reading direction first, then its bottom
// edge, for text that runs along the turned page (upside down on the page
// turned by half: the top edge shown is the rectangle's lower one). On
// that page the unturned order would name the shown bottom edge as the
// top: an underline or squiggle drawn from it would show above the text.
std::vector<float> MarkupQuad(const float* r, std::int32_t rotation) {
  // Four corners come out as eight floats, and only their order depends on the rotation. For the
  // rectangle 10 20 110 40 the default order is (10,40), (110,40), (10,20), (110,20).
  switch (rotation) {
    // Text on this page runs up the unturned page, so the left edge, read from bottom to top, is
    // the top edge of the text, and the right edge follows as its bottom edge.
    case 90: return {r[0], r[1], r[0], r[3], r[2], r[1], r[2], r[3]};
    // For the rectangle 10 20 110 40 this gives (110,20), (10,20), (110,40), (10,40): the lower
    // edge from right to left comes first, then the upper edge.
    case 180: return {r[2], r[1], r[0], r[1], r[2], r[3], r[0], r[3]};
    // The mirror of the 90 case: the right edge, read from top to bottom, comes first, then the
    // left edge in the same direction.
    case 270: return {r[2], r[3], r[2], r[1], r[0], r[3], r[0], r[1]};
    default: return {r[0], r[3], r[2], r[3], r[0], r[1], r[2], r[1]};
  }
}
} // namespace

// Converts a flat x, y list in place from the caller's coordinates to page space. It must run
// exactly once per list, since a second pass would convert points that are already in page space.
// An empty list is left as it is.
void CPDF::PointsToPage(std::vector<float>& values) {
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    float rect[4];
    // Each point is converted as a rectangle of no width and height, so that points go through the
    // same conversion as the rectangles of the other annotations. Only the first corner of the
    // result is used.
    ConvertRect(values[i], values[i + 1], 0, 0, rect);
    values[i] = rect[0];
    values[i + 1] = rect[1];
  }
}

// ---------------------------------------------------------------- note

// Both text forms of TextAnnot: author and text come as 8-bit or UTF-16 text.
std::int32_t CPDF::TextNoteAnnot(double posX, double posY, double width, double height, const char* author8,
                                 const std::uint16_t* author16, const char* text8, const std::uint16_t* text16,
                                 std::int32_t icon, bool open) {
  // The user defined icon is refused before the annotation body starts, so no page is asked for
  // and nothing is created.
  if (icon == aiUserDefined) return SetError(EngineErr::kEnumUndefined, "TextAnnot");
  // The icon has a fixed size of 24 by 24 at posX, posY; the width and height given by the caller
  // size the pop-up instead. The pop-up is added before its Open state and rectangle are set,
  // because annot.Popup is used directly and has to exist by then.
  return AnnotCall("TextAnnot", [&]() {
    CheckFinite({posX, posY, width, height});
    CPDFPage& page = AnnotPage();
    // The reference annot is taken before owned is moved into AdoptAnnot, as owned is empty after
    // the move. The rest of the body works through that reference. The other creators follow the
    // same pattern.
    auto owned = std::make_unique<CPDFTextAnnot>(GetAnnotCount(), &page);
    CPDFTextAnnot& annot = *owned;
    AdoptAnnot(std::move(owned), &page);
    InitAnnot(annot, &page, m_LineWidth);
    if (ConvertIconRect(posX, posY, 24, 24, annot.Rect)) annot.Flags |= afNoRotate;
    annot.Icon = icon;
    annot.CA = static_cast<float>(m_Opacity);
    annot.Color = Packed(m_IconColor, 0);
    StoreMarkupTexts(annot, author8, author16, nullptr, nullptr, text8, text16);
    AddPopup(annot, kPopupWidth, kPopupHeight);
    annot.Popup->Open = open;
    ConvertRect(posX, posY, width, height, annot.Popup->Rect);
    return annot.Handle;
  });
}

// The 8-bit form passes null for both UTF-16 texts. TextNoteAnnot hands both forms on to
// StoreMarkupTexts, so the two entry points differ in nothing but the type of their texts.
std::int32_t CPDF::TextAnnotA(double posX, double posY, double width, double height, const char* author,
                              const char* text, std::int32_t icon, bool open) {
  return TextNoteAnnot(posX, posY, width, height, author, nullptr, text, nullptr, icon, open);
}

// Here the 8-bit arguments are null. The order of the arguments matters: each 8-bit text stands
// directly before its UTF-16 partner, author first and then the note's text.
std::int32_t CPDF::TextAnnotW(double posX, double posY, double width, double height, const std::uint16_t* author,
                              const std::uint16_t* text, std::int32_t icon, bool open) {
  return TextNoteAnnot(posX, posY, width, height, nullptr, author, nullptr, text, icon, open);
}

// ---------------------------------------------------------------- stamp

namespace {
// The colour of a stamp by its kind: green for approval, blue for
// information, red for the rest, kinds past the named ones too.
std::uint32_t StampColor(std::int32_t stamp) {
  // The values hold blue in the high byte and red in the low one: 0x2440F0 is red F0, green 40,
  // blue 24. A colour written here in the usual red, green, blue order would have its red and blue
  // exchanged.
  switch (stamp) {
    case rsApproved:
    case rsForComment:
    case rsForPublicRelease: return 0x48AC3E;
    case rsDepartmental:
    case rsExperimental:
    case rsSold: return 0xBA7000;
    // Unknown kinds end here as well, so a stamp number is not refused because of its colour. The
    // stamp creators do not use this function for rsUserDefined and leave that colour as it was
    // initialised.
    default: return 0x2440F0;
  }
}
} // namespace

namespace {
// The language of a stamp's word by the document's language: German for
// "de" in any case, French for "FR" exactly, else English.
std::int32_t StampLanguage(const char* language) {
  // The tests run from left to right and stop at the first zero, so an empty or one-letter string
  // is never read past its end. Both give English, as does a null pointer.
  if (!language || !language[0] || !language[1]) return 0;
  // Only the first two characters count, so a longer tag such as "de-CH" also gives German.
  if ((language[0] == 'd' || language[0] == 'D') && (language[1] == 'e' || language[1] == 'E')) return 1;
  // Unlike the German test this one depends on case: "FR" and "FR-CA" give 2, while "fr" falls
  // through to 0, which is English.
  if (language[0] == 'F' && language[1] == 'R') return 2;
  return 0;
}
} // namespace

// The 8-bit form refuses a stroke colour space other than a device space,
// as the stamp's colour is a device colour; the UTF-16 form does not ask.
#define TARVONI_STAMP_BODY(A, S, C, A16, S16, C16, CHECK_STROKE_SPACE)                          \
  return AnnotCall("StampAnnot", [&]() {                                                        \
    CheckFinite({posX, posY, width, height});                                                   \
    CPDFPage& page = AnnotPage();                                                               \
    if ((CHECK_STROKE_SPACE) && !IsDeviceColorKind(m_Writer.State().Stroke.Kind))               \
      throw DOCDRV::CDrvException(EngineErr::kBadColorSpace);                                   \
    auto owned = std::make_unique<CPDFStampAnnot>(GetAnnotCount(), &page);                      \
    CPDFStampAnnot& annot = *owned;                                                             \
    AdoptAnnot(std::move(owned), &page);                                                        \
    InitAnnot(annot, &page, m_LineWidth);                                                       \
    ConvertRect(posX, posY, width, height, annot.Rect);                                  \
    annot.CA = static_cast<float>(m_Opacity);                                                   \
    annot.StampName = subType;                                                                  \
    annot.Language = StampLanguage(GetLanguage());                                              \
    if (subType != rsUserDefined) annot.Color = Packed(StampColor(subType), 0);                 \
    StoreMarkupTexts(annot, A, A16, S, S16, C, C16);                                            \
    AddPopup(annot, kPopupWidth, kPopupHeight);                                                 \
    ConvertRect(posX + width + 20, posY, kPopupWidth, kPopupHeight, annot.Popup->Rect);  \
    SetAnnotDates(annot);                                                                       \
    return annot.Handle;                                                                        \
  })

// The stamp is built by the macro, which takes posX, posY, width, height and subType from the
// enclosing function by name. Renaming a parameter here means changing the macro and the UTF-16
// form with it.
std::int32_t CPDF::StampAnnotA(std::int32_t subType, double posX, double posY, double width, double height,
                               const char* author, const char* subject, const char* comment) {
  // The final true turns on the stroke colour space test. That test runs before the stamp is made,
  // so a refusal leaves the list of annotations unchanged. The pop-up is placed 20 units to the
  // right of the stamp: a stamp at x 100 with a width of 150 has its pop-up at x 270.
  TARVONI_STAMP_BODY(author, subject, comment, nullptr, nullptr, nullptr, true);
}

// Builds the same stamp as the 8-bit form, with the same colour, language, pop-up and dates, but
// skips the stroke colour space test. A stroke colour in another kind of space therefore does not
// stop this form.
std::int32_t CPDF::StampAnnotW(std::int32_t subType, double posX, double posY, double width, double height,
                               const std::uint16_t* author, const std::uint16_t* subject,
                               const std::uint16_t* comment) {
  // The macro takes the three 8-bit texts first and the three UTF-16 texts after them, so the
  // nulls must stay in front.
  TARVONI_STAMP_BODY(nullptr, nullptr, nullptr, author, subject, comment, false);
}

// ---------------------------------------------------------------- free text

#define TARVONI_FREETEXT_BODY(A, T, A16, T16, EMPTY)                                   \
  if (EMPTY) return SetError(kNullString, "FreeTextAnnot");                            \
  if (!(width > 1) || !(height > 1)) return SetError(kTooSmall, "FreeTextAnnot");      \
  return AnnotCall("FreeTextAnnot", [&]() {                                            \
    CheckFinite({posX, posY, width, height});                                          \
    CPDFPage& page = AnnotPage();                                                      \
    if (!IsDeviceColorKind(GetColorSpace()))                                           \
      throw DOCDRV::CDrvException(EngineErr::kBadColorSpace);                          \
    auto owned = std::make_unique<CPDFFreeTextAnnot>(GetAnnotCount(), &page);          \
    CPDFFreeTextAnnot& annot = *owned;                                                 \
    AdoptAnnot(std::move(owned), &page);                                               \
    ConvertRect(posX, posY, width, height, annot.Rect);                         \
    InitAnnot(annot, &page, m_LineWidth);                                              \
    annot.Q = align & 7;                                                               \
    SetFreeTextDA(annot);                                                              \
    /* The background is the field background colour, the frame and the */            \
    /* text take the current stroke colour. */                                         \
    annot.Color = TAnnotColor{m_FieldBackColor, m_FieldBackSpace};                     \
    annot.DA.TextColor = TAnnotColor{GetStrokeColor(), m_Writer.State().Stroke.Kind}; \
    StoreMarkupTexts(annot, A, A16, nullptr, nullptr, T, T16);                         \
    annot.CA = static_cast<float>(m_Opacity);                                          \
    annot.Rotate = page.Rotation();                                                    \
    SetAnnotDates(annot);                                                              \
    return annot.Handle;                                                               \
  })

// Fills the default appearance that the free text macro relies on. The macro sets the text colour
// after this call, so the colour is not handled here.
void CPDF::SetFreeTextDA(CPDFFreeTextAnnot& annot) {
  // The current font, size and spacing: the font's form counterpart keeps
  // every code of its encoding, so that the contents can be set in it.
  CPDFDefaultAppearance& da = annot.DA;
  // The spacing and scaling are taken over before the font is looked at, so they are set even when
  // there is no current font.
  da.CharSpacing = static_cast<float>(m_CharSpacing);
  da.WordSpacing = static_cast<float>(m_WordSpacing);
  da.TextScaling = static_cast<float>(m_TextScaling);
  DRV_FONT::IFont* font = m_ActiveFont;
  if (!font) {
    // With no current font the size becomes 0 and the function ends normally: a free text
    // annotation can be made without a font having been set first.
    da.FontSize = 0;
    return;
  }
  const char* base = font->GetBaseFontName();
  // The name is copied with its length rather than up to a zero byte, so that the string handed to
  // SetFormFont ends where the font says it does. A font without a base name gives an empty
  // string.
  const std::string name = base ? std::string(base, font->GetBaseFontNameLength()) : std::string();
  // The form font is looked up by the name and style of the current font, while the size is read
  // from the current font further down.
  DRV_FONT::IFont* formFont = SetFormFont(font, name.c_str(), font->GetStyle(), DRV_FONT::fcpPDFDoc);
  // A negative m_LastError is passed on as the cause. If no such error is recorded, the failure is
  // reported as lack of memory, so the exception always carries an error code.
  if (!formFont) throw DOCDRV::CDrvException(m_LastError < 0 ? m_LastError : EngineErr::kOutOfMemory);
  da.Font = formFont;
  da.FontSize = static_cast<float>(font->GetFontSize());
  // A font of another code page draws the appearance; /DA will name its
  // Unicode counterpart.
  MarkFontRemap(annot, *formFont);
}

// Width and height must both be greater than 1: exactly 1 is refused and 1.5 is accepted. Because
// the macro tests !(width > 1), a NaN is refused as too small too. Unlike the other creators in
// this group, it adds no pop-up, since the text is shown on the page itself.
std::int32_t CPDF::FreeTextAnnotA(double posX, double posY, double width, double height, const char* author,
                                  const char* text, std::int32_t align) {
  // The last argument is the test for missing text. A null or empty text ends the call with an
  // error before any page or annotation is touched. Null is tested first, so the text is not read
  // through a null pointer.
  TARVONI_FREETEXT_BODY(author, text, nullptr, nullptr, !text || !*text);
}

// The alignment is cut to its low three bits, so 9 is stored as 1 and no value of align is
// refused. The page's rotation is stored with the annotation as well.
std::int32_t CPDF::FreeTextAnnotW(double posX, double posY, double width, double height, const std::uint16_t* author,
                                  const std::uint16_t* text, std::int32_t align) {
  // The same emptiness test works on 16-bit units: the first unit being 0 means that there is no
  // text.
  TARVONI_FREETEXT_BODY(nullptr, nullptr, author, text, !text || !*text);
}

// ---------------------------------------------------------------- caret

#define TARVONI_CARET_BODY(A, S, C, A16, S16, C16)                                                 \
  return AnnotCall("CaretAnnot", [&]() {                                                           \
    CheckFinite({posX, posY, width, height});                                                      \
    CPDFPage& page = AnnotPage();                                                                  \
    auto owned = std::make_unique<CPDFCaretAnnot>(GetAnnotCount(), &page);                         \
    CPDFCaretAnnot& annot = *owned;                                                                \
    AdoptAnnot(std::move(owned), &page);                                                           \
    ConvertRect(posX, posY, width, height, annot.Rect);                                     \
    InitAnnot(annot, &page, 1.0);                                                                  \
    AddPopup(annot, kPopupWidth, kPopupHeight);                                                    \
    ConvertRect(posX + 100, posY, kPopupWidth, kPopupHeight, annot.Popup->Rect);            \
    annot.Color = Packed(color, colorSpace);                                                       \
    annot.CA = static_cast<float>(m_Opacity);                                                      \
    StoreMarkupTexts(annot, A, A16, S, S16, C, C16);                                               \
    SetAnnotDates(annot);                                                                          \
    return annot.Handle;                                                                           \
  })

// The caret has a fixed border width of 1, as the caller gives none. Its colour is stored together
// with the colour space passed in, and the current colour space is not consulted.
std::int32_t CPDF::CaretAnnotA(double posX, double posY, double width, double height, std::uint32_t color,
                               std::int32_t colorSpace, const char* author, const char* subject,
                               const char* content) {
  // The pop-up stands 100 units to the right of posX whatever the caret's width, unlike stamps and
  // shapes, whose pop-ups are placed from their right edge.
  TARVONI_CARET_BODY(author, subject, content, nullptr, nullptr, nullptr);
}

// Shares its whole body with the 8-bit form; the opacity that is current at the time of the call
// becomes the caret's CA in both.
std::int32_t CPDF::CaretAnnotW(double posX, double posY, double width, double height, std::uint32_t color,
                               std::int32_t colorSpace, const std::uint16_t* author, const std::uint16_t* subject,
                               const std::uint16_t* content) {
  TARVONI_CARET_BODY(nullptr, nullptr, nullptr, author, subject, content);
}

// ---------------------------------------------------------------- square and circle

#define TARVONI_SHAPE_BODY(A, S, C, A16, S16, C16)                                                      \
  return AnnotCall("CircleOrSquareAnnot", [&]() {                                                       \
    CheckFinite({posX, posY, width, height, lineWidth});                                                \
    CPDFPage& page = AnnotPage();                                                                       \
    auto owned = std::make_unique<CPDFCircleAnnot>(circle ? atCircle : atSquare, GetAnnotCount(), &page); \
    CPDFCircleAnnot& annot = *owned;                                                                    \
    AdoptAnnot(std::move(owned), &page);                                                                \
    /* A negative width is taken, as no border: a line width below 0 */                                \
    /* is not allowed in the file. */                                                                   \
    InitAnnot(annot, &page, lineWidth > 0 ? lineWidth : 0);                                             \
    ConvertRect(posX, posY, width, height, annot.Rect);                                          \
    AddPopup(annot, kPopupWidth, kPopupHeight);                                                         \
    /* The pop-up's top edge is level with the shape's. */                                             \
    const double popupY = m_PageCoords == 1 ? posY : posY + height - kPopupHeight;                      \
    ConvertRect(posX + width + 20, popupY, kPopupWidth, kPopupHeight, annot.Popup->Rect);        \
    annot.IC = Packed(fillColor, colorSpace);                                                           \
    annot.Color = Packed(strokeColor, colorSpace);                                                      \
    annot.CA = static_cast<float>(m_Opacity);                                                           \
    StoreMarkupTexts(annot, A, A16, S, S16, C, C16);                                                    \
    SetAnnotDates(annot);                                                                               \
    return annot.Handle;                                                                                \
  })

// The line width here has a lower limit but not the upper limit of 12 that lines, ink and polygons
// have: -2 becomes 0 and 20 stays 20. Fill and stroke colour share one colorSpace.
std::int32_t CPDF::CircleOrSquareAnnotA(bool circle, double posX, double posY, double width, double height,
                                        double lineWidth, std::uint32_t fillColor, std::uint32_t strokeColor,
                                        std::int32_t colorSpace, const char* author, const char* subject,
                                        const char* comment) {
  // The pop-up's y depends on the direction of the axis. When m_PageCoords is 1 it is posY itself.
  // Otherwise posY is the lower edge: a shape at 500 with a height of 50 puts the pop-up at 500 +
  // 50 - 120 = 430, and both top edges lie at 550.
  TARVONI_SHAPE_BODY(author, subject, comment, nullptr, nullptr, nullptr);
}

// The flag circle picks only the annotation type, atCircle or atSquare. Both are the same class
// and go through the same steps.
std::int32_t CPDF::CircleOrSquareAnnotW(bool circle, double posX, double posY, double width, double height,
                                        double lineWidth, std::uint32_t fillColor, std::uint32_t strokeColor,
                                        std::int32_t colorSpace, const std::uint16_t* author,
                                        const std::uint16_t* subject, const std::uint16_t* comment) {
  TARVONI_SHAPE_BODY(nullptr, nullptr, nullptr, author, subject, comment);
}

// ---------------------------------------------------------------- text markup

#define TARVONI_HIGHLIGHT_BODY(A, S, C, A16, S16, C16)                                                   \
  return AnnotCall("HighlightAnnot", [&]() {                                                             \
    CheckFinite({posX, posY, width, height});                                                            \
    CPDFPage& page = AnnotPage();                                                                        \
    const std::int32_t space = GetColorSpace();                                                          \
    if (!IsDeviceColorKind(space)) throw DOCDRV::CDrvException(EngineErr::kBadColorSpace);               \
    if (subType != atHighlight && subType != atSquiggly && subType != atStrikeOut && subType != atUnderline) \
      throw DOCDRV::CDrvException(EngineErr::kEnumUndefined);                                            \
    auto owned = std::make_unique<CPDFHighlightAnnot>(subType, GetAnnotCount(), &page);                  \
    CPDFHighlightAnnot& annot = *owned;                                                                  \
    AdoptAnnot(std::move(owned), &page);                                                                 \
    InitAnnot(annot, &page, 0);                                                                          \
    ConvertRect(posX, posY, width, height, annot.Rect);                                           \
    annot.QuadPoints = MarkupQuad(annot.Rect, TurnedPageRotation(page));                                 \
    AddPopup(annot, kPopupWidth, kPopupHeight);                                                          \
    ConvertRect(posX + width + 20, posY, kPopupWidth, kPopupHeight, annot.Popup->Rect);           \
    annot.Color = Packed(color, space);                                                                  \
    annot.CA = static_cast<float>(m_Opacity);                                                            \
    StoreMarkupTexts(annot, A, A16, S, S16, C, C16);                                                     \
    SetAnnotDates(annot);                                                                                \
    return annot.Handle;                                                                                 \
  })

// Four markup kinds are accepted, and any other subType is refused before the annotation is made.
// The colour is read in the current colour space, which must be a device space; there is no
// colorSpace parameter as in the shape creators.
std::int32_t CPDF::HighlightAnnotA(std::int32_t subType, double posX, double posY, double width, double height,
                                   std::uint32_t color, const char* author, const char* subject,
                                   const char* comment) {
  // The quad points are derived from annot.Rect after its conversion, so the ConvertRect call must
  // stay in front of MarkupQuad. They cover the whole rectangle; SetAnnotQuadPoints can replace
  // them later with several quadrilaterals.
  TARVONI_HIGHLIGHT_BODY(author, subject, comment, nullptr, nullptr, nullptr);
}

// The border width is 0 in both forms, since the mark itself is drawn from the quad points.
std::int32_t CPDF::HighlightAnnotW(std::int32_t subType, double posX, double posY, double width, double height,
                                   std::uint32_t color, const std::uint16_t* author, const std::uint16_t* subject,
                                   const std::uint16_t* comment) {
  TARVONI_HIGHLIGHT_BODY(nullptr, nullptr, nullptr, author, subject, comment);
}

// Replaces the quad points of a text markup, link or redaction annotation and returns 0. The new
// list takes the place of the old one rather than being added to it, and each of the three kinds
// needs its own follow-up.
std::int32_t CPDF::SetAnnotQuadPoints(std::int32_t handle, const TFltPoint* points, std::uint32_t numPoints) {
  return AnnotCall("SetAnnotQuadPoints", [&]() {
    // The points are given in the user coordinates of the page being
    // edited, as the creators' rectangles are.
    AnnotPage();
    // The handle is resolved before the points are looked at, so a bad handle is reported even
    // when the points are wrong too.
    CPDFBaseAnnot& base = CheckedAnnot(handle);
    // Four points per quadrilateral.
    if (numPoints % 4 != 0) throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
    // The pointer form of dynamic_cast gives null for other kinds instead of throwing, so the
    // three results can be tested together below.
    auto* markup = dynamic_cast<CPDFHighlightAnnot*>(&base);
    auto* link = dynamic_cast<CPDFLinkAnnot*>(&base);
    auto* redact = dynamic_cast<CPDFRedactAnnot*>(&base);
    if (!markup && !link && !redact) throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
    // No points remove the quad points.
    std::vector<float> values;
    // With a count of 0 the pointer is not read and may be null. The list then stays empty, which
    // is what clears the old points.
    if (numPoints > 0) {
      // The count is already known to be a multiple of 4, so the minimum of 4 always holds here.
      // The call still matters for the null pointer, the upper limit and values that are not
      // finite.
      values = CheckedPoints(points, numPoints, 4);
      PointsToPage(values);
    }
    if (markup) {
      markup->QuadPoints = std::move(values);
      // The rectangle follows the new points, as it would otherwise still enclose the old area. It
      // is left alone for an empty list, because BoundsOf reads the first point without asking.
      // The test uses the member, since values has been moved from.
      if (!markup->QuadPoints.empty()) BoundsOf(markup->QuadPoints, 0, markup->Rect);
      markup->SetChanged();
      return 0;
    }
    if (redact) {
      // The areas to remove; the look of the mark stays as it is.
      redact->QuadPoints = std::move(values);
      // The function ends here for redactions, so the exchange of corners below applies to links
      // alone.
      return 0;
    }
    // The caller names the corners as for text (upper edge, then lower
    // edge, both in reading direction); a link's quadrilateral runs round
    // its outline, so its last two corners change places.
    for (std::size_t i = 0; i + 8 <= values.size(); i += 8) {
      // Each quadrilateral takes eight floats, and the third and fourth corners lie at offsets 4
      // and 6. Upper left, upper right, lower left, lower right becomes upper left, upper right,
      // lower right, lower left; without the exchange the outline would cross itself.
      std::swap(values[i + 4], values[i + 6]);
      std::swap(values[i + 5], values[i + 7]);
    }
    link->QuadPoints = std::move(values);
    // An imported link keeps the points it came with as a copied entry,
    // which these replace.
    static constexpr char kQuadKey[] = "/QuadPoints";
    // The length leaves out the zero byte at the end of the array, so 11 characters are passed.
    // The key is removed for an empty list too, otherwise the imported points would remain after
    // the caller had cleared them.
    link->RemoveKey(kQuadKey, sizeof(kQuadKey) - 1);
    // The border follows the quadrilaterals.
    link->SetChanged();
    return 0;
  });
}

// ---------------------------------------------------------------- line

#define TARVONI_LINE_BODY(A, S, C, A16, S16, C16)                                                       \
  return AnnotCall("LineAnnot", [&]() {                                                                 \
    CheckFinite({x1, y1, x2, y2, lineWidth});                                                           \
    lineWidth = LimitedLineWidth(lineWidth);                                                            \
    CPDFPage& page = AnnotPage();                                                                       \
    auto owned = std::make_unique<CPDFLineAnnot>(GetAnnotCount(), &page);                               \
    CPDFLineAnnot& annot = *owned;                                                                      \
    AdoptAnnot(std::move(owned), &page);                                                                \
    InitAnnot(annot, &page, lineWidth);                                                                 \
    float a[4], b[4];                                                                                   \
    ConvertRect(x1, y1, 0, 0, a);                                                                \
    ConvertRect(x2, y2, 0, 0, b);                                                                \
    annot.L[0] = a[0];                                                                                  \
    annot.L[1] = a[1];                                                                                  \
    annot.L[2] = b[0];                                                                                  \
    annot.L[3] = b[1];                                                                                  \
    annot.SetLineEndStyle(startStyle, endStyle);                                                        \
    annot.IC = Packed(fillColor, colorSpace);                                                           \
    annot.Color = Packed(strokeColor, colorSpace);                                                      \
    annot.CA = static_cast<float>(m_Opacity);                                                           \
    const std::vector<float> ends{annot.L[0], annot.L[1], annot.L[2], annot.L[3]};                      \
    const double reach = std::max(LineEndExtent(startStyle, lineWidth), LineEndExtent(endStyle, lineWidth)); \
    BoundsOf(ends, static_cast<float>(reach + 1), annot.Rect);                                          \
    AddPopup(annot, kPopupWidth, kPopupHeight);                                                         \
    /* The pop-up's corner is given in the caller's coordinates like the */                           \
    /* line's: taking the end point already in page space and converting */                          \
    /* it again would move the pop-up away from the line (off the page in */                         \
    /* top-down mode). */                                                                              \
    ConvertRect(x1 + 10, y1, kPopupWidth, kPopupHeight, annot.Popup->Rect);                      \
    StoreMarkupTexts(annot, A, A16, S, S16, C, C16);                                                    \
    SetAnnotDates(annot);                                                                               \
    return annot.Handle;                                                                                \
  })

// The line width is brought into the range 0 to 12 first, and that limited value is used for the
// border and for the reach of the line endings: -3 becomes 0 and 20 becomes 12.
std::int32_t CPDF::LineAnnotA(double x1, double y1, double x2, double y2, double lineWidth, std::int32_t startStyle,
                              std::int32_t endStyle, std::uint32_t fillColor, std::uint32_t strokeColor,
                              std::int32_t colorSpace, const char* author, const char* subject,
                              const char* content) {
  // The caller gives no rectangle. It is computed from the two converted end points, widened by
  // the larger reach of the two line endings plus 1, so that arrow heads and similar ends fit
  // inside. If the endings reach 6 and 0, each side grows by 7.
  TARVONI_LINE_BODY(author, subject, content, nullptr, nullptr, nullptr);
}

// Both end points are stored in L as x1, y1, x2, y2 in page space. The functions that change a
// line later compute its rectangle again from L and so must not convert these values a second
// time.
std::int32_t CPDF::LineAnnotW(double x1, double y1, double x2, double y2, double lineWidth, std::int32_t startStyle,
                              std::int32_t endStyle, std::uint32_t fillColor, std::uint32_t strokeColor,
                              std::int32_t colorSpace, const std::uint16_t* author, const std::uint16_t* subject,
                              const std::uint16_t* content) {
  TARVONI_LINE_BODY(nullptr, nullptr, nullptr, author, subject, content);
}

// Changes the line endings of an existing line or polyline. No page has to be open for it, because
// the stored points are already in page space.
std::int32_t CPDF::SetAnnotLineEndStyle(std::int32_t handle, std::int32_t startStyle, std::int32_t endStyle) {
  return AnnotCall("SetAnnotLineEndStyle", [&]() {
    CPDFBaseAnnot& base = CheckedAnnot(handle);
    // A line's rectangle depends on its endings, so it is computed again from the stored end
    // points. Otherwise a larger ending could stick out of the old rectangle.
    if (auto* line = dynamic_cast<CPDFLineAnnot*>(&base)) {
      line->SetLineEndStyle(startStyle, endStyle);
      const std::vector<float> ends{line->L[0], line->L[1], line->L[2], line->L[3]};
      // The reach grows with the line width, so the width is read from the annotation's own
      // border, as the caller passes none.
      const double width = line->Border.Width;
      BoundsOf(ends, static_cast<float>(std::max(LineEndExtent(startStyle, width), LineEndExtent(endStyle, width)) + 1),
               line->Rect);
    } else if (auto* poly = dynamic_cast<CPDFPolygonAnnot*>(&base); poly && poly->Type == atPolyLine) {
      // Polygon and polyline share one class, so the Type test in the condition above is what
      // keeps closed polygons out of this branch.
      poly->SetLineEndStyle(startStyle, endStyle);
    } else {
      // Polygons are closed: they have no ends to style.
      throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
    }
    return 0;
  });
}

// ---------------------------------------------------------------- ink

#define TARVONI_INK_BODY(A, S, C, A16, S16, C16)                                       \
  return AnnotCall("InkAnnot", [&]() {                                                 \
    CheckFinite({lineWidth});                                                          \
    std::vector<float> stroke = CheckedPoints(points, numPoints, 2);                   \
    lineWidth = LimitedLineWidth(lineWidth);                                           \
    CPDFPage& page = AnnotPage();                                                      \
    auto owned = std::make_unique<CPDFInkAnnot>(GetAnnotCount(), &page);               \
    CPDFInkAnnot& annot = *owned;                                                      \
    AdoptAnnot(std::move(owned), &page);                                               \
    InitAnnot(annot, &page, lineWidth);                                                \
    PointsToPage(stroke);                                                              \
    annot.InkList.push_back(std::move(stroke));                                        \
    BoundsOf(annot.InkList.back(), static_cast<float>(lineWidth / 2 + 1), annot.Rect); \
    annot.Color = Packed(color, colorSpace);                                           \
    annot.CA = static_cast<float>(m_Opacity);                                          \
    AddPopup(annot, kPopupWidth, kPopupHeight);                                        \
    ConvertRect(points[0].x + 100, points[0].y, kPopupWidth, kPopupHeight,      \
                annot.Popup->Rect);                                                    \
    StoreMarkupTexts(annot, A, A16, S, S16, C, C16);                                   \
    SetAnnotDates(annot);                                                              \
    return annot.Handle;                                                               \
  })

// A new ink annotation starts with one stroke of at least two points; further strokes come through
// AddInkList. The points are checked before the annotation is made, so a bad list leaves nothing
// behind.
std::int32_t CPDF::InkAnnotA(const TFltPoint* points, std::uint32_t numPoints, double lineWidth, std::uint32_t color,
                             std::int32_t colorSpace, const char* author, const char* subject, const char* content) {
  // The rectangle is widened by half the line width plus 1, as half of the pen lies outside the
  // path: a width of 4 gives a margin of 3. The pop-up is placed from points[0] and not from the
  // converted stroke, because ConvertRect expects the caller's coordinates.
  TARVONI_INK_BODY(author, subject, content, nullptr, nullptr, nullptr);
}

// The caller's array is only read. The conversion to page space works on the copy made by
// CheckedPoints, which is then moved into InkList.
std::int32_t CPDF::InkAnnotW(const TFltPoint* points, std::uint32_t numPoints, double lineWidth, std::uint32_t color,
                             std::int32_t colorSpace, const std::uint16_t* author, const std::uint16_t* subject,
                             const std::uint16_t* content) {
  TARVONI_INK_BODY(nullptr, nullptr, nullptr, author, subject, content);
}

// Adds one stroke to an existing ink annotation, or removes all strokes when numPoints is 0. It
// returns 0 on success, not a stroke number.
std::int32_t CPDF::AddInkList(std::int32_t inkAnnot, const TFltPoint* points, std::uint32_t numPoints) {
  return AnnotCall("AddInkList", [&]() {
    // The strokes are given in the coordinates of the open page.
    AnnotPage();
    auto* ink = dynamic_cast<CPDFInkAnnot*>(&CheckedAnnot(inkAnnot));
    if (!ink) throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
    // This test stands before CheckedPoints, which would refuse the empty list. The points pointer
    // is not read in this case and may be null.
    if (numPoints == 0) {
      // No points: the ink loses every stroke, so that new ones replace them.
      ink->InkList.clear();
      // clear keeps the memory of the list for reuse, so this asks for it to be given back.
      ink->InkList.shrink_to_fit();
      ink->SetChanged();
      return 0;
    }
    // A single point is enough here, while a new ink needs two. The stroke is checked and
    // converted completely before it joins the list, so a refused one leaves the earlier strokes
    // as they were.
    std::vector<float> stroke = CheckedPoints(points, numPoints, 1);
    PointsToPage(stroke);
    ink->InkList.push_back(std::move(stroke));
    // BoundsOf takes one flat list, so all strokes are joined for it. The rectangle is computed
    // afresh from every stroke, not from the old rectangle, whose margin would otherwise be added
    // again with each call.
    std::vector<float> all;
    for (const std::vector<float>& s : ink->InkList) all.insert(all.end(), s.begin(), s.end());
    // The margin uses the width stored with the annotation, by the same rule as at its creation:
    // half the width plus 1.
    BoundsOf(all, ink->Border.Width / 2 + 1, ink->Rect);
    ink->SetChanged();
    return 0;
  });
}

// ---------------------------------------------------------------- polygon and polyline

#define TARVONI_POLY_BODY(A, S, C, A16, S16, C16)                                                      \
  return AnnotCall("PolygonOrPolyLineAnnot", [&]() {                                                   \
    CheckFinite({lineWidth});                                                                          \
    std::vector<float> values = CheckedPoints(vertices, numVertices, 2);                               \
    lineWidth = LimitedLineWidth(lineWidth);                                                           \
    CPDFPage& page = AnnotPage();                                                                      \
    auto owned = std::make_unique<CPDFPolygonAnnot>(polyLine ? atPolyLine : atPolygon, GetAnnotCount(), &page); \
    CPDFPolygonAnnot& annot = *owned;                                                                  \
    AdoptAnnot(std::move(owned), &page);                                                               \
    InitAnnot(annot, &page, lineWidth);                                                                \
    PointsToPage(values);                                                                              \
    annot.Vertices = std::move(values);                                                                \
    /* A polygon is closed: it keeps no line endings. */                                              \
    if (polyLine) annot.SetLineEndStyle(startStyle, endStyle);                                         \
    const double reach = polyLine ? std::max(LineEndExtent(startStyle, lineWidth), LineEndExtent(endStyle, lineWidth)) \
                                  : lineWidth / 2;                                                     \
    BoundsOf(annot.Vertices, static_cast<float>(reach + 1), annot.Rect);                               \
    annot.IC = Packed(fillColor, colorSpace);                                                          \
    annot.Color = Packed(strokeColor, colorSpace);                                                     \
    annot.CA = static_cast<float>(m_Opacity);                                                          \
    AddPopup(annot, kPopupWidth, kPopupHeight);                                                        \
    ConvertRect(vertices[0].x + 10, vertices[0].y, kPopupWidth, kPopupHeight, annot.Popup->Rect); \
    StoreMarkupTexts(annot, A, A16, S, S16, C, C16);                                                   \
    SetAnnotDates(annot);                                                                              \
    return annot.Handle;                                                                               \
  })

// Both shapes accept two vertices or more and share one class; polyLine decides the type. For a
// polygon the two style arguments are ignored rather than refused, so callers can pass any value
// there.
std::int32_t CPDF::PolygonOrPolyLineAnnotA(bool polyLine, const TFltPoint* vertices, std::uint32_t numVertices,
                                           double lineWidth, std::int32_t startStyle, std::int32_t endStyle,
                                           std::uint32_t fillColor, std::uint32_t strokeColor,
                                           std::int32_t colorSpace, const char* author, const char* subject,
                                           const char* content) {
  // The margin of the rectangle depends on the shape. A polyline uses the larger reach of its two
  // endings plus 1, and a polygon half the line width plus 1: a polygon with a width of 6 gets 4
  // on every side.
  TARVONI_POLY_BODY(author, subject, content, nullptr, nullptr, nullptr);
}

// The vertices are converted and stored before the rectangle is computed from them, and the pop-up
// is placed from the caller's first vertex, 10 units to its right.
std::int32_t CPDF::PolygonOrPolyLineAnnotW(bool polyLine, const TFltPoint* vertices, std::uint32_t numVertices,
                                           double lineWidth, std::int32_t startStyle, std::int32_t endStyle,
                                           std::uint32_t fillColor, std::uint32_t strokeColor,
                                           std::int32_t colorSpace, const std::uint16_t* author,
                                           const std::uint16_t* subject, const std::uint16_t* content) {
  // As in the other UTF-16 forms the 8-bit texts are null; StoreMarkupTexts is handed both sets
  // and the body does not need to know which one is in use.
  TARVONI_POLY_BODY(nullptr, nullptr, nullptr, author, subject, content);
}

// ---------------------------------------------------------------- captions and leader lines

std::int32_t CPDF::SetLineAnnotParms(std::int32_t handle, std::int32_t fontHandle, double fontSize,
                                     const TLineAnnotParms* params) {
  // Sets the caption and leader lines of a line annotation, or removes them when params is null.
  // The settings are read from params as a whole, so a caller who wants to change one of them has
  // to fill in the others too.
  return AnnotCall("SetLineAnnotParms", [&]() {
    // Only lines have these settings. CheckedAnnot yields a reference, and its address is cast so
    // that another kind gives null and not an exception of the cast.
    auto* line = dynamic_cast<CPDFLineAnnot*>(&CheckedAnnot(handle));
    if (!line) throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
    line->SetChanged();
    // Null removes the caption, its offset and position, and all three leader line lengths. The
    // fontHandle and fontSize arguments are not read in this case.
    if (!params) {
      line->Cap = false;
      line->LL = line->LLE = line->LLO = 0;
      line->CO.clear();
      line->CP.clear();
      // Only the purpose that this function itself sets is taken back; any other value of IT
      // stays. A line with at least one ending becomes "LineArrow", and one with no endings at all
      // gets an empty purpose.
      if (line->IT == "LineDimension")
        line->IT = line->LEStart == leNone && line->LEEnd == leNone ? std::string() : std::string("LineArrow");
      return 0;
    }
    // All five numbers are tested before the first of them is stored, so a bad value does not
    // leave the line with half of its new settings.
    for (float v : {params->CaptionOffsetX, params->CaptionOffsetY, params->LeaderLineLen, params->LeaderLineExtend,
                    params->LeaderLineOffset})
      if (!std::isfinite(v)) throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
    // Only large sizes and sizes that are not finite are refused. A size of 0 or below passes this
    // test and is replaced further down: -5, 0 and 1 all give 9, while 1.5 stays 1.5.
    if (!std::isfinite(fontSize) || fontSize > 1000) throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
    // The caption's font: a font of the document by its handle, else
    // Helvetica when the caption is drawn.
    CPDFDefaultAppearance& da = line->GetDA();
    // A caption of a point or less could not be read: it is set at 9.
    da.FontSize = fontSize > 1 ? static_cast<float>(fontSize) : 9.0f;
    // The result may be null, which is an accepted case and not an error: the tests below ask for
    // it before the font is used.
    da.Font = m_FontManager.FontAt(fontHandle);
    if (da.Font && m_FontManager.IsImportedFont(da.Font)) {
      // A font of an imported page sets new text through the font made
      // from its program; the current font stays as it was.
      struct TKeepCurrent {
        // The destructor puts the remembered font back when the block ends, also when
        // UseTextFontAt throws. The object must be built before that call, since it has to
        // remember the font that was current until then.
        CPDFFontManager& fonts;
        DRV_FONT::IFont* current;
        ~TKeepCurrent() { fonts.SetCurrentFont(current); }
      } keep{m_FontManager, m_FontManager.CurrentFont()};
      std::int32_t error = 0;
      // This replaces the imported font found above and may itself yield null. The test for a
      // missing font therefore comes after this block and covers both ways of having none.
      da.Font = m_FontManager.UseTextFontAt(fontHandle, 0, error);
    }
    // Without a font the caption is set in Helvetica, but /DA names none.
    if (!da.Font) da.FontName.clear();
    // Any value other than 0 turns the caption on. The leader lines below are set with or without
    // a caption.
    line->Cap = params->Caption != 0;
    // The length keeps its sign, while the two values after it are cut off at 0: -20 stays -20
    // here, but an extension of -5 becomes 0.
    line->LL = params->LeaderLineLen;
    line->LLE = params->LeaderLineExtend > 0 ? params->LeaderLineExtend : 0;
    line->LLO = params->LeaderLineOffset > 0 ? params->LeaderLineOffset : 0;
    // Position 1 puts the caption on top, and any other position clears the entry. Without a
    // caption the position is cleared too, whatever the caller asked for.
    if (line->Cap && params->CaptionPos == 1) {
      // A value that is already present is kept, so only an empty position is filled.
      if (line->CP.empty()) line->CP = "Top";
    } else {
      line->CP.clear();
    }
    constexpr float kTiny = 1.1920929e-7f;
    if (line->Cap && (std::fabs(params->CaptionOffsetX) > kTiny || std::fabs(params->CaptionOffsetY) > kTiny))
      line->CO = {params->CaptionOffsetX, params->CaptionOffsetY};
    // An offset has no meaning without a caption, so turning the caption off drops the stored one.
    if (!line->Cap) line->CO.clear();
    // The purpose becomes a dimension line whenever params is given, even if the caption is off
    // and all lengths are 0. Calling with null takes it back.
    line->IT = "LineDimension";
    // Leader lines move the drawn line: the rectangle follows.
    const float reach = static_cast<float>(std::fabs(line->LL) + line->LLE + line->LLO + 1);
    // The rectangle is computed from the stored end points and not from the old rectangle, so
    // repeated calls do not make it grow.
    const std::vector<float> ends{line->L[0], line->L[1], line->L[2], line->L[3]};
    const double width = line->Border.Width;
    // The reach of the leader lines is added to that of the endings on every side. The length
    // counts without its sign, as a negative one moves the line the other way. With a length of
    // -20, an extension of 5 and an offset of 3 the first part is 20 + 5 + 3 + 1 = 29; endings
    // that reach 4 add 5, which makes 34.
    BoundsOf(ends,
             static_cast<float>(std::max(LineEndExtent(line->LEStart, width), LineEndExtent(line->LEEnd, width)) + 1) +
                 reach,
             line->Rect);
    return 0;
  });
}

} // namespace Tarvoni
