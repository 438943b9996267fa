// Random descriptions and random data: whatever the image claims, the reader
// either delivers a complete row table or says no, and never reads or writes
// outside its buffers (checked under the sanitizers).
#include <atomic>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"
#include "foundation/drv_errlog.h"
#include "foundation/drv_exception.h"
#include "image/drv_ras_image.h"
#include "tarvoni/colour/pdf_colorspace.h"

namespace ras_image_random_test {

TEST(RasImageRandom, AnyDescriptionAndDataGiveCompleteRowsOrFalse) {
  // A fixed seed gives the same rounds in each run, so the round number in a message is enough to
  // find a failure again.
  std::mt19937 rng(20261212);
  auto pick = [&](std::uint32_t lo, std::uint32_t hi) {
    return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng);
  };
  Tarvoni::CRGBColorSpace rgb(nullptr);
  Tarvoni::CCMYKColorSpace cmyk(nullptr);
  Tarvoni::CGrayColorSpace gray(nullptr);
  Tarvoni::IPDFColorSpace* spaces[] = {nullptr, &gray, &rgb, &cmyk};
  const std::uint32_t bitsChoice[] = {1, 2, 3, 4, 8, 16};
  const std::uint32_t filters[] = {DOCDRV::dfNone, DOCDRV::dfFlateDecode, DOCDRV::dfRunLengthDecode,
                                   DOCDRV::dfLZWDecode};
  DOCDRV::CErrLog log;
  log.SetMaxCount(1000000);
  std::atomic<std::int32_t> abort{0};
  // One reader for all rounds carries its state from image to image. Decode may also change Width
  // and Height, so each round sets the description anew.
  DOCDRV::CRasImage reader(&abort, &log);  // reused, as the renderer does
  int delivered = 0;
  for (int round = 0; round < 400; ++round) {
    reader.Width = pick(1, 40);
    reader.Height = pick(1, 40);
    reader.Components = pick(0, 5);
    reader.BitsPerComponent = bitsChoice[pick(0, 5)];
    reader.ColorSpace = spaces[pick(0, 3)];
    reader.Stencil = pick(0, 4) == 0;
    reader.DecodeInverted = pick(0, 1) == 1;
    reader.ColorKeyMask = pick(0, 3) == 0;
    reader.LookupTableBuilt = pick(0, 4) == 0;
    reader.HasAlpha = reader.LookupTableBuilt && pick(0, 1) == 1;
    reader.HasSoftMask = false;
    // Limits up to 300 exceed an 8-bit sample, and a lower limit may lie above its upper one.
    for (auto& k : reader.ColorKeyRanges) k = static_cast<std::uint16_t>(pick(0, 300));
    // The pairs hold an inverted range, a narrowed one, one beyond 0 to 1 and the plain one.
    // DecodeCount may go up to 8 but no further, the length of this array.
    const float decode[8] = {1, 0, 0.2f, 0.9f, -1, 2, 0, 1};
    reader.DecodeValues = pick(0, 1) ? decode : nullptr;
    reader.DecodeCount = pick(0, 8);
    const std::int32_t target = static_cast<std::int32_t>(pick(0, 2));
    const std::uint32_t dw = pick(1, 90), dh = pick(1, 90);

    DOCDRV::CComprStream stream(128);
    // The length does not follow from the description, so streams may end early or have bytes left
    // over.
    std::vector<std::uint8_t> data(pick(1, 3000));
    for (auto& b : data) b = static_cast<std::uint8_t>(pick(0, 255));
    stream.Write(data.data(), static_cast<std::uint32_t>(data.size()));
    stream.Seek(0);
    const std::uint32_t filter = filters[pick(0, 3)];
    if (filter != DOCDRV::dfNone) {
      DOCDRV::CFlateDecodeParams* params = nullptr;
      if (filter != DOCDRV::dfRunLengthDecode && pick(0, 2) == 0) {
        params = new DOCDRV::CFlateDecodeParams();
        // 2 is the TIFF predictor and 10 to 15 are the PNG ones. Colours, bits and columns are
        // drawn apart from the image's, so the predictor rows need not fit its rows.
        params->Predictor = static_cast<std::int32_t>(pick(0, 1) ? 2 : pick(10, 15));
        params->Colors = static_cast<std::int32_t>(pick(1, 4));
        params->BitsPerComponent = static_cast<std::int32_t>(bitsChoice[pick(0, 5)]);
        params->Columns = static_cast<std::int32_t>(pick(1, 50));
      }
      stream.Filters().Append(filter, params);
    }
    // Kept for the message below, as Decode may replace them by the scaled size.
    const std::uint32_t w = reader.Width, h = reader.Height;
    bool ok = false;
    try {
      ok = reader.Decode(stream, false, target, dw, dh);
    } catch (const DOCDRV::CDrvException& e) {
      ADD_FAILURE() << "round " << round << " threw " << e.Code();
    }
    if (!ok) continue;
    ++delivered;
    ASSERT_GT(reader.Height, 0u) << round;
    // A CMYK row with alpha takes 4 + 1 = 5 bytes a pixel, 50 for a width of 10.
    const std::uint32_t pixel = (target == 0 ? 3u : target == 1 ? 4u : 1u) + (reader.HasAlpha ? 1u : 0u);
    EXPECT_EQ(reader.RowLength(), pixel * reader.Width) << round << " " << w << "x" << h;
    // Every byte of every row is read, so that the sanitizers see any row
    // shorter than its length.
    volatile std::uint32_t sink = 0;
    for (std::uint32_t y = 0; y < reader.Height; ++y) {
      ASSERT_NE(reader.Rows()[y], nullptr) << round;
      // sink is volatile, so the compiler cannot drop these reads.
      for (std::uint32_t i = 0; i < reader.RowLength(); ++i) sink = sink + reader.Rows()[y][i];
    }
  }
  // Without this bound a reader that refused every image would pass.
  EXPECT_GT(delivered, 100);
}

}  // namespace ras_image_random_test
