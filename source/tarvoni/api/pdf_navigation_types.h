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

// Tab order of the annotations of a page (/Tabs); toNotSet writes none.
enum TTabOrder : std::int32_t {
  toRow = 0, toColumn = 1, toStructure = 2, toNotSet = 3, toAnnots = 4, toFields = 5,
};

// Decimal and thousands separators of SetNumberFormat (Sep).
enum TDecSeparator : std::int32_t { dsCommaDot = 0, dsNoneDot = 1, dsDotComma = 2, dsNoneComma = 3 };

// How SetNumberFormat shows negative numbers (NegStyle).
enum TNegativeStyle : std::int32_t { nsMinusBlack = 0, nsRed = 1, nsParensBlack = 2, nsParensRed = 3 };

// Date and time formats of SetDateTimeFormat.
enum TDateTimeFormat : std::int32_t {
  dfMM_D = 0, dfM_D_YY = 1, dfMM_DD_YY = 2, dfMM_YY = 3, dfD_MMM = 4, dfD_MMM_YY = 5, dfDD_MMM_YY = 6,
  dfYY_MM_DD = 7, dfMMM_YY = 8, dfMMMM_YY = 9, dfMMM_D_YYYY = 10, dfMMMM_D_YYYY = 11, dfM_D_YY_H_MM_TT = 12,
  dfM_D_YY_HH_MM = 13, df24HR_MM = 14, df12HR_MM = 15, df24HR_MM_SS = 16, df12HR_MM_SS = 17,
};

// Flags of CreateSubmitAction (stored and written without validation).
enum TSubmitFlags : std::uint32_t {
  sfNone = 0, sfExlude = 1, sfInclNoValFields = 2, sfHTML = 4, sfGetMethod = 8, sfSubmCoords = 16, sfXML = 36,
  sfInclAppSaves = 64, sfInclAnnots = 128, sfPDF = 256, sfCanonicalFormat = 512, sfExlNonUserAnnots = 1024,
  sfExlFKey = 2048, sfEmbedForm = 8192,
};

// Where the target of CreateGoToEAction lies (Location).
enum TEmbFileLocation : std::int32_t {
  eflChild = 0, eflChildAnnot = 1, eflExternal = 2, eflExternalAnnot = 3, eflParent = 4, eflParentAnnot = 5,
};

// Relationship of an associated file (AssociateEmbFile); any other value
// means arAssociated.
enum TAFRelationship : std::int32_t {
  arAssociated = 0, arData = 1, arSource = 2, arSupplement = 3, arAlternative = 4,
};

// The object an embedded file is associated with (AssociateEmbFile).
enum TAFDestObject : std::int32_t {
  adAnnotation = 0, adCatalog = 1, adField = 2, adImage = 3, adPage = 4, adTemplate = 5,
};

// Text style bits of an outline item (SetBookmarkStyle).
enum TBookmarkStyle : std::int32_t { bmsNormal = 0, bmsItalic = 1, bmsBold = 2 };

}  // namespace Tarvoni
