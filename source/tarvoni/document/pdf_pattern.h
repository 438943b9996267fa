#pragma once

#include <cstdint>

#include "tarvoni/document/pdf_template.h"

namespace Tarvoni {

// Pattern kinds (host constants pt*) and tiling types (tt*).
enum TPatternType : std::int32_t { ptColored = 0, ptUnColored = 1, ptShadingPattern = 2 };
enum TTilingType : std::int32_t { ttConstSpacing = 0, ttNoDistortion = 1, ttFastConstSpacing = 2 };

// A tiling pattern: a template whose content is repeated to paint an area.
// A coloured pattern carries its own colours; an uncoloured one paints in
// the colour given where it is used, in the base space of its pattern
// colour space. A shading pattern paints with a shading instead of a cell;
// it lists the shading among its resources so that it is numbered and
// written with it, but writes no /Resources of its own.
class CPDFPattern : public CPDFTemplate {
 public:
  explicit CPDFPattern(std::int32_t handle);
  ~CPDFPattern() override;

  // Stores kind and tiling type and sets the cell box to 0 0 width height.
  void SetTiling(std::int32_t kind, std::int32_t tilingType, float width, float height) noexcept;
  // The cell box as given, of any size (cells smaller than a unit are
  // scaled up by the pattern matrix).
  void SetCellBox(const TPDFRect& box) noexcept { m_MediaBox = box; }
  // Steps between cells; with either of them 0 the box size is used.
  void SetSteps(float x, float y) noexcept {
    m_XStep = x;
    m_YStep = y;
  }
  float XStep() const noexcept { return m_XStep; }
  float YStep() const noexcept { return m_YStep; }
  std::int32_t Kind() const noexcept { return m_Kind; }
  std::int32_t TilingType() const noexcept { return m_TilingType; }
  // The pattern colour space an uncoloured pattern is used with (owned by
  // the engine's colour-space list), or null.
  void SetColorSpace(DOCDRV::CBaseResource* space) noexcept { m_ColorSpace = space; }
  DOCDRV::CBaseResource* ColorSpace() const noexcept { return m_ColorSpace; }
  // Makes this a shading pattern that paints with the shading (owned by
  // the document); graphics state parameters (/ExtGState) are optional.
  void SetShading(DOCDRV::CBaseResource* shading, DOCDRV::CBaseResource* extGState);
  // The shading of a shading pattern and its graphics state, or null.
  DOCDRV::CBaseResource* Shading() const noexcept { return m_Shading; }
  DOCDRV::CBaseResource* ExtGState() const noexcept { return m_ExtGState; }

  // Paints the same and is written the same: kind, tiling type, cell box,
  // steps and matrix equal, the same shading, graphics state, colour space
  // and resource objects, equal content and equal extra entries.
  bool IsSameAs(const CPDFPattern& other) const;

  // Writes the pattern once: its dictionary, resources and content.
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

 private:
  std::int32_t m_Kind = ptColored;
  std::int32_t m_TilingType = ttNoDistortion;
  float m_XStep = 0;
  float m_YStep = 0;
  DOCDRV::CBaseResource* m_ColorSpace = nullptr;
  DOCDRV::CBaseResource* m_Shading = nullptr;
  DOCDRV::CBaseResource* m_ExtGState = nullptr;

  void WriteShadingPattern(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number);
};

} // namespace Tarvoni
