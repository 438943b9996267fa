#pragma once

#include <cstdint>

namespace DOCDRV {

class IImageColorSpace;

namespace CLR {

// Output layouts of the converters by target kind (0 RGB, 1 CMYK, any other
// value gray), with an alpha byte per pixel when the image is masked:
//   RGB  R,G,B[,A]   CMYK  C,M,Y,K[,A]   gray  G[,A]
// Alpha 255 means painted, 0 masked.
int ColorConvTargetComponents(int target) noexcept;

// Turns one unpacked image row (one byte per sample) into a row of the
// rendering target's colour model. A converter belongs to one image and one
// target; the image reader creates it, sets it up (Init, then SetPolarity for
// 1-bit converters and PrepareOutput for ICC converters) and converts each row.
class IColorConv {
 public:
  static constexpr int kMaxComponents = 32;

  IColorConv() noexcept;
  IColorConv(const IColorConv&) = delete;
  IColorConv& operator=(const IColorConv&) = delete;
  virtual ~IColorConv();

  // Converts count pixels of src into dst in the output layout.
  virtual void ConvertRow(const std::uint8_t* src, std::uint8_t* dst, int count) = 0;
  // 1-bit converters: which of the two prepared entries a set bit selects.
  // decoderInverted is 0x00 or 0xFF as the row decoder reports zero bits.
  virtual void SetPolarity(bool decodeInverted, std::uint8_t decoderInverted) {
    (void)decodeInverted;
    (void)decoderInverted;
  }
  // True when even 1-bit gray samples must pass through this converter
  // (its table holds the colours) instead of the reader's coverage path.
  virtual bool IsLookupConverter() const { return false; }
  // Colour-key ranges: (minimum, maximum) per component in the 8-bit
  // sample scale; only the low byte of each value counts.
  virtual void SetColorKey(const std::uint16_t* ranges) { (void)ranges; }
  // Turns the decode bytes into (minimum, range) pairs.
  virtual void PrepareDecode() {}
  // True when every output pixel carries an alpha byte.
  virtual bool HasAlpha() const { return m_ColorKey != 0; }

  // Common set-up: colour space (may be null), decode values (two per
  // component; ignored when fewer than 2 x components are given), colour
  // key, component count (the colour space's when one is given) and target.
  void Init(const float* decode, std::uint32_t decodeCount, bool colorKey,
            const std::uint16_t* keyRanges, IImageColorSpace* cs, int components,
            int target);

  IImageColorSpace* ColorSpace() const noexcept { return m_ColorSpace; }
  int Target() const noexcept { return m_Target; }
  int Components() const noexcept { return m_Components; }
  bool HasDecode() const noexcept { return m_DecodeFlag != 0; }
  bool HasColorKey() const noexcept { return m_ColorKey != 0; }
  const std::uint8_t* DecodeBytes() const noexcept { return m_Decode; }

 protected:
  IImageColorSpace* m_ColorSpace = nullptr;
  std::uint8_t m_Decode[2 * kMaxComponents];  // (minimum, maximum) per component
  int m_Target = 2;
  std::uint8_t m_ColorKey = 0;
  std::uint8_t m_DecodeFlag = 0;
  int m_Components = 1;
};

// Decode prepared as (minimum, range): applied in 8-bit fixed point.
struct TDecodeStep {
  std::uint8_t Min = 0;
  int Range = 255;
  std::uint8_t Apply(std::uint8_t a) const noexcept {
    std::uint32_t t = static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(Range) + 128u;
    return static_cast<std::uint8_t>(Min + ((t + (t >> 8)) >> 8));
  }
};

// Gray, RGB and CMYK samples (by the component count: 3 RGB, 4 CMYK, other
// gray) to any target by the fixed device formulas.
class CConvDeviceToDevice final : public IColorConv {
 public:
  void ConvertRow(const std::uint8_t* src, std::uint8_t* dst, int count) override;
  void SetColorKey(const std::uint16_t* ranges) override;
  void PrepareDecode() override;

