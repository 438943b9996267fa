// Rendering pages of the document into image files: RenderPageToImage(W),
// RenderPDFFileA/W, and the encoding of a rendered picture (AddRasImage).
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_utf8.h"
#include "image/compression_filter.h"
#include "image/encoder.h"
#include "image/image_buffer.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/render/renderer.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
using Tarvoni::EngineErr::kErrNoImageOutput;
constexpr std::int32_t kErrEmptyPath = MakeErrCode(DOCDRV::E_VALUE_ERROR, 150);
constexpr std::int32_t kErrPathTooLong = MakeErrCode(DOCDRV::E_VALUE_ERROR, 115);
constexpr std::size_t kMaxJoinedPath = 768;

// Rendering format and bits per pixel for a caller's format and an image format.
void RenderFormat(std::int32_t pxf, std::int32_t imageFormat, std::int32_t& format, std::int32_t& bits) {
  const bool bmp = imageFormat == DOCDRV::ifmBMP;
  switch (pxf) {
    case 0: format = 0, bits = 1; break;
    case 1: format = 1, bits = 8; break;
    case 2: case 3: format = bmp ? 3 : 2, bits = 24; break;
    case 4: case 5: case 6: case 7: format = bmp ? 5 : 4, bits = 32; break;
    case 8: format = 8, bits = 16; break;
    case 9: format = 9, bits = 32; break;
    default: format = 10, bits = 40; break;
  }
}

TRasterImageRecord FileOptions(std::int32_t flags) {
  TRasterImageRecord o;
  o.Flags = static_cast<std::uint32_t>(flags) | rfInitBlack;
  o.InitWhite = 1;
  return o;
}

std::uint32_t RoundHalfAway(double v) {
  if (!(v > 0)) return 0;
  return v > 4e9 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(std::floor(v + 0.5));
}

// The largest picture side we make: a hostile page size or resolution must
// not ask for an unbounded allocation.
constexpr std::uint32_t kMaxSide = 0x7FFF;

bool IsDirectory(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Error diffusion of a gray picture into 1-bit rows (set bits are white).
std::vector<std::uint8_t> DitherGrayTo1Bit(const ras::CRasterBuffer& out, std::uint32_t& stride) {
  const std::uint32_t w = out.Width(), h = out.RowCount();
  stride = (w + 7) / 8;
  std::vector<std::uint8_t> bits(std::size_t(stride) * h, 0);
  std::vector<int> err(w + 2, 0), next(w + 2, 0);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = out.Row(y);
    std::fill(next.begin(), next.end(), 0);
    for (std::uint32_t x = 0; x < w; ++x) {
      const int v = row[x] + err[x + 1] / 16;
      const int q = v >= 128 ? 255 : 0;
      if (q) bits[std::size_t(y) * stride + x / 8] |= std::uint8_t(0x80 >> (x & 7));
      const int e = v - q;
      err[x + 2] += e * 7;
      next[x] += e * 3;
      next[x + 1] += e * 5;
      next[x + 2] += e;
    }
    err.swap(next);
  }
  return bits;
}

} // namespace

