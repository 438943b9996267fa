#pragma once
// Form-field records exchanged with the caller. Every pointer stays owned by
// the document (or, for records the caller passes, by the caller). Texts
// given in two forms are set in at most one of them.

#include <cstdint>

namespace Tarvoni {

// The short description of a form field. FieldName is 8-bit text when
// FieldNameLen is its zero-terminated length, else UTF-16 text; Value and
// ToolTip are UTF-16 when their flag is set, else 8-bit text of their length.
struct TPDFField {
  std::int32_t FieldType;
  std::uint8_t Deleted;
  double BBox[4];  // Left, Bottom, Right, Top
  std::int32_t Handle;
  const void* FieldName;
  std::int32_t FieldNameLen;
  std::int32_t BackCS;
  std::int32_t TextCS;
  std::int32_t BackColor;
  std::int32_t BorderColor;
  std::int32_t TextColor;
  std::uint8_t Checked;
  std::int32_t Parent;
  std::int32_t KidCount;
  const char* Font;
  double FontSize;
  const void* Value;
  std::uint8_t UniVal;
  std::int32_t ValLen;
  const void* ToolTip;
  std::uint8_t UniToolTip;
  std::int32_t ToolTipLen;
};

// One value of a choice field.
struct TPDFChoiceValue {
  std::int32_t StructSize;
  const char* ExpValueA;
  const std::uint16_t* ExpValueW;
  std::int32_t ExpValueLen;
  const char* ValueA;
  const std::uint16_t* ValueW;
  std::int32_t ValueLen;
  std::uint8_t Selected;
};

// The parameters of a barcode field. StructSize is the size of this record.
struct TPDFBarcode {
  std::int32_t StructSize;
  const char* CaptionA;
  const std::uint16_t* CaptionW;
  float ECC;
  float Height;
  float nCodeWordCol;
  float nCodeWordRow;
  std::int32_t Resolution;
  const char* Symbology;
  float Version;
  float Width;
  float XSymHeight;
  float XSymWidth;
};

// The signature dictionary of a signature field.
struct TPDFSigDict {
  std::int32_t StructSize;
  const std::int32_t* ByteRange;  // offset and length pairs
  std::uint32_t ByteRangeCount;   // number of pairs
  const std::uint8_t* Cert;
  std::uint32_t CertLen;
  const std::int32_t* Changes;    // three numbers, or null
  const char* ContactInfoA;
  const std::uint16_t* ContactInfoW;
  const std::uint8_t* Contents;
  std::uint32_t ContentsLen;
  const char* Filter;
  const char* LocationA;
  const std::uint16_t* LocationW;
  const char* SignTime;
  const char* NameA;
  const std::uint16_t* NameW;
  std::int32_t PropAuthTime;
  const char* PropAuthType;
  const char* ReasonA;
  const std::uint16_t* ReasonW;
  std::int32_t Revision;
  const char* SubFilter;
  std::int32_t Version;
};

// Caption position of a push button relative to its icon (the /TP entry of
// the appearance characteristics).
enum TButtonCaptionPos : std::int32_t {
  bcpCaptionOnly = 0, bcpIconOnly = 1, bcpCaptionBelow = 2, bcpCaptionAbove = 3, bcpCaptionRight = 4,
  bcpCaptionLeft = 5, bcpCaptionOver = 6,
};

// A field index with this bit counts the fields of the page, not of the
// document.
constexpr std::int32_t PDF_PAGE_FIELD_INDEX = 0x40000000;

}  // namespace Tarvoni
