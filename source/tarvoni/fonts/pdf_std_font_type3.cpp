/*
 * Turns a standard font into a Type 3 font whose glyphs are drawn by content streams. Build walks
 * the 256 codes of the font, maps each through Unicode to a glyph name, fetches that glyph's
 * outline from the installed substitute and stores one procedure per name, while collecting widths
 * and a common bounding box. Number must run before Write, because the dictionary refers to the
 * procedures by the object numbers given there. Write then emits the dictionary followed by the
 * procedure streams.
 */
#include "tarvoni/fonts/pdf_std_font_type3.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "font/drv_glyph_outline.h"
#include "font/drv_type1.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_compr_stream.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/fonts/pdf_std_font.h"
#include "tarvoni/fonts/pdf_std_font_data.h"
#include "tarvoni/fonts/pdf_std_font_substitute.h"

namespace Tarvoni {

namespace {

// "Cannot open font file!": the standard font has no installed program.
constexpr std::int32_t kNoOutlineProgram = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 211);

// With an empty op the text still ends in a blank, which is what separates the first two point
// pairs of a curve from the next one.
void AppendNumberPair(std::string& to, double x, double y, const char* op) {
  char text[80];
  std::snprintf(text, sizeof(text), "%.1f %.1f %s", x, y, op);
  to += text;
}

// The procedure of one glyph: d0 with the width, the outline as a path of
// contours each begun by its move (no closing operator), filled with the
// non-zero rule as the font program fills it.
std::string GlyphProcedure(const DRV_FONT::CGlyphOutline& outline, double scale, std::uint16_t width,
                           double (&box)[4], bool& boxStarted) {
  // An empty outline leaves just this line, for instance "278 0 d0", so a blank glyph still
  // advances.
  std::string proc = std::to_string(width) + " 0 d0\n";
  const auto& points = outline.Points();
  std::size_t p = 0;
  bool drawn = false;
  auto grow = [&](double x, double y) {
    // The flag belongs to the caller and lasts across glyphs. The first point of the whole font
    // seeds the box; starting from zeros would force the origin into it.
    if (!boxStarted) {
      box[0] = box[2] = x;
      box[1] = box[3] = y;
      boxStarted = true;
    }
    box[0] = std::min(box[0], x);
    box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x);
    box[3] = std::max(box[3], y);
  };
  for (DRV_FONT::TOutlineOp op : outline.Ops()) {
    switch (op) {
      case DRV_FONT::TOutlineOp::MoveTo:
      case DRV_FONT::TOutlineOp::LineTo: {
        if (p >= points.size()) return proc;
        const double x = points[p].X * scale, y = points[p].Y * scale;
        ++p;
        grow(x, y);
        AppendNumberPair(proc, x, y, op == DRV_FONT::TOutlineOp::MoveTo ? "m\n" : "l\n");
        drawn = true;
        break;
      }
      case DRV_FONT::TOutlineOp::CubicTo: {
        if (p + 3 > points.size()) return proc;
        // All three points grow the box, control points included. A cubic curve stays within the
        // hull of its points, so the box may be larger than the ink but does not cut it.
        for (int k = 0; k < 3; ++k) {
          const double x = points[p + k].X * scale, y = points[p + k].Y * scale;
          grow(x, y);
          AppendNumberPair(proc, x, y, k < 2 ? "" : "c\n");
        }
        p += 3;
        break;
      }
      case DRV_FONT::TOutlineOp::Close:
        // Nothing is written: the next move starts a new contour, and the
        // fill closes every open one.
        break;
    }
  }
  if (drawn) proc += "f\n";
  return proc;
}

} // namespace

std::unique_ptr<CStdFontType3> CStdFontType3::Build(CPDFStdFont& font, DOCDRV::CErrLog* log, std::int32_t& error) {
  error = 0;
  const std::int32_t index = font.GetStdFontIndex();
  DRV_FONT::IGlyphManager* glyphs = font.Glyphs();
  if (index < 0 || index >= static_cast<std::int32_t>(kStdFontCount) || !glyphs) {
    error = DOCDRV::E_UNKNOWN_ERROR;
    return nullptr;
  }
  DRV_FONT::TFontMetrics metrics{};
  std::unique_ptr<DRV_FONT::IGlyphManager> map;
  // Only the opened program is used from here on: outlines are looked up by glyph name, not
  // through map.
  std::unique_ptr<DRV_FONT::CType1> program =
      OpenStdFontSubstitute(index, index >= static_cast<std::int32_t>(kStdSymbol), metrics, map);
  if (!program) {
    error = kNoOutlineProgram;
    return nullptr;
  }
  // Converts program units to the 1000-unit glyph space: 2048 units per em give about 0.488. A
  // program reporting 0 is taken as 1000, which avoids dividing by zero.
  const double scale = 1000.0 / (program->UnitsPerEm() ? program->UnitsPerEm() : 1000);
  const TStdFontData& data = kStdFontData[index];
  auto result = std::make_unique<CStdFontType3>();
  // The array has no initializer, and -1 is the mark for a code without glyph that Write relies
  // on.
  std::fill(std::begin(result->m_ProcOfCode), std::end(result->m_ProcOfCode), -1);
  bool boxStarted = false;
  const std::uint16_t* table = font.GetCodeToUnicode();
  // Codes that are skipped keep -1 and width 0. The low-byte test on glyph 0 lets both U+0020 and
  // the symbol fonts' U+F020 through as the space.
  for (std::uint32_t code = 0; code < 256; ++code) {
    const std::uint16_t u = table[code];
    if (u == 0) continue;
    const std::uint16_t g = glyphs->GetGlyph(u);
    if (g >= font.GlyphCount()) continue;
    const char* name = data.GlyphNames[g];
    if (!name || !*name || std::strcmp(name, ".notdef") == 0) continue;
    // Glyph 0 is the space: other characters that end there have no glyph.
    if (g == 0 && (u & 0xFF) != 0x20) continue;
    result->m_Widths[code] = glyphs->GetCodeWidth(u);
    std::int32_t proc = -1;
    // Codes sharing a glyph name share one procedure, which keeps the /CharProcs keys unique. The
    // procedure takes its width from the first code that reached it.
    for (std::size_t i = 0; i < result->m_Procs.size(); ++i)
      if (result->m_Procs[i].Name == name) proc = static_cast<std::int32_t>(i);
    if (proc < 0) {
      DRV_FONT::CGlyphOutline outline;
      // A name the program lacks is no error: the outline stays empty and the procedure only
      // advances. A negative code from loading an outline, however, gives up the whole font.
      const std::int32_t found = program->FindGlyph(name);
      if (found >= 0) {
        // AdvanceX is in program units, so the standard width is divided by scale before the two
        // are compared: at 2048 units per em, a width of 500 becomes 1024.
        DRV_FONT::TGlyphMetrics glyphMetrics;
        const std::int32_t rc = program->LoadGlyphOutline(log, static_cast<std::uint32_t>(found), glyphMetrics, outline);
        if (rc < 0) {
          error = rc;
          return nullptr;
        }
        // The installed glyph keeps to the standard width the procedure advances by.
        DecodeFittedOutline(outline, glyphMetrics.AdvanceX, result->m_Widths[code] / scale);
      }
      TProc entry;
      entry.Name = name;
      entry.Content = GlyphProcedure(outline, scale, result->m_Widths[code], result->m_BBox, boxStarted);
      result->m_Procs.push_back(std::move(entry));
      proc = static_cast<std::int32_t>(result->m_Procs.size() - 1);
    }
    result->m_ProcOfCode[code] = proc;
  }
  if (result->m_Procs.empty()) {
    error = DOCDRV::E_UNKNOWN_ERROR;
    return nullptr;
  }
  return result;
}