std::int32_t CPDF::EncodeRendered(CRenderer& renderer, std::int32_t filter) {
  const char* operation = "AddRasImage";
  if (!m_ImageOutput || !m_ImageOutput->Encoder) return SetError(kErrNoImageOutput, operation);
  // A picture of no pixel (a caller's output of width or height 0) makes no
  // image file: the encoders would write one that readers refuse (a TIFF
  // without its strip, a BMP of no size) and report success.
  if (renderer.Output().Width() == 0 || renderer.Output().RowCount() == 0)
    return SetError(EngineErr::kInvalidValue, operation);
  DOCDRV::IEncoder& encoder = *m_ImageOutput->Encoder;
  encoder.SetDPI(static_cast<std::uint32_t>(renderer.ResolutionX()), static_cast<std::uint32_t>(renderer.ResolutionY()));
  // The colour manager's output profile describes the picture's colours
  // when the picture is of its colour family; a writer that keeps profiles
  // embeds it. The profile belongs to the colour manager: the encoder sees
  // it only while this picture is written.
  const void* profile = nullptr;
  std::int32_t profileSize = 0;
  if (CColorManager* manager = ColorManager(); manager && manager->DestinationFamily() == renderer.ColorModel())
    profileSize = manager->GetDeviceProfileData(&profile);
  if (profileSize < 0) return SetError(profileSize, operation);
  struct CProfileLoan {
    DOCDRV::IEncoder& e;
    ~CProfileLoan() { e.ICCProfile = nullptr, e.ICCProfileSize = 0; }
  } loan{encoder};
  encoder.ICCProfile = profileSize > 0 ? static_cast<const std::uint8_t*>(profile) : nullptr;
  encoder.ICCProfileSize = profileSize;
  ras::CRasterBuffer& out = renderer.Output();
  const std::int32_t pxf = renderer.PixelFormat();
  if (encoder.GetFormat() == DOCDRV::ifmJPEG && (pxf == DOCDRV::pxfCMYK || pxf == DOCDRV::pxfCMYKA)) {
    // JPEG files keep CMYK inverted (the Adobe convention readers expect).
    for (std::uint32_t y = 0; y < out.RowCount(); ++y) {
      std::uint8_t* row = out.Row(y);
      if (pxf == DOCDRV::pxfCMYK) {
        for (std::uint32_t i = 0; i < out.Width() * 4; ++i) row[i] = std::uint8_t(~row[i]);
      } else {
        for (std::uint32_t x = 0; x < out.Width(); ++x)
          for (int c = 0; c < 4; ++c) row[x * 5 + c] = std::uint8_t(~row[x * 5 + c]);
      }
    }
  }
  std::int32_t rc;
  if (pxf == DOCDRV::pxfGray && (filter == 2 || filter == 3 || filter == 5 || filter == 6)) {
    // The black-and-white filters get a dithered 1-bit image, written as
    // an image of its own (LZW for black and white is a filter of images,
    // not of rendered rows).
    std::uint32_t stride = 0;
    std::vector<std::uint8_t> bits = DitherGrayTo1Bit(out, stride);
    std::uint8_t* data = bits.data();
    std::uint32_t size = static_cast<std::uint32_t>(bits.size());
    std::uint8_t* palette = nullptr;
    DOCDRV::CImageBuffer image;
    image.AttachBits(data, size, true, out.Width(), out.RowCount(), static_cast<std::int32_t>(stride), 1, false, false,
                     0, palette, 0, true);
    rc = encoder.EncodeImage(image, filter, 3, m_JPEGQuality);
  } else {
    std::vector<const std::uint8_t*> rows(out.RowCount());
    for (std::uint32_t y = 0; y < out.RowCount(); ++y) rows[y] = out.Row(y);
    DOCDRV::TRasterRows r{rows.data(), out.Width(), out.RowCount(), out.Stride() < 0 ? -out.Stride() : out.Stride()};
    rc = encoder.EncodeRows(r, pxf, filter, 3, m_JPEGQuality);
  }
  if (rc < 0) return SetError(rc, operation);
  return 0;
}

// The output size of a page at a resolution, or from a width and height.
static bool PageOutputSize(CPDFPage* page, std::uint32_t flags, std::uint32_t res, std::int32_t width,
                           std::int32_t height, TRasterImageRecord& o, std::uint32_t& w, std::uint32_t& h) {
  const std::uint32_t rotBits = flags & 0x700;
  const std::int32_t angle = rotBits == rfRotate180 ? 180 : rotBits == rfRotate270 ? 270 : rotBits == rfRotate90 ? 90 : 0;
  float pw = 0, ph = 0;
  page->GetRenderBox(flags, pw, ph, angle);
  if (!(pw > 0) || !(ph > 0)) return false;
  if (res) {
    w = RoundHalfAway(res * double(pw) / 72.0);
    h = RoundHalfAway(res * double(ph) / 72.0);
  } else if (height > 0 && width <= 0) {
    w = RoundHalfAway(double(height) / ph * pw);
    h = std::uint32_t(height);
  } else if (width > 0 && height > 0) {
    w = std::uint32_t(width), h = std::uint32_t(height);
    o.DefScale = psFitZoom;
    o.Matrix[0] = double(width) / pw;
    o.Matrix[3] = double(height) / ph;
  } else {
    w = std::uint32_t(width);
    h = RoundHalfAway(ph * (double(width) / pw));
  }
  return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide;
}

// Ends an image output that failed: a file it was writing is closed and
// removed, so that no damaged picture is left behind under the caller's
// name (the pages of a folder finished before stay).
// Only a regular file is removed: a device or a pipe named as the output
// is the caller's and stays.
static void RemoveWrittenFile(const char* path) {
  struct stat info;
  if (path && *path && ::stat(path, &info) == 0 && S_ISREG(info.st_mode)) std::remove(path);
}

static void DiscardOutput(std::unique_ptr<CImageOutput>& output, const char* path) {
  const bool file = output && output->File;
  if (output) {
    output->Encoder.reset();
    if (output->File) output->File->Close();
  }
  output.reset();
  if (file) RemoveWrittenFile(path);
}

static std::int32_t OutputStride(std::uint32_t w, std::int32_t bits) {
  if (bits == 40) return static_cast<std::int32_t>(w * 5);
  return static_cast<std::int32_t>(((std::uint64_t{w} * std::uint32_t(bits) + 31) / 32) * 4);
}

