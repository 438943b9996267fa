// Image objects read back into the public image record: description,
// decoding of the stored data through the filter layer, and conversions
// by flags.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"
#include "foundation/drv_decode_stream.h"
#include "foundation/drv_stream_errors.h"
#include "image/ccitt_decoder.h"
#include "image/compression_filter.h"
#include "image/image_errors.h"
#include "image/jbig2/jbig2_filter.h"
#include "image/jp2_codec.h"
#include "image/jpeg_codec.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/images/decoded_record.h"
#include "tarvoni/images/pdf_image.h"

namespace Tarvoni {

namespace ImgErr = DOCDRV::ImgErr;

namespace {


// The record's flags in the words of the filter layer.
std::uint32_t DecodeFlagsOf(std::uint32_t flags) {
  std::uint32_t d = 0;
  if (flags & pfImageInfoOnly) d |= DOCDRV::kDecodeProbeOnly;
  if (flags & pfDecomprAllImages) d |= DOCDRV::kDecodeDCTAlways;
  if (flags & pfNoJPXDecode) d |= DOCDRV::kDecodeKeepJPX;
  return d;
}

// Components of a colour-space kind (es* numbering); -1 for kinds that
// need a colour-space object.
std::int32_t ComponentsOfKind(std::int32_t kind) {
  switch (kind) {
    case 0: case 4: case 5: return 3;
    case 2: case 3: case 8: case 9: return 1;
    case 1: return 4;
    default: return -1;
  }
}

std::int32_t RowBytes(std::int32_t bitsPerPixel, std::int32_t width) {
  return static_cast<std::int32_t>((static_cast<std::uint64_t>(bitsPerPixel > 0 ? bitsPerPixel : 0) *
                                        static_cast<std::uint32_t>(width > 0 ? width : 0) + 7) / 8);
}

bool SameBytes(const std::uint8_t* a, std::size_t sizeA, const std::uint8_t* b, std::size_t sizeB) {
  if (!a || !b) return !a && !b;
  return sizeA == sizeB && std::memcmp(a, b, sizeA) == 0;
}

std::size_t PaletteBytes(const DOCDRV::CImageBuffer& pixels) {
  return static_cast<std::size_t>(pixels.PaletteCount) * (pixels.CMYK ? 4u : 3u);
}

// The offset of p in the block [base, base + size), or -1 (compared as
// addresses: p may point anywhere).
std::ptrdiff_t OffsetIn(const void* p, const void* base, std::size_t size) {
  const auto at = reinterpret_cast<std::uintptr_t>(p), start = reinterpret_cast<std::uintptr_t>(base);
  if (!p || !base || at < start || at - start >= size) return -1;
  return static_cast<std::ptrdiff_t>(at - start);
}

} // namespace

bool CPDFImage::SameRecordData(const TRecordData& a, const TRecordData& b) noexcept {
  const DOCDRV::CImageBuffer &pa = a.Pixels, &pb = b.Pixels;
  return pa.Rows.Stride == pb.Rows.Stride && pa.Rows.FirstRowOffset == pb.Rows.FirstRowOffset &&
         pa.Rows.Height == pb.Rows.Height && SameBytes(pa.Data, pa.DataSize, pb.Data, pb.DataSize) &&
         SameBytes(pa.Palette, PaletteBytes(pa), pb.Palette, PaletteBytes(pb)) && a.ColorTable == b.ColorTable &&
         a.Bytes == b.Bytes && a.Metadata == b.Metadata && a.Decode == b.Decode &&
         std::memcmp(a.ColorMask, b.ColorMask, sizeof a.ColorMask) == 0;
}

const void* CPDFImage::RepointInto(const void* p, const TRecordData& from, const TRecordData& to) noexcept {
  std::ptrdiff_t at = OffsetIn(p, from.Pixels.Data, from.Pixels.DataSize);
  if (at >= 0) return to.Pixels.Data + at;
  at = OffsetIn(p, from.ColorTable.data(), from.ColorTable.size());
  if (at >= 0) return to.ColorTable.data() + at;
  at = OffsetIn(p, from.Pixels.Palette, PaletteBytes(from.Pixels));
  if (at >= 0) return to.Pixels.Palette + at;
  at = OffsetIn(p, from.Bytes.data(), from.Bytes.size());
  if (at >= 0) return to.Bytes.data() + at;
  at = OffsetIn(p, from.Metadata.data(), from.Metadata.size());
  if (at >= 0) return to.Metadata.data() + at;
  at = OffsetIn(p, from.Decode.data(), from.Decode.size() * sizeof(float));
  if (at >= 0) return reinterpret_cast<const std::uint8_t*>(to.Decode.data()) + at;
  at = OffsetIn(p, from.ColorMask, sizeof from.ColorMask);
  if (at >= 0) return to.ColorMask + at;
  return p;
}

bool CPDFImage::PointsInto(const void* p, const TRecordData& data) noexcept {
  return OffsetIn(p, data.Pixels.Data, data.Pixels.DataSize) >= 0 ||
         OffsetIn(p, data.ColorTable.data(), data.ColorTable.size()) >= 0 ||
         OffsetIn(p, data.Pixels.Palette, PaletteBytes(data.Pixels)) >= 0 ||
         OffsetIn(p, data.Bytes.data(), data.Bytes.size()) >= 0 ||
         OffsetIn(p, data.Metadata.data(), data.Metadata.size()) >= 0 ||
         OffsetIn(p, data.Decode.data(), data.Decode.size() * sizeof(float)) >= 0 ||
         OffsetIn(p, data.ColorMask, sizeof data.ColorMask) >= 0;
}

bool CPDFImage::RecordPointsInto(const TPDFImage& r, const TRecordData& data) noexcept {
  for (const void* p : {r.Buffer, static_cast<const void*>(r.ColorTable), static_cast<const void*>(r.ColorMask),
                        static_cast<const void*>(r.Decode), static_cast<const void*>(r.Metadata)})
    if (p && PointsInto(p, data)) return true;
  return false;
}

void CPDFImage::RepointRecord(TPDFImage& r, const TRecordData& from, const TRecordData& to) noexcept {
  r.Buffer = RepointInto(r.Buffer, from, to);
  r.ColorTable = static_cast<const std::uint8_t*>(RepointInto(r.ColorTable, from, to));
  r.ColorMask = static_cast<const std::uint8_t*>(RepointInto(r.ColorMask, from, to));
  r.Decode = static_cast<const float*>(RepointInto(r.Decode, from, to));
  r.Metadata = static_cast<const std::uint8_t*>(RepointInto(r.Metadata, from, to));
}

std::int32_t CPDFImage::OwnRecordBlocks(TPDFImage& r, TRecordData& data) const {
  try {
    if (r.Buffer && !PointsInto(r.Buffer, data)) {
      // Data left encoded: the image's stream (or the file's bytes) may be
      // converted or recompressed while the record lives.
      const auto* from = static_cast<const std::uint8_t*>(r.Buffer);
      data.Bytes.assign(from, from + r.BufSize);
      r.Buffer = r.BufSize ? data.Bytes.data() : nullptr;
    }
    if (r.ColorTable && !PointsInto(r.ColorTable, data) && r.ColorTable == Pixels.Palette) {
      data.ColorTable.assign(Pixels.Palette, Pixels.Palette + PaletteBytes(Pixels));
      r.ColorTable = data.ColorTable.data();
    }
    if (r.ColorMask == ColorMaskBytes) {
      std::memcpy(data.ColorMask, ColorMaskBytes, sizeof data.ColorMask);
      r.ColorMask = data.ColorMask;
    }
    if (r.Decode && r.Decode == DecodeArray.data()) {
      data.Decode = DecodeArray;
      r.Decode = data.Decode.data();
    }
    if (r.Metadata && !PointsInto(r.Metadata, data)) {
      data.Metadata.assign(r.Metadata, r.Metadata + r.MetadataSize);
      r.Metadata = r.MetadataSize ? data.Metadata.data() : nullptr;
    }
  } catch (const std::bad_alloc&) {
    return ImgErr::OutOfMemory;
  }
  return 0;
}

std::vector<std::unique_ptr<CPDFImage::TRecordData>>::iterator CPDFImage::FindKept(const TPDFImage& r) noexcept {
  for (auto it = m_HandedOut.begin(); it != m_HandedOut.end(); ++it)
    if (RecordPointsInto(r, **it)) return it;
  return m_HandedOut.end();
}

void InstallImageFilterDecoders() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    DOCDRV::InstallDCTFilterDecoder();
    DOCDRV::InstallJPXFilterDecoder();
    DOCDRV::InstallCCITTFilterDecoder();
    DOCDRV::InstallJBIG2FilterDecoder();
  });
}

