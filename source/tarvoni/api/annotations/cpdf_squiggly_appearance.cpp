// The appearance of squiggly underlines: a zig-zag tiling pattern in the
// annotation's colour fills a band along the bottom of each quadrilateral.
#include <algorithm>
#include <memory>

#include "foundation/drv_exception.h"
#include "tarvoni/annotations/appearance/pdf_markup_geometry.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_pattern.h"

namespace Tarvoni {

namespace {
// The zig-zag cell: one tooth 10 wide and 10 high in a cell of 10 x 12,
// repeated every 10 units across and 13 up (one row shows in a band).
constexpr float kCellWidth = 10, kCellHeight = 12, kCellStepX = 10, kCellStepY = 13;
// The band is this much narrower in cells than its text is long.
constexpr double kCellAspect = 0.5695;

double Component(std::uint32_t value, int shift) { return static_cast<double>((value >> shift) & 0xFF) / 255.0; }
} // namespace

void CPDF::DrawSquiggles(const CPDFHighlightAnnot& annot, CPDFTemplate& tpl, DOCDRV::CStream& out) {
  if (annot.Color.IsNone()) return;
  const std::vector<TSquiggleBand> bands = SquiggleBands(annot.QuadPoints);
  if (bands.empty()) return;
  CPDFDocument& doc = Doc();
  // An uncoloured pattern takes its colour where it is used, in the pattern
  // colour space over the annotation colour's device space.
  const std::int32_t kind = annot.Color.Space == 0 ? esDeviceRGB : annot.Color.Space == 1 ? esDeviceCMYK : esDeviceGray;
  IPDFColorSpace* base = m_ColorSpaces.Device(kind);
  IPDFColorSpace* space = nullptr;
  for (std::int32_t i = 0; i < m_ColorSpaces.Count() && !space; ++i) {
    IPDFColorSpace* candidate = m_ColorSpaces.At(i);
    if (candidate->Kind() == esPattern && candidate->GetAlternate() == base) space = candidate;
  }
  if (!space) space = m_ColorSpaces.At(m_ColorSpaces.Add(std::make_unique<CPatternColorSpace>(base)));
  if (!space) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);

  auto* cell = new CPDFPattern(doc.Patterns.Count());
  if (!doc.Patterns.AddOwned(cell)) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  std::int32_t rc = cell->SetRandomName("PT");
  if (rc < 0) throw DOCDRV::CDrvException(rc);
  cell->SetTiling(ptUnColored, ttFastConstSpacing, kCellWidth, kCellHeight);
  cell->SetSteps(kCellStepX, kCellStepY);
  cell->SetColorSpace(space);
  DOCDRV::CStreamObj* cellContent = NewStreamObject(128);
  if (!cellContent) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  cell->AddContentStream(cellContent);
  Put(*cellContent, "1 w\n1 J\n1 j\n10 M\n0 1 m\n5 11 l\n10 1 l\nS\n");
  cell->SetUsed();

  const std::uint32_t v = annot.Color.Value;
  for (const TSquiggleBand& b : bands) {
    // A template of whole cells, k x W x 0.5695 wide and one cell high,
    // filled with the pattern, then shrunk onto the band.
    const double width = b.k * b.W * kCellAspect;
    CPDFTemplate* strip = NewTemplate();
    strip->SetBoundingBox(TPDFRect{0, 0, static_cast<float>(width), kCellHeight});
    DOCDRV::CStreamObj* content = NewStreamObject(128);
    if (!content) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    strip->AddContentStream(content);
    strip->AddResource(space);
    strip->AddResource(cell);
    PutF(*content, "%n cs\n", CurrentName(space));
    if (kind == esDeviceRGB)
      PutF(*content, "%f %f %f ", Component(v, 0), Component(v, 8), Component(v, 16));
    else if (kind == esDeviceCMYK)
      PutF(*content, "%f %f %f %f ", Component(v, 24), Component(v, 16), Component(v, 8), Component(v, 0));
    else
      PutF(*content, "%f ", Component(v, 0));
    PutF(*content, "%n scn\n0 0 %f %f re\nf\n", CurrentName(cell), width, static_cast<double>(kCellHeight));
    strip->SetUsed();
    tpl.AddResource(strip);
    double y1 = 0, y2 = 0;
    SquiggleBandBox(b, y1, y2);
    PutF(out, "q\n%f %f %f %f %f %f cm\n", b.c, b.s, -b.s, b.c, b.ox, b.oy);
    PutF(out, "%f 0 0 %f 0 %f cm\n%n Do\nQ\n", b.W / width, (y2 - y1) / kCellHeight, y1, CurrentName(strip));
  }
}

} // namespace Tarvoni
