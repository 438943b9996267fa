// EMF+ records: GDI+ writes its drawing into GDI comments, usually beside
// a GDI rendition of the same picture. Files without one (every drawing
// record of theirs is EMF+, or follows a GetDC record) are drawn from the
// EMF+ records: solid brushes, hatch brushes as hatch patterns, path
// gradients band by band (emf_plus_paint.cpp), linear gradients and
// textures as one colour; pens with their custom caps, paths, rectangles,
// polygons, lines, ellipses, arcs, Bezier curves and cardinal splines,
// text with its font, world and page transformations, save levels and clip
// rectangles and paths, bitmaps given as pixels, JPEG and PNG bitmaps.
// Other compressed images, metafile images and regions are passed over.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/drv_matrix.h"
#include "foundation/drv_mempool.h"
#include "foundation/drv_poly_clipper.h"
#include "foundation/drv_stream.h"
#include "image/byte_source.h"
#include "image/image_buffer.h"
#include "image/image_format.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/metafile/emf_records.h"

namespace Tarvoni {

namespace {

using DOCDRV::kPi;

// Read as a little-endian word, so the bytes in the file are 45 4D 46 2B. PlanEmfPlus and
// EmfPlusComment compare it with the word at offset 12 of a GDI comment, behind the record's type,
// size and data length.
constexpr std::uint32_t kPlusSignature = 0x2B464D45u;  // "EMF+"
constexpr std::uint16_t plusHeader = 0x4001, plusGetDC = 0x4004, plusObject = 0x4008, plusFillRects = 0x400A,
                        plusDrawRects = 0x400B, plusFillPolygon = 0x400C, plusDrawLines = 0x400D,
                        plusFillEllipse = 0x400E, plusDrawEllipse = 0x400F, plusFillPie = 0x4010, plusDrawPie = 0x4011,
                        plusDrawArc = 0x4012, plusFillPath = 0x4014, plusDrawPath = 0x4015,
                        plusFillClosedCurve = 0x4016, plusDrawClosedCurve = 0x4017, plusDrawCurve = 0x4018,
                        plusDrawBeziers = 0x4019, plusDrawImage = 0x401A, plusDrawImagePoints = 0x401B,
                        plusDrawString = 0x401C, plusSave = 0x4025, plusRestore = 0x4026,
                        plusBeginContainer = 0x4027, plusBeginContainerNoParams = 0x4028, plusEndContainer = 0x4029,
                        plusSetWorldTransform = 0x402A, plusResetWorldTransform = 0x402B,
                        plusMultiplyWorldTransform = 0x402C, plusTranslateWorldTransform = 0x402D,
                        plusScaleWorldTransform = 0x402E, plusRotateWorldTransform = 0x402F,
                        plusSetPageTransform = 0x4030, plusResetClip = 0x4031, plusSetClipRect = 0x4032,
                        plusSetClipPath = 0x4033;
// Points of one record or path, and save levels kept; more are damaged data.
constexpr std::uint32_t kMaxPlusPoints = 1u << 20;
// A save beyond this level is dropped. A later restore that finds no level with its id leaves the
// state as it is.
constexpr std::size_t kMaxPlusSaves = 1024;
// Text coordinates are passed as integers: this many steps a unit.
constexpr double kPlusTextSteps = 64;

using TPlusPoint = TEMFPlusPoint;

// Copies the bytes because a record need not be aligned for a 32-bit load. There is no bounds
// check: the caller has to know that four bytes are there.
std::uint32_t PlusU32(const std::uint8_t* p) noexcept {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The paint attributes of the device context that an EMF+ record borrows.
struct TPlusKeptPaint {
  // EmfPlusRecord fills this in the order of the fields and copies them back at its end, so
  // PlusBrush and PlusPen may overwrite them freely. A further device context field changed by
  // those two has to be added here and in both places. The clip region is left out on purpose:
  // clip records are meant to last beyond the record.
  std::uint32_t BrushColor, DCFlags, PenColor, BkColor;
  TEMFPaintPattern BrushPattern, PenPattern;
  double PenWidth;
  std::string DashText;
};

// Device pixels per unit of a GDI+ unit at the given resolution.
double PlusUnitPixels(std::uint32_t unit, double dpi) noexcept {
  // At 96 dpi a point is 96 / 72 = 1.33 pixels and a millimetre 96 / 25.4 = 3.78. Units without a
  // case count as pixels already.
  switch (unit) {
    case 3: return dpi / 72;    // point
    case 4: return dpi;         // inch
    case 5: return dpi / 300;   // document
    case 6: return dpi / 25.4;  // millimetre
    default: return 1;          // world, display, pixel
  }
}

// An ARGB colour as a GDI colour; false when fully transparent.
bool PlusColor(std::uint32_t argb, std::uint32_t& color) noexcept {
  // Swaps red and blue: 0xFF112233 becomes 0x00332211. The alpha is not kept, so a half
  // transparent colour comes out as a solid one. The colour is written even when the result is
  // false.
  color = ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
  return (argb >> 24) != 0;
}

// Tells PlanEmfPlus which records put something on the page; records that merely change state do
// not count. The ranges depend on the numeric order of the record types, so a type inside a range
// counts as drawing.
bool IsGdiDrawing(std::uint32_t type) noexcept {
  return (type >= emrPolyBezier && type <= emrPolyPolygon) || type == emrSetPixelV ||
         (type >= emrAngleArc && type <= emrPie) || (type >= emrLineTo && type <= emrPolyDraw) ||
         (type >= emrFillPath && type <= emrStrokePath) || type == emrFillRgn || type == emrPaintRgn ||
         (type >= emrBitBlt && type <= emrStretchDIBits) || type == emrExtTextOutA || type == emrExtTextOutW ||
         (type >= emrPolyBezier16 && type <= emrPolyDraw16) || type == emrAlphaBlend ||
         type == emrTransparentBlt || type == emrGradientFill;
}

} // namespace

// Points of a record: 32-bit floats or, compressed, 16-bit integers.
// Relative points (a packed delta encoding) are not read.
bool ReadPlusPoints(CEMFRecordReader& r, std::uint32_t at, std::uint32_t count, bool compressed,
                    std::vector<TPlusPoint>& out) {
  // The count is limited before it is multiplied by the point size, which lets callers compute
  // offsets behind the points in 32 bits. On failure the output vector is left untouched.
  if (count > kMaxPlusPoints || !r.Fits(at, count, compressed ? 4 : 8)) return false;
  out.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (compressed) out[i] = {static_cast<double>(r.I16(at + 4 * i)), static_cast<double>(r.I16(at + 4 * i + 2))};
    else out[i] = {r.F32(at + 8 * i), r.F32(at + 8 * i + 4)};
  }
  return true;
}

namespace {

// An EMF+ bitmap given as pixels (rows top-down, indexed formats after
// their palette) as a device-independent bitmap with rows bottom-up.
// Empty for compressed bitmaps and formats not read.
// A compressed EMF+ bitmap (PNG, JPEG, GIF, ...) decoded by the image
// codecs into a 24-bit device-independent bitmap; empty when it cannot be.
std::vector<std::uint8_t> CompressedBitmapDIB(CEMFRecordReader& r) {
  std::vector<std::uint8_t> dib;
  // The stream begins at offset 28 of the image object. More than 36 bytes in total means that the
  // signature bytes tested below can be read.
  if (r.Size() <= 36) return dib;
  // JPEG and PNG streams travel inside the bitmap as they are (BI_JPEG,
  // BI_PNG), which the bitmap decoder reads.
  const std::uint8_t* data = r.Data() + 28;
  const std::uint32_t length = r.Size() - 28;
  const bool jpeg = data[0] == 0xFF && data[1] == 0xD8, png = data[0] == 0x89 && data[1] == 'P' && data[2] == 'N';
  // The bitmap header written here takes its size from the record, so a stream is passed on
  // undecoded only if the record gives a positive width and height. Otherwise it goes through the
  // decoder below, which finds the size itself.
  if ((jpeg || png) && r.I32(8) > 0 && r.I32(12) > 0) {
    // A 40-byte BITMAPINFOHEADER as ten little-endian words. The fourth holds two 16-bit fields,
    // one plane in the low half and 24 bits per pixel in the high half; the fifth is the
    // compression, 4 for JPEG and 5 for PNG, followed by the length of the stream.
    const std::uint32_t header[10] = {40, r.U32(8), r.U32(12), 1 | (24u << 16), jpeg ? 4u : 5u, length, 0, 0, 0, 0};
    dib.resize(40 + static_cast<std::size_t>(length));
    std::memcpy(dib.data(), header, sizeof(header));
    std::memcpy(dib.data() + 40, data, length);
    return dib;
  }
  DOCDRV::CByteSource source(r.Data() + 28, r.Size() - 28);
  DOCDRV::CImageBuffer image;
  // A negative result means that no codec could read the stream; the bitmap is still empty then,
  // which callers take as nothing to draw.
  if (DOCDRV::DecodeImageInto(source, 0, image) < 0) return dib;
  const std::uint32_t width = image.Width();
  const std::int32_t height = image.Height();
  const std::uint16_t components = image.ComponentCount;
  // The copy loop below handles 8-bit samples with one, three or four components and no palette.
  // The size limits also keep the row size computed next within 32 bits.
  if (image.BitsPerComponent != 8 || image.CMYK || image.PaletteCount || (components != 1 && components != 3 && components != 4) ||
      width == 0 || width > 65536 || height <= 0 || height > 65536)
    return dib;
  // Rows of a device-independent bitmap are padded to four bytes: a width of 5 gives 15 bytes of
  // pixels and a row of (15 + 3) & ~3 = 16.
  const std::uint32_t rowBytes = (width * 3 + 3) & ~3u;
  // Filling with zeros also sets the row padding and the last 16 bytes of the header, of which
  // just the first six words are written below.
  dib.assign(40 + static_cast<std::size_t>(rowBytes) * static_cast<std::uint32_t>(height), 0);
  const std::uint32_t header[6] = {40, width, static_cast<std::uint32_t>(height), 1 | (24u << 16), 0, 0};
  std::memcpy(dib.data(), header, sizeof(header));
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = image.Row(y);
    // Rows bottom-up, pixels blue, green, red.
    std::uint8_t* out = dib.data() + 40 + static_cast<std::size_t>(rowBytes) * static_cast<std::uint32_t>(height - 1 - y);
    for (std::uint32_t x = 0; x < width; ++x, out += 3) {
      const std::uint8_t* p = in + static_cast<std::size_t>(x) * components;
      // With one component the same sample serves as red, green and blue. With more, the BGR flag
      // tells at which end red lies. A fourth component is skipped, as the result has 24 bits a
      // pixel.
      const std::uint8_t red = p[components == 1 ? 0 : (image.BGR ? 2 : 0)], green = p[components == 1 ? 0 : 1],
                         blue = p[components == 1 ? 0 : (image.BGR ? 0 : 2)];
      out[0] = blue;
      out[1] = green;
      out[2] = red;
    }
  }
  return dib;
}

} // namespace