std::int32_t CPDFImage::GetImageInfo(TPDFImage& r, std::uint32_t flags) {
  if (!m_WorkingRecord) m_WorkingRecord.reset(new (std::nothrow) TRecordData());
  if (!m_WorkingRecord) return ImgErr::OutOfMemory;
  return FillRecord(r, flags, *m_WorkingRecord);
}

std::int32_t CPDFImage::GetKeptImageInfo(TPDFImage& r, std::uint32_t flags) {
  std::unique_ptr<TRecordData> data(new (std::nothrow) TRecordData());
  if (!data) return ImgErr::OutOfMemory;
  std::int32_t rc = FillRecord(r, flags, *data);
  if (rc >= 0) rc = OwnRecordBlocks(r, *data);
  if (rc < 0) {
    // The data goes: a failed record must not point into it.
    if (PointsInto(r.Buffer, *data)) r.Buffer = nullptr;
    if (PointsInto(r.ColorTable, *data)) r.ColorTable = nullptr;
    if (PointsInto(r.ColorMask, *data)) r.ColorMask = nullptr;
    if (PointsInto(r.Decode, *data)) r.Decode = nullptr;
    if (PointsInto(r.Metadata, *data)) r.Metadata = nullptr;
    return rc;
  }
  // A record that points into nothing of its own keeps nothing.
  if (!RecordPointsInto(r, *data)) return 0;
  for (auto& kept : m_HandedOut) {
    if (SameRecordData(*kept, *data)) {
      RepointRecord(r, *data, *kept);
      ++kept->Loose;
      return 0;
    }
  }
  try {
    m_HandedOut.push_back(std::move(data));
  } catch (const std::bad_alloc&) {
    r = TPDFImage{};
    return ImgErr::OutOfMemory;
  }
  ++m_HandedOut.back()->Loose;
  return 0;
}

