#pragma once

#include <agg_scanline_bin.h>
#include <agg_scanline_storage_bin.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "foundation/drv_exception.h"
#include "quelmir/image/qlm_image_painter.h"
#include "quelmir/image/qlm_image_plan.h"
#include "quelmir/pixfmt/qlm_pixel_formats.h"
#include "quelmir/raster/qlm_rasterizer.h"
#include "quelmir/raster/qlm_serialized_coverage.h"
#include "quelmir/scanline/qlm_scanline_rasterizer.h"

namespace ras {

// The rasterizer of one pixel format. Every drawing operation is compiled
// for the format's layout; per-pixel work happens only in the format's
// blend, per-span work in RenderSpans.
template <class PixFmt>
class CTRasterizer final : public IRasterizer {
 public:
  static constexpr bool kOneBit = std::is_same_v<PixFmt, CPixelFormat1Bit>;
  // Glyph coverage: covers per pixel, or bare runs in the 1-bit format.
  using CoverageStorage = std::conditional_t<kOneBit, agg::scanline_storage_bin, CClipMask>;

  explicit CTRasterizer(const TRasterizerSetup& setup) : IRasterizer(setup, PixFmt::kFamily) {
    m_StoredClip.SetId(CClipMask::kNone);
    m_PixFmt.out = setup.output;
    m_PixFmt.stored_clip = &m_StoredClip;
    if (PixFmt::kFormat == pxfGray) m_PixFmt.background = 0xFF;
    ResetCoverage();
    // Nothing is drawn before the first clip rectangle or page start.
    m_Ras.SetClipBox(0, 0, 0, 0);
    SetBaseClip(0, 0, int(Width()) - 1, int(Height()) - 1);
    ColorsChanged();
  }

  ~CTRasterizer() override { m_StoredClip.FreeAll(); }

  bool IsAntiAliasing() const override { return m_Ras.CoverageFunction() == CoverageAntiAliased; }
  void SetAntiAliasing(bool on) override {
    m_Ras.SetCoverageFunction(on ? CoverageAntiAliased : CoverageAliased);
  }
  void SetSoftMask(std::uint8_t* const* rows) override { m_PixFmt.soft_mask = rows; }

  void FillOutsideRect(const float outer[4], const float inner[4], std::uint32_t color) override {
    m_Ras.Reset();
    m_Ras.SetFillRule(FILL_EVEN_ODD);
    const TSolidColor c = UnpackColor(m_Family, color, 255);
    m_Ras.MoveTo(outer[0], outer[1]);
    m_Ras.LineTo(outer[2], outer[1]);
    m_Ras.LineTo(outer[2], outer[3]);
    m_Ras.LineTo(outer[0], outer[3]);
    m_Ras.ClosePolygon();
    m_Ras.MoveTo(inner[0], inner[1]);
    m_Ras.LineTo(inner[0], inner[3]);
    m_Ras.LineTo(inner[2], inner[3]);
    m_Ras.LineTo(inner[2], inner[1]);
    m_Ras.ClosePolygon();
    if (Sorted()) {
      Sweep(m_Ras, c);
      GrowDirtyRect(m_Ras.MinX(), m_Ras.MinY(), m_Ras.MaxX(), m_Ras.MaxY());
    }
  }

  std::int32_t FillPath(CCurveConverter& path, int fill_rule) override {
    m_Ras.Reset();
    m_Ras.SetFillRule(fill_rule ? FILL_EVEN_ODD : FILL_NONZERO);
    m_Ras.AddPath(path);
    const std::uint32_t count = path.Source() ? path.Source()->Count() : 0;
    if (!Sorted()) {
      // A rectangle of no area still paints a hairline.
      if (!IsRectangleFill(path)) return *m_AbortFlag;
      double x1 = 3.4028235e37, y1 = 3.4028235e37, x2 = -3.4028235e37, y2 = -3.4028235e37;
      path.Rewind();
      double x, y;
      for (unsigned cmd; (cmd = path.Vertex(&x, &y)) != PATH_STOP;) {
        if (!IsVertexCommand(cmd)) continue;
        x1 = std::fmin(x1, x), y1 = std::fmin(y1, y), x2 = std::fmax(x2, x), y2 = std::fmax(y2, y);
      }
      m_Ras.Reset();
      AddRect(x1 - 0.25, y1 - 0.25, x2 + 0.25, y2 + 0.25);
      if (!Sorted()) return *m_AbortFlag;
    }
    GrowDirtyRect(m_Ras.MinX(), m_Ras.MinY(), m_Ras.MaxX(), m_Ras.MaxY());
    Sweep(m_Ras, m_FillRecord);
    CountPath(count);
    return *m_AbortFlag;
  }

