#pragma once

#include <cstdint>

namespace DOCDRV {

// Whole-buffer Flate (zlib format) compression through libdeflate, several
// times faster than zlib at an equal or better ratio; buffers of a few
// hundred bytes still go through zlib, whose output is smaller there.
// Streams written piece by piece and all decoding keep using zlib.
//
// levelIndex is the engine's compression setting: 1 default, 2 fastest,
// 3 best (0 means none and is not handled here).
// On success *out is a malloc'd buffer of *outSize bytes (the caller frees
// it) and *capacity its allocated size; the result is 0 or a negative engine
// error code. Safe to call from several threads at once.
std::int32_t FlateCompressBuffer(const std::uint8_t* data, std::uint32_t size, std::int32_t levelIndex,
                                 std::uint8_t** out, std::uint32_t* outSize, std::uint32_t* capacity);

// Compresses into the caller's buffer of `capacity` bytes: the compressed
// size, 0 when the result does not fit, or a negative engine error code.
// Lets a thread compress into memory another thread allocated.
std::int32_t FlateCompressInto(const std::uint8_t* data, std::uint32_t size, std::int32_t levelIndex,
                               std::uint8_t* dest, std::uint32_t capacity);

// A buffer size that takes the compressed form of almost any data of `size`
// bytes (FlateCompressInto tells when it does not).
std::uint32_t FlateCompressEstimate(std::uint32_t size);

// The memory one thread's compressor tables take at a setting's level, for
// callers that weigh a thread against the memory it costs.
std::uint32_t FlateCompressorMemory(std::int32_t levelIndex);

// The compressor level a setting maps to (for tests and measurements).
int FlateCompressorLevel(std::int32_t levelIndex);

} // namespace DOCDRV
