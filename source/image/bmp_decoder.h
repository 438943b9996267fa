#pragma once

#include <cstdint>

#include "image/decoder.h"

namespace DOCDRV {

// Reads Windows bitmap files: a 14-byte file header ("BM"), an information
// header (12-byte core, 40, 56, 108 or 124 bytes), an optional colour table
// or bit-field masks, and the pixel rows (plain, RLE4, RLE8, 16- and 32-bit
// with or without bit fields). 4-byte row padding is kept; 24-bit rows stay
// B,G,R (IsBGR); 16- and 32-bit pixels become R,G,B.
class CBMPDecoder : public CDecoderBase {
 public:
  CBMPDecoder(bool keepAlpha, bool ignoreFourthByte)
      : CDecoderBase(keepAlpha), m_IgnoreFourthByte(ignoreFourthByte) {}

  std::int32_t GetFileFormat() const override { return iffBMP; }
  bool IsBGR() const override { return m_IsBGR; }
  bool IsMinIsWhite() const override { return m_IsMinIsWhite; }
  std::int32_t ReadHeader(CByteSource& source, std::int32_t index) override;
  std::int32_t Decode(CByteSource& source, std::int32_t index) override;
  std::int32_t ReadResolution(CByteSource& source, std::int32_t index, std::int32_t& x,
                              std::int32_t& y) override;
  // When the bitmap wraps a JPEG or PNG stream: the position of that stream
  // (ORed with 0x40000000 for JPEG); 0 for ordinary pixels.
  virtual std::int32_t GetEmbeddedImage(CByteSource& source);

  // A logical palette (4-byte entries R, G, B, reserved) for bitmaps whose
  // colour table holds 16-bit indexes into it. Not owned.
  void SetLogicalPalette(const std::uint8_t* entries, std::uint32_t count) {
    m_LogPalette = entries;
    m_LogPaletteCount = count;
  }

 protected:
  std::int32_t ReadInfoHeader(CByteSource& source, std::size_t readAt, std::size_t headerStart, bool allow56);
  std::int32_t ReadBitmapInfo(CByteSource& source, std::uint32_t pixelOffset);
  std::int32_t ReadBitmapResolution(CByteSource& source, std::int32_t& x, std::int32_t& y);
  std::int32_t EmbeddedAt(CByteSource& source, std::size_t readAt, std::size_t headerStart, bool allow56);
  std::int32_t ReadFileHeader(CByteSource& source, std::uint32_t& pixelOffset);

  std::uint32_t m_OptionWord = 0;

 private:
  std::int32_t ReadPalette(CByteSource& source, std::uint32_t count);
  void IndexPalette(CByteSource& source, std::uint32_t count);
  std::int32_t ConvertRLE(bool fourBit, bool bottomUp);
  std::int32_t Convert16Bit();
  std::int32_t Convert32Bit();

  bool m_IgnoreFourthByte;
  bool m_IsBGR = true;
  bool m_IsMinIsWhite = false;
  bool m_Core = false;
  std::uint32_t m_Compression = 0;
  std::uint32_t m_Masks[4] = {0, 0, 0, 0};
  std::uint32_t m_MaskCount = 3;
  const std::uint8_t* m_LogPalette = nullptr;
  std::uint32_t m_LogPaletteCount = 0;
};

// A device-independent bitmap: the same structure without the file header,
// as held in memory and in metafile records. The image-number argument of
// Decode and ReadResolution is kept as an option word (bit 24 set: bits
// 16-23 are a constant alpha for 32-bit pixels). Bitmaps of image files take
// every byte of 32-bit pixels; the metafile converter may ignore the fourth.
class CDIBDecoder : public CBMPDecoder {
 public:
  explicit CDIBDecoder(bool keepAlpha, bool ignoreFourthByte = false)
      : CBMPDecoder(keepAlpha, ignoreFourthByte) {}

  std::int32_t ReadHeader(CByteSource& source, std::int32_t index) override;
  std::int32_t Decode(CByteSource& source, std::int32_t index) override;
  std::int32_t ReadResolution(CByteSource& source, std::int32_t index, std::int32_t& x,
                              std::int32_t& y) override;
  std::int32_t GetEmbeddedImage(CByteSource& source) override;
};

} // namespace DOCDRV