bool CPDFImage::KeepRecord(TPDFImage& r) noexcept {
  auto it = FindKept(r);
  if (it != m_HandedOut.end()) {
    if ((*it)->Loose) --(*it)->Loose;
    ++(*it)->Kept;
    return true;
  }
  // The working record of a parsing event becomes the keeper's: it points
  // into the working data or, left encoded, into the image's stored data.
  if (!m_WorkingRecord) return false;
  const bool stored = r.Buffer && (OffsetIn(r.Buffer, Stream.GetSize() ? Stream.GetBuffer(0) : nullptr,
                                            Stream.GetSize()) >= 0 ||
                                   (Source && OffsetIn(r.Buffer, Source->Data().data(), Source->Data().size()) >= 0));
  if (!stored && !RecordPointsInto(r, *m_WorkingRecord)) return false;
  try {
    if (OwnRecordBlocks(r, *m_WorkingRecord) < 0) return false;
  } catch (...) {
    return false;
  }
  try {
    m_HandedOut.push_back(std::move(m_WorkingRecord));
  } catch (const std::bad_alloc&) {
    return false;
  }
  m_HandedOut.back()->Kept = 1;
  return true;
}

void CPDFImage::ReleaseRecord(const TPDFImage& r) noexcept {
  auto it = FindKept(r);
  if (it == m_HandedOut.end()) return;
  if ((*it)->Kept) --(*it)->Kept;
  if (!(*it)->Kept && !(*it)->Loose) m_HandedOut.erase(it);
}

void CPDFImage::FreeDecoded() noexcept {
  m_WorkingRecord.reset();
  // Records a keeper took stay until it gives them back.
  for (auto& kept : m_HandedOut) kept->Loose = 0;
  m_HandedOut.erase(std::remove_if(m_HandedOut.begin(), m_HandedOut.end(),
                                   [](const std::unique_ptr<TRecordData>& d) { return d->Kept == 0; }),
                    m_HandedOut.end());
  if (m_HandedOut.empty()) m_HandedOut.shrink_to_fit();
}

