#pragma once
// Records the navigation queries fill for the caller: outline items, named
// destinations, page-label ranges and embedded files. Every pointer stays
// owned by the document and lives until the document changes or closes.

#include <cstdint>

namespace Tarvoni {

// One outline item. Title is 8-bit text of TitleLen bytes, or zero-terminated
// UTF-16 text when TitleUni is set.
struct TBookmark {
  std::int32_t Color;
  std::int32_t DestPage;
  double DestPos[4];  // Left, Bottom, Right, Top
  std::int32_t DestType;
  std::uint8_t Open;
  std::int32_t Parent;
  std::int32_t Style;
  const void* Title;
  std::int32_t TitleLen;
  std::uint8_t TitleUni;
};

// One named destination; each name is set in at most one of its two forms.
struct TPDFNamedDest {
  std::int32_t StructSize;
  const char* NameA;
  const std::uint16_t* NameW;
  std::int32_t NameLen;
  const char* DestFileA;
  const std::uint16_t* DestFileW;
  std::int32_t DestFileLen;
  std::int32_t DestPage;
  double DestPos[4];  // Left, Bottom, Right, Top
  std::int32_t DestType;
};

// One page-label range. Prefix is 8-bit text of PrefixLen bytes, or
// zero-terminated UTF-16 text when PrefixUni is set.
struct TPDFPageLabel {
  std::int32_t StartRange;
  std::int32_t Format;
  std::int32_t FirstPageNum;
  const void* Prefix;
  std::int32_t PrefixLen;
  std::uint8_t PrefixUni;
};

// One embedded file. The texts without a flag are zero-terminated 8-bit
// text; the flagged ones are zero-terminated UTF-16 text when the flag is set.
struct TPDFFileSpec {
  const void* Buffer;
  std::uint32_t BufSize;
  std::uint8_t Compressed;
  std::int32_t ColItem;
  const void* Name;
  std::uint8_t NameUnicode;
  const char* FileName;
  std::uint8_t IsURL;
  const void* UF;
  std::uint8_t UFUnicode;
  const void* Description;
  std::uint8_t DescriptionUnicode;
  std::int32_t FileSize;
  const char* MIMEType;
  const char* CreationDate;
  const char* ModDate;
  const std::uint8_t* CheckSum;  // 16 bytes (MD5) or null
};

}  // namespace Tarvoni
