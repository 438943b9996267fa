#pragma once

// Flat entries that reach an operation under another name or with an
// argument of their own: the circle and square, polygon and polyline
// forms of the shape annotations, the text forms of bookmark search, the
// inserting bookmark entries, the metafile and image-format forms with a
// default view or image index, the glyph tests with and without a length,
// the output-intent names of the rendering-intent operations, the bare
// names of 8-bit operations, and the font search order from four values.
// A null handle gives 0 (nothing for SetFontSearchOrderEx); a success flag
// is 1 when the operation returned 0.

#include <cstdint>

#include "tarvoni/api/ipdf.h"

namespace Tarvoni {

// Circle (CircleAnnot) and square (SquareAnnot) annotations: the annotation
// handle or a negative error code.
std::int32_t CircleAnnotA(IPDF* pdf, double posX, double posY, double width, double height, double lineWidth,
                          std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace,
                          const char* author, const char* subject, const char* comment);
std::int32_t CircleAnnotW(IPDF* pdf, double posX, double posY, double width, double height, double lineWidth,
                          std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace,
                          const std::uint16_t* author, const std::uint16_t* subject, const std::uint16_t* comment);
std::int32_t SquareAnnotA(IPDF* pdf, double posX, double posY, double width, double height, double lineWidth,
                          std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace,
                          const char* author, const char* subject, const char* comment);
std::int32_t SquareAnnotW(IPDF* pdf, double posX, double posY, double width, double height, double lineWidth,
                          std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace,
                          const std::uint16_t* author, const std::uint16_t* subject, const std::uint16_t* comment);
// Polygons (no line endings) and polylines (the caller's two line endings).
std::int32_t PolygonAnnotA(IPDF* pdf, const TFltPoint* vertices, std::uint32_t numVertices, double lineWidth,
                           std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace,
                           const char* author, const char* subject, const char* content);
std::int32_t PolygonAnnotW(IPDF* pdf, const TFltPoint* vertices, std::uint32_t numVertices, double lineWidth,
                           std::uint32_t fillColor, std::uint32_t strokeColor, std::int32_t colorSpace,
                           const std::uint16_t* author, const std::uint16_t* subject, const std::uint16_t* content);
std::int32_t PolyLineAnnotA(IPDF* pdf, const TFltPoint* vertices, std::uint32_t numVertices, double lineWidth,
                            std::int32_t startStyle, std::int32_t endStyle, std::uint32_t fillColor,
                            std::uint32_t strokeColor, std::int32_t colorSpace, const char* author,
                            const char* subject, const char* content);
std::int32_t PolyLineAnnotW(IPDF* pdf, const TFltPoint* vertices, std::uint32_t numVertices, double lineWidth,
                            std::int32_t startStyle, std::int32_t endStyle, std::uint32_t fillColor,
                            std::uint32_t strokeColor, std::int32_t colorSpace, const std::uint16_t* author,
                            const std::uint16_t* subject, const std::uint16_t* content);

// The bookmark with the title (8-bit or UTF-16) at or after destPage.
std::int32_t FindBookmarkA(IPDF* pdf, std::int32_t destPage, const char* title);
std::int32_t FindBookmarkW(IPDF* pdf, std::int32_t destPage, const std::uint16_t* title);

// Bookmarks inserted before the parent's existing children instead of
// appended; with addChildren the parent's children move under the new one.
// A negative parent means the top level.
std::int32_t InsertBookmarkA(IPDF* pdf, const char* title, std::int32_t parent, std::uint32_t destPage, bool open,
                             bool addChildren);
std::int32_t InsertBookmarkW(IPDF* pdf, const std::uint16_t* title, std::int32_t parent, std::uint32_t destPage,
                             bool open, bool addChildren);
std::int32_t InsertBookmarkExA(IPDF* pdf, const char* title, std::int32_t parent, std::uint32_t namedDest,
                               bool open, bool addChildren);
std::int32_t InsertBookmarkExW(IPDF* pdf, const std::uint16_t* title, std::int32_t parent, std::uint32_t namedDest,
                               bool open, bool addChildren);
// The parent word the bookmark operations read for an insertion.
std::int32_t InsertBookmarkParent(std::int32_t parent, bool addChildren) noexcept;

// Metafiles: the forms without a view rectangle draw the whole picture.
std::int32_t InsertMetafile(IPDF* pdf, const char* fileName, double posX, double posY, double width, double height);
std::int32_t InsertMetafileA(IPDF* pdf, const char* fileName, double posX, double posY, double width, double height);
std::int32_t InsertMetafileW(IPDF* pdf, const std::uint16_t* fileName, double posX, double posY, double width,
                             double height);
std::int32_t InsertMetafileExt(IPDF* pdf, const char* fileName, const TRectL* view, double posX, double posY,
                               double width, double height);
std::int32_t InsertMetafileExtA(IPDF* pdf, const char* fileName, const TRectL* view, double posX, double posY,
                                double width, double height);
std::int32_t InsertMetafileExtW(IPDF* pdf, const std::uint16_t* fileName, const TRectL* view, double posX,
                                double posY, double width, double height);
std::int32_t InsertMetafileEx(IPDF* pdf, const void* buffer, std::uint32_t bufSize, double posX, double posY,
                              double width, double height);
std::int32_t InsertMetafileExtEx(IPDF* pdf, const void* buffer, std::uint32_t bufSize, const TRectL* view,
                                 double posX, double posY, double width, double height);
std::int32_t InsertMetafileFromHandle(IPDF* pdf, const void* handle, double posX, double posY, double width,
                                      double height);
std::int32_t InsertMetafileFromHandleEx(IPDF* pdf, const void* handle, const TRectL* view, double posX, double posY,
                                        double width, double height);

// Image format of the first image of a file (ReadImageFormat), or of the
// image of the given index (ReadImageFormat2).
std::int32_t ReadImageFormat(IPDF* pdf, const char* fileName, std::int32_t* width, std::int32_t* height,
                             std::int32_t* bitsPerPixel, std::int32_t* useZip);
std::int32_t ReadImageFormatA(IPDF* pdf, const char* fileName, std::int32_t* width, std::int32_t* height,
                              std::int32_t* bitsPerPixel, std::int32_t* useZip);
std::int32_t ReadImageFormatW(IPDF* pdf, const std::uint16_t* fileName, std::int32_t* width, std::int32_t* height,
                              std::int32_t* bitsPerPixel, std::int32_t* useZip);
std::int32_t ReadImageFormat2(IPDF* pdf, const char* fileName, std::uint32_t index, std::int32_t* width,
                              std::int32_t* height, std::int32_t* bitsPerPixel, std::int32_t* useZip);
std::int32_t ReadImageFormat2A(IPDF* pdf, const char* fileName, std::uint32_t index, std::int32_t* width,
                               std::int32_t* height, std::int32_t* bitsPerPixel, std::int32_t* useZip);
std::int32_t ReadImageFormat2W(IPDF* pdf, const std::uint16_t* fileName, std::uint32_t index, std::int32_t* width,
                               std::int32_t* height, std::int32_t* bitsPerPixel, std::int32_t* useZip);

// Glyph tests of zero-terminated text (the length measured) and of the
// caller's length (the Ex forms).
std::int32_t TestGlyphsA(IPDF* pdf, std::int32_t fontIndex, const char* text);
std::int32_t TestGlyphsW(IPDF* pdf, std::int32_t fontIndex, const std::uint16_t* text);
std::int32_t TestGlyphsExA(IPDF* pdf, std::int32_t fontIndex, const char* text, std::uint32_t length);
std::int32_t TestGlyphsExW(IPDF* pdf, std::int32_t fontIndex, const std::uint16_t* text, std::uint32_t length);

// Output intents under both names: the intent's handle or an error code.
std::int32_t AddOutputIntentA(IPDF* pdf, const char* iccFile);
std::int32_t AddOutputIntentW(IPDF* pdf, const std::uint16_t* iccFile);
std::int32_t AddOutputIntentEx(IPDF* pdf, const void* buffer, std::uint32_t bufSize);

// Bare names of 8-bit operations: exactly what the A entry does.
std::int32_t AddButtonImage(IPDF* pdf, std::int32_t btnHandle, std::int32_t state, const char* caption,
                            const char* imgFile);
std::int32_t CreateGoToRAction(IPDF* pdf, const char* fileName, std::uint32_t pageNum);
std::int32_t GetImageCount(IPDF* pdf, const char* fileName);
std::int32_t GetLogMetafileSize(IPDF* pdf, const char* fileName, TRectL* rect);
std::int32_t InsertImageEx(IPDF* pdf, double posX, double posY, double scaleWidth, double scaleHeight,
                           const char* fileName, std::uint32_t index);
std::int32_t ReadImageResolution(IPDF* pdf, const char* fileName, std::uint32_t index, std::int32_t* resX,
                                 std::int32_t* resY);
std::int32_t SetFieldExpValue(IPDF* pdf, std::int32_t field, std::int32_t valIndex, const char* value,
                              const char* expValue, bool selected);
std::int32_t SetFieldName(IPDF* pdf, std::int32_t field, const char* newName);

// The font search order from four font kinds, most significant first.
void SetFontSearchOrderEx(IPDF* pdf, std::int32_t order1, std::int32_t order2, std::int32_t order3,
                          std::int32_t order4);

} // namespace Tarvoni
