#pragma once

#include <cstdint>

namespace Tarvoni {

// Callbacks the caller installs on an engine object. The user data is given
// back unchanged.
using TErrorProc = std::int32_t (*)(const void* data, std::int32_t errIndex, const char* message,
                                    std::int32_t errType);
using TOnPageBreakProc = std::int32_t (*)(const void* data, double lastPosX, double lastPosY,
                                          std::int32_t pageBreak);
using TInitProgressProc = void (*)(const void* data, std::int32_t progType, std::int32_t maxCount);
using TProgressProc = std::int32_t (*)(const void* data, std::int32_t activePage);
// CheckConformance: a font without an embeddable program (the engine's
// font object), and an ICC-based colour space that needs a profile.
using TOnFontNotFoundProc = std::int32_t (*)(const void* data, const void* pdfFont, const char* fontName,
                                             std::int32_t style, std::int32_t stdFontIndex, bool isSymbolFont);
using TOnReplaceICCProfile = std::int32_t (*)(const void* data, std::int32_t type, std::int32_t colorSpace);

// Colour-space family handed to the ICC replacement callback.
enum TICCProfileType : std::int32_t { ictGray = 0, ictRGB = 1, ictCMYK = 2, ictLab = 3 };

// What the progress callbacks count (their ProgType).
enum TProgType : std::int32_t { ptImportPage = 0, ptWritePage = 1, ptPrintPage = 2 };

// Results of the page-break callback of formatted text: the alignment of
// the rest of the text on the new page (0 keeps it).
enum TPageBreakAlign : std::int32_t {
  NEW_ALIGN_LEFT = 1, NEW_ALIGN_RIGHT = 2, NEW_ALIGN_CENTER = 3, NEW_ALIGN_JUSTIFY = 4,
};

// Error mode bits.
enum TErrMode : std::uint32_t {
  emIgnoreAll = 0,
  emSyntaxError = 1,
  emValueError = 2,
  emWarning = 4,
  emFileError = 8,
  emFontError = 16,
  emAllErrors = 0xFFFF,
  emNoFuncNames = 0x10000000,
  emUseErrLog = 0x20000000,
};

// The caller's copy of one error-log entry. StructSize must be the size of
// this record: 24 in a 32-bit build, 40 in a 64-bit one, where the 32-bit
// layout's fields are too narrow for the pointers handed back. The message
// stays owned by the log until it is cleared.
struct TErrLogRecord {
  std::uint32_t StructSize;
  const char* Message;
  std::int32_t ObjNum;
  std::int32_t Offset;
  const char* SrcFile;
  std::int32_t SrcLine;
};

} // namespace Tarvoni
