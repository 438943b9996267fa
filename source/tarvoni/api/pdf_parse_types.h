#pragma once

// The callback table of ParseContent: one entry per kind of content the
// page parser reports. Every entry receives the caller's user data first;
// an entry left null is not called. Booleans are passed as 32-bit values of
// which only the low byte counts; "object" arguments are opaque engine
// values that the caller may hand back to other operations (0 when the
// parser has none to give).

#include <cstdint>

namespace Tarvoni {

struct TTextRecord;   // 8-bit string of a text operator (pdf_content_parser.h)
struct TTextRecordW;  // its Unicode form with the string's width (pdf_parse_text.h)
struct TPDFImage;
struct TPDFExtGState2;

using TParseObj = const void*;

struct TParseInterfaceOps {
  std::int32_t (*ApplyPattern)(const void* data, TParseObj object, std::int32_t type, TParseObj pattern);  // never called
  std::int32_t (*BeginPattern)(const void* data, std::int32_t fill, std::int32_t handle, std::int32_t patternType /* TPatternType */,
                               const double* bbox, const double* matrix, const double* xStep, const double* yStep);
  std::int32_t (*BeginTemplate)(const void* data, TParseObj object, std::int32_t handle, const double* bbox,
                                const double* matrix);
  std::int32_t (*BezierTo1)(const void* data, TParseObj object, double x1, double y1, double x3, double y3);
  std::int32_t (*BezierTo2)(const void* data, TParseObj object, double x2, double y2, double x3, double y3);
  std::int32_t (*BezierTo3)(const void* data, TParseObj object, double x1, double y1, double x2, double y2, double x3,
                            double y3);
  std::int32_t (*ClipPath)(const void* data, TParseObj object, std::int32_t evenOdd, std::int32_t fillMode);
  std::int32_t (*ClosePath)(const void* data, TParseObj object, std::int32_t fillMode);
  std::int32_t (*DrawShading)(const void* data, TParseObj object, std::int32_t type, TParseObj shading);
  void (*EndPattern)(const void* data);
  void (*EndTemplate)(const void* data);
  std::int32_t (*LineTo)(const void* data, TParseObj object, double x, double y);
  std::int32_t (*MoveTo)(const void* data, TParseObj object, double x, double y);
  void (*MulMatrix)(const void* data, TParseObj object, const double* matrix);
  std::int32_t (*Rectangle)(const void* data, TParseObj object, double x, double y, double w, double h);
  std::int32_t (*RestoreGraphicState)(const void* data);
  std::int32_t (*SaveGraphicState)(const void* data);
  void (*SetCharSpacing)(const void* data, TParseObj object, double value);
  void (*SetExtGState)(const void* data, TParseObj object, const TPDFExtGState2* gs);
  void (*SetFillColor)(const void* data, TParseObj object, const double* values, std::int32_t count,
                       std::int32_t colorSpaceKind, TParseObj colorSpace);
  void (*SetFont)(const void* data, TParseObj object, std::int32_t fontType, std::int32_t embedded,
                  const char* fontName, std::int32_t style, double fontSize, TParseObj font);
  void (*SetLeading)(const void* data, TParseObj object, double value);
  void (*SetLineCapStyle)(const void* data, TParseObj object, std::int32_t style);
  void (*SetLineDashPattern)(const void* data, TParseObj object, const double* values, std::int32_t count,
                             std::int32_t phase);
  void (*SetLineJoinStyle)(const void* data, TParseObj object, std::int32_t style);
  void (*SetLineWidth)(const void* data, TParseObj object, double value);
  void (*SetMiterLimit)(const void* data, TParseObj object, double value);
  void (*SetStrokeColor)(const void* data, TParseObj object, const double* values, std::int32_t count,
                         std::int32_t colorSpaceKind, TParseObj colorSpace);
  void (*SetTextDrawMode)(const void* data, TParseObj object, std::int32_t mode);
  void (*SetTextScale)(const void* data, TParseObj object, double value);
  void (*SetWordSpacing)(const void* data, TParseObj object, double value);
  void* Reserved31;
  void* Reserved32;
  std::int32_t (*ShowTextArrayW)(const void* data, const TTextRecord* source, const double* matrix,
                                 const TTextRecordW* records, std::int32_t count, double width, std::int32_t decoded);
  std::int32_t (*InsertImage)(const void* data, TPDFImage* image);
  std::int32_t (*ShowTextArrayA)(const void* data, TParseObj object, const double* matrix, const TTextRecord* records,
                                 std::int32_t count, double width);
  std::int32_t (*BeginLayer)(const void* data, TParseObj layer, std::int32_t hidden);
  void (*EndLayer)(const void* data, TParseObj layer, std::int32_t hidden);
  void* Reserved[25];
};

static_assert(sizeof(TParseInterfaceOps) == 63 * sizeof(void*), "one slot per callback");

} // namespace Tarvoni