// The object holds its type at 4, width, height and stride from 8, pixel format at 20, kind of
// bitmap at 24 (0 pixels, 1 a compressed stream) and data from 28. An empty result means that the
// bitmap cannot be drawn. The alpha flag is written on the pixel path alone, so the caller has to
// initialise it.
std::vector<std::uint8_t> PlusBitmapDIB(CEMFRecordReader& r, bool& alpha) {
  std::vector<std::uint8_t> dib;
  if (r.U32(4) == 1 && r.U32(24) == 1) return CompressedBitmapDIB(r);
  const std::int32_t width = r.I32(8), height = r.I32(12), stride = r.I32(16);
  const std::uint32_t format = r.U32(20);
  if (r.U32(4) != 1 || r.U32(24) != 0 || width <= 0 || height <= 0 || width > 65536 || height > 65536) return dib;
  // The second byte of a GDI+ pixel format is its bits per pixel: for 0x0026200A it is 0x20, 32
  // bits. Depths that a device-independent bitmap cannot take over byte for byte, such as 48, are
  // refused.
  const std::uint32_t bits = (format >> 8) & 0xFF;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return dib;
  std::uint32_t at = 28, colors = 0;
  // Indexed formats put a palette before the pixels: its flags at 28, the number of entries at 32
  // and the entries from 36. With 256 entries the pixels start at 36 + 1024 = 1060. A depth of 8
  // bits or less without this flag has no colours to look up and is refused.
  if (format & 0x00010000u) {
    colors = r.U32(32);
    if (colors > 256 || !r.Fits(36, colors, 4)) return dib;
    at = 36 + 4 * colors;
  } else if (bits <= 8) {
    return dib;
  }
  // Bytes a row really uses, without padding. For 10 pixels of 1 bit that is (10 + 7) / 8 = 2,
  // while the row of the result takes (10 + 31) / 32 * 4 = 4. The source stride may be larger than
  // either, but not smaller than the bytes used.
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bits + 7) / 8;
  if (stride <= 0 || static_cast<std::uint64_t>(stride) < rowBytes || !r.Fits(at, height, static_cast<std::uint32_t>(stride)))
    return dib;
  // 32-bit formats without the alpha flag leave their fourth byte undefined, so it must not be
  // taken as transparency.
  alpha = bits == 32 && (format & 0x00040000u);
  const std::uint64_t dibStride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  // The zeros stand for the header fields not set below, among them the compression at 16, where 0
  // means plain pixels, and for the padding of the rows.
  dib.assign(40 + 4 * colors + dibStride * static_cast<std::uint64_t>(height), 0);
  auto put32 = [&](std::size_t o, std::uint32_t v) { std::memcpy(dib.data() + o, &v, 4); };
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(width));
  put32(8, static_cast<std::uint32_t>(height));
  dib[12] = 1;
  dib[14] = static_cast<std::uint8_t>(bits);
  put32(32, colors);
  // Palette entries are ARGB, colour table entries B, G, R, 0: the same
  // bytes in memory but for alpha.
  for (std::uint32_t i = 0; i < colors; ++i) put32(40 + 4 * i, r.U32(36 + 4 * i) & 0xFFFFFF);
  std::uint8_t* pixels = dib.data() + 40 + 4 * colors;
  // Source row 0 is the top one and goes to the last place. Just the bytes used are copied, since
  // source and result may pad their rows differently.
  for (std::int32_t row = 0; row < height; ++row)
    std::memcpy(pixels + dibStride * static_cast<std::uint64_t>(height - 1 - row),
                r.Data() + at + static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(row), rowBytes);
  return dib;
}