  std::int32_t StrokePath(bool dashed) override {
    const int rule = m_Ras.FillRule();
    m_Ras.SetFillRule(FILL_NONZERO);
    m_Ras.Reset();
    if (dashed && m_RendererDashedStroke && m_RendererStroke) {
      CopyStroke(m_RendererStroke->Generator(), m_RendererDashedStroke->generator());
      const CVisibleDashes visible(*this, m_RendererDashes, m_RendererDashedStroke->generator(), 0, 0);
      Feed(*m_RendererDashedStroke, 0, 0);
    } else if (m_RendererStroke) {
      Feed(*m_RendererStroke, 0, 0);
    }
    // Host updates follow the size of the renderer's path, as for fills:
    // the stroke outline has several times its vertices.
    const CPathStorage* path = m_RendererStroke ? m_RendererStroke->Path() : nullptr;
    const std::uint32_t vertices = path ? path->Count() : 0;
    if (Sorted()) {
      GrowDirtyRect(m_Ras.MinX(), m_Ras.MinY(), m_Ras.MaxX(), m_Ras.MaxY());
      Sweep(m_Ras, m_StrokeRecord);
      CountPath(vertices);
    }
    m_Ras.SetFillRule(rule);
    return *m_AbortFlag;
  }

  void StrokePathAt(bool dashed, double x, double y) override {
    const int rule = m_Ras.FillRule();
    m_Ras.Reset();
    m_Ras.SetFillRule(FILL_NONZERO);
    if (m_RendererStroke) {
      if (dashed) {
        CopyStroke(m_RendererStroke->Generator(), m_OwnDashedStroke.generator());
        const CVisibleDashes visible(*this, &m_OwnDash, m_OwnDashedStroke.generator(), x, y);
        Feed(m_OwnDashedStroke, x, y);
      } else {
        CopyStroke(m_RendererStroke->Generator(), m_OwnStroke.Generator());
        Feed(m_OwnStroke, x, y);
      }
      if (Sorted()) {
        GrowDirtyRect(m_Ras.MinX(), m_Ras.MinY(), m_Ras.MaxX(), m_Ras.MaxY());
        Sweep(m_Ras, m_StrokeRecord);
      }
    }
    m_Ras.SetFillRule(rule);
  }

  void DrawPathAt(double x, double y, int mode) override {
    const int rule = m_Ras.FillRule();
    m_Ras.Reset();
    m_Ras.SetFillRule(FILL_NONZERO);
    if (FeedOwnPath(m_Ras, mode, x, y) && Sorted()) Sweep(m_Ras, m_FillRecord);
    m_Ras.SetFillRule(rule);
  }

  void ApplyClip(CClipState& state) override {
    CClipRecord* rec = state.record.get();
    if (rec) rec->applied = 1;
    if (!rec || rec->path.Count() < 2) {
      SetClipRect(state.rect);
    } else if (rec->id == m_StoredClip.Id()) {
      m_PixFmt.clip_mask = &m_StoredClip;
      SetClipRect(state.rect);
    } else {
      RebuildStoredClip(*rec, state.rect);
    }
    if (m_WorkCount > m_WorkThreshold) {
      // The update shows the images drawn so far as well.
      m_WorkCount = m_ImageCount = 0;
      UpdateHost(false);
    }
  }

  CClipMask& GetClipStorage() override { return m_StoredClip; }
  bool HasClipMask() const override { return m_PixFmt.clip_mask != nullptr; }
  void ClearClipMask() override { m_PixFmt.clip_mask = nullptr; }

  void RestoreClip(CClipState& state) override {
    SetClipRect(state.rect);
    m_PixFmt.clip_mask = nullptr;
    if (state.record) state.record->applied = 0;
  }

  void BeginPage(std::uint32_t flags) override {
    m_Ras.Reset();
    SetBaseClip(0, 0, int(Width()) - 1, int(Height()) - 1);
    m_Ras.SetClipBox(0, 0, Width(), Height());
    m_StoredClip.FreeAll();
    m_StoredClip.SetId(CClipMask::kEmptied);
    m_PixFmt.clip_mask = nullptr;
    m_PixFmt.soft_mask = nullptr;
    *m_AbortFlag = 0;
    ResetCounters();
    m_RenderFlags = flags;
    SetBlendMode(bmNormal);
    SetFillColorAlpha(0, 255);
    SetStrokeColorAlpha(0, 255);
    if (flags & rfDisableAAText) m_TextRas.SetCoverageFunction(CoverageAliased);
    if (flags & rfDisableAAVector) m_Ras.SetCoverageFunction(CoverageAliased);
  }

