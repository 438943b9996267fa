// Decoders still being written: they start no stream yet.
#include "foundation/drv_compr_stream.h"
#include "image/drv_scanline_decoders.h"

namespace DOCDRV {
namespace CLR {

// Placeholder bodies for five row decoders that read no input. Each Start returns false without
// looking at its arguments, and the DecodeWhole bodies refuse in the same way, leaving both
// streams untouched. NextRow takes no part in decoding: it passes the request on to FillRow, so a
// caller gets whatever row that supplies.
std::uint8_t* CRLScanline::NextRow() { return FillRow(); }
bool CRLScanline::DecodeWhole(CComprStream&, CComprStream&, std::uint32_t) { return false; }
bool CRLScanline::Start(CComprStream&, std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t,
                        std::uint32_t, std::uint32_t) { return false; }
// Zero means that no byte was produced; the output buffer is not written, whatever count was asked
// for.
std::uint32_t CRLScanline::DecodeRuns(std::uint8_t*, std::uint32_t) { return 0; }

bool CLZWScanline::NeedsWholeStream(std::uint32_t) { return false; }
std::uint8_t* CLZWScanline::NextRow() { return FillRow(); }
bool CLZWScanline::DecodeWhole(CComprStream&, CComprStream&, std::uint32_t) { return false; }
// Neither Init nor ReserveRows is called before the refusal, so this call sets up no row geometry
// or buffers.
bool CLZWScanline::Start(CComprStream&, std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t,
                         std::uint32_t, std::uint32_t) { return false; }
void CLZWScanline::SetDecodeParams(CBaseDecodeParams*) {}

CFlateScanline::~CFlateScanline() = default;
bool CFlateScanline::NeedsWholeStream(std::uint32_t) { return false; }
std::uint8_t* CFlateScanline::NextRow() { return FillRow(); }
bool CFlateScanline::DecodeWhole(CComprStream&, CComprStream&, std::uint32_t) { return false; }
bool CFlateScanline::Start(CComprStream&, std::uint32_t, std::uint32_t, std::uint32_t,
                           std::int32_t, std::uint32_t, std::uint32_t) { return false; }
void CFlateScanline::SetDecodeParams(CBaseDecodeParams*) {}

CJPEGScanline::~CJPEGScanline() = default;
std::uint8_t* CJPEGScanline::NextRow() { return FillRow(); }
bool CJPEGScanline::Start(CComprStream&, std::uint32_t, std::uint32_t, std::uint32_t,
                          std::int32_t, std::uint32_t, std::uint32_t) { return false; }

CJPXScanline::~CJPXScanline() = default;
// Every row length is refused, including one that matches the image.
bool CJPXScanline::AcceptRowLength(std::uint32_t) { return false; }
std::uint8_t* CJPXScanline::NextRow() { return FillRow(); }
bool CJPXScanline::Start(CComprStream&, std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t,
                         std::uint32_t, std::uint32_t) { return false; }

} // namespace CLR
} // namespace DOCDRV
