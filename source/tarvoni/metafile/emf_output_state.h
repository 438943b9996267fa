#pragma once

// The PDF side of the metafile converter: the graphics-state values last
// written to the content stream, the open figure and the path bracket, and
// the "q"/"Q" levels opened for clipping. Only values that changed are
// written, and only when something is painted with them.

#include <cstdint>
#include <string>
#include <vector>

#include "tarvoni/metafile/emf_dc_state.h"
#include "tarvoni/metafile/emf_path_buffer.h"

namespace DOCDRV {
class CBaseResource;
class CStream;
}

namespace Tarvoni {

// Makes the pattern resources that brushes and pens with a pattern paint
// with (the converter, which reaches the engine's document).
class IEMFPatterns {
 public:
  // The pattern of the paint drawn in the colour, added to the resources of
  // the page; null when none can be made (the colour is painted instead).
  virtual DOCDRV::CBaseResource* PaintPattern(const TEMFPaintPattern& paint, std::uint32_t color) = 0;

 protected:
  ~IEMFPatterns() = default;
};

// Graphics-state values last written to one content level.
struct CEMFWrittenState {
  std::string Dash;
  // The pattern selected as fill or stroke colour, null for a colour.
  const DOCDRV::CBaseResource* FillPattern = nullptr;
  const DOCDRV::CBaseResource* StrokePattern = nullptr;
  std::uint32_t FillColor = 0xFFFFFFF1u;  // unknown: never equals a GDI colour
  std::uint32_t StrokeColor = 0xFFFFFFF1u;
  std::int32_t LineCap = -1;
  std::int32_t LineJoin = -1;
  double LineWidth = -1;
  float MiterLimit = -1;
  // The text state ("Tc", "Tw", "Tz", "Tr"), which outlives text objects.
  double CharSpacing = 0, WordSpacing = 0, HorzScaling = 100;
  std::int32_t RenderMode = 0;
};

// The graphics state the page's own content left when a metafile is
// inserted: the conversion starts from it, so every value the metafile
// draws with and the page set otherwise is written again (a dashed page
// line or stretched page text does not carry into the drawing).
struct TEMFPageState {
  std::int32_t LineCap = 0, LineJoin = 0;
  double LineWidth = 1, MiterLimit = 10;
  bool Solid = true;  // no dash, or none known to be set
  double CharSpacing = 0, WordSpacing = 0, HorzScaling = 100;
  std::int32_t RenderMode = 0;
  // The page's fill and stroke colours as the GDI colours that would be
  // written for them; -1 where the page's colour is none of these.
  std::int64_t FillColor = -1, StrokeColor = -1;
};

class CEMFOutputState {
 public:
  CEMFOutputState(DOCDRV::CStream& stream, CEMFDCState& dc) : m_Stream(stream), m_DC(dc) {}

  // Where brushes and pens with a pattern get it; without, they paint in
  // their colour.
  void SetPatterns(IEMFPatterns* patterns) noexcept { m_Patterns = patterns; }

  // Starts from the page's state (before anything is converted).
  void ApplyMetafileState(const TEMFPageState& page) noexcept;
  // Writes the text state of a run inside its text object: the character
  // spacing, horizontal scaling and render mode given, no word spacing.
  void WriteTextState(double charSpacing, double horzScaling, std::int32_t renderMode);
  // The stroke of emulated bold text: solid, in the colour, that wide.
  void WriteOutlineState(std::uint32_t color, double width);

  // 0 RGB, 1 CMYK, 2 gray.
  void SetColorModel(std::int32_t model) noexcept { m_ColorModel = model; }
  std::uint32_t ConvertColor(std::uint32_t colorRef) const noexcept;

  // The transformation from logical units to PDF user space.
  void SetMatrix(const double* m) noexcept;
  const double* Matrix() const noexcept { return m_Matrix; }
  void Transform(double x, double y, double& ox, double& oy) const noexcept;
  // Scale of a unit length under the matrix.
  double LineWidthScale() const noexcept { return m_LineWidthScale; }

