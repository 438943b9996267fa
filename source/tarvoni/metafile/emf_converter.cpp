// The metafile converter: loading, header checks, the output frame, fitting
// and the record loop.
#include "tarvoni/metafile/emf_converter.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "tarvoni/metafile/emf_records.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
constexpr std::int32_t kUnknownFormat = MakeErrCode(DOCDRV::E_VALUE_ERROR, 252);  // "Unknown metafile format!"
constexpr std::int32_t kBufferShort = MakeErrCode(DOCDRV::E_VALUE_ERROR, 149);    // "Buffer length is shorter than expected!"
constexpr std::int32_t kHeaderSize = 100;

std::uint32_t LE32(const std::uint8_t* p) noexcept {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

std::int32_t LEI32(const std::uint8_t* p) noexcept { return static_cast<std::int32_t>(LE32(p)); }

bool IsFatal(std::int32_t code) noexcept { return code < -1 && (DOCDRV::ErrCategory(code) & DOCDRV::E_FATAL_ERROR); }

} // namespace

CEMF::CEMF(CPDF* pdf, DOCDRV::CStream& out, std::uint32_t flags)
    : m_PDF(pdf), m_Out(out), m_Flags(flags), m_Debug((flags & mfDebug) != 0), m_OutState(out, m_DC) {
  if (flags & mfDefBkModeTransp) m_DC.DCFlags &= ~dcOpaqueBk;
}

CEMF::~CEMF() = default;

void CEMF::Debug(const char* name) {
  if (m_Debug) m_Out.Printf("%%%s\n", name);
}

// ---------------------------------------------------------------------------
// Loading

std::int32_t CEMF::LoadAndFit(DOCDRV::CStream& in, std::uint32_t byteCount, const TEMFRect* view, double width,
                              double height) {
  if (byteCount == 0) {
    const std::int64_t length = in.GetLength() - in.Tell();
    if (length <= 0) return kUnknownFormat;
    if (length > kMaxFileSize) return MakeErrCode(DOCDRV::E_FATAL_ERROR, 113);
    byteCount = static_cast<std::uint32_t>(length);
  }
  if (byteCount > kMaxFileSize) return MakeErrCode(DOCDRV::E_FATAL_ERROR, 113);
  try {
    m_File.resize(byteCount);
  } catch (const std::bad_alloc&) {
    return MakeErrCode(DOCDRV::E_FATAL_ERROR, 113);
  }
  if (in.Read(m_File.data(), byteCount) != byteCount) return kBufferShort;
  return LoadAndFit(nullptr, 0, view, width, height);
}

std::int32_t CEMF::LoadAndFit(const std::uint8_t* data, std::uint32_t size, const TEMFRect* view, double width,
                              double height) {
  if (data) {
    if (size > kMaxFileSize) return MakeErrCode(DOCDRV::E_FATAL_ERROR, 113);
    try {
      m_File.assign(data, data + size);
    } catch (const std::bad_alloc&) {
      return MakeErrCode(DOCDRV::E_FATAL_ERROR, 113);
    }
  }
  std::int32_t rc = ReadHeader();
  if (rc < 0) return rc;
  ComputeFrame();
  if (!view && (m_Frame.Right == m_Frame.Left || m_Frame.Bottom == m_Frame.Top)) return kUnknownFormat;
  FitToSize(width, height, view);
  if (!std::isfinite(m_FitScaleX) || !std::isfinite(m_FitScaleY)) return kUnknownFormat;
  return 0;
}

std::int32_t CEMF::GetMetafileBounds(const std::uint8_t* data, std::uint32_t size, TEMFRect& frame) {
  if (!data) return kUnknownFormat;
  // Measuring reads the header alone. Data shorter than that is judged by
  // the header check: not a metafile, or one whose header is cut short.
  // It is not reported as a failed allocation: that error is fatal and
  // would free the caller's open document for a bad buffer.
  m_File.assign(data, data + (size < kHeaderSize ? size : kHeaderSize));
  const std::int32_t rc = ReadHeader();
  if (rc < 0) return rc;
  ComputeFrame();
  frame = m_Frame;
  return 0;
}

std::int32_t CEMF::ReadHeader() {
  const std::uint8_t* p = m_File.data();
  // Too short to hold the signature, or not an EMF at all.
  if (m_File.size() < 44 || LE32(p) != 1 || LE32(p + 40) != 0x464D4520u) return kUnknownFormat;
  if (m_File.size() < kHeaderSize) return kBufferShort;
  std::memcpy(m_Header, p, kHeaderSize);
  // The records start where the header's own size says; a size that is
  // odd or short only moves that start (the record loop reads every head
  // within bounds and stops at one that does not fit).
  const std::uint16_t handles = static_cast<std::uint16_t>(p[56] | (p[57] << 8));
  m_Objects.assign(handles, CEMFObjectSlot());
  return 0;
}