// Finds where three corners of the picture go, turns the image object into a device-independent
// bitmap and lets BitmapImage make a PDF image of it, which is then placed with a matrix of its
// own. Nothing is written to the page until all of this has succeeded.
void CEMF::PlusImage(std::uint16_t type, std::uint16_t flags, CEMFRecordReader& r) {
  const std::uint32_t id = flags & 0xFF;
  if (id >= 64 || m_Plus.Objects[id].Type != 5 || !m_PDF || !m_PDF->OpenTarget() || (m_Flags & mfNoImages)) return;
  if (flags & 0x0800) return;  // relative points
  const bool compressed = (flags & 0x4000) != 0;
  // Where the image's top-left, top-right and bottom-left corners go.
  std::vector<TPlusPoint> corners;
  if (type == plusDrawImagePoints) {
    // Three points describe a parallelogram, the fourth corner following from them; another count
    // is refused.
    if (r.U32(24) != 3 || !ReadPlusPoints(r, 28, 3, compressed, corners)) return;
  } else {
    double x, y, w, h;
    if (compressed) {
      if (!r.Fits(24, 1, 8)) return;
      x = r.I16(24), y = r.I16(26), w = r.I16(28), h = r.I16(30);
    } else {
      if (!r.Fits(24, 1, 16)) return;
      x = r.F32(24), y = r.F32(28), w = r.F32(32), h = r.F32(36);
    }
    corners = {{x, y}, {x + w, y}, {x, y + h}};
  }
  CEMFRecordReader object(m_Plus.Objects[id].Data, m_Plus.Objects[id].Size);
  bool alpha = false;
  const std::vector<std::uint8_t> dib = PlusBitmapDIB(object, alpha);
  if (dib.empty()) return;
  // The source rectangle (in pixels) is what lands on the corners: the
  // whole image lands around it.
  CEMFRecordReader header(dib.data(), static_cast<std::uint32_t>(dib.size()));
  const double iw = header.I32(4), ih = std::fabs(static_cast<double>(header.I32(8)));
  const double sx = r.F32(8), sy = r.F32(12), sw = r.F32(16), sh = r.F32(20);
  // Unit 2 is the pixel. If the source rectangle is the whole image, the corners are right as they
  // stand. Testing for positive sizes also keeps the divisions below away from zero.
  if (r.U32(4) == 2 && sw > 0 && sh > 0 && iw > 0 && ih > 0 && (sx != 0 || sy != 0 || sw != iw || sh != ih)) {
    const TPlusPoint o = corners[0], du = {corners[1].x - o.x, corners[1].y - o.y},
                     dv = {corners[2].x - o.x, corners[2].y - o.y};
    // Maps a pixel position of the image to the destination. With a source rectangle from x = 20
    // and 50 wide, the left edge of a 100 pixel image gets a = (0 - 20) / 50 = -0.4 and its right
    // edge 1.6, so the image is laid out twice as wide as the destination.
    const auto at = [&](double u, double v) -> TPlusPoint {
      const double a = (u - sx) / sw, b = (v - sy) / sh;
      return {o.x + a * du.x + b * dv.x, o.y + a * du.y + b * dv.y};
    };
    corners = {at(0, 0), at(iw, 0), at(0, ih)};
  }
  double p[3][2];
  for (int i = 0; i < 3; ++i) m_OutState.Transform(corners[i].x, corners[i].y, p[i][0], p[i][1]);
  // The image's unit square: its origin is the bottom-left corner.
  const double cm[6] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[0][0] - p[2][0], p[0][1] - p[2][1], p[2][0], p[2][1]};
  // Coordinates come from floats in the file and may be infinite or not a number, which PDF cannot
  // express.
  for (double v : cm)
    if (!std::isfinite(v)) return;
  // AlphaBlend with the pixels' own alpha, or a plain copy.
  CPDFImage* image = BitmapImage(alpha ? 1 : 2, alpha ? 0x01FF0000u : 0x00CC0020u, dib.data(),
                                 static_cast<std::uint32_t>(dib.size()), nullptr, false, 0, nullptr);
  if (!image) return;
  // The matrix is concatenated to the current one, so it has to be enclosed in a saved state or it
  // would also move what is drawn next.
  m_OutState.SaveState();
  m_OutState.Stream().Printf("%f %f %f %f %f %f cm\n%n Do\n", cm[0], cm[1], cm[2], cm[3], cm[4], cm[5],
                             image->GetName());
  m_OutState.RestoreState();
}

// Walks the records once without drawing. The result is true if an EMF+ comment was found and
// every GDI drawing record seen came after a GetDC record. A single GDI drawing elsewhere is taken
// as a sign of a complete GDI rendition and decides against EMF+ at once.
bool CEMF::PlanEmfPlus() {
  // Draw EMF+ when it is there and no GDI drawing stands outside the
  // stretches that a GetDC record hands back to GDI.
  const std::uint8_t* base = m_File.data();
  const std::size_t end = m_File.size();
  // The size of the first record, the header, leads to the second one. A file too short to hold
  // that size starts at its end and yields false.
  std::size_t pos = m_File.size() >= 8 ? PlusU32(base + 4) : end;
  bool plus = false, gdiAllowed = false;
  while (pos + 8 <= end) {
    const std::uint32_t type = PlusU32(base + pos), size = PlusU32(base + pos + 4);
    // A size of zero would keep the loop on the same record, and one beyond the end would leave
    // the file. The scan stops there and answers from what it has seen so far.
    if (size == 0 || size > end - pos || type == emrEOF) break;
    // 28 bytes are the 12 before the data, the signature, and the 12-byte head of one EMF+ record.
    if (type == emrGdiComment && size >= 28 && PlusU32(base + pos + 12) == kPlusSignature) {
      plus = true;
      // The last EMF+ record of the comment decides.
      std::size_t at = pos + 16;
      // The data length counts from offset 12, so a length of 44 ends at 56. The record's own size
      // is the upper limit, whatever the length says.
      const std::size_t stop = pos + std::min<std::size_t>(size, 12 + static_cast<std::size_t>(PlusU32(base + pos + 8)));
      while (at + 12 <= stop) {
        const std::uint32_t plusSize = PlusU32(base + at + 4);
        gdiAllowed = (PlusU32(base + at) & 0xFFFF) == plusGetDC;
        if (plusSize < 12 || plusSize > stop - at) break;
        at += plusSize;
      }
    } else if (IsGdiDrawing(type) && !gdiAllowed) {
      return false;
    }
    pos += size;
  }
  return plus;
}

// Splits a comment into its EMF+ records and hands them on one by one. Data of other kinds is left
// alone, as is EMF+ data when the GDI records are the ones being drawn.
void CEMF::EmfPlusComment(CEMFRecordReader& r) {
  if (!m_Plus.Draw || r.Size() < 28 || r.U32(12) != kPlusSignature) return;
  // Added in 64 bits, because 12 plus a length near the 32-bit limit would wrap to a small number.
  const std::uint32_t stop = std::min<std::uint32_t>(r.Size(), static_cast<std::uint32_t>(
                                                                   std::min<std::uint64_t>(0xFFFFFFFFu, 12ull + r.U32(8))));
  std::uint32_t at = 16;
  // A GDI figure still pending has to be finished before the records below replace the matrix and
  // the paint.
  m_OutState.FlushFigure();
  while (at + 12 <= stop) {
    const std::uint16_t type = r.U16(at), flags = r.U16(at + 2);
    const std::uint32_t size = r.U32(at + 4), dataSize = r.U32(at + 8);
    if (size < 12 || size > stop - at) break;
    // The reader covers just the data behind the 12-byte head, so offsets in EmfPlusRecord count
    // from there. The data size is cut to the record, which may be longer because of padding.
    CEMFRecordReader data(r.Data() + at + 12, std::min(dataSize, size - 12));
    EmfPlusRecord(type, flags, data);
    at += size;
  }
  // The EMF+ records have put their own matrix into the output state; the GDI mapping has to be in
  // force again for the records that follow.
  UpdateTransform();
}

