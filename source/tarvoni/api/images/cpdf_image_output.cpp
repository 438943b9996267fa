// Image objects read back into image records, and images written out into
// image files and memory blocks (TIFF, JPEG, PNG, BMP, JPEG 2000).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_utf8.h"
#include "image/compression_filter.h"
#include "image/image_buffer.h"
#include "image/image_errors.h"
#include "image/jp2_codec.h"
#include "image/jpeg_codec.h"
#include "image/png_codec.h"
#include "image/tiff_codec.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
constexpr std::int32_t kErrFormatDisabled = MakeErrCode(DOCDRV::E_FILE_ERROR, 266);
using Tarvoni::EngineErr::kErrNoImageOutput;
constexpr std::int32_t kErrCompressedImage = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 368);
constexpr std::int32_t kErrColorSpaceRead = MakeErrCode(DOCDRV::E_VALUE_ERROR, 153);

// Output formats.
enum : std::int32_t { ifmTIFF = 0, ifmJPEG = 1, ifmPNG = 2, ifmGIF = 3, ifmBMP = 4, ifmJPC = 5 };

std::int32_t FillRecord(CPDF& pdf, const char* operation, CPDFImage* image, std::int32_t flags,
                        TPDFImage* record) {
  std::memset(record, 0, sizeof(*record));
  // The data stays with the image until FreeImageObj: the record may be
  // kept across page parsing and further records of the same image.
  const std::int32_t rc = image->GetKeptImageInfo(*record, static_cast<std::uint32_t>(flags));
  if (rc < 0) return pdf.SetError(rc, operation);
  return 0;
}

// A copy of decoded pixels, palette included, for conversions that must not
// touch the original. 0 or the out-of-memory code.
std::int32_t CopyPixels(const DOCDRV::CImageBuffer& from, DOCDRV::CImageBuffer& to) {
  auto* data = static_cast<std::uint8_t*>(std::malloc(from.DataSize ? from.DataSize : 1u));
  if (!data) return EngineErr::kOutOfMemory;
  if (from.DataSize) std::memcpy(data, from.Data, from.DataSize);
  std::uint8_t* palette = nullptr;
  const std::size_t paletteBytes = static_cast<std::size_t>(from.PaletteCount) * (from.CMYK ? 4u : 3u);
  if (from.Palette && paletteBytes) {
    palette = static_cast<std::uint8_t*>(std::malloc(paletteBytes));
    if (!palette) {
      std::free(data);
      return EngineErr::kOutOfMemory;
    }
    std::memcpy(palette, from.Palette, paletteBytes);
  }
  std::uint32_t size = from.DataSize;
  to.Attach(data, size, false, from.Rows.Width, static_cast<std::uint32_t>(from.Rows.Height), from.Rows.Stride,
            from.BitsPerComponent, from.ComponentCount, from.BGR != 0, from.CMYK != 0, from.MinIsWhite, palette,
            from.PaletteCount, false);
  return 0;
}

// True when the object is one of the document's images. Callers hold image
// objects across calls (a host record keeps its image to free its data
// later); once the document is freed or replaced such a pointer is stale
// and must not be followed.
bool IsDocumentImage(CPDF& pdf, const void* imgObj) {
  if (!pdf.HasDocument()) return false;
  const CPDFImageList& images = pdf.Images();
  for (std::int32_t i = 0; i < images.Count(); ++i)
    if (images.At(i) == imgObj) return true;
  return false;
}

} // namespace

// ---------------------------------------------------------- image records

std::int32_t CPDF::GetImageObj(std::uint32_t handle, std::int32_t flags, TPDFImage* image) {
  const char* operation = "GetImageObj";
  if (!image) return SetError(EngineErr::kNullPointer, operation);
  CPDFImage* object = HasDocument() ? Images().At(static_cast<std::int32_t>(handle)) : nullptr;
  if (!object) return SetError(EngineErr::kInvalidHandle, operation);
  return FillRecord(*this, operation, object, flags, image);
}

std::int32_t CPDF::GetImageObjEx(void* imgObj, std::int32_t flags, TPDFImage* image) {
  const char* operation = "GetImageObjEx";
  if (!image || !imgObj) return SetError(EngineErr::kNullPointer, operation);
  if (!IsDocumentImage(*this, imgObj)) return SetError(EngineErr::kInvalidHandle, operation);
  return FillRecord(*this, operation, static_cast<CPDFImage*>(imgObj), flags, image);
}

std::int32_t CPDF::FreeImageObj(std::uint32_t handle) {
  CPDFImage* object = HasDocument() ? Images().At(static_cast<std::int32_t>(handle)) : nullptr;
  if (!object) return SetError(EngineErr::kInvalidHandle, "FreeImageObj");
  object->FreeDecoded();
  return 0;
}