void CEMF::ComputeFrame() {
  const std::uint8_t* h = m_Header;
  const std::int32_t bl = LEI32(h + 8), bt = LEI32(h + 12), br = LEI32(h + 16), bb = LEI32(h + 20);
  const std::int32_t fl = LEI32(h + 24), ft = LEI32(h + 28), fr = LEI32(h + 32), fb = LEI32(h + 36);
  const std::int32_t dcx = LEI32(h + 72), dcy = LEI32(h + 76), mcx = LEI32(h + 80), mcy = LEI32(h + 84);
  // 64-bit intermediates: the header's numbers may be anything.
  auto unit = [](std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::int64_t>(v) * 10 / 254); };
  if (m_Flags & mfUseRclFrame) {
    m_Frame = {unit(fl), unit(ft), unit(fr), unit(fb)};
    return;
  }
  const TEMFRect bounds{bl, bt, br, bb};
  if (m_Flags & mfUseRclBounds) {
    m_Frame = bounds;
    return;
  }
  const std::int64_t bw = static_cast<std::int64_t>(br) - bl, bh = static_cast<std::int64_t>(bb) - bt;
  const std::int64_t fw = static_cast<std::int64_t>(fr) - fl, fh = static_cast<std::int64_t>(fb) - ft;
  if (!(m_Flags & mfNoBBoxCheck) && bw >= fw * 75 / 100 && bh >= fh * 75 / 100) {
    m_Frame = bounds;
    return;
  }
  auto pixels = [](std::int32_t device, std::int64_t frame, std::int32_t mm) -> std::int64_t {
    if (mm == 0) return 0;
    const double v = static_cast<double>(device) * (static_cast<double>(frame) / (static_cast<double>(mm) * 100.0));
    return std::isfinite(v) && std::fabs(v) < 2e9 ? static_cast<std::int64_t>(v) : 0;
  };
  const std::int64_t pw = pixels(dcx, fw, mcx), ph = pixels(dcy, fh, mcy);
  if (bw - pw >= -1 && bw - pw <= 1 && bh - ph >= -1 && bh - ph <= 1) {
    m_Frame = bounds;
    return;
  }
  // The frame's corner in reference-device pixels, the unit of its size
  // and of the bounds. Hundredths of an inch would mix two units in one
  // rectangle: on a reference device finer than 100 pixels an inch the
  // corner lands short of the drawing by a share of its distance from the
  // device's corner, and a drawing far from that corner (an EMF+ arrow in
  // the middle of a 600 dpi page) ends up outside its own frame, off the
  // caller's picture.
  const std::int32_t l = static_cast<std::int32_t>(pixels(dcx, fl, mcx)),
                     t = static_cast<std::int32_t>(pixels(dcy, ft, mcy));
  m_Frame = {l, t, static_cast<std::int32_t>(l + pw), static_cast<std::int32_t>(t + ph)};
  if (m_Flags & mfRclFrameEx) return;
  if (bl > 0 && l > bl) {
    m_Frame.Left = bl;
    m_Frame.Right = static_cast<std::int32_t>(bl + pw);
  }
  if (bt > 0 && t > bt) {
    m_Frame.Top = bt;
    m_Frame.Bottom = static_cast<std::int32_t>(bt + ph);
  }
  if (bl > 0 && m_Frame.Right < br && br < static_cast<std::int64_t>(m_Frame.Right) * 15 / 10) {
    m_Frame.Left = bl;
    m_Frame.Right = br;
  }
  if (bt > 0 && m_Frame.Bottom < bb && bb < static_cast<std::int64_t>(m_Frame.Bottom) * 15 / 10) {
    m_Frame.Top = bt;
    m_Frame.Bottom = bb;
  }
}

void CEMF::FitToSize(double width, double height, const TEMFRect* view) {
  if (view) m_Frame = *view;
  const double fw = static_cast<double>(m_Frame.Right) - m_Frame.Left;
  const double fh = static_cast<double>(m_Frame.Bottom) - m_Frame.Top;
  m_OutWidth = std::fabs(width);
  m_OutHeight = std::fabs(height);
  double w = width;
  if (width == 0 && height == 0) m_OutWidth = w = fw;
  if (w == -1) m_OutWidth = fw;
  if (height == -1) m_OutHeight = fh;
  if (w == 0 && m_OutHeight > 0) m_OutWidth = fw * m_OutHeight / fh;
  else if (height == 0 && m_OutWidth > 0) m_OutHeight = fh * m_OutWidth / fw;
  m_FitScaleX = m_OutWidth / fw;
  m_FitScaleY = m_OutHeight / fh;
}