 private:
  int SourceComponents() const noexcept;
  // Decoded (or raw) source pixel, or false when the colour key masks it.
  std::uint8_t m_Key[8] = {};  // (maximum, minimum) per component
  TDecodeStep m_Steps[4];
};

// 1-bit rows, most significant bit first; each bit selects one of two
// prepared output entries (stencil masks and two-colour images).
class CConv1LutToDevice final : public IColorConv {
 public:
  // pair: the reader's two entries (entry 0 for 0 bits, then entry 1), each
  // of the target's components plus an alpha byte when alpha is set.
  CConv1LutToDevice(const std::uint8_t* pair, bool alpha) noexcept : m_Source(pair), m_Alpha(alpha) {}
  void ConvertRow(const std::uint8_t* src, std::uint8_t* dst, int count) override;
  void SetPolarity(bool decodeInverted, std::uint8_t decoderInverted) override;
  bool IsLookupConverter() const override { return true; }
  bool HasAlpha() const override { return m_Alpha; }

 private:
  int EntrySize() const noexcept;
  std::uint8_t m_Pair[2][5] = {};
  const std::uint8_t* m_Source;
  bool m_Alpha;
  bool m_PairReady = false;
};

// One index byte per pixel into the reader's 256-entry table of output
// colours (indexed and one-component images).
class CConvLutToDevice final : public IColorConv {
 public:
  CConvLutToDevice(const std::uint8_t* table, bool alpha) noexcept : m_Table(table), m_Alpha(alpha) {}
  void ConvertRow(const std::uint8_t* src, std::uint8_t* dst, int count) override;
  bool IsLookupConverter() const override { return true; }
  void PrepareDecode() override;
  bool HasAlpha() const override { return m_Alpha; }

 private:
  const std::uint8_t* m_Table;
  TDecodeStep m_Step;
  bool m_Alpha;
};

// Any colour space without a prepared table or transform: every pixel goes
// through the space's own byte conversion.
class CConvPDFCSToDevice final : public IColorConv {
 public:
  void ConvertRow(const std::uint8_t* src, std::uint8_t* dst, int count) override;
  void SetColorKey(const std::uint16_t* ranges) override;
  void PrepareDecode() override;

 private:
  std::uint8_t m_Scratch[kMaxComponents] = {};
  std::uint8_t m_Key[2 * kMaxComponents] = {};  // (minimum, maximum) per component
  TDecodeStep m_Steps[kMaxComponents];
};

// Samples through a prepared colour-management conversion: a 256-entry
// table of output colours for one-component spaces, or an lcms2 transform
// whose input is the 8-bit samples and whose output is the target layout.
class CConvICCToDevice final : public IColorConv {
 public:
  CConvICCToDevice() noexcept = default;
  ~CConvICCToDevice() override;
  void ConvertRow(const std::uint8_t* src, std::uint8_t* dst, int count) override;
  bool IsLookupConverter() const override { return true; }
  void SetColorKey(const std::uint16_t* ranges) override;
  void PrepareDecode() override;
  // Stores the transform (an lcms2 handle, not owned) and the table (not
  // owned) and grows the row scratch for decoded transform rows; throws
  // out of memory.
  void PrepareOutput(void* transform, const std::uint8_t* table, int width);

 private:
  bool Masked(const std::uint8_t* px) const noexcept;
  void ConvertTable(const std::uint8_t* src, std::uint8_t* dst, int count) const;
  void ConvertTransform(const std::uint8_t* src, std::uint8_t* dst, int count);

  std::uint8_t* m_Row = nullptr;  // owned, malloc'd
  std::uint32_t m_RowCapacity = 0;
  std::uint8_t m_Pixel[4] = {};
  TDecodeStep m_Steps[4];
  std::uint8_t m_Key[8] = {};  // (maximum, minimum) per component
  const std::uint8_t* m_Table = nullptr;
  int m_OutComponents = 1;
  void* m_Transform = nullptr;
};

} // namespace CLR
} // namespace DOCDRV
