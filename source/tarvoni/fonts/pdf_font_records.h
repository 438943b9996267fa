#pragma once

#include <cstdint>

namespace Tarvoni {

// What GetSysFontInfo reports of one host font. StructSize must be
// sizeof(TSysFontInfo). The texts point into the host font records and stay
// valid until the host fonts are cleared.
struct TSysFontInfo {
  std::uint32_t StructSize;
  std::int32_t BaseType;
  const char* CIDOrdering;
  const char* CIDRegistry;
  std::int32_t CIDSupplement;
  std::uint32_t DataOffset;
  const std::uint16_t* FamilyName;
  const char* FilePathA;
  const std::uint16_t* FilePathW;
  std::uint32_t FileSize;
  std::uint32_t Flags;
  const std::uint16_t* FullName;
  std::uint32_t Length1;
  std::uint32_t Length2;
  const char* PostScriptNameA;
  const std::uint16_t* PostScriptNameW;
  std::int32_t Index;
  std::int32_t IsFixedPitch;
  std::uint32_t Style;
  std::uint32_t UnicodeRange1;
  std::uint32_t UnicodeRange2;
  std::uint32_t UnicodeRange3;
  std::uint32_t UnicodeRange4;
};

// What GetCMap reports of one catalogued CMap file. StructSize must be
// sizeof(TCMapInfo); the texts belong to the catalogue.
struct TCMapInfo {
  std::uint32_t StructSize;
  const char* BaseCMap;
  std::int32_t CIDCount;
  const char* CMapName;
  std::int32_t CMapType;
  float CMapVersion;
  const char* DSCBaseCMap;
  float DSCCMapVersion;
  const char* DSCResName;
  const char* DSCTitle;
  const char* FileNameA;
  const std::uint16_t* FileNameW;
  const char* FilePathA;
  const std::uint16_t* FilePathW;
  const char* Ordering;
  const char* Registry;
  std::int32_t Supplement;
  std::int32_t WritingMode;
};

// What GetFontInfoEx reports of one font of a document. StructSize must be
// sizeof(TPDFFontInfo); texts and buffers belong to the engine and stay
// valid until the document changes. Texts given both ways have an 8-bit and
// a UTF-16 pointer, either of which may be null.
struct TPDFFontInfo {
  std::uint32_t StructSize;
  float Ascent, AvgWidth;
  std::int32_t BaseEncoding;
  const char* BaseFont;
  float CapHeight;
  const char* CharSet;
  std::uint32_t CharSetSize;
  const char* CIDOrdering;
  const char* CIDRegistry;
  const std::uint8_t* CIDSet;
  std::uint32_t CIDSetSize;
  std::int32_t CIDSupplement;
  const std::uint8_t* CIDToGIDMap;
  std::uint32_t CIDToGIDMapSize;
  const std::uint8_t* CMapBuf;
  std::uint32_t CMapBufSize;
  const char* CMapName;
  float Descent;
  const std::uint16_t* Encoding; // 256 values
  std::int32_t FirstChar, Flags;
  float FontBBox[4]; // Left, Bottom, Right, Top
  const std::uint8_t* FontBuffer;
  std::uint32_t FontBufSize;
  const char* FontFamilyA;
  const std::uint16_t* FontFamilyW;
  const char* FontFilePathA;
  const std::uint16_t* FontFilePathW;
  std::int32_t FontFileType;
  const char* FontName;
  const char* FontStretch;
  std::int32_t FontType;
  float FontWeight;
  const char* FullNameA;
  const std::uint16_t* FullNameW;
  std::uint8_t HaveEncoding;
  const float* HorzWidths;
  std::uint32_t HorzWidthsCount;
  std::uint8_t Imported;
  float ItalicAngle;
  const char* Lang;
  std::int32_t LastChar;
  float Leading;
  std::uint32_t Length1, Length2, Length3;
  float MaxWidth;
  const std::uint8_t* Metadata;
  std::uint32_t MetadataSize;
  float MisWidth;
  const std::uint8_t* Panose; // 12 bytes
  const char* PostScriptNameA;
  const std::uint16_t* PostScriptNameW;
  float SpaceWidth, StemH, StemV;
  const std::uint8_t* ToUnicode;
  std::uint32_t ToUnicodeSize;
  float VertDefPos[2];
  const float* VertWidths; // VertWidthsCount elements of width, x, y
  std::uint32_t VertWidthsCount;
  std::int32_t WMode;
  float XHeight;
};

// What GetFontEx reports of one font of a document, in the form of a font
// dictionary. The pointers belong to the engine.
struct TPDFFontObj {
  float Ascent;
  const char* BaseFont;
  float CapHeight, Descent;
  const std::uint16_t* Encoding; // 256 values
  std::int32_t FirstChar, Flags;
  const void* FontFamily;        // UTF-16 when FontFamilyUni is set, else 8-bit
  std::int32_t FontFamilyUni;
  const char* FontName;
  std::int32_t FontType;
  float ItalicAngle;
  std::int32_t LastChar;
  float SpaceWidth;
  const float* Widths;
  std::int32_t WidthsCount;
  float XHeight, DefWidth;
  const std::uint8_t* FontFile; // Length1 bytes
  std::int32_t Length1, Length2, Length3;
  std::int32_t FontFileType;
};

// One point of a glyph outline, in font units.
struct TGlyphOutlinePoint {
  std::int32_t x, y;
};

// What GetGlyphOutline reports of one glyph of the active font. The caller
// supplies Outline with room for OutlineCount points; the operation fills at
// most that many and sets OutlineCount to the number written.
struct TGlyphOutline {
  float AdvanceX, AdvanceY;
  float OriginX, OriginY;
  std::int16_t Lsb, Tsb;
  std::int32_t HaveBBox; // a 32-bit boolean: callers find BBox at byte 24
  std::int16_t BBox[4]; // x min, y min, x max, y max (the host reads them as Left, Top, Right, Bottom)
  TGlyphOutlinePoint* Outline;
  std::uint32_t OutlineCount;
};

using TEnumFontProc = std::int32_t (*)(const void* data, const std::uint16_t* familyName, const char* postScriptName,
                                       std::int32_t style);
// flags: 1 the path is UTF-16 text; with 2 and 4 the embedding permission
// (6 embeddable, 4 not embeddable, 0 for preview and print only).
using TEnumFontProcEx = std::int32_t (*)(const void* data, const std::uint16_t* familyName,
                                         const char* postScriptName, std::int32_t style, std::int32_t baseType,
                                         std::int32_t flags, const void* filePath);

// One font of the document: the engine's font object, its font type, base
// font name, font name (the base font name when it has none), whether its
// program is embedded, whether it belongs to the interactive form, and its
// flags. A result other than 0 ends the enumeration.
using TEnumFontProc2 = std::int32_t (*)(const void* data, const void* font, std::int32_t type, const char* baseFont,
                                        const char* fontName, bool embedded, bool isFormFont, std::uint32_t flags);

} // namespace Tarvoni