  // Path building in logical units.
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  // Starts a figure at (x, y) unless a pending move or a figure in progress
  // provides the start.
  void StartFigureAt(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  // A curve whose second control point is its end point (a "y" element).
  void CurveToY(double x1, double y1, double x3, double y3);
  // The drawing now stands at (x, y), reached by segments a record appended
  // to the current buffer itself: it becomes the current position, and no
  // move is pending (the next line goes on from there).
  void SetPosition(double x, double y) noexcept {
    m_PosX = x;
    m_PosY = y;
    m_HasPosition = true;
    m_MovePending = false;
  }
  void AddRect(double x1, double y1, double x2, double y2) { AddRectTo(*m_Current, x1, y1, x2, y2); }
  // A rectangle of the open figure even while a path bracket is open (the
  // records that paint regions and bitmaps are no part of paths).
  void AddRectToFigure(double x1, double y1, double x2, double y2) { AddRectTo(m_Figure, x1, y1, x2, y2); }
  void ClosePath() { m_Current->ClosePath(); }
  CPathBuffer& Current() noexcept { return *m_Current; }
  CPathBuffer& Figure() noexcept { return m_Figure; }
  bool InBracket() const noexcept { return m_Current == &m_Bracket; }

  // While set, long figures are not split into pieces (a polygon is
  // filled as one shape; only open lines may be drawn in pieces).
  void KeepFigureWhole(bool keep) noexcept { m_KeepWhole = keep; }
  void BeginPath();
  void EndPath() noexcept { m_Current = &m_Figure; }
  void AbortPath() noexcept {
    m_Bracket.Clear();
    m_Current = &m_Figure;
  }
  // The bracket receives segments again (after a clip that used its path
  // while the bracket stayed open).
  void ResumeBracket() noexcept { m_Current = &m_Bracket; }

  // Painting of the open figure.
  void FlushFigure();
  void FillFigure();
  // Fills the open figure with a pattern resource the caller made (already
  // in the page's resources) instead of the brush.
  void FillFigureWithPattern(DOCDRV::CBaseResource* pattern);
  void PaintClosedFigure();
  // Painting of the path bracket.
  void StrokePath();
  void FillPath();
  void StrokeAndFillPath();
  void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t color);

  void WriteFillColor(std::uint32_t color);
  void WriteStrokeColor(std::uint32_t color);
  void WriteFillState();
  void WriteStrokeState();

  // Save levels: "q" with the written state kept, "Q" with it restored.
  void SaveState();
  void RestoreState();
  void UnwindStates();
  std::int32_t Depth() const noexcept { return static_cast<std::int32_t>(m_States.size()); }
  // Closes the clip levels opened at the current device-context level.
  void RestoreToDCLevel(CEMFDCState& level);
  // Writes the clip region in a new level counted at `level`.
  void ApplyClipRegion(CEMFDCState& level);
  // The bracket path as polygons (in PDF user space); empties the bracket.
  CPathBuffer& Bracket() noexcept { return m_Bracket; }

  DOCDRV::CStream& Stream() noexcept { return m_Stream; }
  const DOCDRV::CStream& Stream() const noexcept { return m_Stream; }
  // The fill colour last written (never a GDI colour while a pattern or
  // nothing known is the fill).
  // The character spacing ("Tc") the content has now.
  double WrittenCharSpacing() const noexcept { return m_Page.CharSpacing; }
  std::uint32_t WrittenFillColor() const noexcept {
    return m_Page.FillPattern ? 0xFFFFFFF1u : m_Page.FillColor;
  }
  void InvalidateColors() noexcept {
    m_Page.FillColor = m_Page.StrokeColor = 0xFFFFFFF1u;
    m_Page.FillPattern = m_Page.StrokePattern = nullptr;
  }

 private:
  void AddRectTo(CPathBuffer& path, double x1, double y1, double x2, double y2);
  // Selects a pattern as fill or stroke colour unless it is selected.
  void SelectPattern(DOCDRV::CBaseResource* pattern, bool stroke);
  void WriteColor(std::uint32_t color, bool stroke);
  // Selects the pattern of the paint as fill or stroke colour; false when
  // there is none to select.
  bool WritePattern(const TEMFPaintPattern& paint, std::uint32_t color, bool stroke);
  // Fills (and with `stroke` strokes) the path with the brush of the device
  // context, then empties it.
  void PaintWithBrush(CPathBuffer& path, bool stroke);
  void Paint(CPathBuffer& path, const char* op);
  const char* FillOp(const char* nonZero, const char* evenOdd) const noexcept {
    return (m_DC.DCFlags & dcAlternateFill) ? evenOdd : nonZero;
  }

  DOCDRV::CStream& m_Stream;
  CEMFDCState& m_DC;
  std::int32_t m_ColorModel = 0;
  double m_Matrix[6] = {1, 0, 0, 1, 0, 0};
  double m_LineWidthScale = 1;
  IEMFPatterns* m_Patterns = nullptr;
  CPathBuffer m_Figure, m_Bracket;
  CPathBuffer* m_Current = &m_Figure;
  bool m_KeepWhole = false;
  double m_PosX = 0, m_PosY = 0;
  bool m_HasPosition = false, m_MovePending = false;
  CEMFWrittenState m_Page;
  std::vector<CEMFWrittenState> m_States;
};

} // namespace Tarvoni