void CPDFImage::FreeWorkingRecord() noexcept { m_WorkingRecord.reset(); }

DOCDRV::CImageBuffer* CPDFImage::DecodedFor(const void* recordBuffer) const noexcept {
  if (!recordBuffer) return nullptr;
  auto holds = [recordBuffer](const std::unique_ptr<TRecordData>& data) {
    return data && data->Pixels.Data && data->Pixels.Row(0) == recordBuffer;
  };
  if (holds(m_WorkingRecord)) return &m_WorkingRecord->Pixels;
  for (const auto& kept : m_HandedOut)
    if (holds(kept)) return &kept->Pixels;
  return nullptr;
}

std::int32_t CPDFImage::FillRecord(TPDFImage& r, std::uint32_t flags, TRecordData& data) {
  data.ColorTable.clear();
  if (Flags & DOCDRV::imfImported) return IsImported() ? GetImportedInfo(r, flags, data) : ImgErr::Unknown;
  std::int32_t rc = ReloadSwapped();
  if (rc < 0) return rc;
  // Once written to the file (early, or by the close of a memory document)
  // the samples have left memory: no record describes data that is gone.
  if (IsWritten() && Stream.GetSize() == 0) return ImgErr::ReadingImage;
  const std::uint16_t bpp = GetBitsPerPixel();
  const std::uint32_t width = GetWidth(), height = GetHeight();
  r.Buffer = Stream.GetSize() ? Stream.GetBuffer(0) : nullptr;
  r.BufSize = Stream.GetSize();
  r.BitsPerPixel = bpp;
  r.Width = static_cast<std::int32_t>(width);
  r.Height = static_cast<std::int32_t>(height);
  r.Transparent = IsTransparent() ? 1 : 0;
  r.Intent = Intent;
  r.SoftMask = SoftMask;
  r.MaskImage = Mask ? Mask->MaskImage : nullptr;
  r.JBIG2Globals = nullptr;
  r.JBIG2GlobalsSize = 0;
  r.Image = this;
  r.Metadata = Metadata ? Metadata->GetBuffer(0) : nullptr;
  r.MetadataSize = Metadata ? Metadata->GetSize() : 0;

  // The chain the stored data was written with: one entry from the
  // compression filter.
  DOCDRV::CFilterList chain;
  std::uint32_t filter = 0;
  DOCDRV::CBaseDecodeParams* params = nullptr;
  if (!StoredDataFilter(filter, params)) return ImgErr::OutOfMemory;
  if (filter == DOCDRV::dfCCITTFaxDecode) {
    // The fax encoder leaves an 8-byte TIFF header in front of the data.
    if (r.BufSize >= 8) {
      r.Buffer = static_cast<const std::uint8_t*>(r.Buffer) + 8;
      r.BufSize -= 8;
    }
  }
  chain.Append(filter, params);
  r.Filter = r.OrgFilter = static_cast<std::int32_t>(filter);

  const std::uint32_t t = TransparentColor, l = GetColorKeyLimit();
  auto byte = [](std::uint32_t v, int i) { return static_cast<std::uint8_t>(v >> (8 * i)); };
  auto setMask = [&](std::initializer_list<std::uint8_t> values) {
    std::size_t i = 0;
    for (std::uint8_t v : values) ColorMaskBytes[i++] = v;
    r.ColorMask = ColorMaskBytes;
  };
  auto* space = dynamic_cast<IPDFColorSpace*>(ColorSpace);
  if (bpp == 1 && !Pixels.Palette) {
    r.ColorSpace = 2;
    r.MinIsWhite = Pixels.MinIsWhite;
  } else if (space && space->Kind() == esIndexed && !Pixels.Palette) {
    // Indexes stored as bytes: the record hands out the space's lookup
    // table, in its base's model (converted through a base that is no
    // device space).
    std::int32_t kind = 0, n = 0;
    if (!ImportedSpaceLayout(kind, n, &data.ColorTable) || data.ColorTable.empty()) return ImgErr::ReadingImage;
    HandOutColorTable(r, kind, data.ColorTable);
    r.ColorSpace = kind;
  } else if (IsGrayImage()) {
    r.ColorSpace = 2;
    if (IsTransparent()) setMask({byte(t, 0), byte(t, 0)});
  } else if (Pixels.Palette) {
    r.ColorCount = static_cast<std::int32_t>(Pixels.PaletteCount);
    r.ColorTable = Pixels.Palette;
    if (TransparentPaletteIndex < Pixels.PaletteCount) {
      setMask({static_cast<std::uint8_t>(TransparentPaletteIndex), static_cast<std::uint8_t>(TransparentPaletteIndex)});
    } else if (IsTransparent()) {
      const std::int32_t index = Pixels.FindPaletteIndex(ColorSpaceKind, TransparentColor);
      if (index >= 0) setMask({static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index)});
    }
  } else {
    r.ColorSpace = ColorSpaceKind;
    if (IsTransparent()) {
      if (ColorSpaceKind == 1)
        setMask({byte(t, 3), byte(l, 3), byte(t, 2), byte(l, 2), byte(t, 1), byte(l, 1), byte(t, 0), byte(l, 0)});
      else if (ColorSpaceKind == 2)
        setMask({byte(l, 0), byte(t, 0)});
      else if (ColorSpaceKind == 0)
        setMask({byte(l, 0), byte(t, 0), byte(l, 1), byte(t, 1), byte(l, 2), byte(t, 2)});
    }
  }
  // Kinds without a fixed count (ICC-based, DeviceN, NChannel) take it
  // from their colour space.
  r.NumComponents = r.ColorTable && !Pixels.Palette ? 1 : ComponentsOfKind(r.ColorSpace);
  if (r.NumComponents < 0 && space) r.NumComponents = space->GetNumComponents();
  // Device spaces and indexed spaces over them report no object.
  r.ColorSpaceObj = space && !space->IsDeviceSpace() ? ColorSpace : nullptr;
  r.ScanLineLength = RowBytes(r.BitsPerPixel, r.Width);
  if (r.ColorSpace == 1 && (Flags & DOCDRV::imfEncoded) && filter == DOCDRV::dfDCTDecode &&
      DOCDRV::JpegHasAdobeMarker(static_cast<const std::uint8_t*>(r.Buffer), r.BufSize)) {
    // A JPEG file of Adobe's inverted CMYK, as its dictionary says it.
    static const float kInverted[8] = {1, 0, 1, 0, 1, 0, 1, 0};
    r.Decode = kInverted;
    r.MinIsWhite = 1;
  }
  return DecodeToRecord(r, chain, flags, data);
}