std::int32_t CPDF::RenderPageToImage(std::uint32_t pageNum, const char* outFile, std::uint32_t resolution,
                                     std::int32_t width, std::int32_t height, std::int32_t flags,
                                     std::int32_t pixFmt, std::int32_t filter, std::int32_t format) {
  const char* operation = "RenderPageToImage";
  // The whole output, not only each page's drawing, belongs to one caller.
  DOCDRV::CLockGuard lock(&m_Lock);
  if (m_OpenPage) return SetError(EngineErr::kOpenPage, operation);
  if (!HasDocument() || pageNum == 0 || pageNum > std::uint32_t(PageCount()))
    return SetError(EngineErr::kPageNotFound, operation);
  if (resolution == 0 && width <= 0 && height <= 0) return SetError(EngineErr::kInvalidValue, operation);
  if (pixFmt < 0 || pixFmt > 10) return SetError(EngineErr::kEnumUndefined, operation);
  try {
    CPDFPage* page = GetPageObject(static_cast<std::int32_t>(pageNum));
    if (!page) return SetError(EngineErr::kPageNotFound, operation);
    TRasterImageRecord o = FileOptions(flags);
    std::int32_t rf = 0, bits = 0;
    RenderFormat(pixFmt, format, rf, bits);
    CRenderer renderer(&ErrLog());
    renderer.CreateRasterizer(rf);
    const std::int32_t created = CreateImageA(outFile, format);
    if (created < 0) return created;
    std::uint32_t w = 0, h = 0;
    if (!PageOutputSize(page, o.Flags, resolution, width, height, o, w, h)) {
      DiscardOutput(m_ImageOutput, outFile);
      return SetError(EngineErr::kInvalidValue, operation);
    }
    renderer.AllocateOutput(w, h, OutputStride(w, bits));
    // The page as RenderPage draws it: content, then annotations and fields.
    const std::int32_t rc = RenderPage(page, &renderer, &o);
    if (rc < -1 && DOCDRV::ErrCategory(rc) == DOCDRV::E_FATAL_ERROR) {
      DiscardOutput(m_ImageOutput, outFile);
      return SetError(rc, operation);
    }
    const std::int32_t encoded = EncodeRendered(renderer, filter);
    if (encoded < 0) {
      DiscardOutput(m_ImageOutput, outFile);
      return encoded;
    }
    // A file that cannot be finished is the caller's failure, with its code,
    // and is not left behind.
    const std::int32_t closed = CloseImage();
    if (closed < 0) RemoveWrittenFile(outFile);
    return closed < 0 ? closed : 0;
  } catch (const DOCDRV::CDrvException& e) {
    DiscardOutput(m_ImageOutput, outFile);
    return SetError(e.Code(), operation);
  } catch (const std::bad_alloc&) {
    DiscardOutput(m_ImageOutput, outFile);
    return SetError(EngineErr::kOutOfMemory, operation);
  }
}

std::int32_t CPDF::RenderPageToImageW(std::uint32_t pageNum, const std::uint16_t* outFile, std::uint32_t resolution,
                                      std::int32_t width, std::int32_t height, std::int32_t flags,
                                      std::int32_t pixFmt, std::int32_t filter, std::int32_t format) {
  std::vector<std::uint8_t> utf8;
  if (outFile) {
    std::size_t units = 0;
    while (outFile[units]) ++units;
    utf8.resize(units * 4 + 1);
    const std::uint32_t n = DOCDRV::UTF16ToUTF8Limited(outFile, utf8.data(), static_cast<std::uint32_t>(units * 4));
    if (units && n == 0) return SetError(EngineErr::kOutOfMemory, "RenderPageToImage");
    utf8[n] = 0;
  }
  return RenderPageToImage(pageNum, outFile ? reinterpret_cast<const char*>(utf8.data()) : nullptr, resolution, width,
                           height, flags, pixFmt, filter, format);
}