  void SetClipRect(const float rect[4]) override {
    // Outlines are cut to the clip rectangle within the output: a rectangle
    // reaching far beyond it would only make the cell work unbounded.
    const auto inside = [](float v, std::uint32_t size) {
      return std::isnan(v) ? 0.0 : std::clamp(double(v), 0.0, double(size));
    };
    m_Ras.SetClipBox(inside(rect[0], Width()), inside(rect[1], Height()), inside(rect[2], Width()),
                     inside(rect[3], Height()));
    int x1 = IntCoord(std::floor(rect[0])), y1 = IntCoord(std::floor(rect[1]));
    int x2 = IntCoord(std::ceil(rect[2])), y2 = IntCoord(std::ceil(rect[3]));
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0), y1 = std::max(y1, 0);
    x2 = std::min(x2, int(Width()) - 1), y2 = std::min(y2, int(Height()) - 1);
    if (x1 > x2 || y1 > y2)
      SetBaseClip(1, 1, 0, 0);
    else
      SetBaseClip(x1, y1, x2, y2);
  }

  void SetBlendMode(int mode) override {
    if (mode < 0 || mode >= kBlendModeCount) mode = bmNormal;
    const TBlendEntry& e = BlendFunctionTable[mode];
    const bool normal = e.channel == BlendNormal;
    m_PixFmt.triplet = normal ? nullptr : e.triplet;
    m_PixFmt.channel = normal ? nullptr : e.channel;
    m_PixFmt.kind = normal ? 0 : e.kind;
  }

  void SetBackground(std::int32_t v) override {
    switch (PixFmt::kFormat) {
      case pxfRGBA:
      case pxfBGRA:
      case pxfARGB:
      case pxfABGR:
        m_PixFmt.background = v ? 0xFFFFFFu : 0u;
        break;
      case pxfCMYKA:
        m_PixFmt.background = v ? 0xFFFFFFFFu : 0u;
        break;
      case pxfGray:
      case pxfGrayA:
        m_PixFmt.background = v ? 0xFFu : 0u;
        break;
      default:
        break;
    }
  }

  void SetBackdropLayer(bool on) override { m_PixFmt.backdrop_colors = on; }

  void AttachSerializedCoverage(const std::uint8_t* data, std::uint32_t size) override {
    m_Serialized = data;
    m_SerializedSize = data ? size : 0;
  }

  void BuildCoverage(int mode) override {
    ResetCoverage();
    m_TextRas.Reset();
    m_TextRas.SetFillRule(FILL_NONZERO);
    if (!FeedOwnPath(m_TextRas, mode, 0, 0) || !m_TextRas.RewindScanlines()) return;
    if constexpr (kOneBit) {
      agg::scanline_bin sl;
      sl.reset(m_TextRas.MinX(), m_TextRas.MaxX());
      while (m_TextRas.SweepScanline(sl)) m_Coverage.render(sl);
    } else {
      m_Sl.reset(m_TextRas.MinX(), m_TextRas.MaxX());
      while (m_TextRas.SweepScanlineSolid(m_Sl)) m_Coverage.Render(m_Sl);
    }
  }

  std::uint32_t GetCoverageSize() override {
    if constexpr (kOneBit)
      return m_Coverage.byte_size();
    else
      return m_Coverage.ByteSize();
  }

  void SerializeCoverage(std::uint8_t* out) override {
    if constexpr (kOneBit)
      m_Coverage.serialize(out);
    else
      m_Coverage.Serialize(out);
  }

