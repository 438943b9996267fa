/*
 * Offers operations of the engine under further names, with fixed arguments or with arguments in
 * another order. Within a family the short forms fill in a default, such as a null view or the
 * first image, and call the fullest form, which tests the handle and calls the operation. Names
 * without a suffix take 8-bit text and lead to the A operation, while W forms take UTF-16. Results
 * either pass through SuccessFlag or are returned unchanged, so the two kinds must not be mixed up
 * when an entry is added. The bookmark entries share InsertBookmarkParent, which packs the place
 * of insertion into the parent argument.
 */
#include "tarvoni/api/pdf_flat_forwarders.h"

#include "foundation/drv_strfunc.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat_result.h"

namespace Tarvoni {

namespace {

using DOCDRV::TextLength;

// The bookmark operations read an inserting parent word: -2 or -3 at the
// top level, else the parent's handle with bit 29 (insert) and, to move the
// parent's children under the new bookmark, bit 30.
constexpr std::int32_t kInsertBookmark = 0x20000000;
// Both bits together, 0x20000000 | 0x40000000. A parent handle has to stay below 0x20000000, or it
// would run into these bits.
constexpr std::int32_t kInsertWithChildren = 0x60000000;
// The top level needs values of its own because the bits cannot mark a negative parent: -1 |
// 0x20000000 is still -1.
constexpr std::int32_t kTopLevelInsert = -2;
constexpr std::int32_t kTopLevelInsertWithChildren = -3;

// The index passed by the ReadImageFormat forms that take none.
constexpr std::uint32_t kFirstImage = 1;

} // namespace

// Any negative parent means the top level, and 0 is an ordinary handle. Parent 5 gives 0x20000005,
// or 0x60000005 with addChildren; parent -1 gives -2, or -3 with addChildren.
std::int32_t InsertBookmarkParent(std::int32_t parent, bool addChildren) noexcept {
  if (parent < 0) return addChildren ? kTopLevelInsertWithChildren : kTopLevelInsert;
  return parent | (addChildren ? kInsertWithChildren : kInsertBookmark);
}

std::int32_t CircleAnnotA(IPDF* pdf, double posX, double posY, double width, double height, double lineWidth,
                          std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace,
                          const char* author, const char* subject, const char* comment) {
  // One operation draws both shapes, and its first argument chooses: true for the circle, false
  // for the square. The other arguments keep their order, and the result is returned unchanged.
  return pdf ? pdf->CircleOrSquareAnnotA(true, posX, posY, width, height, lineWidth, fillColor, strokeColor,
                                         colorSpace, author, subject, comment)
             : 0;
}
std::int32_t CircleAnnotW(IPDF* pdf, double posX, double posY, double width, double height, double lineWidth,
                          std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace,
                          const std::uint16_t* author, const std::uint16_t* subject, const std::uint16_t* comment) {
  return pdf ? pdf->CircleOrSquareAnnotW(true, posX, posY, width, height, lineWidth, fillColor, strokeColor,
                                         colorSpace, author, subject, comment)
             : 0;
}
std::int32_t SquareAnnotA(IPDF* pdf, double posX, double posY, double width, double height, double lineWidth,
                          std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace,
                          const char* author, const char* subject, const char* comment) {
  // Differs from CircleAnnotA only in the leading false; a change to the argument list has to be
  // made in all four circle and square entries.
  return pdf ? pdf->CircleOrSquareAnnotA(false, posX, posY, width, height, lineWidth, fillColor, strokeColor,
                                         colorSpace, author, subject, comment)
             : 0;
}
std::int32_t SquareAnnotW(IPDF* pdf, double posX, double posY, double width, double height, double lineWidth,
                          std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace,
                          const std::uint16_t* author, const std::uint16_t* subject, const std::uint16_t* comment) {
  return pdf ? pdf->CircleOrSquareAnnotW(false, posX, posY, width, height, lineWidth, fillColor, strokeColor,
                                         colorSpace, author, subject, comment)
             : 0;
}

std::int32_t PolygonAnnotA(IPDF* pdf, const TFltPoint* vertices, std::uint32_t numVertices, double lineWidth,
                           std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace,
                           const char* author, const char* subject, const char* content) {
  // The leading false selects the polygon. The two zeros stand in the places of startStyle and
  // endStyle, which a closed shape has no use for and this entry therefore does not offer.
  return pdf ? pdf->PolygonOrPolyLineAnnotA(false, vertices, numVertices, lineWidth, 0, 0, fillColor, strokeColor,
                                            colorSpace, author, subject, content)
             : 0;
}
std::int32_t PolygonAnnotW(IPDF* pdf, const TFltPoint* vertices, std::uint32_t numVertices, double lineWidth,
                           std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace,
                           const std::uint16_t* author, const std::uint16_t* subject, const std::uint16_t* content) {
  return pdf ? pdf->PolygonOrPolyLineAnnotW(false, vertices, numVertices, lineWidth, 0, 0, fillColor, strokeColor,
                                            colorSpace, author, subject, content)
             : 0;
}
std::int32_t PolyLineAnnotA(IPDF* pdf, const TFltPoint* vertices, std::uint32_t numVertices, double lineWidth,
                            std::int32_t startStyle, std::int32_t endStyle, std::uint32_t fillColor,
                            std::uint32_t strokeColor, std::int32_t colorSpace, const char* author,
                            const char* subject, const char* content) {
  // True selects the open line, and here the caller's styles for its two ends are passed on.
  return pdf ? pdf->PolygonOrPolyLineAnnotA(true, vertices, numVertices, lineWidth, startStyle, endStyle, fillColor,
                                            strokeColor, colorSpace, author, subject, content)
             : 0;
}
std::int32_t PolyLineAnnotW(IPDF* pdf, const TFltPoint* vertices, std::uint32_t numVertices, double lineWidth,
                            std::int32_t startStyle, std::int32_t endStyle, std::uint32_t fillColor,
                            std::uint32_t strokeColor, std::int32_t colorSpace, const std::uint16_t* author,
                            const std::uint16_t* subject, const std::uint16_t* content) {
  return pdf ? pdf->PolygonOrPolyLineAnnotW(true, vertices, numVertices, lineWidth, startStyle, endStyle, fillColor,
                                            strokeColor, colorSpace, author, subject, content)
             : 0;
}

// Both title forms go to the same operation, and its last argument tells them apart: false for
// 8-bit text, true for UTF-16. It must agree with the pointer type, or the title would be read in
// the wrong units.
std::int32_t FindBookmarkA(IPDF* pdf, std::int32_t destPage, const char* title) {
  return pdf ? pdf->FindBookmark(destPage, title, false) : 0;
}
std::int32_t FindBookmarkW(IPDF* pdf, std::int32_t destPage, const std::uint16_t* title) {
  return pdf ? pdf->FindBookmark(destPage, title, true) : 0;
}

// Inserting is adding with a specially coded parent: the title, destination and open state go to
// AddBookmarkA as they are, and only the parent is rewritten. Callers pass the plain handle, since
// a parent with the bits already set would be coded twice.
std::int32_t InsertBookmarkA(IPDF* pdf, const char* title, std::int32_t parent, std::uint32_t destPage, bool open,
                             bool addChildren) {
  return pdf ? pdf->AddBookmarkA(title, InsertBookmarkParent(parent, addChildren), destPage, open) : 0;
}
std::int32_t InsertBookmarkW(IPDF* pdf, const std::uint16_t* title, std::int32_t parent, std::uint32_t destPage,
                             bool open, bool addChildren) {
  return pdf ? pdf->AddBookmarkW(title, InsertBookmarkParent(parent, addChildren), destPage, open) : 0;
}
// As InsertBookmarkA, but the destination is a named one, given by namedDest in place of a page
// number.
std::int32_t InsertBookmarkExA(IPDF* pdf, const char* title, std::int32_t parent, std::uint32_t namedDest,
                               bool open, bool addChildren) {
  return pdf ? pdf->AddBookmarkExA(title, InsertBookmarkParent(parent, addChildren), namedDest, open) : 0;
}
std::int32_t InsertBookmarkExW(IPDF* pdf, const std::uint16_t* title, std::int32_t parent, std::uint32_t namedDest,
                               bool open, bool addChildren) {
  return pdf ? pdf->AddBookmarkExW(title, InsertBookmarkParent(parent, addChildren), namedDest, open) : 0;
}

// Does the work for all 8-bit file names: InsertMetafileExt, InsertMetafileA and InsertMetafile
// end here, so the null test and the success flag stand in one place.
std::int32_t InsertMetafileExtA(IPDF* pdf, const char* fileName, const TRectL* view, double posX, double posY,
                                double width, double height) {
  return pdf ? SuccessFlag(pdf->InsertMetafileA(fileName, view, posX, posY, width, height)) : 0;
}
std::int32_t InsertMetafileExt(IPDF* pdf, const char* fileName, const TRectL* view, double posX, double posY,
                               double width, double height) {
  return InsertMetafileExtA(pdf, fileName, view, posX, posY, width, height);
}
// The UTF-16 counterpart, which InsertMetafileW calls with a null view.
std::int32_t InsertMetafileExtW(IPDF* pdf, const std::uint16_t* fileName, const TRectL* view, double posX,
                                double posY, double width, double height) {
  return pdf ? SuccessFlag(pdf->InsertMetafileW(fileName, view, posX, posY, width, height)) : 0;
}
// This entry has no view parameter, although the operation of the same name on IPDF has one; the
// null view is supplied here.
std::int32_t InsertMetafileA(IPDF* pdf, const char* fileName, double posX, double posY, double width, double height) {
  return InsertMetafileExtA(pdf, fileName, nullptr, posX, posY, width, height);
}
std::int32_t InsertMetafile(IPDF* pdf, const char* fileName, double posX, double posY, double width, double height) {
  return InsertMetafileExtA(pdf, fileName, nullptr, posX, posY, width, height);
}
std::int32_t InsertMetafileW(IPDF* pdf, const std::uint16_t* fileName, double posX, double posY, double width,
                             double height) {
  return InsertMetafileExtW(pdf, fileName, nullptr, posX, posY, width, height);
}
// In the metafile names Ext stands for the view argument and Ex for a buffer as the source, so
// this form has both.
std::int32_t InsertMetafileExtEx(IPDF* pdf, const void* buffer, std::uint32_t bufSize, const TRectL* view,
                                 double posX, double posY, double width, double height) {
  return pdf ? SuccessFlag(pdf->InsertMetafileEx(buffer, bufSize, view, posX, posY, width, height)) : 0;
}
// A buffer without a view. The operation of this name on IPDF does take a view, so the two
// argument lists are not interchangeable.
std::int32_t InsertMetafileEx(IPDF* pdf, const void* buffer, std::uint32_t bufSize, double posX, double posY,
                              double width, double height) {
  return InsertMetafileExtEx(pdf, buffer, bufSize, nullptr, posX, posY, width, height);
}
// Here Ex marks the form with a view, unlike InsertMetafileEx, where it marks the buffer.
std::int32_t InsertMetafileFromHandleEx(IPDF* pdf, const void* handle, const TRectL* view, double posX, double posY,
                                        double width, double height) {
  return pdf ? SuccessFlag(pdf->InsertMetafileFromHandle(handle, view, posX, posY, width, height)) : 0;
}
std::int32_t InsertMetafileFromHandle(IPDF* pdf, const void* handle, double posX, double posY, double width,
                                      double height) {
  return InsertMetafileFromHandleEx(pdf, handle, nullptr, posX, posY, width, height);
}

// The index moves: it follows the file name here but comes last in the operation. With a null
// handle the function returns before anything is written, so the four outputs keep the caller's
// values.
std::int32_t ReadImageFormat2A(IPDF* pdf, const char* fileName, std::uint32_t index, std::int32_t* width,
                               std::int32_t* height, std::int32_t* bitsPerPixel, std::int32_t* useZip) {
  return pdf ? SuccessFlag(pdf->ReadImageFormatA(fileName, width, height, bitsPerPixel, useZip, index)) : 0;
}
std::int32_t ReadImageFormat2(IPDF* pdf, const char* fileName, std::uint32_t index, std::int32_t* width,
                              std::int32_t* height, std::int32_t* bitsPerPixel, std::int32_t* useZip) {
  return ReadImageFormat2A(pdf, fileName, index, width, height, bitsPerPixel, useZip);
}
// Takes the UTF-16 name directly to the W operation, with the same shift of the index to the end.
std::int32_t ReadImageFormat2W(IPDF* pdf, const std::uint16_t* fileName, std::uint32_t index, std::int32_t* width,
                               std::int32_t* height, std::int32_t* bitsPerPixel, std::int32_t* useZip) {
  return pdf ? SuccessFlag(pdf->ReadImageFormatW(fileName, width, height, bitsPerPixel, useZip, index)) : 0;
}
// Reads the first image by passing index 1; for another image of the file, callers use
// ReadImageFormat2A.
std::int32_t ReadImageFormatA(IPDF* pdf, const char* fileName, std::int32_t* width, std::int32_t* height,
                              std::int32_t* bitsPerPixel, std::int32_t* useZip) {
  return ReadImageFormat2A(pdf, fileName, kFirstImage, width, height, bitsPerPixel, useZip);
}
std::int32_t ReadImageFormat(IPDF* pdf, const char* fileName, std::int32_t* width, std::int32_t* height,
                             std::int32_t* bitsPerPixel, std::int32_t* useZip) {
  return ReadImageFormat2A(pdf, fileName, kFirstImage, width, height, bitsPerPixel, useZip);
}
std::int32_t ReadImageFormatW(IPDF* pdf, const std::uint16_t* fileName, std::int32_t* width, std::int32_t* height,
                              std::int32_t* bitsPerPixel, std::int32_t* useZip) {
  return ReadImageFormat2W(pdf, fileName, kFirstImage, width, height, bitsPerPixel, useZip);
}

// The length comes from the caller and is passed on untested, so the text needs no terminating
// zero as far as this entry is concerned. The result is the operation's own value, not a success
// flag.
std::int32_t TestGlyphsExA(IPDF* pdf, std::int32_t fontIndex, const char* text, std::uint32_t length) {
  return pdf ? pdf->TestGlyphsA(fontIndex, text, length) : 0;
}
std::int32_t TestGlyphsExW(IPDF* pdf, std::int32_t fontIndex, const std::uint16_t* text, std::uint32_t length) {
  return pdf ? pdf->TestGlyphsW(fontIndex, text, length) : 0;
}
// Measures the text up to its first zero, so "abc" is passed with length 3. Text with a zero
// inside has to go through TestGlyphsExA.
std::int32_t TestGlyphsA(IPDF* pdf, std::int32_t fontIndex, const char* text) {
  return TestGlyphsExA(pdf, fontIndex, text, TextLength(text));
}
// The length counts UTF-16 units and not characters: one character outside the Basic Multilingual
// Plane counts as 2.
std::int32_t TestGlyphsW(IPDF* pdf, std::int32_t fontIndex, const std::uint16_t* text) {
  return TestGlyphsExW(pdf, fontIndex, text, TextLength(text));
}

// Output intents are added by the operations named AddRenderingIntent; these three entries only
// rename them and return their results unchanged.
std::int32_t AddOutputIntentA(IPDF* pdf, const char* iccFile) { return pdf ? pdf->AddRenderingIntentA(iccFile) : 0; }
std::int32_t AddOutputIntentW(IPDF* pdf, const std::uint16_t* iccFile) {
  return pdf ? pdf->AddRenderingIntentW(iccFile) : 0;
}
std::int32_t AddOutputIntentEx(IPDF* pdf, const void* buffer, std::uint32_t bufSize) {
  return pdf ? pdf->AddRenderingIntentEx(buffer, bufSize) : 0;
}

// From here on, entries without a suffix stand for A operations. They call the operation directly,
// so each tests the handle itself.
std::int32_t AddButtonImage(IPDF* pdf, std::int32_t btnHandle, std::int32_t state, const char* caption,
                            const char* imgFile) {
  return pdf ? SuccessFlag(pdf->AddButtonImageA(btnHandle, state, caption, imgFile)) : 0;
}
// The operation's value is returned as it is; passing it through SuccessFlag, as AddButtonImage
// does, would lose it.
std::int32_t CreateGoToRAction(IPDF* pdf, const char* fileName, std::uint32_t pageNum) {
  return pdf ? pdf->CreateGoToRActionA(fileName, pageNum) : 0;
}
std::int32_t GetImageCount(IPDF* pdf, const char* fileName) { return pdf ? pdf->GetImageCountA(fileName) : 0; }
std::int32_t GetLogMetafileSize(IPDF* pdf, const char* fileName, TRectL* rect) {
  return pdf ? SuccessFlag(pdf->GetLogMetafileSizeA(fileName, rect)) : 0;
}
// Also returned unchanged, unlike the results of ReadImageResolution, SetFieldExpValue and
// SetFieldName below.
std::int32_t InsertImageEx(IPDF* pdf, double posX, double posY, double scaleWidth, double scaleHeight,
                           const char* fileName, std::uint32_t index) {
  return pdf ? pdf->InsertImageExA(posX, posY, scaleWidth, scaleHeight, fileName, index) : 0;
}
std::int32_t ReadImageResolution(IPDF* pdf, const char* fileName, std::uint32_t index, std::int32_t* resX,
                                 std::int32_t* resY) {
  return pdf ? SuccessFlag(pdf->ReadImageResolutionA(fileName, index, resX, resY)) : 0;
}
std::int32_t SetFieldExpValue(IPDF* pdf, std::int32_t field, std::int32_t valIndex, const char* value,
                              const char* expValue, bool selected) {
  return pdf ? SuccessFlag(pdf->SetFieldExpValueA(field, valIndex, value, expValue, selected)) : 0;
}
std::int32_t SetFieldName(IPDF* pdf, std::int32_t field, const char* newName) {
  return pdf ? SuccessFlag(pdf->SetFieldNameA(field, newName)) : 0;
}

// Reached through CPDF, as it is called on the engine class and not through IPDF. With no return
// value, a null handle or an IPDF that is no CPDF is passed over silently.
void SetFontSearchOrderEx(IPDF* pdf, std::int32_t order1, std::int32_t order2, std::int32_t order3,
                          std::int32_t order4) {
  if (auto* engine = dynamic_cast<CPDF*>(pdf)) engine->SetFontSearchOrderEx(order1, order2, order3, order4);
}

} // namespace Tarvoni
