// The JBIG2Decode filter: whole-image decoding for the stream decoder, with
// the globals of the decode parameters decoded once and cached there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace DOCDRV {

class CErrLog;
class CJBIG2DecodeParams;
class CJB2Decoder;

// Opens the decoder on data with the parameters' globals, decoding and
// caching them on first use (safe when several threads share the
// parameters). Throws the engine code of a globals stream that cannot be
// loaded.
void OpenJBIG2WithGlobals(CJB2Decoder& decoder, const std::uint8_t* data, std::size_t size,
                          CJBIG2DecodeParams* params, CErrLog* log);

// Decodes the bytes of a /JBIG2Globals stream (its filters already
// removed) into the parameters' segments, for parameters that have no
// globals stream object of their own (values of imported files). Throws
// the engine code of globals that cannot be decoded.
void SetJBIG2Globals(CJBIG2DecodeParams& params, const std::uint8_t* data, std::size_t size, CErrLog* log);

// Installs the JBIG2Decode filter decoder.
void InstallJBIG2FilterDecoder();

} // namespace DOCDRV