  void DrawSerializedCoverage(double x, double y) override {
    const int dx = RoundHalfAway(x), dy = RoundHalfAway(y);
    CSerializedCoverageReader reader(m_Serialized, m_SerializedSize, !kOneBit, dx, dy);
    int box[4];
    if (!reader.Header(box)) return;
    // Only the columns inside the clip box are swept, so a damaged header
    // cannot ask for a scanline wider than the output.
    const int lo = std::max(box[0], m_Clip[0]), hi = std::min(box[2], m_Clip[2]);
    if (lo <= hi) {
      reader.LimitColumns(lo, hi);
      m_Sl.reset(lo, hi);
      while (reader.NextRow(m_Sl))
        if (m_Sl.num_spans()) RenderSpans(m_Sl, m_FillRecord);
    }
    // The box cut to the clip box is merged corner by corner, also when
    // nothing of it is left inside: merged alone, such a box leaves the
    // rectangle empty (its corners cross), merged with other drawing it
    // widens the next host update towards the glyph up to the clip box's
    // edge. Either way the host repaints at least what was drawn.
    if (box[0] > box[2] || box[1] > box[3]) return;
    GrowDirtyRect(std::max(box[0], m_Clip[0]), std::max(box[1], m_Clip[1]), std::min(box[2], m_Clip[2]),
                  std::min(box[3], m_Clip[3]));
  }

  void RenderCoverageToMask(TCoverageMask& mask, int mode, bool eight_bit) override {
    BuildCoverage(mode);
    int box[4];
    CoverageBox(box);
    if (box[2] < 0 || box[3] < 0) return;
    const int min_x = box[0], min_y = box[1];
    const long long width = (long long)box[2] + 1 - min_x;
    const long long height = (long long)box[3] + 1 - min_y;
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return;
    // Anti-aliased coverage is always one byte per pixel, so an 8-bit
    // mask is written whatever was asked for; the 1-bit format writes bits.
    const bool bytes = !kOneBit || eight_bit;
    mask.left = static_cast<std::int16_t>(min_x);
    mask.end_y = static_cast<std::int16_t>(box[3] + 1);
    mask.width = static_cast<std::uint16_t>(width);
    mask.height = static_cast<std::uint16_t>(height);
    mask.stride = static_cast<std::uint16_t>(bytes ? width : (width + 7) / 8);
    if (!mask.stride || !mask.height) return;
    mask.buffer = static_cast<std::uint8_t*>(std::calloc(std::size_t(mask.height), mask.stride));
    if (!mask.buffer) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    if constexpr (kOneBit) {
      agg::scanline_storage_bin::embedded_scanline sl(m_Coverage);
      m_Coverage.rewind_scanlines();
      while (m_Coverage.sweep_scanline(sl)) {
        std::uint8_t* row = mask.buffer + std::size_t(sl.y() - min_y) * mask.stride;
        auto span = sl.begin();
        for (unsigned n = sl.num_spans(); n > 0; --n, ++span)
          for (int i = 0; i < std::abs(span->len); ++i) {
            const int x = span->x + i - min_x;
            if (bytes)
              row[x] = 255;
            else
              row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
          }
      }
    } else {
      m_Coverage.RewindMask();
      m_Coverage.RenderToMask(mask.buffer, mask.stride);
    }
  }

  std::int32_t RenderImage(IImageSource& image, const double m[6], double page_scale) override {
    m_Ras.Reset();
    AddParallelogram(m);
    if (!Sorted()) return *m_AbortFlag;
    const TImageFootprint footprint = MeasureImage(m);
    GrowDirtyRect(m_Ras.MinX(), m_Ras.MinY(), m_Ras.MaxX(), m_Ras.MaxY());
    TDecodedImage decoded;
    if (!image.Decode(m_Family, footprint.width, footprint.height, decoded) ||
        !UsableDecodedImage(decoded, m_Family)) {
      if (*m_AbortFlag == 0) PaintPlaceholder(m);
      return *m_AbortFlag;
    }
    const TImagePlan plan = PlanImage(m, page_scale, footprint, decoded, m_RenderFlags,
                                      image.BitsPerPixel(), image.Interpolate());
    ++m_ImageCount;
    m_WorkCount += plan.work;
    CImageSampler sampler(decoded, plan.sampling, plan.bilinear, m_FillAlpha);
    PaintImageSpans(m_Ras, m_Sl, m_PixFmt, m_Clip, m_AbortFlag, sampler, m_ImageSpan);
    GrowDirtyRect(m_Ras.MinX(), m_Ras.MinY(), m_Ras.MaxX(), m_Ras.MaxY());
    if (m_WorkCount > m_WorkThreshold || m_ImageCount > 500) {
      m_WorkCount = m_ImageCount = 0;
      UpdateHost(false);
    }
    return *m_AbortFlag;
  }

  CScanlineRasterizer& PieceRasterizer() override { return m_Ras; }