std::int32_t CPDF::FreeImageObjEx(void* imgObj) {
  if (!imgObj) return SetError(EngineErr::kNullPointer, "FreeImageObjEx");
  // An image the document no longer has took its decoded data with it:
  // nothing is left to free, and the pointer is not followed.
  if (!IsDocumentImage(*this, imgObj)) return 0;
  static_cast<CPDFImage*>(imgObj)->FreeDecoded();
  return 0;
}

bool CPDF::KeepImageRecord(TPDFImage* image) {
  if (!image || !image->Image || !IsDocumentImage(*this, image->Image)) return false;
  return static_cast<CPDFImage*>(image->Image)->KeepRecord(*image);
}

void CPDF::ReleaseImageRecord(const TPDFImage* image) {
  if (!image || !image->Image || !IsDocumentImage(*this, image->Image)) return;
  static_cast<CPDFImage*>(image->Image)->ReleaseRecord(*image);
}

// ------------------------------------------------------------ image output

void CPDF::FreeImageBuffer() { m_ImageOutput.reset(); }

const std::uint8_t* CPDF::GetImageBuffer(std::uint32_t* bufSize) {
  if (!m_ImageOutput) return nullptr;
  if (m_ImageOutput->File) {
    // A file output tells how many bytes it has written; its bytes are in
    // the file, not in memory.
    const std::uint64_t size = m_ImageOutput->File->Size();
    if (bufSize) *bufSize = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
    return nullptr;
  }
  if (!m_ImageOutput->Memory) return nullptr;
  if (bufSize) *bufSize = m_ImageOutput->Memory->GetSize();
  return m_ImageOutput->Memory->GetBuffer();
}

std::int32_t CPDF::CreateImageOutput(const char* path, std::int32_t format) {
  const char* operation = "CreateImage";
  FreeImageBuffer();
  std::unique_ptr<CImageOutput> output(new (std::nothrow) CImageOutput());
  if (!output) return SetError(EngineErr::kOutOfMemory, operation);
  DOCDRV::IByteSink* sink = nullptr;
  if (path && *path) {
    output->File.reset(new (std::nothrow) DOCDRV::CFileSink());
    if (!output->File) return SetError(EngineErr::kOutOfMemory, operation);
    const std::int32_t rc = output->File->Open(path);
    if (rc < 0) return SetError(EngineErr::kCannotOpenFile, operation);
    sink = output->File.get();
  } else {
    output->Memory.reset(new (std::nothrow) DOCDRV::CMemorySink());
    if (!output->Memory) return SetError(EngineErr::kOutOfMemory, operation);
    sink = output->Memory.get();
  }
  // The output exists (a file is created or emptied) before the format is
  // looked at; a format refused takes the output with it.
  if (format == ifmGIF) return SetError(kErrFormatDisabled, operation);
  if (format < ifmTIFF || format > ifmJPC) return SetError(EngineErr::kEnumUndefined, operation);
  DOCDRV::IEncoder* encoder = nullptr;
  switch (format) {
    case ifmTIFF: encoder = new (std::nothrow) DOCDRV::CTIFEncoder(*sink); break;
    case ifmJPEG: encoder = new (std::nothrow) DOCDRV::CJPGEncoder(*sink); break;
    case ifmPNG: encoder = new (std::nothrow) DOCDRV::CPNGEncoder(*sink); break;
    case ifmBMP: encoder = new (std::nothrow) DOCDRV::CBMPEncoder(*sink); break;
    default: encoder = new (std::nothrow) DOCDRV::CJP2Encoder(*sink); break;
  }
  if (!encoder) return SetError(EngineErr::kOutOfMemory, operation);
  output->Encoder.reset(encoder);
  m_ImageOutput = std::move(output);
  return 0;
}

std::int32_t CPDF::CreateImageA(const char* fileName, std::int32_t format) {
  return CreateImageOutput(fileName, format);
}

std::int32_t CPDF::CreateImageW(const std::uint16_t* fileName, std::int32_t format) {
  if (!fileName || !*fileName) return CreateImageOutput(nullptr, format);
  std::size_t units = 0;
  while (fileName[units]) ++units;
  std::vector<std::uint8_t> utf8(units * 4 + 1);
  const std::uint32_t n = DOCDRV::UTF16ToUTF8Limited(fileName, utf8.data(), static_cast<std::uint32_t>(units * 4));
  if (n == 0) return SetError(EngineErr::kCannotOpenFile, "CreateImage");
  utf8[n] = 0;
  return CreateImageOutput(reinterpret_cast<const char*>(utf8.data()), format);
}