bool CPDFImage::StoredDataFilter(std::uint32_t& filter, DOCDRV::CBaseDecodeParams*& params) const {
  params = nullptr;
  switch (CompressFilter) {
    case DOCDRV::cfJPEG: filter = DOCDRV::dfDCTDecode; return true;
    case DOCDRV::cfLZW: filter = DOCDRV::dfLZWDecode; return true;
    case DOCDRV::cfJP2K: filter = DOCDRV::dfJPXDecode; return true;
    case DOCDRV::cfCCITT3:
    case DOCDRV::cfCCITT4: break;
    default: filter = DOCDRV::dfFlateDecode; return true;
  }
  filter = DOCDRV::dfCCITTFaxDecode;
  auto* fax = new (std::nothrow) DOCDRV::CCCITTDecodeParams();
  if (!fax) return false;
  fax->K = CompressFilter == DOCDRV::cfCCITT4 ? -1 : 0;
  fax->Columns = static_cast<std::int32_t>(GetWidth());
  fax->BlackIs1 = 1;
  fax->EndOfBlock = 1;
  params = fax;
  return true;
}

std::int32_t CPDFImage::DecodeToRecord(TPDFImage& r, DOCDRV::CFilterList& chain, std::uint32_t flags,
                                       TRecordData& data) {
  if (!r.Buffer) return 0;  // nothing stored yet
  InstallImageFilterDecoders();
  DOCDRV::TDecodeBuffer d;
  d.Data = const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(r.Buffer));
  d.Size = r.BufSize;
  d.Bits = r.BitsPerPixel;
  d.Width = r.Width;
  d.Height = r.Height;
  d.Components = r.NumComponents;
  d.ColorModel = r.ColorSpace == 1 ? DOCDRV::csDeviceCMYK
                                   : (r.ColorSpace == 2 ? DOCDRV::csDeviceGray : DOCDRV::csDeviceRGB);
  bool owned = false, tableOwned = false;
  std::int32_t rc = DOCDRV::DecodeStream(d, DecodeFlagsOf(flags), owned, tableOwned, chain, false);
  // A palette of the data itself is not part of a created image's layout.
  if (tableOwned) std::free(d.ColorTable);
  if (rc == DOCDRV::ERR_UNSUPPORTED_FILTER && !owned) {
    // No decoder of this filter in the process: the data stays as stored.
    d.StopCode = d.CurrentCode;
    rc = -1;
  }
  if (rc < -1) {
    if (owned) std::free(d.Data);
    return rc;
  }

  DOCDRV::CImageBuffer& pixels = data.Pixels;
  pixels.Free();
  std::uint8_t* noPalette = nullptr;
  if (rc == -1 || d.StopCode != 0) {
    // Left encoded: the record shows the encoded bytes (kept here when the
    // decoding already made a block of its own).
    r.Filter = static_cast<std::int32_t>(d.StopCode);
    if (owned) {
      std::uint32_t size = d.Size;
      pixels.AttachBits(d.Data, size, false, d.Size, 1, static_cast<std::int32_t>(d.Size), 8, false, false, 0,
                        noPalette, 0, false);
      r.Buffer = pixels.Data;
    } else {
      r.Buffer = d.Data;
    }
    r.BufSize = d.Size;
    return 0;
  }

  // Decoded. JPEG and JPEG 2000 data report the layout they decoded to; it
  // must be the image's.
  if (d.Bits != r.BitsPerPixel) {
    r.BitsPerPixel = d.Bits;
    r.ScanLineLength = RowBytes(r.BitsPerPixel, r.Width);
  }
  const std::uint64_t need = static_cast<std::uint64_t>(r.ScanLineLength) * static_cast<std::uint32_t>(r.Height);
  if (d.Width != r.Width || d.Height != r.Height || r.ScanLineLength <= 0 || need > d.Size || !d.Data) {
    if (owned) std::free(d.Data);
    return ImgErr::ReadingImage;
  }
  if (!owned) {
    // Data that needed no decoding is copied: the conversions work in place.
    auto* copy = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(need) + 1));
    if (!copy) return ImgErr::OutOfMemory;
    std::memcpy(copy, d.Data, static_cast<std::size_t>(need));
    d.Data = copy;
    d.Size = static_cast<std::uint32_t>(need);
  }
  if (d.Invert && r.BitsPerPixel == 1) {
    // Fax data decodes with white as set bits and reports the turn its
    // BlackIs1 asks for: the rows come back with the bits they were made of.
    for (std::uint64_t i = 0; i < need; ++i) d.Data[i] = static_cast<std::uint8_t>(~d.Data[i]);
  }
  TDecodedRecordSource source;
  source.Space = dynamic_cast<IPDFColorSpace*>(ColorSpace);
  source.Intent = Intent;
  // Images in an indexed space hand out its lookup table, in the base's
  // model; created palette images their pixel buffer's palette.
  const bool ownPalette = !IsImported() && Pixels.Palette;
  source.Palette = ownPalette ? Pixels.Palette : const_cast<std::uint8_t*>(r.ColorTable);
  source.PaletteCount =
      ownPalette ? Pixels.PaletteCount : (r.ColorTable ? static_cast<std::uint32_t>(r.ColorCount) : 0u);
  source.OwnPalette = ownPalette;
  source.OwnPaletteCMYK = Pixels.CMYK != 0;
  source.SetBitColor = SetBitColor;
  source.ClearBitColor = ClearBitColor;
  return FinishDecodedRecord(r, d.Data, d.Size, source, flags, pixels);
}

} // namespace Tarvoni