std::int32_t CPDF::RenderPDFFileA(const char* outFile, std::uint32_t resolution, std::int32_t flags,
                                  std::int32_t pixFmt, std::int32_t filter, std::int32_t format) {
  const char* operation = "RenderPDFFile";
  DOCDRV::CLockGuard lock(&m_Lock);
  if (!HasDocument()) return SetError(EngineErr::kNoPDFInMemory, operation);
  if (!outFile || !*outFile) return SetError(kErrEmptyPath, operation);
  if (m_OpenPage) return SetError(EngineErr::kOpenPage, operation);
  const std::int32_t count = PageCount();
  if (count <= 0) return 0;
  if (pixFmt < 0 || pixFmt > 8) return SetError(EngineErr::kEnumUndefined, operation);
  if (format != 0 && format != 1 && format != 2 && format != 4 && format != 5)
    return SetError(EngineErr::kEnumUndefined, operation);
  // Every page would be a picture of no pixels: refused before any file is
  // begun, with the error a page of no size gets.
  if (resolution == 0) return SetError(EngineErr::kInvalidValue, operation);
  std::string current;  // the file being written, removed again when it fails
  try {
    std::int32_t rf = 0, bits = 0;
    RenderFormat(pixFmt, format, rf, bits);
    CRenderer renderer(&ErrLog());
    renderer.CreateRasterizer(rf);
    const bool directory = IsDirectory(outFile);
    const bool multiTiff = format == DOCDRV::ifmTIFF && !directory;
    const std::int32_t pages = directory || multiTiff ? count : 1;
    if (multiTiff) {
      const std::int32_t created = CreateImageA(outFile, format);
      if (created < 0) return created;
      current = outFile;
    }
    // A file or folder of every page reports its pages as it writes them;
    // the caller may stop after any page (what was written stays). Only
    // the multi-page file announces the count first.
    const bool everyPage = directory || multiTiff;
    if (multiTiff && m_InitProgress) m_InitProgress(m_ProgressData, ptWritePage, pages);
    std::uint32_t lastW = 0, lastH = 0;
    for (std::int32_t i = 0; i < pages; ++i) {
      if (everyPage && m_Progress && m_Progress(m_ProgressData, i + 1) != 0) break;
      CPDFPage* page = GetPageObject(i + 1);
      if (!page) return SetError(EngineErr::kPageNotFound, operation);
      TRasterImageRecord o = FileOptions(flags);
      std::uint32_t w = 0, h = 0;
      if (!PageOutputSize(page, o.Flags, resolution, 0, 0, o, w, h)) {
        DiscardOutput(m_ImageOutput, current.c_str());
        return SetError(EngineErr::kInvalidValue, operation);
      }
      if (w != lastW || h != lastH) {
        renderer.AllocateOutput(w, h, directory ? static_cast<std::int32_t>((std::uint64_t{w} * std::uint32_t(bits) + 7) / 8)
                                                : OutputStride(w, bits));
        lastW = w, lastH = h;
      }
      if (directory) {
        std::string name = outFile;
        if (name.back() != '/' && name.back() != '\\') name += '/';
        char number[16];
        std::snprintf(number, sizeof number, "%08d", i);
        name += number;
        name += '.';
        name += format == 0 ? "tif" : format == 1 ? "jpg" : format == 2 ? "png" : format == 4 ? "bmp" : "jp2";
        if (name.size() > kMaxJoinedPath) return SetError(kErrPathTooLong, operation);
        const std::int32_t created = CreateImageA(name.c_str(), format);
        if (created < 0) return created;
        current = name;
      } else if (!multiTiff) {
        const std::int32_t created = CreateImageA(outFile, format);
        if (created < 0) return created;
        current = outFile;
      }
      const std::int32_t rc = RenderPage(page, &renderer, &o);
      if (rc < -1 && DOCDRV::ErrCategory(rc) == DOCDRV::E_FATAL_ERROR) {
        DiscardOutput(m_ImageOutput, current.c_str());
        return SetError(rc, operation);
      }
      const std::int32_t encoded = EncodeRendered(renderer, filter);
      if (encoded < 0) {
        DiscardOutput(m_ImageOutput, current.c_str());
        return encoded;
      }
      if (!multiTiff) {
        const std::int32_t closed = CloseImage();
        if (closed < 0) RemoveWrittenFile(current.c_str());
        if (closed < 0) return closed;
      }
    }
    const std::int32_t closed = multiTiff ? CloseImage() : 0;
    if (closed < 0) RemoveWrittenFile(current.c_str());
    return closed < 0 ? closed : 0;
  } catch (const DOCDRV::CDrvException& e) {
    DiscardOutput(m_ImageOutput, current.c_str());
    return SetError(e.Code(), operation);
  } catch (const std::bad_alloc&) {
    DiscardOutput(m_ImageOutput, current.c_str());
    return SetError(EngineErr::kOutOfMemory, operation);
  }
}

std::int32_t CPDF::RenderPDFFileW(const std::uint16_t* outFile, std::uint32_t resolution, std::int32_t flags,
                                  std::int32_t pixFmt, std::int32_t filter, std::int32_t format) {
  if (!outFile || !*outFile) return RenderPDFFileA(nullptr, resolution, flags, pixFmt, filter, format);
  std::size_t units = 0;
  while (outFile[units]) ++units;
  std::vector<std::uint8_t> utf8(units * 4 + 1);
  const std::uint32_t n = DOCDRV::UTF16ToUTF8Limited(outFile, utf8.data(), static_cast<std::uint32_t>(units * 4));
  if (n == 0) return SetError(EngineErr::kOutOfMemory, "RenderPDFFile");
  utf8[n] = 0;
  return RenderPDFFileA(reinterpret_cast<const char*>(utf8.data()), resolution, flags, pixFmt, filter, format);
}

} // namespace Tarvoni