std::int32_t CPDF::AddImage(std::int32_t filter, std::int32_t flags, TPDFImage* image) {
  const char* operation = "AddImage";
  if (!m_ImageOutput || !m_ImageOutput->Encoder) return SetError(kErrNoImageOutput, operation);
  if (!image || !image->Image) return SetError(EngineErr::kNullPointer, operation);
  // A record kept from an earlier document names an image that is gone.
  if (!IsDocumentImage(*this, image->Image)) return SetError(EngineErr::kInvalidHandle, operation);
  auto* object = static_cast<CPDFImage*>(image->Image);
  const DOCDRV::CImageBuffer* decoded = object->DecodedFor(image->Buffer);
  if (image->Filter != 0 || !decoded || !decoded->Data) return SetError(kErrCompressedImage, operation);
  if (image->ColorTable && (image->ColorSpace < 0 || image->ColorSpace > 2))
    return SetError(kErrColorSpaceRead, operation);
  // The format's conversions are made on a copy: converted in place, the
  // block the record (and whoever took its Buffer) points to would be freed
  // and a second AddImage of the record would convert it again.
  DOCDRV::CImageBuffer copy;
  const std::int32_t copied = CopyPixels(*decoded, copy);
  if (copied < 0) return SetError(copied, operation);
  DOCDRV::CImageBuffer* buffer = &copy;
  DOCDRV::IEncoder& encoder = *m_ImageOutput->Encoder;
  std::int32_t f = filter;
  if (image->BitsPerPixel == 1 && f == DOCDRV::cfJPEG && !image->ColorTable) f = DOCDRV::cfCCITT4;
  buffer->MinIsWhite = image->MinIsWhite ? 1 : 0;
  const std::int32_t format = encoder.GetFormat();
  const bool rgbOnly = format == ifmPNG || format == ifmBMP;
  std::int32_t rc = 0;
  if (format == ifmJPEG && !image->ColorTable && image->ColorSpace == 1) {
    buffer->InvertData();
    buffer->MinIsWhite = buffer->MinIsWhite ? 0 : 1;
  } else if ((format == ifmTIFF || rgbOnly) && filter == DOCDRV::cfFlateBW) {
    if (buffer->BitsPerPixel() != 1) {
      rc = buffer->ConvertToGray(0, 255, 8);
      if (rc >= 0) rc = buffer->DitherToMono(8);
      image->ColorCount = 0;
      image->ColorTable = nullptr;
    }
    f = (flags & 1) ? DOCDRV::cfCCITT4 : DOCDRV::cfFlate;
    image->ColorSpace = 2;
  }
  if (rc < 0) return SetError(rc, operation);
  if (image->ColorTable) {
    switch (image->ColorSpace) {
      case 0: rc = buffer->ConvertToRGB(0xFFFFFF, 0, 8); break;
      case 2: rc = buffer->ConvertToGray(255, 0, 8); break;
      default: rc = rgbOnly ? buffer->ConvertToRGB(0xFFFFFF, 0, 8) : buffer->ConvertToCMYK(0, 255, 8); break;
    }
  } else if (image->ColorSpace == 1 && rgbOnly) {
    rc = buffer->ConvertToRGB(0xFFFFFF, 0, 8);
  }
  if (rc < 0) return SetError(rc, operation);
  if (buffer->BitsPerPixel() > 1 &&
      (f == DOCDRV::cfCCITT3 || f == DOCDRV::cfCCITT4 || f == DOCDRV::cfFlateBW))
    f = format == ifmTIFF ? DOCDRV::cfLZW : DOCDRV::cfFlate;
  // The record's resolution, cut toward zero; an unknown one (0) stays 0.
  auto dpi = [](float value) {
    return value >= 1 && value < 4294967295.0f ? static_cast<std::uint32_t>(value) : 0u;
  };
  encoder.SetDPI(dpi(image->ResolutionX), dpi(image->ResolutionY));
  rc = encoder.EncodeImage(*buffer, f, 3, m_JPEGQuality);
  if (rc < 0) return SetError(rc, operation);
  return 0;
}

std::int32_t CPDF::CloseImage() {
  if (!m_ImageOutput || !m_ImageOutput->Encoder) return SetError(kErrNoImageOutput, "CloseImage");
  std::int32_t rc = m_ImageOutput->Encoder->Finish();
  if (m_ImageOutput->File) {
    m_ImageOutput->Encoder.reset();
    const std::int32_t closed = m_ImageOutput->File->Close();
    if (rc >= 0) rc = closed;
    FreeImageBuffer();
  }
  if (rc < 0) return SetError(rc, "CloseImage");
  return 0;
}

} // namespace Tarvoni