  void PaintPatternCell(const std::uint8_t* const* rows, std::uint32_t width, std::uint32_t height,
                        std::uint32_t channels, int x, int y, const int d[4]) override {
    const std::uint32_t wanted = m_Family == FAMILY_GRAY ? 1 : m_Family == FAMILY_RGB ? 3 : 4;
    if (!rows || channels != wanted) return;
    // The device box, the clip box and the cell's own extent.
    const long long x1 = std::max<long long>({d[0], m_Clip[0], x});
    const long long x2 = std::min<long long>({d[2] - 1LL, m_Clip[2], x + (long long)width - 1});
    const long long y1 = std::max<long long>({d[1], m_Clip[1], y});
    const long long y2 = std::min<long long>({d[3] - 1LL, m_Clip[3], y + (long long)height - 1});
    if (x1 > x2 || y1 > y2) return;
    // Cells hold straight (not premultiplied) colour with alpha, so outside
    // 1-bit output they go through the format's own blend: adding the full
    // cell colour over an opaque backdrop, or lerping the alpha of an opaque
    // backdrop towards the cell's, would brighten half-covered pixels and
    // make opaque pixels translucent. The blend mode and soft mask in force
    // apply to the cell like to any other painting.
    const CClipMask* clip = m_PixFmt.clip_mask;
    const std::size_t bytes = channels + 1;
    for (long long py = y1; py <= y2; ++py) {
      const std::uint8_t* src = rows[py - y];
      const std::uint8_t* soft = m_PixFmt.soft_mask ? m_PixFmt.soft_mask[py] : nullptr;
      if (clip) clip->SelectRow(int(py));
      for (long long px = x1; px <= x2; ++px) {
        const std::uint8_t* s = src + std::size_t(px - x) * bytes;
        TSolidColor c;
        std::copy(s, s + channels, c.c);
        c.alpha = s[channels];
        if (c.alpha == 0) continue;
        unsigned cover = clip ? clip->CoverageAt(int(px)) : 255u;
        if (soft) cover = unsigned(MulByte(int(cover), soft[px]));
        if (!cover) continue;
        if constexpr (kOneBit)
          BlendCellPix1Bit(m_PixFmt.Row(int(py)), int(px), int(py), c.c[0],
                           clip || soft ? unsigned(MulByte(int(cover), c.alpha)) : c.alpha);
        else
          m_PixFmt.BlendPixel(int(px), int(py), c, cover);
      }
    }
    GrowDirtyRect(int(x1), int(y1), int(x2), int(y2));
  }

  void FillShadingPiece(std::uint32_t color, bool count_path) override {
    // An outline without area (corners rounded onto one another) leaves
    // cells that cover nothing: such a piece is not counted either. So does
    // a piece wholly left or right of the clip box, whose edges the scanline
    // rasterizer moves onto the box's border (column 0 for a piece left of
    // the page): counting it by its cells would mark columns it never
    // touches dirty and pace host updates by pieces nobody sees.
    if (!Sorted() || !FillSolidSpans(UnpackColor(m_Family, color, m_FillAlpha))) return;
    ++m_VertexCount;
    if (count_path) ++m_PathCount;
    GrowDirtyRect(m_Ras.MinX(), m_Ras.MinY(), m_Ras.MaxX(), m_Ras.MaxY());
    const std::uint32_t paced = count_path ? m_PathCount : m_VertexCount;
    if (m_PathThreshold < paced || m_VertexCount > kMaxVerticesPerUpdate) {
      m_PathCount = m_VertexCount = 0;
      UpdateHost(false);
    }
  }

  // The installed pixel format, for tests and layers.
  PixFmt& PixelFormat() { return m_PixFmt; }
  const int* ClipBox() const { return m_Clip; }

 protected:
  void ColorsChanged() override {
    m_FillRecord = UnpackColor(m_Family, m_FillColor, m_FillAlpha);
    m_StrokeRecord = UnpackColor(m_Family, m_StrokeColor, m_StrokeAlpha);
  }

 private:
  std::uint32_t Width() const { return m_Output ? m_Output->Width() : 0; }
  std::uint32_t Height() const { return m_Output ? m_Output->Height() : 0; }

  void SetBaseClip(int x1, int y1, int x2, int y2) {
    m_Clip[0] = x1, m_Clip[1] = y1, m_Clip[2] = x2, m_Clip[3] = y2;
  }