std::int32_t CStdFontType3::Number(std::int32_t next) {
  // Procedures that already have a number keep it, so a repeated call uses up no further numbers.
  // Three new ones starting at 12 get 12, 13 and 14, and 15 is returned as the next free number.
  for (TProc& proc : m_Procs)
    if (proc.Number == 0) proc.Number = next++;
  return next;
}

void CStdFontType3::Write(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) const {
  // Trims unused codes at both ends. Build refuses a font without procedures, so at least one code
  // lies in the range.
  std::uint32_t first = 0, last = 255;
  while (first < 255 && m_ProcOfCode[first] < 0) ++first;
  while (last > first && m_ProcOfCode[last] < 0) --last;
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/Font/Subtype/Type3");
  // The casts drop fractions toward zero, so one unit is added on each side to keep the box around
  // the outlines: -10.4 becomes -11 and 700.3 becomes 701.
  PutF(out, "/FontBBox[%d %d %d %d]", static_cast<std::int32_t>(m_BBox[0] - 1),
       static_cast<std::int32_t>(m_BBox[1] - 1), static_cast<std::int32_t>(m_BBox[2] + 1),
       static_cast<std::int32_t>(m_BBox[3] + 1));
  // The counterpart of the scaling in Build: 1000 glyph units make one text unit.
  Put(out, "/FontMatrix[0.001 0 0 0.001 0 0]");
  PutF(out, "/FirstChar %d/LastChar %d", static_cast<std::int32_t>(first), static_cast<std::int32_t>(last));
  // Every code with a glyph is named; a run starts after each gap.
  Put(out, "/Encoding<</Type/Encoding/Differences[");
  bool inRun = false;
  for (std::uint32_t code = first; code <= last; ++code) {
    const std::int32_t proc = m_ProcOfCode[code];
    if (proc < 0) {
      inRun = false;
      continue;
    }
    // A number sets the code of the name after it, and further names count up from there. Codes
    // 32, 33 and 65 might give "32/space/exclam 65/A".
    if (!inRun) PutF(out, code == first ? "%d" : " %d", static_cast<std::int32_t>(code));
    inRun = true;
    const std::string& name = m_Procs[static_cast<std::size_t>(proc)].Name;
    PutName(out, name.data(), static_cast<std::uint32_t>(name.size()));
  }
  Put(out, "]>>/CharProcs<<");
  for (const TProc& proc : m_Procs) {
    PutName(out, proc.Name.data(), static_cast<std::uint32_t>(proc.Name.size()));
    PutF(out, " %R", proc.Number, 0);
  }
  Put(out, ">>/Resources<<>>/Widths[");
  // Needs one entry for every code from first to last, gaps included, since a width is found by
  // its distance from /FirstChar.
  for (std::uint32_t code = first; code <= last; ++code)
    PutF(out, code == first ? "%d" : " %d", static_cast<std::int32_t>(m_ProcOfCode[code] < 0 ? 0 : m_Widths[code]));
  Put(out, "]");
  WriteDictEnd(out);
  for (const TProc& proc : m_Procs) {
    DOCDRV::CStreamObj stream(static_cast<std::uint32_t>(proc.Content.size() + 16));
    if (stream.Write(proc.Content.data(), static_cast<std::uint32_t>(proc.Content.size())) < 0)
      throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    pdf.WriteObjHeader(out, proc.Number, 0);
    pdf.WriteStreamData(&stream, proc.Number, false);
  }
  // The results of the single writes to out are not looked at above, so its error state is checked
  // once here.
  if (out.GetError() < 0) throw DOCDRV::CDrvException(out.GetError());
}

} // namespace Tarvoni
