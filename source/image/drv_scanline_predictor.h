#pragma once

#include <cstdint>

namespace DOCDRV {
namespace CLR {

// Row arithmetic of the TIFF and PNG predictors shared by the row decoders
// (one row at a time) and their whole-stream decoding.

// The packed length of one predictor row; false when the layout cannot
// describe a row (non-positive or absurd values).
bool PredictorRowLength(std::int32_t bitsPerComponent, std::int32_t colors, std::int32_t columns,
                        std::uint32_t& rowLength);

// True when the predictor's rows differ from image rows of rowBytes bytes,
// so the rows cannot be decoded one by one.
bool PredictorRowsDiffer(std::int32_t predictor, std::int32_t bitsPerComponent, std::int32_t colors,
                         std::int32_t columns, std::uint32_t rowBytes);

// Undoes TIFF horizontal differencing over n bytes in place (1, 2, 4, 8 or
// 16 bits per component); 0, or ERR_DECOMPRESS_STREAM for other depths.
std::int32_t UndoTIFFRow(std::uint8_t* row, std::uint32_t n, std::int32_t bitsPerComponent,
                         std::int32_t colors);

// Undoes one PNG filter type (0 to 4) of a row whose first byte is the
// filter byte: output byte j comes from row[j + 1] and lands at row[j]; prev
// is the decoded row above (zeros for the first row); n output bytes.
void UndoPNGRow(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prev, std::uint32_t n,
                std::uint32_t bytesPerPixel);

// Undoes a predictor over whole rows of a buffer in place; the new length
// or a negative engine code.
std::int32_t UndoPredictorWhole(std::uint8_t* data, std::uint32_t length, std::int32_t predictor,
                                std::int32_t bitsPerComponent, std::int32_t colors,
                                std::int32_t columns);

} // namespace CLR
} // namespace DOCDRV