  // Floats beyond any raster, or not numbers, are pinned before the cast.
  static int IntCoord(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::fmax(-1e9, std::fmin(1e9, v)));
  }
  static int RoundHalfAway(double v) {
    return IntCoord(v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5));
  }

  void ResetCoverage() {
    if constexpr (kOneBit)
      m_Coverage.prepare();
    else
      m_Coverage.Reset();
  }
  void CoverageBox(int box[4]) const {
    if constexpr (kOneBit) {
      box[0] = m_Coverage.min_x(), box[1] = m_Coverage.min_y();
      box[2] = m_Coverage.max_x(), box[3] = m_Coverage.max_y();
    } else {
      box[0] = m_Coverage.MinX(), box[1] = m_Coverage.MinY();
      box[2] = m_Coverage.MaxX(), box[3] = m_Coverage.MaxY();
    }
  }

  // Sorts the cells; true when something is covered.
  bool Sorted() { return m_Ras.RewindScanlines() && m_Ras.MaxX() >= 0 && m_Ras.MaxY() >= 0; }

  void AddRect(double x1, double y1, double x2, double y2) {
    m_Ras.MoveTo(x1, y1);
    m_Ras.LineTo(x2, y1);
    m_Ras.LineTo(x2, y2);
    m_Ras.LineTo(x1, y2);
    m_Ras.ClosePolygon();
  }

  // The image's unit square on the device.
  void AddParallelogram(const double m[6]) {
    m_Ras.MoveTo(m[4], m[5]);
    m_Ras.LineTo(m[0] + m[4], m[1] + m[5]);
    m_Ras.LineTo(m[0] + m[2] + m[4], m[1] + m[3] + m[5]);
    m_Ras.LineTo(m[2] + m[4], m[3] + m[5]);
    m_Ras.ClosePolygon();
  }

  // Marks an image that could not be decoded: light gray (CMYK: K 100) in
  // the fill alpha over its parallelogram, filled like any path (edges
  // anti-aliased).
  void PaintPlaceholder(const double m[6]) {
    m_Ras.Reset();
    AddParallelogram(m);
    if (!Sorted()) return;
    const std::uint32_t packed = m_Family == FAMILY_GRAY   ? 192u
                                 : m_Family == FAMILY_CMYK ? 100u
                                                           : 0xC0C0C0u;
    const TSolidColor c = UnpackColor(m_Family, packed, m_FillAlpha);
    Sweep(m_Ras, c);
  }

  // Every pixel the sorted cells reach, at full cover (shading pieces:
  // neighbouring pieces leave no seam). False when the cells
  // cover no pixel at all.
  bool FillSolidSpans(const TSolidColor& color) {
    bool covered = false;
    m_Sl.reset(m_Ras.MinX(), m_Ras.MaxX());
    while (m_Ras.SweepScanlineSolid(m_Sl)) {
      covered = true;
      const int y = m_Sl.y();
      if (y < m_Clip[1] || y > m_Clip[3] || color.alpha == 0) continue;
      const CClipMask* clip = m_PixFmt.clip_mask;
      const std::uint8_t* soft = m_PixFmt.soft_mask ? m_PixFmt.soft_mask[y] : nullptr;
      auto span = m_Sl.begin();
      for (unsigned n = m_Sl.num_spans(); n > 0; --n, ++span) {
        int xa = span->x, xb = span->x + std::abs(int(span->len)) - 1;
        if (xb < m_Clip[0] || xa > m_Clip[2]) continue;
        xa = std::max(xa, m_Clip[0]);
        xb = std::min(xb, m_Clip[2]);
        if (clip) clip->SelectRow(y);
        for (int x = xa; x <= xb; ++x) {
          unsigned c = 255;
          if (clip && soft)
            c = unsigned(MulByte(int(clip->CoverageAt(x)), soft[x]));
          else if (clip)
            c = clip->CoverageAt(x);
          else if (soft)
            c = soft[x];
          if (c) m_PixFmt.BlendPixel(x, y, color, c);
        }
      }
    }
    return covered;
  }

  // While alive, the dash stage knows the box outside which whole dash
  // periods paint nothing: the scanline clip box, moved back by the offset
  // the outline is drawn at, grown by the farthest a dash's outline reaches
  // from its line (half widths across, a cap's along) and one pixel more.
  // Dashes there are stepped over rather than cut, stroked and clipped
  // away; what is drawn stays the same.
  class CVisibleDashes {
   public:
    CVisibleDashes(const CTRasterizer& r, CDashConverter* dashes, const CStrokeMath& stroke, double dx,
                   double dy)
        : m_Dashes(dashes) {
      if (!m_Dashes) return;
      double box[4];
      r.m_Ras.GetClipBox(box);
      const double reach = std::fabs(stroke.m_WidthX) + std::fabs(stroke.m_WidthY) + 1.0;
      m_Dashes->generator().SetVisibleBox(box[0] - dx - reach, box[1] - dy - reach, box[2] - dx + reach,
                                          box[3] - dy + reach);
    }
    ~CVisibleDashes() {
      if (m_Dashes) m_Dashes->generator().ClearVisibleBox();
    }
    CVisibleDashes(const CVisibleDashes&) = delete;
    CVisibleDashes& operator=(const CVisibleDashes&) = delete;

   private:
    CDashConverter* m_Dashes;
  };

  static void CopyStroke(const CStrokeMath& from, CStrokeMath& to) {
    to.m_LineCap = from.m_LineCap;
    to.m_LineJoin = from.m_LineJoin;
    to.m_MiterLimit = from.m_MiterLimit;
    SetWidths(to, from.m_WidthX, from.m_WidthY);
  }
  static void SetWidths(CStrokeMath& g, double wx, double wy) {
    g.m_WidthX = wx;
    g.m_WidthY = wy;
    g.m_Width = (wx + wy) / 2;
    g.m_WidthEps = g.m_Width / 1024;
  }

  // Feeds a vertex source moved by (dx, dy); returns the vertex count.
  template <class Source>
  std::uint32_t Feed(Source& src, double dx, double dy, CScanlineRasterizer* into = nullptr) {
    CScanlineRasterizer& r = into ? *into : m_Ras;
    double x, y;
    std::uint32_t n = 0;
    src.rewind(0);
    for (unsigned cmd; (cmd = src.vertex(&x, &y)) != PATH_STOP; ++n) {
      if (cmd == PATH_MOVE_TO)
        r.MoveTo(x + dx, y + dy);
      else if (IsVertexCommand(cmd))
        r.LineTo(x + dx, y + dy);
      else if ((cmd & PATH_END_POLY) == PATH_END_POLY && (cmd & PATH_FLAG_CLOSE))
        r.ClosePolygon();
    }
    return n;
  }

  // The own path (1 outline, 2 stroke, 4 outline grown by half the line
  // width); false for other modes.
  bool FeedOwnPath(CScanlineRasterizer& r, int mode, double dx, double dy) {
    const CStrokeMath* params = m_RendererStroke ? &m_RendererStroke->Generator() : nullptr;
    const double wx = params ? params->m_WidthX : 0.5, wy = params ? params->m_WidthY : 0.5;
    if (mode == 1) {
      Feed(m_OwnCurves, dx, dy, &r);
    } else if (mode == 2) {
      SetWidths(m_OwnStroke.Generator(), wx, wy);
      Feed(m_OwnStroke, dx, dy, &r);
    } else if (mode == 4) {
      CContourGenerator& g = m_OwnContour.generator();
      SetContour(g, wx, wy);
      double a[4], b[4];
      Bounds(a);
      SetContour(g, -wx, -wy);
      Bounds(b);
      // The outline grows away from its inside whichever way it turns.
      if (a[2] - a[0] > b[2] - b[0] || a[3] - a[1] > b[3] - b[1]) SetContour(g, wx, wy);
      Feed(m_OwnContour, dx, dy, &r);
    } else {
      return false;
    }
    return true;
  }
  static void SetContour(CContourGenerator& g, double wx, double wy) {
    SetWidths(g, wx, wy);
    g.m_ContourWidth = 2 * g.m_Width;
  }
  void Bounds(double box[4]) {
    box[0] = box[1] = 1e300;
    box[2] = box[3] = -1e300;
    double x, y;
    m_OwnContour.rewind(0);
    for (unsigned cmd; (cmd = m_OwnContour.vertex(&x, &y)) != PATH_STOP;)
      if (IsVertexCommand(cmd))
        box[0] = std::fmin(box[0], x), box[1] = std::fmin(box[1], y), box[2] = std::fmax(box[2], x),
        box[3] = std::fmax(box[3], y);
  }

  void RebuildStoredClip(CClipRecord& rec, float* rect) {
    m_StoredClip.Reset();
    m_PixFmt.clip_mask = &m_StoredClip;
    const int rule = m_Ras.FillRule();
    m_Ras.SetFillRule(rec.fill_rule ? FILL_EVEN_ODD : FILL_NONZERO);
    m_Ras.Reset();
    {
      CCurveConverter curves(&rec.path);
      struct FreeOnExit {
        CCurveConverter& c;
        ~FreeOnExit() { c.FreeBuffers(); }
      } free_on_exit{curves};
      m_Ras.AddPath(curves);
    }
    m_StoredClip.SetId(rec.id);
    int box[4] = {0, 0, 0, 0};
    if (Sorted()) {
      box[0] = m_Ras.MinX(), box[1] = m_Ras.MinY(), box[2] = m_Ras.MaxX() + 1,
      box[3] = m_Ras.MaxY() + 1;
      const TCoverageFunction previous = m_Ras.CoverageFunction();
      if (m_RenderFlags & rfDisableAAClipping) m_Ras.SetCoverageFunction(CoverageAliased);
      m_Sl.reset(m_Ras.MinX(), m_Ras.MaxX());
      while (m_Ras.SweepScanlineSolid(m_Sl)) m_StoredClip.Render(m_Sl);
      m_Ras.SetCoverageFunction(previous);
    }
    m_Ras.SetFillRule(rule);
    m_VertexCount += rec.path.Count();
    std::memcpy(rec.box, box, sizeof box);
    rect[2] = std::fmin(rect[2], float(box[2]));
    rect[3] = std::fmin(rect[3], float(box[3]));
    rect[0] = std::fmax(rect[0], float(box[0]));
    rect[1] = std::fmax(rect[1], float(box[1]));
    if (rect[2] < rect[0]) rect[0] = rect[2];
    if (rect[3] < rect[1]) rect[1] = rect[3];
    SetClipRect(rect);
    const double area = double(rect[3] - rect[1]) * double(rect[2] - rect[0]);
    m_WorkCount += static_cast<std::uint32_t>(std::fmin(area, 4e9)) >> 3;
  }

  // Sweeps the sorted cells of r into scanlines and renders them.
  void Sweep(CScanlineRasterizer& r, const TSolidColor& color) {
    m_Sl.reset(r.MinX(), r.MaxX());
    while (r.SweepScanlineSolid(m_Sl)) RenderSpans(m_Sl, color);
  }

  // The solid span renderer: clip box, clip-mask coverage and soft-mask
  // byte multiply each cover before the pixel blend.
  void RenderSpans(const agg::scanline_u8& sl, const TSolidColor& color) {
    const int y = sl.y();
    if (y < m_Clip[1] || y > m_Clip[3] || color.alpha == 0) return;
    const CClipMask* clip = m_PixFmt.clip_mask;
    const std::uint8_t* soft = m_PixFmt.soft_mask ? m_PixFmt.soft_mask[y] : nullptr;
    auto span = sl.begin();
    for (unsigned n = sl.num_spans(); n > 0; --n, ++span) {
      int x = span->x, len = span->len;
      const std::uint8_t* covers = span->covers;
      if (x < m_Clip[0]) {
        const int skip = m_Clip[0] - x;
        if (skip >= len) continue;
        x += skip, len -= skip, covers += skip;
      }
      if (x + len - 1 > m_Clip[2]) len = m_Clip[2] - x + 1;
      if (len <= 0) continue;
      if (!clip && !soft) {
        m_PixFmt.BlendSpan(x, y, len, covers, color);
        continue;
      }
      if (clip) clip->SelectRow(y);
      for (int i = 0; i < len; ++i) {
        unsigned c = covers[i];
        if (clip && soft)
          c = unsigned(MulByte(MulByte(int(clip->CoverageAt(x + i)), soft[x + i]), int(c)));
        else if (clip)
          c = unsigned(MulByte(int(clip->CoverageAt(x + i)), int(c)));
        else if (soft)
          c = unsigned(MulByte(int(soft[x + i]), int(c)));
        if (c) m_PixFmt.BlendPixel(x + i, y, color, c);
      }
    }
  }

  CClipMask m_StoredClip;
  PixFmt m_PixFmt;
  const std::uint8_t* m_Serialized = nullptr;
  std::uint32_t m_SerializedSize = 0;
  CScanlineRasterizer m_TextRas;
  CoverageStorage m_Coverage;
  CScanlineRasterizer m_Ras;
  int m_Clip[4] = {0, 0, -1, -1};
  TSolidColor m_FillRecord;
  TSolidColor m_StrokeRecord;
  agg::scanline_u8 m_Sl;
  std::vector<TSolidColor> m_ImageSpan;
};

}  // namespace ras