// Sets the output matrix for coordinates given in the given number of steps a unit: 1 for shapes,
// kPlusTextSteps for text, whose integers are scaled down again here. The state in m_Plus is
// combined anew at each call, so a change to it takes effect at the next one.
void CEMF::PlusMatrix(double steps) {
  // World, then page units to the file's device pixels, then the GDI
  // reference device's pixels, then the placement.
  double refX = 1, refY = 1;
  // The metafile header gives the reference device's size in pixels at 72 and in millimetres at
  // 80.
  std::int32_t dcx, dcy, mcx, mcy;
  std::memcpy(&dcx, m_Header + 72, 4);
  std::memcpy(&dcy, m_Header + 76, 4);
  std::memcpy(&mcx, m_Header + 80, 4);
  std::memcpy(&mcy, m_Header + 84, 4);
  if (dcx > 0 && dcy > 0 && mcx > 0 && mcy > 0) {
    // The resolution of the reference device over that of the EMF+ header. 1920 pixels on 508 mm
    // are 96 dpi: with an EMF+ resolution of 96 the factor is 1, with 192 it is 0.5. Without
    // usable sizes it stays 1.
    refX = dcx * 25.4 / mcx / m_Plus.DpiX;
    refY = dcy * 25.4 / mcy / m_Plus.DpiY;
  }
  const double sx = PlusUnitPixels(m_Plus.PageUnit, m_Plus.DpiX) * m_Plus.PageScale * refX;
  const double sy = PlusUnitPixels(m_Plus.PageUnit, m_Plus.DpiY) * m_Plus.PageScale * refY;
  const double stepScale[6] = {1 / steps, 0, 0, 1 / steps, 0, 0}, page[6] = {sx, 0, 0, sy, 0, 0};
  double m[6], out[6];
  // The matrix applied first stands on the left. The world transformation has to come before the
  // page units, as its offsets are in world units.
  Multiply(stepScale, m_Plus.World, m);
  Multiply(m, page, out);
  Multiply(out, m_BaseMatrix, m);
  m_OutState.SetMatrix(m);
}

// Sets up the device context for filling without an outline. The value is the colour itself if
// direct, or else the number of a brush object. False means that there is nothing to paint with,
// and the caller skips the figure; EmfPlusRecord puts the old attributes back in either case.
bool CEMF::PlusBrush(bool direct, std::uint32_t value) {
  std::uint32_t argb = value, hatchBack = 0;
  std::int32_t hatch = 0;
  if (!direct) {
    if (value >= 64 || m_Plus.Objects[value].Type != 1) return false;
    CEMFRecordReader b(m_Plus.Objects[value].Data, m_Plus.Objects[value].Size);
    switch (b.U32(4)) {
      case 0: argb = b.U32(8); break;  // solid
      case 1:
        // Hatch: style, foreground and background colour. The six styles
        // GDI knows are hatch patterns; the others fill with the
        // foreground colour.
        argb = b.U32(12);
        // In BrushPattern.Hatch 0 means no hatch, so the styles 0 to 5 are stored as 1 to 6.
        if (b.U32(8) <= 5 && !(m_Flags & mfNoStdPatterns)) {
          hatch = static_cast<std::int32_t>(b.U32(8)) + 1;
          hatchBack = b.U32(16);
        }
        break;
      // Gradients and textures are painted by PlusPaintFigure; a colour
      // stands in where they cannot be: a path gradient's centre colour, the
      // mean of a linear gradient's two colours, grey for a texture.
      case 3:
        argb = b.U32(16);
        // Remembers the number of the object, not its data. EmfPlusRecord sets this to -1 before
        // each record, so a gradient does not carry over to the next figure.
        m_Plus.Paint = static_cast<std::int32_t>(value);
        break;
      case 4: {
        const std::uint32_t a = b.U32(32), c = b.U32(36);
        argb = 0;
        // Takes the mean byte by byte, alpha included, so that no channel carries into its
        // neighbour: 0xFF000000 and 0xFFFFFFFF give 0xFF7F7F7F.
        for (int shift = 0; shift < 32; shift += 8)
          argb |= ((((a >> shift) & 0xFF) + ((c >> shift) & 0xFF)) / 2) << shift;
        m_Plus.Paint = static_cast<std::int32_t>(value);
        break;
      }
      case 2:
        argb = 0xFF808080u;
        m_Plus.Paint = static_cast<std::int32_t>(value);
        break;
      default: argb = 0xFF808080u; break;
    }
  }
  std::uint32_t color;
  if (!PlusColor(argb, color)) return false;
  m_DC.BrushColor = color;
  m_DC.BrushPattern = {};
  m_DC.BrushPattern.Hatch = hatch;
  m_DC.DCFlags = (m_DC.DCFlags & ~dcNullBrush) | dcNullPen;
  // The hatch's background colour, unless it is transparent.
  std::uint32_t back = 0;
  // With a transparent background colour the gaps of the hatch must show what lies below, so the
  // opaque flag is cleared even if the GDI state had it set.
  if (hatch && PlusColor(hatchBack, back)) {
    m_DC.BkColor = back;
    m_DC.DCFlags |= dcOpaqueBk;
  } else if (hatch) {
    m_DC.DCFlags &= ~dcOpaqueBk;
  }
  return true;
}

