// Images and templates in cells: sizing by the requested size, the space
// available and the aspect ratio of the source; alignment, clipping and
// rotation when drawn.
#include <cmath>
#include <cstring>

#include "tarvoni/api/pdf_graphics_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/tables/cell_contents.h"
#include "tarvoni/tables/cell_graphics.h"

namespace Tarvoni {

namespace {

constexpr std::int32_t fmClose = 11;
constexpr std::int32_t fmNoFill = 10;

// True where width and height change places. Half turns and all other angles keep them.
bool QuarterTurn(std::int32_t orientation) noexcept {
  return orientation == 90 || orientation == -270 || orientation == 270 || orientation == -90;
}

// Moves the origin of a rotated content to the corner the rotation turns
// around.
void RotationOrigin(std::int32_t orientation, float w, float h, float& x, float& yb) noexcept {
  // x and yb come in as the lower left corner of the box on the page. A box 40 wide and 20 high at
  // (100, 200) gets the origin (140, 200) for 90 degrees, (140, 220) for 180 and (100, 220) for
  // 270.
  switch (orientation) {
    case 90:
    case -270: x += w; break;
    case 180:
    case -180:
      x += w;
      yb += h;
      break;
    case 270:
    case -90: yb += h; break;
    default: break;
  }
}

} // namespace

// A requested size below 1 or not finite is stored as 0, which the sizing code reads as "not
// requested"; NaN fails the first comparison and ends up there too.
CCellPicture::CCellPicture(TableContentType type, bool foreground, std::int32_t hAlign, std::int32_t vAlign,
                           float width, float height) noexcept
    : ICellContent(type, foreground),
      m_HAlign(hAlign),
      m_VAlign(vAlign),
      // An endless size is as good as none: the content sizes itself.
      m_ReqWidth(width >= 1 && std::isfinite(width) ? width : 0),
      m_ReqHeight(height >= 1 && std::isfinite(height) ? height : 0) {
  // Background contents are sized in Draw from these values, so they must be set even if nothing
  // is measured.
  m_Width = m_ReqWidth;
  m_Height = m_ReqHeight;
}

// Callers divide by both results, so LoadSourceSize must have returned true first. A 300 x 200
// source turned by 90 degrees gives ws 200 and hs 300.
void CCellPicture::PageSourceSize(const TCellProps& props, float& ws, float& hs) const noexcept {
  ws = m_SrcWidth;
  hs = m_SrcHeight;
  if (QuarterTurn(props.Orientation)) std::swap(ws, hs);
}

// Settles m_Width and m_Height together and returns the width the content claims; background
// contents claim 0. The result is cached regardless of the arguments, so another available or
// maxHeight has no effect until ForgetSizes is called.
float CCellPicture::MeasureWidth(CPDF& pdf, const TCellProps& props, float available, float maxHeight) {
  if (m_Flags & kWidthCached) return Foreground() ? m_Width : 0;
  // Padding wider than the column leaves no room, not negative room.
  if (available < 0) available = 0;
  // Set before loading, so an unreadable source is remembered as size 0. The sizes restart from
  // the requested ones, or an earlier result would pass for a request.
  m_Flags |= kWidthCached;
  m_Width = m_ReqWidth;
  m_Height = m_ReqHeight;
  if (!LoadSourceSize(pdf)) {
    m_Width = m_Height = 0;
    return 0;
  }
  if (!Foreground()) return 0;
  float ws, hs;
  PageSourceSize(props, ws, hs);
  const bool fit = (props.Flags & tfScaleToRect) != 0;
  // With both sizes requested they are used as they are, whatever the source's ratio or the space.
  // With only the height, the width follows and is limited to the column: a 300 x 200 source at
  // height 100 would be 150 wide, but with 120 available becomes 120 x 80.
  if (m_Height > 0) {
    if (m_Width > 0) return m_Width;
    m_Width = ws * m_Height / hs;
    if (m_Width > available) {
      m_Width = available;
      m_Height = hs * available / ws;
    }
    return m_Width;
  }
  if (m_Width > 0) {
    m_Height = hs * m_Width / ws;
    // Scaling to the rectangle may shrink even a requested width: 300 x 200 at width 150 is 100
    // high, and a maxHeight of 50 reduces it to 75 x 50.
    if (fit && maxHeight > 0 && m_Height > maxHeight) {
      m_Width = ws * maxHeight / hs;
      m_Height = maxHeight;
    }
    return m_Width;
  }
  // Without a requested size, a rotated content takes its height from maxHeight and derives the
  // width; otherwise it fills the available width and derives the height.
  if (props.Rotated()) {
    m_Height = maxHeight;
    m_Width = ws * maxHeight / hs;
  } else {
    m_Width = available;
    m_Height = hs * available / ws;
  }
  if (!fit) return m_Width;
  // The first case shrinks contents that filled the width but came out too high. The second is for
  // rotated ones, which already have maxHeight: with ws 200, hs 300 and maxHeight 150 the width is
  // 100, and 80 available makes it 80 x 120. A maxHeight of 0 or less sets no limit here.
  if (maxHeight > 0 && m_Height > maxHeight) {
    m_Height = maxHeight;
    m_Width = ws * maxHeight / hs;
  } else if (available > 0 && m_Width > available) {
    m_Width = available;
    m_Height = hs * available / ws;
  }
  return m_Width;
}

// Builds on the sizes MeasureWidth left behind, and works them out from the requested ones if it
// wasn't called before. It takes no height limit, so scaling to the rectangle happens only in
// MeasureWidth.
float CCellPicture::MeasureHeight(CPDF& pdf, const TCellProps& props, float available) {
  if (m_Flags & kHeightCached) return Foreground() ? m_Height : 0;
  if (available < 0) available = 0;
  // The width counts as cached too, because it may be set here and a later MeasureWidth would
  // otherwise start over and no longer match this height.
  m_Flags |= kHeightCached | kWidthCached;
  if (!LoadSourceSize(pdf)) {
    m_Width = m_Height = 0;
    return 0;
  }
  if (!Foreground()) return 0;
  float ws, hs;
  PageSourceSize(props, ws, hs);
  if (m_Height > 0) {
    if (m_Width > 0) return m_Height;
    m_Width = ws * m_Height / hs;
    if (m_Width > available) {
      m_Width = available;
      m_Height = hs * available / ws;
    }
    return m_Height;
  }
  if (m_Width <= 0) m_Width = available;
  m_Height = hs * m_Width / ws;
  return m_Height;
}

// Compares the final size with the cell, so Draw must have settled m_Width and m_Height. It has to
// run before the coordinates are rotated, since the rectangle is given in page coordinates. A
// caller that gets true owes one RestoreGraphicState.
bool CCellPicture::ClipTo(CPDF& pdf, float x, float yb, float w, float h) const {
  if (m_Width <= w && m_Height <= h) return false;
  pdf.SaveGraphicState();
  pdf.Rectangle(x, yb, w, h, fmClose);
  pdf.ClipPath(cmWinding, fmNoFill);
  return true;
}

// ---------------------------------------------------------------------------
// Images

void CCellImage::SetPath(const char* path) {
  // The path is copied and must not be null. The path set last is the one used, unless data was
  // set, which takes precedence over both kinds.
  m_Path8 = path;
  m_Wide = false;
}

void CCellImage::SetPath(const std::uint16_t* path) {
  // Counts the units up to the terminating zero, so the path must have one.
  std::size_t n = 0;
  while (path[n]) ++n;
  m_Path16.assign(reinterpret_cast<const char16_t*>(path), n);
  m_Wide = true;
}

void CCellImage::SetData(const void* data, std::uint32_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Copies the bytes, so the caller's buffer is not needed afterwards. Set the source before the
  // first measuring or drawing: once kSourceKnown is set, the size is not read again.
  m_Data.assign(bytes, bytes + length);
  m_Flags |= kInMemory;
}

bool CCellImage::LoadSourceSize(CPDF& pdf) {
  if (!(m_Flags & kSourceKnown)) {
    // Set before reading, so a source that fails is tried only once; its size stays 0 and each
    // later call returns false.
    m_Flags |= kSourceKnown;
    std::int32_t w = 0, h = 0, bpp = 0, zip = 0;
    std::int32_t rc;
    if (m_Flags & kInMemory)
      rc = pdf.ReadImageFormatFromBuffer(m_Data.data(), static_cast<std::uint32_t>(m_Data.size()), m_Index, &w, &h,
                                         &bpp, &zip);
    else if (m_Wide)
      rc = pdf.ReadImageFormatW(reinterpret_cast<const std::uint16_t*>(m_Path16.c_str()), &w, &h, &bpp, &zip,
                                m_Index);
    else
      rc = pdf.ReadImageFormatA(m_Path8.c_str(), &w, &h, &bpp, &zip, m_Index);
    if (rc < 0 || w <= 0 || h <= 0) w = h = 0;
    m_SrcWidth = static_cast<float>(w);
    m_SrcHeight = static_cast<float>(h);
    m_BitsPerPixel = bpp;
  }
  return m_SrcWidth > 0 && m_SrcHeight > 0;
}

std::int32_t CCellImage::Insert(CPDF& pdf, double x, double y, double w, double h) {
  if (m_Flags & kInMemory)
    return pdf.InsertImageFromBuffer(x, y, w, h, m_Data.data(), static_cast<std::uint32_t>(m_Data.size()), m_Index);
  if (m_Wide)
    return pdf.InsertImageExW(x, y, w, h, reinterpret_cast<const std::uint16_t*>(m_Path16.c_str()), m_Index);
  return pdf.InsertImageExA(x, y, w, h, m_Path8.c_str(), m_Index);
}

// Draws at the measured size if in the foreground; a background image gets its size here, from the
// cell. Position, clipping and rotation build on each other in that order.
void CCellImage::Draw(CPDF& pdf, const TCellProps& props, float x, float y, float w, float h) {
  if (!LoadSourceSize(pdf)) return;
  float ws, hs;
  PageSourceSize(props, ws, hs);
  if (!Foreground()) {
    // In the background the ratio is kept: a requested height decides, then a requested width, and
    // without either the image spans the cell's width.
    if (m_Height > 0) m_Width = ws * m_Height / hs;
    else if (m_Width > 0) m_Height = hs * m_Width / ws;
    else {
      m_Width = w;
      m_Height = hs * w / ws;
    }
  }
  if (!HasArea()) return;
  // Kept before alignment moves x, because clipping needs the cell's own corner.
  const float cellX = x, cellBottom = y - h;
  if (m_HAlign == coRight) x += w - m_Width;
  else if (m_HAlign == coCenter) x += (w - m_Width) * 0.5f;
  // coTop, coBottom and coCenter as for templates and text; an image taller
  // than the cell keeps its bottom on the cell's bottom.
  float yb = y - m_Height;
  // With y 700, a cell height of 100 and an image height of 40, centring gives yb 630, leaving 30
  // free above and below.
  if (m_VAlign == coBottom || m_Height > h) yb = y - h;
  else if (m_VAlign == coCenter) yb = y - (h + m_Height) * 0.5f;
  const bool clipped = ClipTo(pdf, cellX, cellBottom, w, h);
  RotationOrigin(props.Orientation, m_Width, m_Height, x, yb);
  // Called for every image, with false too, so that the setting of an earlier one does not carry
  // over.
  pdf.SetUseTransparency(props.ImageColor && m_BitsPerPixel == 1);
  ApplyCellColor(pdf, props.ImageColor, false);
  if (props.Orientation == 0) {
    Insert(pdf, x, yb, m_Width, m_Height);
    if (clipped) pdf.RestoreGraphicState();
    return;
  }
  // Exactly one state is saved on this path, by ClipTo or here, so the single restore at the end
  // removes both the rotation and the clipping.
  if (!clipped) pdf.SaveGraphicState();
  pdf.RotateCoords(props.Orientation, x, yb);
  // The axes are turned, so a box 40 wide and 20 high on the page is filled by inserting 20 x 40
  // at the new origin.
  if (QuarterTurn(props.Orientation)) Insert(pdf, 0, 0, m_Height, m_Width);
  else Insert(pdf, 0, 0, m_Width, m_Height);
  pdf.RestoreGraphicState();
}

// ---------------------------------------------------------------------------
// Templates

bool CCellTemplate::LoadSourceSize(CPDF& pdf) {
  if (!(m_Flags & kSourceKnown)) {
    m_Flags |= kSourceKnown;
    float w = 0, h = 0;
    // Sizes below kTableEpsilon count as empty, which keeps near-zero divisors out of the ratio
    // calculations.
    if (!pdf.TemplateSize(m_Handle, w, h) || w < kTableEpsilon || h < kTableEpsilon) w = h = 0;
    m_SrcWidth = w;
    m_SrcHeight = h;
  }
  return m_SrcWidth > 0 && m_SrcHeight > 0;
}

void CCellTemplate::Draw(CPDF& pdf, const TCellProps& props, float x, float y, float w, float h) {
  if (!LoadSourceSize(pdf)) return;
  float ws, hs;
  PageSourceSize(props, ws, hs);
  if (!Foreground()) {
    // For a background template a requested width decides before a requested height.
    if (m_Width > 0) m_Height = hs * m_Width / ws;
    else if (m_Height > 0) m_Width = ws * m_Height / hs;
    else {
      m_Width = w;
      m_Height = hs * w / ws;
    }
  }
  if (!HasArea()) return;
  const float cellX = x, cellBottom = y - h;
  if (m_HAlign == coRight) x += w - m_Width;
  else if (m_HAlign == coCenter) x += (w - m_Width) * 0.5f;
  float yb = y - m_Height;
  // Height alone does not change the alignment here: a top-aligned template 140 high in a cell of
  // 100 keeps its top edge and loses the lowest 40 to clipping.
  if (m_VAlign == coBottom) yb = y - h;
  else if (m_VAlign == coCenter) yb = y - (h + m_Height) * 0.5f;
  const bool clipped = ClipTo(pdf, cellX, cellBottom, w, h);
  RotationOrigin(props.Orientation, m_Width, m_Height, x, yb);
  if (props.Orientation == 0) {
    pdf.PlaceTemplateEx(m_Handle, x, yb, m_Width, m_Height);
    if (clipped) pdf.RestoreGraphicState();
    return;
  }
  // As for images, one saved state covers clipping and rotation together.
  if (!clipped) pdf.SaveGraphicState();
  pdf.RotateCoords(props.Orientation, x, yb);
  if (QuarterTurn(props.Orientation)) pdf.PlaceTemplateEx(m_Handle, 0, 0, m_Height, m_Width);
  else pdf.PlaceTemplateEx(m_Handle, 0, 0, m_Width, m_Height);
  pdf.RestoreGraphicState();
}

} // namespace Tarvoni
