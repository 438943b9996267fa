#pragma once

#include <cstdint>

#include "foundation/drv_exception.h"

namespace DOCDRV {

// Engine error codes reported by the pixel buffer, the decoders and the
// encoders. Image code returns them (negative = failure) rather than throwing.
namespace ImgErr {
constexpr std::int32_t OutOfMemory = MakeErrCode(E_FATAL_ERROR, 113);          // "Out of memory!"
constexpr std::int32_t Unknown = MakeErrCode(E_FATAL_ERROR, 105);              // "Unknown error!"
constexpr std::int32_t Compressing = MakeErrCode(E_FATAL_ERROR, 114);          // "Error compressing stream!"
constexpr std::int32_t EnumNotDefined = MakeErrCode(E_VALUE_ERROR, 234);       // "Enum constant is not defined!"
constexpr std::int32_t InvalidValue = MakeErrCode(E_VALUE_ERROR, 115);         // "Invalid value!"
constexpr std::int32_t ColorCount = MakeErrCode(E_VALUE_ERROR, 152);           // "The color space contains more or less colors than expexted!"
constexpr std::int32_t BufferTooShort = MakeErrCode(E_VALUE_ERROR, 149);       // "Buffer length is shorter than expected!"
constexpr std::int32_t UnsupportedDepth = MakeErrCode(E_VALUE_ERROR, 250);     // "Unsupported color depth!"
constexpr std::int32_t InvalidImageIndex = MakeErrCode(E_VALUE_ERROR, 251);    // "Invalid image index!"
constexpr std::int32_t ColorSpaceRead = MakeErrCode(E_VALUE_ERROR, 153);       // "Error reading color space!"
constexpr std::int32_t ReadingImage = MakeErrCode(E_FILE_ERROR, 146);          // "Error reading image!"
constexpr std::int32_t ReadingFile = MakeErrCode(E_FILE_ERROR, 162);           // "Error reading file!"
constexpr std::int32_t UnsupportedFormat = MakeErrCode(E_FILE_ERROR, 145);     // "Unsupported image format!"
constexpr std::int32_t UnsupportedGIF = MakeErrCode(E_FILE_ERROR, 159);        // "Unsupported image format!"
constexpr std::int32_t Decompressing = MakeErrCode(E_FILE_ERROR, 170);         // "Error decompressing stream!"
constexpr std::int32_t CannotOpenFile = MakeErrCode(E_FILE_ERROR, 106);        // "Cannot open file!"
constexpr std::int32_t FormatDisabled = MakeErrCode(E_FILE_ERROR, 266);        // "This image format is currently disabled!"
constexpr std::int32_t PixelFormatNotSupported = MakeErrCode(E_SYNTAX_ERROR, 1105); // "Pixel format is not supported by this encoder!"
} // namespace ImgErr

static_assert(static_cast<std::uint32_t>(ImgErr::Unknown) == 0xDFFFFF97u, "error code layout");
static_assert(static_cast<std::uint32_t>(ImgErr::Compressing) == 0xDFFFFF8Eu, "error code layout");
static_assert(static_cast<std::uint32_t>(ImgErr::EnumNotDefined) == 0xF7FFFF16u, "error code layout");
static_assert(static_cast<std::uint32_t>(ImgErr::InvalidValue) == 0xF7FFFF8Du, "error code layout");
static_assert(static_cast<std::uint32_t>(ImgErr::ColorCount) == 0xF7FFFF68u, "error code layout");
static_assert(static_cast<std::uint32_t>(ImgErr::BufferTooShort) == 0xF7FFFF6Bu, "error code layout");
static_assert(static_cast<std::uint32_t>(ImgErr::UnsupportedDepth) == 0xF7FFFF06u, "error code layout");
static_assert(static_cast<std::uint32_t>(ImgErr::InvalidImageIndex) == 0xF7FFFF05u, "error code layout");
static_assert(static_cast<std::uint32_t>(ImgErr::ColorSpaceRead) == 0xF7FFFF67u, "error code layout");
static_assert(static_cast<std::uint32_t>(ImgErr::ReadingImage) == 0xBFFFFF6Eu, "error code layout");
static_assert(static_cast<std::uint32_t>(ImgErr::ReadingFile) == 0xBFFFFF5Eu, "error code layout");
static_assert(static_cast<std::uint32_t>(ImgErr::UnsupportedFormat) == 0xBFFFFF6Fu, "error code layout");
static_assert(static_cast<std::uint32_t>(ImgErr::UnsupportedGIF) == 0xBFFFFF61u, "error code layout");
static_assert(static_cast<std::uint32_t>(ImgErr::Decompressing) == 0xBFFFFF56u, "error code layout");
static_assert(static_cast<std::uint32_t>(ImgErr::CannotOpenFile) == 0xBFFFFF96u, "error code layout");
static_assert(static_cast<std::uint32_t>(ImgErr::FormatDisabled) == 0xBFFFFEF6u, "error code layout");
static_assert(static_cast<std::uint32_t>(ImgErr::PixelFormatNotSupported) == 0xFBFFFBAFu,
              "error code layout");

} // namespace DOCDRV
