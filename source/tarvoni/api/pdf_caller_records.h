#pragma once
// Records the caller allocates and the engine fills or reads, with the
// checks that keep the engine inside them: a record with a size word says
// how much of it the caller owns, and the engine reads or writes no further.
//
// Sizes are those of this build (sizeof and offsetof), never fixed byte
// counts: with 64-bit pointers a record is longer than with 32-bit ones, and
// a size taken over from a 32-bit layout would let the engine write past the
// caller's record.

#include <cstddef>
#include <cstdint>

#include "foundation/drv_exception.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/pdf_field_types.h"
#include "tarvoni/api/pdf_layer_types.h"
#include "tarvoni/api/pdf_measure_types.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/document/pdf_template.h"

namespace Tarvoni {

// "Structure size must be set to sizeof(StructureName)!"
using EngineErr::kErrStructSize;

// The full description of a form field. The caller sets StructSize to the
// size of the version it wants (FieldExVersionSize); the engine fills the
// fields up to that size and no further. Texts come in two forms of which at
// most one is set; handles are engine objects owned by the document.
struct TPDFFieldEx {
  std::int32_t StructSize;
  std::uint8_t Deleted;
  double BBox[4];  // Left, Bottom, Right, Top
  std::int32_t FieldType;
  std::int32_t GroupType;
  std::int32_t Handle;
  std::int32_t BackColor;
  std::int32_t BackColorSP;
  std::int32_t BorderColor;
  std::int32_t BorderColorSP;
  std::int32_t BorderStyle;
  float BorderWidth;
  float CharSpacing;
  std::uint8_t Checked;
  std::int32_t CheckBoxChar;
  std::int32_t DefState;
  const char* DefValueA;
  const std::uint16_t* DefValueW;
  const void* IEditFont;
  const char* EditFont;
  std::int32_t ExpValCount;
  const char* ExpValueA;
  const std::uint16_t* ExpValueW;
  std::int32_t FieldFlags;
  const void* IFieldFont;
  const char* FieldFont;
  std::int32_t Reserved;  // not written by the fillers
  double FontSize;
  const char* FieldNameA;
  const std::uint16_t* FieldNameW;
  std::int32_t HighlightMode;
  std::uint8_t IsCalcField;
  const char* MapNameA;
  const std::uint16_t* MapNameW;
  std::int32_t MaxLen;
  const void* const* Kids;  // KidCount field handles
  std::int32_t KidCount;
  const void* IParent;
  std::int32_t PageNum;  // -1 without a page
  std::int32_t Rotate;
  std::int32_t TextAlign;
  std::int32_t TextColor;
  std::int32_t TextColorSP;
  float TextScaling;
  const char* ToolTipA;
  const std::uint16_t* ToolTipW;
  const char* UniqueNameA;
  const std::uint16_t* UniqueNameW;
  const char* ValueA;
  const std::uint16_t* ValueW;
  float WordSpacing;
  std::int32_t PageIndex;
  // version 2
  const void* IBarcode;
  const void* ISignature;
  // version 3
  const char* ModDate;
  std::int32_t CaptionPos;
  // version 4
  const char* DownCaptionA;
  const std::uint16_t* DownCaptionW;
  std::int32_t DownImage;
  const char* RollCaptionA;
  const std::uint16_t* RollCaptionW;
  std::int32_t RollImage;
  const char* UpCaptionA;
  const std::uint16_t* UpCaptionW;
  std::int32_t UpImage;
  std::int32_t OC;  // a group's handle, or a membership dictionary's ORed with kOCMembershipFlag
};

constexpr std::int32_t kFieldExNewestVersion = 4;

// The size of a version of TPDFFieldEx (1 to 4); 0 for any other.
constexpr std::size_t FieldExVersionSize(std::int32_t version) noexcept {
  switch (version) {
    case 1: return offsetof(TPDFFieldEx, IBarcode);
    case 2: return offsetof(TPDFFieldEx, ModDate);
    case 3: return offsetof(TPDFFieldEx, DownCaptionA);
    case 4: return sizeof(TPDFFieldEx);
    default: return 0;
  }
}

// The version of a field record by its size word: 1 to 4, or kErrStructSize
// for a null record or a size that is no version's.
std::int32_t FieldExVersion(const TPDFFieldEx* record) noexcept;

// The records with a size word and the size each must have.
enum class TCallerRecord : std::int32_t {
  OCGContUsage,  // at least sizeof(TPDFOCGContUsage)
  NumberFormat,  // at least sizeof(TPDFNumberFormat)
  Measure,       // at least sizeof(TPDFMeasure)
  SigDict,       // exactly sizeof(TPDFSigDict)
  Barcode,       // exactly sizeof(TPDFBarcode)
};

// True when the record is there and its size word fits its kind.
bool CallerRecordFits(TCallerRecord kind, const void* record) noexcept;

// Puts an optional-content usage record into its nothing-set state, keeping
// its size word; false (record untouched) for null or a short record.
bool InitOCGContUsageRecord(TPDFOCGContUsage* record) noexcept;

// The OR mark of a membership dictionary's handle among layer handles.
constexpr std::int32_t kOCMembershipFlag = 0x40000000;

// Flat entries (a null argument gives 0).
// The version of a TPDFFieldEx by its size; kErrStructSize for no version's.
std::int32_t GetStructVersion(const void* record);
// Marks every field of a graphics-state record as not set; 1, or 0 for null.
std::int32_t InitExtGState(TPDFExtGState* record);
// Puts a usage record into its initial state; 1, or 0 for null or too short.
std::int32_t InitOCGContUsage(TPDFOCGContUsage* record);
// Readers of engine objects the records above and the document's queries
// hand out as handles (measures, number formats, point data, ink lists,
// layers, colour spaces, barcode and signature fields). A handle must come
// from a record the engine filled since the object last changed. 1 when the
// record or outputs were filled, else 0 (record untouched).
struct TPDFBarcode;
struct TPDFSigDict;
// A field (the handles of kids, parents and form actions) in the version
// its record's size names; 0, reporting nothing, for a size that is none.
std::int32_t GetFieldExFromHandle(const void* field, TPDFFieldEx* record);
struct TPDFColorSpaceObj;
// A number format: C, D, F, FD, O and the five texts; the record is zeroed
// first (its size word kept). 0 for a record shorter than TPDFNumberFormat.
std::int32_t GetNumberFormatObj(const void* format, TPDFNumberFormat* record);
// A rectilinear measure fills the number formats, ratio, origin and CXY,
// a geospatial one the bounds, coordinate systems, points and (with more
// than two of them) the three preferred units; IsRectilinear tells which.
std::int32_t GetMeasureObj(const void* measure, TPDFMeasure* record);
// The signature dictionary of a signature field; a field not signed yet
// fills null and 0 values (its signing time aside). The record's size must be
// sizeof(TPDFSigDict).
std::int32_t GetSigDict(const void* signatureField, TPDFSigDict* record);
// The barcode parameters of a barcode field; the size must be sizeof(TPDFBarcode).
std::int32_t GetBarcodeField(const void* barcodeField, TPDFBarcode* record);
// A colour space described as GetColorSpaceObj does; 0 when a profile or
// table stream cannot be decoded.
std::int32_t GetColorSpaceObjEx(const void* colorSpace, TPDFColorSpaceObj* record);
// Point data: its subtype and number of arrays (the smaller of its name and
// array counts); then each array's data type, values and value count.
std::int32_t GetPtDataObj(const void* pointData, const char** subtype, std::uint32_t* count);
std::int32_t GetPtDataArray(const void* pointData, std::uint32_t index, const char** dataType,
                            const float** values, std::uint32_t* count);
// One ink list of an ink annotation record: its values (x and y in turn).
std::int32_t GetInkList(const void* inkList, const float** points, std::uint32_t* count);
// The handle of a layer object: a group's handle, or a membership
// dictionary's ORed with kOCMembershipFlag; an error code for null or
// another kind of object.
std::int32_t GetOCHandle(const void* oc);

// Copies the box of a page or template (pb* type) into rect and returns 1;
// a box the object does not have or an unknown type clears rect and gives 0.
std::int32_t GetPageBBox(const CPDFTemplate* page, std::int32_t boxType, TPDFRect* rect);
// The stored rotation of a page or template in degrees; 0 for null.
std::int32_t GetPageOrientation(const CPDFTemplate* page);

}  // namespace Tarvoni