// Sets up the device context for stroking without a fill. The brush that holds the colour comes
// last in the pen object, behind optional fields announced by flag bits, so each field has to be
// stepped over in its order to find it. False means no such pen or a fully transparent one.
bool CEMF::PlusPen(std::uint32_t id) {
  if (id >= 64 || m_Plus.Objects[id].Type != 2) return false;
  CEMFRecordReader p(m_Plus.Objects[id].Data, m_Plus.Objects[id].Size);
  const std::uint32_t flags = p.U32(8);
  const double width = p.F32(16);
  // The optional fields before the pen's brush.
  std::uint64_t at = 20;
  // The first bit announces a matrix of six floats, the next seven bits a field of 4 bytes each.
  // Flags of 0x03 lead to offset 20 + 24 + 4 = 48.
  if (flags & 0x01) at += 24;
  for (std::uint32_t bit = 0x02; bit <= 0x80; bit <<= 1)
    if (flags & bit) at += 4;
  // A count followed by that many floats. The offset is kept in 64 bits so that a huge count moves
  // it past the end instead of wrapping round, and it is limited when passed on as 32 bits.
  if (flags & 0x100) at += 4 + 4ull * p.U32(static_cast<std::uint32_t>(std::min<std::uint64_t>(at, 0xFFFFFFF0u)));
  if (flags & 0x200) at += 4;
  if (flags & 0x400) at += 4 + 4ull * p.U32(static_cast<std::uint32_t>(std::min<std::uint64_t>(at, 0xFFFFFFF0u)));
  m_Plus.PenObject = static_cast<std::int32_t>(id);
  // Offsets of the custom caps within the pen object. Zero can stand for none, as the fixed fields
  // take up the first 20 bytes. They are reset here so that those of the pen used before do not
  // remain.
  m_Plus.StartCapAt = m_Plus.EndCapAt = 0;
  if (flags & 0x800) {
    if (at + 4 <= p.Size()) m_Plus.StartCapAt = static_cast<std::uint32_t>(at);
    // A cap is its length followed by that many bytes.
    at += 4 + p.U32(static_cast<std::uint32_t>(std::min<std::uint64_t>(at, 0xFFFFFFF0u)));
  }
  if (flags & 0x1000) {
    if (at + 4 <= p.Size()) m_Plus.EndCapAt = static_cast<std::uint32_t>(at);
    at += 4 + p.U32(static_cast<std::uint32_t>(std::min<std::uint64_t>(at, 0xFFFFFFF0u)));
  }
  std::uint32_t argb = 0xFF000000u;
  // If the fields lead past the end of the object, the pen stays black. A linear gradient gives
  // its first colour here, a path gradient its centre colour, and the other brush kinds black.
  if (at + 12 <= p.Size()) {
    const auto b = static_cast<std::uint32_t>(at);
    const std::uint32_t kind = p.U32(b + 4);
    argb = kind == 0 ? p.U32(b + 8) : (kind == 4 ? p.U32(b + 32) : (kind == 3 ? p.U32(b + 16) : 0xFF000000u));
  }
  std::uint32_t color;
  if (!PlusColor(argb, color)) return false;
  m_DC.PenColor = color;
  // World units of the record's matrix, in output units as every pen.
  m_DC.PenWidth = width > 0 ? width * m_OutState.LineWidthScale() : 0;
  // The device context may still hold the dashes and pattern of the selected GDI pen, which must
  // not show in this line.
  m_DC.DashText.clear();
  m_DC.PenPattern = {};
  m_DC.DCFlags = (m_DC.DCFlags & ~dcNullPen) | dcNullBrush;
  return true;
}

// Draws a curve through all the points, one Bezier segment between each two neighbours. The
// direction at a point is that of the line joining the points before and after it.
void CEMF::PlusCardinal(const std::vector<TPlusPoint>& pts, double tension, bool closed) {
  const std::size_t n = pts.size();
  if (n < 2) return;
  // A closed curve wraps round: of 4 points, index -1 is the last and index 5 the second. An open
  // curve repeats its end points instead, which makes up for the neighbours that its ends do not
  // have.
  auto at = [&](std::ptrdiff_t i) -> const TPlusPoint& {
    if (closed) return pts[static_cast<std::size_t>((i % static_cast<std::ptrdiff_t>(n) + n) % n)];
    return pts[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, static_cast<std::ptrdiff_t>(n) - 1))];
  };
  // With the usual tension of 0.5 this is 1/6: if the neighbours of a point are 12 units apart,
  // its control points lie 2 units from it.
  const double k = tension / 3;
  m_OutState.MoveTo(pts[0].x, pts[0].y);
  m_OutState.StartFigureAt(pts[0].x, pts[0].y);
  // A closed curve has one more segment, from the last point back to the first.
  const std::size_t segments = closed ? n : n - 1;
  for (std::size_t s = 0; s < segments; ++s) {
    const auto i = static_cast<std::ptrdiff_t>(s);
    const TPlusPoint &p0 = at(i - 1), &p1 = at(i), &p2 = at(i + 1), &p3 = at(i + 2);
    m_OutState.CurveTo(p1.x + k * (p2.x - p0.x), p1.y + k * (p2.y - p0.y), p2.x - k * (p3.x - p1.x),
                       p2.y - k * (p3.y - p1.y), p2.x, p2.y);
  }
  if (closed) m_OutState.ClosePath();
}

// Adds a path object to the current figure without painting it. The fill rule is returned if asked
// for, and custom line caps are worked out if the path is to be stroked. After a false result the
// caller should clear the current path.
bool CEMF::PlusPath(std::uint32_t id, bool* winding, bool caps) {
  if (id >= 64 || m_Plus.Objects[id].Type != 3) return false;
  CEMFRecordReader p(m_Plus.Objects[id].Data, m_Plus.Objects[id].Size);
  std::vector<TPlusPoint> pts;
  std::vector<std::uint8_t> types;
  bool fillWinding = false;
  if (!ReadPlusPath(p, 0, pts, types, fillWinding)) return false;
  if (winding) *winding = fillWinding;
  std::vector<std::vector<TPlusPoint>> capShapes;
  if (caps) PlusLineCaps(pts, types, capShapes);
  AddPlusPath(pts, types);
  // The line itself is finished first, so that the caps are filled as figures of their own.
  if (!capShapes.empty()) {
    m_OutState.FlushFigure();
    PlusFillShapes(capShapes);
  }
  return true;
}

// A path has its count at 4, flags at 8, points from 12 and then one type byte a point, counted
// from the given offset, so a path inside a larger object can be read too. On success both vectors
// have the same length, which AddPlusPath relies on.
bool ReadPlusPath(CEMFRecordReader& p, std::uint32_t at, std::vector<TEMFPlusPoint>& pts,
                  std::vector<std::uint8_t>& types, bool& winding) {
  const std::uint32_t count = p.U32(at + 4), flags = p.U32(at + 8);
  if (flags & 0x0800) return false;  // relative points
  const bool compressed = (flags & 0x4000) != 0;
  if (!ReadPlusPoints(p, at + 12, count, compressed, pts)) return false;
  // Three points start their types at 12 + 3 * 8 = 36, or at 24 if compressed. ReadPlusPoints has
  // limited the count by now, so the product cannot overflow.
  const std::uint32_t typesAt = at + 12 + count * (compressed ? 4 : 8);
  if (!p.Fits(typesAt, count, 1)) return false;
  types.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) types[i] = p.U8(typesAt + i);
  winding = (flags & 0x2000) != 0;
  return true;
}

void CEMF::AddPlusPath(const std::vector<TPlusPoint>& pts, const std::vector<std::uint8_t>& types) {
  const std::size_t count = pts.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t t = types[i];
    // The low three bits of a type are 0 for the start of a figure, 3 for a Bezier point and
    // otherwise a line; 0x80 closes the figure. A curve takes three entries at once; Bezier points
    // too few for that at the end become lines.
    if ((t & 7) == 3 && i + 2 < count) {
      // A curve continues the figure from the point before it.
      const TPlusPoint& from = pts[i > 0 ? i - 1 : i];
      m_OutState.StartFigureAt(from.x, from.y);
      m_OutState.CurveTo(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x, pts[i + 2].y);
      i += 2;
      // The closing flag of a curve is on its last point, so it is read after the index has moved
      // there.
      if (types[i] & 0x80) m_OutState.ClosePath();
      continue;
    }
    if ((t & 7) == 0) m_OutState.MoveTo(pts[i].x, pts[i].y);
    else m_OutState.LineTo(pts[i].x, pts[i].y);
    if (t & 0x80) m_OutState.ClosePath();
  }
}

