#pragma once

#include <cstdint>
#include <string>

#include "foundation/drv_base_object.h"
#include "foundation/drv_compr_stream.h"
#include "foundation/drv_string.h"

namespace Tarvoni {

class CPDF;
class IObjectWriter;

// PDF font flags of a descriptor's /Flags.
enum TFontDescFlag : std::uint32_t {
  fdFixedPitch = 1,
  fdSerif = 2,
  fdSymbolic = 4,
  fdNonsymbolic = 0x20,
  fdItalic = 0x40,
};

// An embedded font program: the stream and the keys of its dictionary.
class CPDFFontFile : public DOCDRV::CStreamObj {
 public:
  static constexpr std::int32_t kTypeCode = 42;
  // Under which key of the descriptor the program is written.
  enum TFileKind : std::int32_t { fkType1 = 0, fkTrueType = 1, fkFontFile3 = 2 };

  explicit CPDFFontFile(std::uint32_t growBy = 128) noexcept : DOCDRV::CStreamObj(growBy) {
    SetTypeCode(kTypeCode);
  }

  std::int32_t FileKind = fkType1;
  std::int32_t Length1 = 0;
  std::int32_t Length2 = 0;
  std::int32_t Length3 = 0;
  DOCDRV::CStreamObj* Metadata = nullptr;  // belongs to the document
  std::int32_t Subtype = 9;                // ffs constants; 9: no /Subtype
  // The stream's /Subtype said /OpenType, whatever its data turned out to be.
  bool OpenTypeLabel = false;
  CPDFFontFile* NextFile = nullptr;        // link in the document's font-file list

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

// A font descriptor as kept from an imported font dictionary (or made for a
// font written by the engine); shared between fonts by a reference count.
class CPDFFontDescriptor : public DOCDRV::CBaseObject {
 public:
  static constexpr std::int32_t kTypeCode = 41;

  CPDFFontDescriptor() noexcept : DOCDRV::CBaseObject(kTypeCode) {}

  float Ascent = 0;
  float AvgWidth = 0;
  float CapHeight = 0;
  DOCDRV::CString CharSet;
  DOCDRV::CStreamObj* CIDSet = nullptr;  // belongs to the document
  float Descent = 0;
  std::uint32_t Flags = 0;
  float FontBBox[4] = {0, 0, 0, 0};
  DOCDRV::CString FontFamily;
  CPDFFontFile* FontFile = nullptr;  // belongs to the document
  std::string FontName;              // with the leading slash; empty when absent
  std::string FontStretch;           // name without slash, empty when absent
  float FontWeight = 0;
  float ItalicAngle = 0;
  std::string Lang;  // name without slash, empty when absent
  float Leading = 0;
  float MaxWidth = 0;
  float MissingWidth = 0;
  CPDFFontDescriptor* Next = nullptr;
  DOCDRV::CString Panose;
  std::int32_t RefCount = 1;
  float StemH = 0;
  float StemV = 0;
  float XHeight = 0;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  // Writes the descriptor object, then its CIDSet and font file.
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
  // A FontName that is not valid UTF-8 becomes "/UnknownFont".
  void CheckFontName();

  // Splits a PDF font name into its family and an engine style word, with
  // this descriptor's weight, italic flag and FontName taken into account.
  // family receives at most 127 bytes and a terminator (may be null).
  // True when style words were separated from the family.
  bool ParseFontName(const char* name, std::uint32_t length, char* family,
                     std::uint32_t& style) const;
  // Recognises italic and weight words at the end of the text; returns the
  // number of characters they take.
  std::uint32_t ParseStyleSuffix(const char* text, std::uint32_t length,
                                 std::uint32_t& style) const;
};

// The standard font that stands in for an imported font without program:
// by alias family and style, by exact name, or by the descriptor's flags.
// descriptor may be null. byName, when given, tells whether the name or an
// alias of it chose the font (false: only the flags did).
std::int32_t GetStdFontSubstitute(const char* name, std::uint32_t length,
                                  const CPDFFontDescriptor* descriptor, bool* byName = nullptr);

// Whether a name's text is well-formed UTF-8 (names that are not are
// written as "/UnknownFont").
bool IsValidUTF8(const std::string& text) noexcept;

}  // namespace Tarvoni
