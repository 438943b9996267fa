#include <cstdlib>

#include "foundation/drv_compr_stream.h"
#include "image/compression_filter.h"
#include "image/image_buffer.h"
#include "image/image_errors.h"
#include "image/jp2_codec.h"
#include "image/jpeg_codec.h"
#include "image/stream_adapters.h"
#include "image/tiff_codec.h"

namespace DOCDRV {

namespace {

enum class TEncodeRoute { Flate, CCITT, Lossy };

// Which road the pixels take, from the depth, the palette and the requested
// filter. Palettes of up to 64 colours compress well with Flate; larger
// palettes (scanned photos reduced to 256 colours) do better as photos.
TEncodeRoute ChooseRoute(std::uint16_t bpp, bool hasPalette, std::uint32_t paletteCount,
                         std::int32_t& filter) {
  switch (bpp) {
    case 1:
      if (hasPalette || filter == cfFlate) return TEncodeRoute::Flate;
      if (filter != cfCCITT3) filter = cfCCITT4;
      return TEncodeRoute::CCITT;
    case 8:
      if (hasPalette) {
        if (paletteCount <= 64 || filter == cfFlate) return TEncodeRoute::Flate;
        if (filter >= cfJPEG && filter <= cfFlateBW) filter = cfJPEG;
        return TEncodeRoute::Lossy;
      }
      return filter == cfJPEG || filter == cfJP2K ? TEncodeRoute::Lossy : TEncodeRoute::Flate;
    case 24:
    case 32:
      if (filter == cfFlate || filter == cfCCITT3 || filter == cfCCITT4) return TEncodeRoute::Flate;
      return TEncodeRoute::Lossy;
    default:
      return TEncodeRoute::Flate;
  }
}

} // namespace

std::int32_t CImageBuffer::EncodeToStream(CComprStream& stream, std::int32_t kind,
                                          std::int32_t& filter, std::int32_t level,
                                          std::int32_t quality) {
  // A size without a block would make the stream adopt bytes that are not
  // there.
  if (!Data) DataSize = 0;
  if (filter == cfLZW) filter = cfFlate;
  std::int32_t f = filter;
  TEncodeRoute route = ChooseRoute(BitsPerPixel(), Palette != nullptr, PaletteCount, f);

  bool jpx = false;
  if (route == TEncodeRoute::Lossy) {
    if (ComponentCount > 4) {
      route = TEncodeRoute::Flate;
    } else if (BitsPerComponent <= 7) {
      if (f == cfJP2K) jpx = true;
      else route = TEncodeRoute::Flate;
    } else if (f == cfJP2K) {
      jpx = true;
    } else if (f != cfJPEG) {
      return ImgErr::Unknown;
    }
  }

  if (route == TEncodeRoute::Lossy) {
    std::uint16_t bpp = BitsPerPixel();
    bool convert = jpx ? (bpp >= 2 && bpp <= 15) : bpp <= 15;
    // Only one 8-bit gray channel goes to the encoders as it is; other
    // 8-bit layouts (several narrower components) are converted first.
    bool plainGray = BitsPerPixel() == 8 && !Palette && ComponentCount == 1;
    if (convert && !plainGray) {
      std::int32_t rc;
      switch (kind) {
        case ickCMYK: rc = ConvertToCMYK(255, 0, 8); break;
        case ickGray: rc = ConvertToGray(255, 0, 8); break;
        case ickRGB: rc = ConvertToRGB(255, 0, 8); break;
        default: return ImgErr::ColorSpaceRead;
      }
      if (rc < 0) return rc;
    } else if (convert && kind != ickRGB && kind != ickCMYK && kind != ickGray) {
      return ImgErr::ColorSpaceRead;
    }
  }

  if (route != TEncodeRoute::Flate) {
    CStreamSink sink(stream);
    std::int32_t rc;
    if (route == TEncodeRoute::CCITT) {
      CCCITTFaxEncoder encoder(sink);
      rc = encoder.EncodeImage(*this, f, level, quality);
    } else if (jpx) {
      CJP2Encoder encoder(sink);
      rc = encoder.EncodeImage(*this, f, level, quality);
    } else {
      CJPGEncoder encoder(sink);
      rc = encoder.EncodeImage(*this, f, level, quality);
    }
    // The pixels are spent whatever the encoder made of them.
    if (!DataNotOwned) std::free(Data);
    Data = nullptr;
    DataSize = 0;
    DataNotOwned = 0;
    filter = f;
    return rc;
  }

  filter = cfFlate;
  if (DataNotOwned) {
    std::uint32_t oldGrowBy = stream.SetGrowBy(DataSize);
    std::int32_t written = DataSize ? stream.Write(Data, DataSize) : 0;
    if (written < 0) return written;
    if (static_cast<std::uint32_t>(written) < DataSize) return written;
    stream.SetGrowBy(oldGrowBy);
    Data = nullptr;
    DataSize = 0;
    DataNotOwned = 0;
  } else {
    stream.AdoptBuffer(&Data, DataSize);
    Data = nullptr;
    DataSize = 0;
  }
  return stream.Compress(level == 0 ? 1 : level, false);
}

} // namespace DOCDRV
