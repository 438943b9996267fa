#pragma once
// Annotation records exchanged with the caller. Every pointer stays owned by
// the document. Texts given in two forms are set in at most one of them.

#include <cstdint>

namespace Tarvoni {

struct TPDFAnnotation {
  std::int32_t Type;
  std::uint8_t Deleted;
  double BBox[4];  // Left, Bottom, Right, Top
  double BorderWidth;
  std::uint32_t BorderColor;
  std::int32_t BorderStyle;
  std::uint32_t BackColor;
  std::int32_t Handle;
  const char* AuthorA;
  const std::uint16_t* AuthorW;
  const char* ContentA;
  const std::uint16_t* ContentW;
  const char* NameA;
  const std::uint16_t* NameW;
  const char* SubjectA;
  const std::uint16_t* SubjectW;
  std::int32_t PageNum;
  std::int32_t HighlightMode;
};

// A point of an ink list, polygon or set of quadrilaterals.
struct TFltPoint {
  float x;
  float y;
};

// One ink list of an ink annotation: Count values, x and y in turn.
struct TPDFInkList {
  const float* Values;
  std::uint32_t Count;
};

struct TPDFAnnotationEx {
  std::int32_t Type;
  std::uint8_t Deleted;
  double BBox[4];
  float BorderWidth;
  std::uint32_t BorderColor;
  std::int32_t BorderStyle;
  std::uint32_t BackColor;
  std::int32_t Handle;
  const char* AuthorA;
  const std::uint16_t* AuthorW;
  const char* ContentA;
  const std::uint16_t* ContentW;
  const char* NameA;
  const std::uint16_t* NameW;
  const char* SubjectA;
  const std::uint16_t* SubjectW;
  std::uint32_t PageNum;
  std::int32_t HighlightMode;
  std::int32_t DestPage;
  double DestPos[4];
  std::int32_t DestType;
  const char* DestFile;
  std::int32_t Icon;
  const char* StampName;
  std::uint32_t AnnotFlags;
  const char* CreateDate;
  const char* ModDate;
  std::uint8_t Grouped;
  std::uint8_t Open;
  std::int32_t Parent;
  std::int32_t PopUp;
  const char* State;
  const char* StateModel;
  std::int32_t EmbeddedFile;
  const char* Subtype;
  std::uint32_t PageIndex;
  std::uint8_t MarkupAnnot;
  float Opacity;
  const float* QuadPoints;
  std::uint32_t QuadPointsCount;
  const float* DashPattern;
  std::uint32_t DashPatternCount;
  const char* Intent;
  std::int32_t LE1;
  std::int32_t LE2;
  const float* Vertices;
  std::uint32_t VerticesCount;
  std::uint8_t Caption;
  float CaptionOffsetX;
  float CaptionOffsetY;
  std::int32_t CaptionPos;
  float LeaderLineLen;
  float LeaderLineExtend;
  float LeaderLineOffset;
  std::int32_t BorderEffect;
  const char* RichStyle;
  const char* RichText;
  const TPDFInkList* const* InkList;  // InkListCount entries; a null entry is unreadable
  std::uint32_t InkListCount;
  std::int32_t OC;
  const float* RD;  // Left, Bottom, Right, Top, or null
  std::int32_t Rotate;
};

// Caption and leader-line parameters of a line annotation. StructSize is the
// size of this record.
struct TLineAnnotParms {
  std::int32_t StructSize;
  std::int32_t Caption;
  float CaptionOffsetX;
  float CaptionOffsetY;
  std::int32_t CaptionPos;
  float LeaderLineLen;
  float LeaderLineExtend;
  float LeaderLineOffset;
};

// The strings of an annotation SetAnnotString sets (its StringType).
enum TAnnotString : std::int32_t {
  asAuthor = 0, asContent = 1, asName = 2, asSubject = 3, asRichStyle = 4, asRichText = 5,
};

// Review states SetAnnotMigrationState gives a note (State).
enum TAnnotState : std::int32_t {
  asNone = 0, asAccepted = 1, asRejected = 2, asCancelled = 3, asCompleted = 4, asCreateReply = 5,
};

// A handle with this bit names an annotation where a field or an embedded
// file is expected (SetFieldOrientation, the embedded-file queries).
constexpr std::int32_t PDF_ANNOT_INDEX = 0x40000000;

// The date SetAnnotOrFieldDate sets (Type).
enum TAnnotDateType : std::int32_t { dtCreationDate = 0, dtModDate = 1 };

// Caption position of a line annotation (SetLineAnnotParms).
enum TLineCaptionPos : std::int32_t { cpInline = 0, cpTop = 1 };

}  // namespace Tarvoni