void CEMF::SetBaseMatrix(const double* m) { std::memcpy(m_BaseMatrix, m, sizeof(m_BaseMatrix)); }

// ---------------------------------------------------------------------------
// The conversion run

std::int32_t CEMF::ConvertRecords(std::int32_t colorModel, double patternDistance) {
  m_ColorModel = colorModel;
  m_OutState.SetColorModel(colorModel);
  // The caller's spacing is used as it is; only a spacing that can make no
  // pattern cell at all (zero, negative, not a number) keeps the default.
  m_PatternDistance = patternDistance > 0 && std::isfinite(patternDistance) ? patternDistance : 4;
  m_OutState.SetPatterns(this);
  const double fw = static_cast<double>(m_Frame.Right) - m_Frame.Left;
  const double fh = static_cast<double>(m_Frame.Bottom) - m_Frame.Top;
  SetExtent(m_DC.Window, fw, fh);
  UpdateMapScale();
  SetExtent(m_DC.Viewport, fw, fh);
  UpdateMapScale();
  m_ScaleY = (m_Flags & mfFullScale) ? m_FitScaleY : 1;
  UpdateTransform();
  // mfClipRclBounds: nothing is drawn outside the picture's bounds.
  const bool clipBounds = (m_Flags & mfClipRclBounds) != 0;
  if (clipBounds) {
    double x1, y1, x2, y2;
    m_OutState.Transform(LEI32(m_Header + 8), LEI32(m_Header + 12), x1, y1);
    m_OutState.Transform(LEI32(m_Header + 16), LEI32(m_Header + 20), x2, y2);
    m_Out.Printf("q\n%f %f %f %f re\nW n\n", std::fmin(x1, x2), std::fmin(y1, y2), std::fabs(x2 - x1),
                 std::fabs(y2 - y1));
  }
  std::int32_t rc;
  try {
    m_Plus.Draw = PlanEmfPlus();
    rc = PlayRecords();
    if (rc >= 0) {
      m_OutState.FlushFigure();
      m_OutState.UnwindStates();
      if (clipBounds) m_Out.Printf("Q\n");
    }
  } catch (const DOCDRV::CDrvException& e) {
    rc = e.Code();
  } catch (const std::bad_alloc&) {
    rc = DOCDRV::E_OUT_OF_MEMORY;
  } catch (...) {
    rc = DOCDRV::E_UNKNOWN_ERROR;
  }
  if (rc >= 0 && m_Out.GetError() < 0) rc = m_Out.GetError();
  return rc < 0 ? rc : 0;
}

std::int32_t CEMF::PlayRecords() {
  const std::uint8_t* base = m_File.data();
  const std::size_t end = m_File.size();
  std::size_t pos = LE32(base + 4);
  m_DamagedAt = 0;
  // A record holds at least its head and one more word.
  while (pos + 12 < end) {
    const std::uint32_t type = LE32(base + pos), size = LE32(base + pos + 4);
    // A record must end inside the file and move the loop on. A size that
    // is odd or smaller than the head is taken as it stands: the handler
    // finds the record too short for its fields (or reads only what lies
    // inside it) and the next record is read where this one ends. A
    // damaged file is drawn up to the record that breaks this.
    if (size == 0 || size > end - pos) {
      m_DamagedAt = static_cast<std::uint32_t>(pos);
      return 0;
    }
    if (type == emrEOF) return 0;
    CEMFRecordReader r(base + pos, size);
    m_NextRecord = pos + size;
    // The partner of a masked pair was drawn with its mask.
    if (pos == m_PartnerAt) {
      m_PartnerAt = 0;
      pos += size;
      continue;
    }
    Dispatch(type, r);
    // A record whose arrays reach past its own end is where the data is
    // damaged: what came before it stays.
    if (m_Error == kRecordTruncated) {
      m_Error = 0;
      m_DamagedAt = static_cast<std::uint32_t>(pos);
      return 0;
    }
    if (IsFatal(m_Error)) return m_Error;
    pos += size;
  }
  // The end-of-file record is missing: the file was cut short.
  m_DamagedAt = static_cast<std::uint32_t>(pos < end ? pos : end);
  return 0;
}

} // namespace Tarvoni
