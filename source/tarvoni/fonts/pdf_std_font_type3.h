#pragma once

// A standard font written as a Type 3 font: one glyph procedure per glyph
// that the font's codes reach, drawing the glyph's outline (taken from the
// installed program that stands in for the standard font) in a 1000-unit
// glyph space, with the standard font's widths and its codes named by a
// /Differences encoding. Conformance levels that require embedded glyphs
// take it where no program of the font may be embedded.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace DOCDRV {
class CErrLog;
class CStream;
} // namespace DOCDRV

namespace Tarvoni {

class CPDFStdFont;
class IObjectWriter;

class CStdFontType3 {
 public:
  // The glyph procedures of every code of a loaded standard font; null
  // with the reason in `error` when no outline program is installed for it
  // or an outline cannot be read.
  static std::unique_ptr<CStdFontType3> Build(CPDFStdFont& font, DOCDRV::CErrLog* log, std::int32_t& error);

  // Numbers the procedure streams after the font's own object.
  std::int32_t Number(std::int32_t next);
  // Writes the font dictionary (object `number`) and the procedures.
  void Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) const;

  std::uint32_t ProcedureCount() const noexcept { return static_cast<std::uint32_t>(m_Procs.size()); }

 private:
  struct TProc {
    std::string Name;     // glyph name without slash
    std::string Content;  // the glyph procedure
    std::int32_t Number = 0;
  };
  std::vector<TProc> m_Procs;        // one per glyph name
  std::int32_t m_ProcOfCode[256];    // index into m_Procs, -1 without glyph
  std::uint16_t m_Widths[256] = {};  // glyph-space widths
  double m_BBox[4] = {0, 0, 0, 0};
};

} // namespace Tarvoni