// Draws a string by building two GDI records in memory, one that creates the font and one that
// puts out the text, and running them through SetFont and ExtTextOut. The record holds the brush
// at 0, the string format at 4, the length at 8, the layout rectangle from 12 and the characters
// from 28.
void CEMF::PlusText(std::uint16_t flags, CEMFRecordReader& r) {
  const std::uint32_t fontId = flags & 0xFF;
  if (fontId >= 64 || m_Plus.Objects[fontId].Type != 6 || !m_PDF || (m_Flags & mfNoText)) return;
  const std::uint32_t length = r.U32(8);
  if (length == 0 || length > (1u << 16) || !r.Fits(28, length, 2)) return;
  std::uint32_t argb = r.U32(0);
  // With the flag set the word is the colour itself, otherwise the number of a brush object. Text
  // with a brush that is not solid is drawn black.
  if (!(flags & 0x8000)) {
    if (argb >= 64 || m_Plus.Objects[argb].Type != 1) return;
    CEMFRecordReader b(m_Plus.Objects[argb].Data, m_Plus.Objects[argb].Size);
    argb = b.U32(4) == 0 ? b.U32(8) : 0xFF000000u;
  }
  std::uint32_t color;
  if (!PlusColor(argb, color)) return;
  CEMFRecordReader f(m_Plus.Objects[fontId].Data, m_Plus.Objects[fontId].Size);
  double em = f.F32(4);
  const std::uint32_t unit = f.U32(8), style = f.U32(12), nameLength = std::min<std::uint32_t>(f.U32(20), 31);
  // The em in world units: a size in another unit is taken back through
  // the page transformation.
  if (unit != 0 && unit != m_Plus.PageUnit)
    em = em * PlusUnitPixels(unit, m_Plus.DpiY) / (PlusUnitPixels(m_Plus.PageUnit, m_Plus.DpiY) * m_Plus.PageScale);
  // The first test also catches a value that is not a number. The upper limit keeps the height in
  // steps, at most 64 million, within 32 bits. As an example of the conversion above, 12 points at
  // 96 dpi on a page in pixels become an em of 16.
  if (!(em > 0) || !std::isfinite(em) || em > 1e6) return;
  // The font and the text as the records of the GDI text path.
  std::vector<std::uint8_t> font(104, 0);
  auto put32 = [](std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t value) {
    std::memcpy(v.data() + at, &value, 4);
  };
  put32(font, 0, emrExtCreateFontIndirectW);
  put32(font, 4, 104);
  // A negative height is the size of the em, a positive one would be that of the line cell. An em
  // of 16 becomes -1024.
  put32(font, 12, static_cast<std::uint32_t>(-static_cast<std::int32_t>(std::lround(em * kPlusTextSteps))));
  put32(font, 28, (style & 1) ? 700 : 400);
  font[32] = (style & 2) ? 1 : 0;
  for (std::uint32_t i = 0; i < nameLength && f.Fits(24 + 2 * i, 1, 2); ++i) {
    const std::uint16_t c = f.U16(24 + 2 * i);
    std::memcpy(font.data() + 40 + 2 * i, &c, 2);
  }
  // Alignment in the layout rectangle from the string format.
  const double x = r.F32(12), y = r.F32(16), w = r.F32(20), h = r.F32(24);
  std::uint32_t align = 0, lineAlign = 0;
  const std::uint32_t formatId = r.U32(4);
  // Without a string format object the text starts at the top left of the rectangle.
  if (formatId < 64 && m_Plus.Objects[formatId].Type == 7) {
    CEMFRecordReader s(m_Plus.Objects[formatId].Data, m_Plus.Objects[formatId].Size);
    align = s.U32(12);
    lineAlign = s.U32(16);
  }
  double tx = x, ty = y;
  std::uint32_t textAlign = 0;  // top, left
  // GDI aligns text about a reference point, so that point moves to the middle or the right edge,
  // with 6 for centred and 2 for right. A rectangle from 10 with a width of 100 gives 60 or 110.
  if (w > 0 && align == 1) {
    tx = x + w / 2;
    textAlign = 6;
  } else if (w > 0 && align == 2) {
    tx = x + w;
    textAlign = 2;
  }
  // The height of a line is taken as 1.15 em. In a rectangle 40 high an em of 20 makes a line of
  // 23, which starts (40 - 23) / 2 = 8.5 below the top.
  if (h > 0 && lineAlign == 1) ty = y + (h - em * 1.15) / 2;
  else if (h > 0 && lineAlign == 2) ty = y + h - em * 1.15;
  // The characters follow the 76-byte fixed part. The size is rounded up to four bytes: 4
  // characters make 76 + 8 + 2 = 86, so 88. The size written into the record has to match the
  // buffer, which is why both use the same rounding.
  std::vector<std::uint8_t> text(76 + 2 * static_cast<std::size_t>(length) + 2, 0);
  put32(text, 0, emrExtTextOutW);
  put32(text, 4, static_cast<std::uint32_t>((text.size() + 3) & ~static_cast<std::size_t>(3)));
  text.resize((text.size() + 3) & ~static_cast<std::size_t>(3), 0);
  put32(text, 24, 2);  // GM_ADVANCED: the world transform turns the text too
  put32(text, 36, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(tx * kPlusTextSteps))));
  put32(text, 40, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(ty * kPlusTextSteps))));
  put32(text, 44, length);
  put32(text, 48, 76);
  std::memcpy(text.data() + 76, r.Data() + 28, 2 * static_cast<std::size_t>(length));
  // The whole device context is kept here, because SetFont and the text settings change more than
  // the paint attributes that EmfPlusRecord restores.
  const CEMFDCState kept = m_DC;
  CEMFRecordReader fontRecord(font.data(), static_cast<std::uint32_t>(font.size()));
  SetFont(fontRecord);
  m_DC.TextAlign = textAlign;
  m_DC.TextColor = color;
  // Takes the place of the matrix that EmfPlusRecord has set. It need not be put back, as the next
  // record sets its own.
  PlusMatrix(kPlusTextSteps);
  CEMFRecordReader textRecord(text.data(), static_cast<std::uint32_t>(text.size()));
  ExtTextOut(textRecord, true);
  m_DC = kept;
}

// Combines the clip region with the shape in the current path. The path is emptied on every way
// out, since it would otherwise be painted with the next figure.
void CEMF::PlusClip(std::uint32_t mode) {
  // Replace, intersect, union, XOR, exclude; complement is passed over.
  static constexpr std::int32_t kModes[5] = {5, 1, 2, 3, 4};
  CPathBuffer& path = m_OutState.Current();
  if (mode > 4 || path.Empty()) {
    path.Clear();
    return;
  }
  DOCDRV::CMemPool pool(8, 4096);
  DOCDRV::CPolygonSet set;
  // Curves become straight pieces here, as regions are combined as polygons. Contours with fewer
  // than three corners enclose no area and are left out. The corners are copied into the shape,
  // which does not depend on the pool afterwards.
  path.ToPolygons(pool, set, m_CurveSteps);
  std::vector<std::vector<DOCDRV::TPolyPoint>> shape;
  for (std::int32_t i = 0; i < set.NumContours; ++i)
    if (set.Contours[i].NumVertices >= 3)
      shape.emplace_back(set.Contours[i].Vertices, set.Contours[i].Vertices + set.Contours[i].NumVertices);
  path.Clear();
  if (m_Flags & mfNoClippingRgn) return;
  CombineClip(shape, kModes[mode]);
}

