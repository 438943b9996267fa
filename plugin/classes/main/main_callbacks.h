#pragma once
// Bridges from the engine's callbacks to the events of a document object.

#include <cstdint>

// The engine's error callback: raises the Error event of the document
// object given as user data and returns its result; without a handler the
// error goes to the standard error stream and the engine gets 0.
std::int32_t MyTErrorProc(const void* data, std::int32_t code, const char* message,
                          std::int32_t type);

// Page break of formatted text output: raises PageBreak and returns its
// result (0 without a handler; the engine cancels the output on a negative
// one).
std::int32_t MyTOnPageBreakProc(const void* data, double lastPosX, double lastPosY, std::int32_t pageBreak);

// One host font the engine can find (family name in UTF-16, PostScript
// name in 8-bit text, style): raises EnumHostFont and returns its result (0
// without a handler); anything but 0 ends the enumeration.
std::int32_t MyTEnumFontProc(const void* data, const std::uint16_t* familyName, const char* postScriptName,
                             std::int32_t style);
// The same with the font's base type, flags (bit 0: the path is UTF-16,
// bit 1: the font may be embedded) and file path: raises EnumHostFontEx.
std::int32_t MyTEnumFontProcEx(const void* data, const std::uint16_t* familyName, const char* postScriptName,
                               std::int32_t style, std::int32_t baseType, std::int32_t flags, const void* filePath);

// One font of the document: raises EnumDocFont with the font as a
// TarvoniFontZVK and a TarvoniFontInfoZVK and returns its result (0 without
// a handler); anything but 0 ends the enumeration.
std::int32_t MyTEnumFontProc2(const void* data, const void* font, std::int32_t type, const char* baseFont,
                              const char* fontName, bool embedded, bool isFormFont, std::uint32_t flags);

// A font CheckConformance cannot embed: raises OnFontNotFound with the
// font's address and returns its result (0 without a handler); the handler
// may give the font a replacement.
std::int32_t MyTOnFontNotFoundProc(const void* data, const void* pdfFont, const char* fontName, std::int32_t style,
                                   std::int32_t stdFontIndex, bool isSymbolFont);
// A colour space that needs an ICC profile: raises OnReplaceICCProfile and
// returns its result, -1 without a handler.
std::int32_t MyTOnReplaceICCProfile(const void* data, std::int32_t type, std::int32_t colorSpace);

// Start of a long engine operation (kind and number of steps): raises
// InitProgress.
void MyInitProgressProc(const void* data, std::int32_t progType, std::int32_t maxCount);
// One step of it: raises Progress and returns its result; anything but 0
// cancels the operation (0 without a handler).
std::int32_t MyProgressProc(const void* data, std::int32_t activePage);
