#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_list.h"
#include "foundation/drv_stream.h"

namespace Tarvoni {

class CPDF;
class IObjectWriter;

// Base encodings of an encoding dictionary; beStandard means no
// /BaseEncoding key.
enum TBaseEncoding : std::int32_t {
  beWinAnsi = 0,
  beMacRoman = 1,
  beMacExpert = 2,
  beStandard = 3
};

// One run of a /Differences array: the first code and the glyph names of
// the codes that follow it (each with its leading slash).
struct TDiffRun {
  std::uint16_t FirstCode = 0;
  std::vector<std::string> Names;
};

// The encoding dictionary of a simple font. The document owns every
// encoding in its encoding list; fonts refer to them.
class CPDFEncoding : public DOCDRV::CBaseObject {
 public:
  static constexpr std::int32_t kTypeCode = 35;

  CPDFEncoding() noexcept : DOCDRV::CBaseObject(kTypeCode) {}

  std::int32_t BaseEncoding = beStandard;
  // Runs sorted by first code; empty when the dictionary has no /Differences.
  std::vector<TDiffRun> Differences;
  bool HasDifferences = false;
  // Set only on the document's shared encoding of the standard fonts, which
  // is written as a fixed body.
  bool StdFontMark = false;
  CPDFEncoding* Next = nullptr;

  // Whether the encoding gives every code what another gives it: the same
  // base encoding, and either neither has /Differences or both name the
  // same glyph for every code they name.
  bool Equals(const CPDFEncoding& other) const noexcept;

  // Engine code page of the base encoding: cp1252, Mac Roman, or Adobe
  // standard for everything else.
  std::int32_t GetCodePage() const noexcept;
  // Writes the key and the base encoding's name; nothing for beStandard.
  void WriteBaseEncoding(DOCDRV::CStream& out, const char* key) const;
  // Writes the dictionary object (encodings with /Differences only); 0.
  std::int32_t WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
  // Writes the fixed body of the standard fonts' encoding after its header.
  static void WriteStdFontBody(DOCDRV::CStream& out);

  // The run and position covering an 8-bit code, or false.
  bool FindName(std::uint32_t code, const std::string*& name) const noexcept;
  // True when a run names the code ".notdef", or when no run covers it and
  // the code is 0.
  bool IsNotDefCode(std::uint32_t code) const noexcept;
  bool IsNotDefDifference(std::uint32_t code) const noexcept;
  // Replaces the name a run gives the code (a slash is added when missing);
  // 1 when a run covers the code, else 0.
  std::int32_t SetDifferenceName(std::uint32_t code, const char* name);
  // Copies the name a run gives the code; 1 or 0.
  std::int32_t GetDifferenceName(std::uint32_t code, std::string& name) const;
};

// The document's one encoding of the standard fonts for new text (the
// one carrying StdFontMark), appended to the list when there is none yet.
// Throws -(E_FATAL_ERROR | 113) when out of memory.
CPDFEncoding* SharedStdFontEncoding(DOCDRV::CTList<CPDFEncoding>& encodings);

// Names of the 14 standard fonts by index 0 to 13 (without slash), null
// for another index.
const char* GetStdFontName(std::int32_t index) noexcept;
// The standard font a name stands for (exact comparison; a leading slash
// on either side is ignored), its common aliases included; -1 otherwise.
std::int32_t StdFontIndexFromName(const char* name, std::uint32_t length) noexcept;

}  // namespace Tarvoni