// Runs one record. The matrix is set from the current state, the record borrows the paint
// attributes of the GDI device context, and these are put back at the end, so cases leave the
// switch with break and not with return. Changes to the transformations, objects, save levels and
// clip region remain.
void CEMF::EmfPlusRecord(std::uint16_t type, std::uint16_t flags, CEMFRecordReader& r) {
  const bool compressed = (flags & 0x4000) != 0, direct = (flags & 0x8000) != 0;
  std::vector<TPlusPoint> pts;
  const TPlusKeptPaint kept{m_DC.BrushColor,   m_DC.DCFlags,   m_DC.PenColor, m_DC.BkColor,
                            m_DC.BrushPattern, m_DC.PenPattern, m_DC.PenWidth,
                            m_DC.DashText};
  // Set before the record is run, so a record that changes the world or page transformation takes
  // effect from the next one on.
  PlusMatrix(1);
  m_Plus.Paint = -1;
  m_Plus.PenObject = -1;
  switch (type) {
    case plusHeader:
      // PlusMatrix divides by these values, so zero must not get in; implausible resolutions leave
      // the former ones in place.
      if (r.Size() >= 16 && r.U32(8) > 0 && r.U32(12) > 0 && r.U32(8) < 100000 && r.U32(12) < 100000) {
        m_Plus.DpiX = r.U32(8);
        m_Plus.DpiY = r.U32(12);
      }
      break;
    case plusObject: {
      // Six bits keep the number within the 64 places of the table. The bits above the number's
      // byte are the kind of object, and the top bit marks a part of a larger one.
      const std::int32_t id = flags & 0x3F;
      const std::uint32_t kind = (flags >> 8) & 0x7F;
      TEMFPlusObject& o = m_Plus.Objects[id];
      // A large object comes in parts: each but the last announces the
      // whole size before its part; the last is the rest.
      if (flags & 0x8000) {
        if (r.Size() < 4) break;
        const std::uint32_t total = r.U32(0);
        // Another number or another total size starts a new collection and drops what was
        // gathered. A total larger than the file cannot be true; its number is set to -1, so its
        // parts are ignored.
        if (m_Plus.PendingId != id || m_Plus.PendingSize != total) {
          m_Plus.Pending.clear();
          m_Plus.PendingId = total <= m_File.size() ? id : -1;
          m_Plus.PendingSize = total;
        }
        if (m_Plus.PendingId == id && m_Plus.Pending.size() + (r.Size() - 4) <= total)
          m_Plus.Pending.insert(m_Plus.Pending.end(), r.Data() + 4, r.Data() + r.Size());
        // Writers that mark the last part as continued too: complete here.
        if (m_Plus.PendingId != id || m_Plus.Pending.size() < total) break;
      }
      // Reached when the last part arrives or when the marked parts already add up. For a total of
      // 100, a marked part of 60 bytes is kept waiting and an unmarked one of 40 completes it.
      if (m_Plus.PendingId == id) {
        o = {};
        o.Joined = std::move(m_Plus.Pending);
        if (!(flags & 0x8000) && o.Joined.size() + r.Size() <= m_Plus.PendingSize)
          o.Joined.insert(o.Joined.end(), r.Data(), r.Data() + r.Size());
        // Taken after the last insertion, which may move the buffer. The pointer refers to the
        // object's own vector.
        o.Data = o.Joined.data();
        o.Size = static_cast<std::uint32_t>(o.Joined.size());
        o.Type = kind;
        m_Plus.PendingId = -1;
        m_Plus.Pending.clear();
        break;
      }
      // An object in one piece is not copied: it points into the record, whose memory has to stay
      // valid as long as the object is in use.
      o = {r.Data(), r.Size(), kind, {}};
      break;
    }
    case plusFillRects:
    case plusDrawRects: {
      const bool fill = type == plusFillRects;
      // A fill has its brush in the first word, so the count and the rectangles come 4 bytes later
      // than in a drawing record, which names its pen in the flags.
      const std::uint32_t count = r.U32(fill ? 4 : 0), at = fill ? 8 : 4;
      if (count > kMaxPlusPoints || !r.Fits(at, count, compressed ? 8 : 16)) break;
      if (fill ? !PlusBrush(direct, r.U32(0)) : !PlusPen(flags & 0xFF)) break;
      for (std::uint32_t i = 0; i < count; ++i) {
        double x, y, w, h;
        if (compressed) {
          x = r.I16(at + 8 * i), y = r.I16(at + 8 * i + 2), w = r.I16(at + 8 * i + 4), h = r.I16(at + 8 * i + 6);
        } else {
          x = r.F32(at + 16 * i), y = r.F32(at + 16 * i + 4), w = r.F32(at + 16 * i + 8), h = r.F32(at + 16 * i + 12);
        }
        // Painted one at a time: within a single path, an alternate fill would leave the overlap
        // of two rectangles empty.
        m_OutState.AddRect(x, y, x + w, y + h);
        PlusPaintFigure();
      }
      break;
    }
    case plusFillPolygon:
    case plusDrawLines:
    case plusDrawBeziers:
    case plusDrawCurve:
    case plusDrawClosedCurve:
    case plusFillClosedCurve: {
      if (flags & 0x0800) break;  // relative points
      const bool fill = type == plusFillPolygon || type == plusFillClosedCurve;
      // The offset moves past the fields that a type has before its point count. A filled closed
      // curve has brush, tension, count at 8 and points from 12; an open curve has tension, two
      // skipped words, count at 12 and points from 16.
      std::uint32_t at = 0;
      double tension = 0.5;
      if (fill) at += 4;
      if (type == plusFillClosedCurve || type == plusDrawClosedCurve || type == plusDrawCurve) {
        tension = r.F32(at);
        at += 4;
      }
      if (type == plusDrawCurve) at += 8;  // offset and segment count: the whole curve is drawn
      if (!ReadPlusPoints(r, at + 4, r.U32(at), compressed, pts) || pts.size() < 2) break;
      if (fill ? !PlusBrush(direct, r.U32(0)) : !PlusPen(flags & 0xFF)) break;
      if (type == plusDrawCurve || type == plusDrawClosedCurve || type == plusFillClosedCurve) {
        PlusCardinal(pts, tension, type != plusDrawCurve);
      } else if (type == plusDrawBeziers) {
        m_OutState.MoveTo(pts[0].x, pts[0].y);
        m_OutState.StartFigureAt(pts[0].x, pts[0].y);
        // The first point is the start and each further three make a curve: 7 points give two.
        // Points left over at the end are ignored.
        for (std::size_t i = 1; i + 2 < pts.size(); i += 3)
          m_OutState.CurveTo(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x, pts[i + 2].y);
      } else {
        const bool closed = fill || (flags & 0x2000);
        std::vector<std::vector<TPlusPoint>> capShapes;
        if (!closed) {
          // PlusLineCaps expects points with path types, so the open line is described as a start
          // followed by lines. A closed one has no ends to put caps on.
          std::vector<std::uint8_t> types(pts.size(), 1);
          types[0] = 0;
          PlusLineCaps(pts, types, capShapes);
        }
        m_OutState.MoveTo(pts[0].x, pts[0].y);
        for (std::size_t i = 1; i < pts.size(); ++i) m_OutState.LineTo(pts[i].x, pts[i].y);
        if (closed) m_OutState.ClosePath();
        PlusPaintFigure();
        if (!capShapes.empty()) PlusFillShapes(capShapes);
        break;
      }
      PlusPaintFigure();
      break;
    }
    case plusFillEllipse:
    case plusDrawEllipse:
    case plusFillPie:
    case plusDrawPie:
    case plusDrawArc: {
      const bool fill = type == plusFillEllipse || type == plusFillPie;
      std::uint32_t at = fill ? 4 : 0;
      double start = 0, sweep = 360;
      // These types have a start and a sweep angle before the rectangle; an ellipse goes without
      // them.
      if (type == plusFillPie || type == plusDrawPie || type == plusDrawArc) {
        start = r.F32(at);
        sweep = r.F32(at + 4);
        at += 8;
      }
      if (!r.Fits(at, 1, compressed ? 8 : 16)) break;
      double x, y, w, h;
      if (compressed) {
        x = r.I16(at), y = r.I16(at + 2), w = r.I16(at + 4), h = r.I16(at + 6);
      } else {
        x = r.F32(at), y = r.F32(at + 4), w = r.F32(at + 8), h = r.F32(at + 12);
      }
      if (fill ? !PlusBrush(direct, r.U32(0)) : !PlusPen(flags & 0xFF)) break;
      if (type == plusFillEllipse || type == plusDrawEllipse) {
        AppendEllipse(x, y, x + w, y + h);
      } else {
        // Angles run clockwise on the y-down device.
        const double cx = x + w / 2, cy = y + h / 2;
        // A pie starts at its centre and is closed back to it, while an arc is an open line on its
        // own.
        if (type != plusDrawArc) m_OutState.MoveTo(cx, cy);
        AppendArc(cx, cy, w / 2, h / 2, -start * kPi / 180, -sweep * kPi / 180, type == plusDrawArc);
        if (type != plusDrawArc) m_OutState.ClosePath();
      }
      PlusPaintFigure();
      break;
    }
    case plusFillPath:
    case plusDrawPath: {
      const bool fill = type == plusFillPath;
      // The low byte of the flags is the number of the path here, so the pen comes from the first
      // word of the data.
      if (fill ? !PlusBrush(direct, r.U32(0)) : !PlusPen(r.U32(0))) break;
      bool winding = false;
      if (!PlusPath(flags & 0xFF, &winding, !fill)) {
        // Whatever was added before the failure must not reach the flush at the end.
        m_OutState.Current().Clear();
        break;
      }
      if (winding) m_DC.DCFlags &= ~dcAlternateFill;
      else m_DC.DCFlags |= dcAlternateFill;
      PlusPaintFigure();
      break;
    }
    case plusDrawString: PlusText(flags, r); break;
    case plusDrawImage:
    case plusDrawImagePoints: PlusImage(type, flags, r); break;
    case plusSetWorldTransform: r.XForm(0, m_Plus.World); break;
    case plusResetWorldTransform: {
      const double identity[6] = {1, 0, 0, 1, 0, 0};
      std::memcpy(m_Plus.World, identity, sizeof(identity));
      break;
    }
    case plusMultiplyWorldTransform:
    case plusTranslateWorldTransform:
    case plusScaleWorldTransform:
    case plusRotateWorldTransform: {
      // Starts as the identity, so each type sets just its own entries. A rotation of 90 degrees
      // gives 0 1 -1 0, which turns the x axis onto the y axis, clockwise with y downwards. The
      // product is written over one of its factors, so Multiply has to allow that.
      double m[6] = {1, 0, 0, 1, 0, 0};
      if (type == plusMultiplyWorldTransform) {
        r.XForm(0, m);
      } else if (type == plusTranslateWorldTransform) {
        m[4] = r.F32(0);
        m[5] = r.F32(4);
      } else if (type == plusScaleWorldTransform) {
        m[0] = r.F32(0);
        m[3] = r.F32(4);
      } else {
        const double a = r.F32(0) * kPi / 180;
        m[0] = m[3] = std::cos(a);
        m[1] = std::sin(a);
        m[2] = -m[1];
      }
      // Appended (after the world transformation) or prepended.
      if (flags & 0x2000) Multiply(m_Plus.World, m, m_Plus.World);
      else Multiply(m, m_Plus.World, m_Plus.World);
      break;
    }
    case plusSetPageTransform: {
      const double scale = r.F32(0);
      m_Plus.PageUnit = flags & 0xFF;
      // PlusText divides by the scale, so it has to be positive. A value that is not a number
      // fails the comparison too and becomes 1.
      m_Plus.PageScale = scale > 0 && scale < 1e6 ? scale : 1;
      break;
    }
    case plusSave:
    case plusBeginContainerNoParams:
    case plusBeginContainer: {
      if (m_Plus.Saved.size() >= kMaxPlusSaves) break;
      TEMFPlusSaved s;
      // The id is the writer's own number, by which the restore finds the level. In a container
      // with parameters it follows two rectangles of 16 bytes each.
      s.Id = r.U32(type == plusBeginContainer ? 32 : 0);
      std::memcpy(s.World, m_Plus.World, sizeof(s.World));
      s.PageUnit = m_Plus.PageUnit;
      s.PageScale = m_Plus.PageScale;
      s.Clip = m_DC.ClipRegion;
      m_Plus.Saved.push_back(std::move(s));
      break;
    }
    case plusRestore:
    case plusEndContainer: {
      const std::uint32_t id = r.U32(0);
      // Searches from the newest level, so that of equal ids the last one counts. That level and
      // those saved after it are dropped: with 1, 2 and 3 saved, restoring 2 leaves just 1. The
      // values are copied out before the resize ends the reference.
      for (std::size_t i = m_Plus.Saved.size(); i-- > 0;) {
        if (m_Plus.Saved[i].Id != id) continue;
        TEMFPlusSaved& s = m_Plus.Saved[i];
        std::memcpy(m_Plus.World, s.World, sizeof(s.World));
        m_Plus.PageUnit = s.PageUnit;
        m_Plus.PageScale = s.PageScale;
        m_DC.ClipRegion = s.Clip;
        m_Plus.Saved.resize(i);
        ClipChanged();
        break;
      }
      break;
    }
    case plusResetClip:
      m_DC.ClipRegion.Clear();
      ClipChanged();
      break;
    case plusSetClipRect:
      if (r.Size() < 16) break;
      // The clip shape is built in the same current path as figures to be painted, so a pending
      // one has to go out first or it would become part of the clip.
      m_OutState.FlushFigure();
      m_OutState.AddRect(r.F32(0), r.F32(4), r.F32(0) + r.F32(8), r.F32(4) + r.F32(12));
      m_OutState.ClosePath();
      PlusClip((flags >> 8) & 0xF);
      break;
    case plusSetClipPath:
      m_OutState.FlushFigure();
      if (PlusPath(flags & 0xFF, nullptr, false)) PlusClip((flags >> 8) & 0xF);
      else m_OutState.Current().Clear();
      break;
    default: break;
  }
  // Done before the attributes are put back, so that anything still pending is finished with the
  // record's own paint.
  m_OutState.FlushFigure();
  m_DC.BrushColor = kept.BrushColor;
  m_DC.DCFlags = kept.DCFlags;
  m_DC.PenColor = kept.PenColor;
  m_DC.BkColor = kept.BkColor;
  m_DC.BrushPattern = kept.BrushPattern;
  m_DC.PenPattern = kept.PenPattern;
  m_DC.PenWidth = kept.PenWidth;
  m_DC.DashText = kept.DashText;
}

} // namespace Tarvoni
