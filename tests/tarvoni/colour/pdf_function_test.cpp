// PDF functions evaluated against values computed by hand, and PostScript
// calculator programs evaluated against Ghostscript running the same
// programs.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/colour/pdf_postscript_function.h"
#include "test_build.h"

namespace pdf_function_test {

using namespace Tarvoni;

namespace {

constexpr std::int32_t kFunctionError = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 291);
constexpr std::int32_t kProgramError = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 363);
// Stack overflow and underflow have codes from another error group than the program errors above,
// so the tests can tell a bad stack depth from a bad program.
constexpr std::int32_t kOverflow = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 304);
constexpr std::int32_t kUnderflow = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 305);

// Builds a function with Domain and Range 0..1 for each input and output and no Encode or Decode.
// Nothing is prepared yet: a test first adjusts the fields it needs and then calls Prepare.
std::unique_ptr<CSampledFunction> Sampled(std::vector<std::uint32_t> size, std::uint32_t bits,
                                          const std::vector<std::uint8_t>& data, std::int32_t outputs) {
  auto f = std::make_unique<CSampledFunction>();
  f->Size = size;
  f->BitsPerSample = bits;
  for (std::size_t i = 0; i < size.size(); ++i) f->Domain().insert(f->Domain().end(), {0.0f, 1.0f});
  auto& range = f->ResetRange();
  for (std::int32_t i = 0; i < outputs; ++i) range.insert(range.end(), {0.0f, 1.0f});
  if (!data.empty()) f->Write(data.data(), static_cast<std::uint32_t>(data.size()));
  return f;
}

float Eval1(IPDFFunction& f, float x) {
  // Starts outside the usual 0..1 range, so an Evaluate that writes nothing cannot pass for a
  // result.
  float y = -1.0f;
  f.Evaluate(&x, 1, &y, 1);
  return y;
}

TEST(SampledFunction, ReadsTwelveBitSamplesAcrossBytesAndZeroFillsShortData) {
  // Samples 0xABC, 0x123, 0xFFF, 0x800 as one big-endian bit stream, with
  // the last sample's bytes missing.
  auto f = Sampled({4}, 12, {0xAB, 0xC1, 0x23, 0xFF, 0xF0}, 1);
  // With four samples and the default encoding, a Domain of 0..3 makes input i land exactly on
  // sample i.
  f->Domain() = {0.0f, 3.0f};
  ASSERT_EQ(f->Prepare(1, 1), 0);
  const float expected[4] = {0xABC / 4095.0f, 0x123 / 4095.0f, 0xFFF / 4095.0f, 0.0f};
  // One input reads its table over 0..1, the first third of this Domain.
  EXPECT_NEAR(Eval1(*f, 0.0f), expected[0], 1e-6);
  // A third of the way from sample 0 to sample 1: 2748 - (2748 - 291) / 3 = 1929, and 1929 / 4095
  // is about 0.471.
  EXPECT_NEAR(Eval1(*f, 1.0f / 3.0f), (0xABC + (0x123 - 0xABC) / 3.0f) / 4095.0f, 2e-3);
  // Direct evaluation of a two-input function reads every grid point.
  auto g = Sampled({4, 1}, 12, {0xAB, 0xC1, 0x23, 0xFF, 0xF0}, 1);
  // The second input has a single sample, so it adds no interpolation and just takes the function
  // off the one-input table path.
  g->Domain() = {0.0f, 3.0f, 0.0f, 1.0f};
  ASSERT_EQ(g->Prepare(2, 1), 0);
  for (int i = 0; i < 4; ++i) {
    const float in[2] = {static_cast<float>(i), 0.0f};
    float y = -1;
    g->Evaluate(in, 2, &y, 1);
    EXPECT_NEAR(y, expected[i], 1e-6) << "sample " << i;
  }
}

TEST(SampledFunction, ThirtyTwoBitMaximumIsOneAndSizeOneIsConstant) {
  // The largest 32-bit sample, 4294967295, must decode to exactly 1, so the divisor has to be
  // formed without overflowing 32 bits.
  auto f = Sampled({2}, 32, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 1);
  ASSERT_EQ(f->Prepare(1, 1), 0);
  EXPECT_FLOAT_EQ(Eval1(*f, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(Eval1(*f, 0.0f), 0.0f);
  // 0.5 falls between table rows 127 and 128. Either row is off by about 0.002, which the
  // tolerance allows for.
  EXPECT_NEAR(Eval1(*f, 0.5f), 0.5f, 0.003f);

  auto one = Sampled({1}, 8, {0x40}, 1);
  ASSERT_EQ(one->Prepare(1, 1), 0);
  // With one sample there is nothing to interpolate, so an input outside the Domain, such as 7,
  // gives the same constant.
  for (float x : {0.0f, 0.3f, 1.0f, 7.0f}) EXPECT_NEAR(Eval1(*one, x), 0x40 / 255.0f, 1e-6);
}

TEST(SampledFunction, BilinearInterpolationDecodeAndEncode) {
  // 2 x 2 grid, outputs f(x, y) = samples 0, 100, 200, 255 (x fastest).
  auto f = Sampled({2, 2}, 8, {0, 100, 200, 255}, 1);
  f->ResetRange() = {0.0f, 10.0f};
  // Decode maps the sample range to 0..10, the same span as the Range, so the clip at the end does
  // not disturb the result.
  f->Decode = std::make_unique<std::vector<float>>(std::vector<float>{0.0f, 10.0f});
  ASSERT_EQ(f->Prepare(2, 1), 0);
  const float in[2] = {0.25f, 0.5f};
  float y = 0;
  f->Evaluate(in, 2, &y, 1);
  const double s00 = 0, s10 = 100 / 255.0, s01 = 200 / 255.0, s11 = 1.0;
  // Interpolates along x in both rows, then along y: the rows give 0.098 and 0.838, their mean is
  // 0.468, and after decoding the result is about 4.68.
  const double v = 0.5 * (0.75 * s00 + 0.25 * s10) + 0.5 * (0.75 * s01 + 0.25 * s11);
  EXPECT_NEAR(y, 10.0 * v, 1e-5);

  // A custom Encode with an input below the Domain is not clipped before
  // encoding: e = (-1 - 0) * (1 - 3)/1 + 3 = 5 is clipped to the grid end.
  auto h = Sampled({4, 1}, 8, {0, 85, 170, 255}, 1);
  h->Domain() = {0.0f, 1.0f, 0.0f, 1.0f};
  // The first pair runs backwards, so growing inputs move down the grid: input 0 reads sample 3
  // and input 1 reads sample 1.
  h->Encode = std::make_unique<std::vector<float>>(std::vector<float>{3.0f, 1.0f, 0.0f, 0.0f});
  ASSERT_EQ(h->Prepare(2, 1), 0);
  const float below[2] = {-1.0f, 0.0f};
  h->Evaluate(below, 2, &y, 1);
  EXPECT_FLOAT_EQ(y, 1.0f);
  const float mid[2] = {0.5f, 0.0f};
  h->Evaluate(mid, 2, &y, 1);
  EXPECT_NEAR(y, 170 / 255.0f, 1e-6);  // e = 2
}

TEST(SampledFunction, TableCoversOnlyZeroToOne) {
  auto f = Sampled({11}, 8, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 1);
  f->Domain() = {0.0f, 10.0f};
  ASSERT_EQ(f->Prepare(1, 1), 0);
  // Input 5 reads row 255, the row of input 1 (sample at grid 1).
  EXPECT_NEAR(Eval1(*f, 5.0f), 10 / 255.0f, 1e-6);
}

TEST(SampledFunction, RefusesFunctionsThatDoNotMatchTheCounts) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> size;
    std::uint32_t bits;
    // The counts asked of Prepare are kept apart from the outputs the Range is built for, so a row
    // can make them disagree. The row with 33 outputs makes them agree, so that the limit of 32 is
    // what refuses it.
    std::int32_t numIn, numOut, rangeOutputs;
  };
  const Case cases[] = {
      {"inputs differ from Size", {4}, 8, 2, 1, 1},
      {"outputs differ from Range", {4}, 8, 1, 2, 1},
      {"a Size of 0", {0}, 8, 1, 1, 1},
      {"bits per sample 3", {4}, 3, 1, 1, 1},
      {"more than 32 outputs", {2}, 8, 1, 33, 33},
      {"a sample array too large to be real", {65536, 65536}, 8, 2, 1, 1},
  };
  for (const Case& c : cases) {
    // The three data bytes are too few for most rows, but missing samples count as zero, so short
    // data is not what causes the refusal. 65536 * 65536 is 2^32, a product that becomes 0 in 32
    // bits.
    auto f = Sampled(c.size, c.bits, {1, 2, 3}, c.rangeOutputs);
    if (c.size.size() == 2) f->Domain() = {0, 1, 0, 1};
    EXPECT_EQ(f->Prepare(c.numIn, c.numOut), kFunctionError) << c.what;
  }
}

TEST(SampledFunction, ManyInputsCostOnlyTheInputsBetweenSamples) {
  struct Case {
    const char* what;
    // Each input that lies between two samples doubles the grid points to be weighted: 16 of them
    // need 65536 points and 17 would need 131072. An input with one sample adds none, so 32 of
    // those are accepted.
    std::uint32_t inputs, samplesPerInput;
    std::int32_t rc;
  };
  // 0x40 everywhere, so every evaluation gives 0x40 / 255.
  const Case cases[] = {
      {"17 inputs between two samples", 17, 2, kFunctionError},
      {"16 inputs between two samples", 16, 2, 0},
      {"32 inputs of one sample each", 32, 1, 0},
  };
  for (const Case& c : cases) {
    std::size_t count = 1;
    // The number of grid points is the product over all inputs: 2^17 = 131072 for the first row, 1
    // for the last.
    for (std::uint32_t i = 0; i < c.inputs; ++i) count *= c.samplesPerInput;
    auto f = Sampled(std::vector<std::uint32_t>(c.inputs, c.samplesPerInput), 8,
                     std::vector<std::uint8_t>(count, 0x40), 1);
    ASSERT_EQ(f->Prepare(static_cast<std::int32_t>(c.inputs), 1), c.rc) << c.what;
    if (c.rc < 0) continue;
    // 0.3 lies strictly between the samples of an input that has two, so no input drops out of the
    // interpolation.
    const std::vector<float> in(c.inputs, 0.3f);
    float y = -1;
    f->Evaluate(in.data(), static_cast<std::int32_t>(c.inputs), &y, 1);
    EXPECT_NEAR(y, 0x40 / 255.0f, 1e-5) << c.what;
  }
}

TEST(ExponentialFunction, DefaultsTableAndOutputCount) {
  CExponentialFunction f;
  f.Domain() = {0.0f, 1.0f};
  f.N = 2.0f;
  // N is 2, so input 0.5 gives 0.25. The wider tolerance covers the table, whose nearest rows give
  // about 0.248 and 0.252.
  ASSERT_EQ(f.Prepare(1, 1), 0);  // C0 = [0], C1 = [1]
  EXPECT_NEAR(Eval1(f, 0.5f), 0.25f, 0.005f);
  EXPECT_FLOAT_EQ(Eval1(f, 1.0f), 1.0f);
  float three[3] = {9, 9, 9};
  const float x = 0.5f;
  // Asking for three outputs from a function prepared for one clears all three: even the first is
  // 0 and not 0.25, and none keeps its 9.
  f.Evaluate(&x, 1, three, 3);
  EXPECT_EQ(three[0], 0.0f);
  EXPECT_EQ(three[2], 0.0f);

  CExponentialFunction g;
  g.Domain() = {0.0f, 1.0f};
  // Without C0 and C1 there is one output, so three are refused; two inputs are refused because
  // the function takes just one.
  EXPECT_EQ(g.Prepare(1, 3), kFunctionError);
  EXPECT_EQ(g.Prepare(2, 1), kFunctionError);

  CExponentialFunction ramp;
  // Colours are packed with red in the lowest byte: 0x0000FF becomes C0 = 1, 0, 0 and 0xFF0000
  // becomes C1 = 0, 0, 1.
  ASSERT_EQ(ramp.SetColorRange(1.0f, 0x0000FF, 0xFF0000, 3), 0);
  EXPECT_EQ(ramp.Domain(), (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(ramp.C0, (std::vector<float>{1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ramp.C1, (std::vector<float>{0.0f, 0.0f, 1.0f}));
  // Set again, the ramp keeps one domain (a longer /Domain is invalid).
  ASSERT_EQ(ramp.SetColorRange(2.0f, 0xFF0000, 0x0000FF, 3), 0);
  EXPECT_EQ(ramp.Domain(), (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(ramp.C0, (std::vector<float>{0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(CExponentialFunction().SetColorRange(1.0f, 0, 0, 2), DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 359));
}

TEST(StitchingFunction, ChoosesSubfunctionsAtBoundsAndEncodes) {
  CExponentialFunction low, high;
  // The first function climbs from 0 to 0.5 and the second from 0.5 to 1, so stitched together
  // they return their input, which makes the expected values easy to read.
  low.Domain() = high.Domain() = {0.0f, 1.0f};
  low.C0 = {0.0f};
  low.C1 = {0.5f};
  high.C0 = {0.5f};
  high.C1 = {1.0f};
  CStitchingFunction s;
  s.Domain() = {0.0f, 1.0f};
  s.Bounds = {0.5f};
  // Two numbers per subfunction: where the start and the end of its interval are mapped to. Both
  // halves are stretched to the full 0..1.
  s.Encode = {0.0f, 1.0f, 0.0f, 1.0f};
  // Holds plain pointers to local objects, so the subfunctions have to outlive the stitching
  // function.
  s.Functions = {&low, &high};
  ASSERT_EQ(s.Prepare(1, 1), 0);
  EXPECT_NEAR(Eval1(s, 0.25f), 0.25f, 0.003f);
  EXPECT_NEAR(Eval1(s, 0.4999f), 0.5f, 0.003f);
  EXPECT_NEAR(Eval1(s, 0.5f), 0.5f, 0.003f);  // a bound belongs to the right
  EXPECT_NEAR(Eval1(s, 1.0f), 1.0f, 0.003f);
  EXPECT_NEAR(Eval1(s, 7.0f), 1.0f, 0.003f);  // clipped to the Domain

  // Equal neighbouring bounds: slope 0, the subfunction at Encode[2j].
  CStitchingFunction flat;
  flat.Domain() = {0.0f, 1.0f};
  // Two equal bounds leave the middle interval empty. The encoding of that interval would divide
  // by its width of 0, which is why the slope needs a rule of its own.
  flat.Bounds = {0.5f, 0.5f};
  flat.Encode = {0.0f, 1.0f, 0.6f, 1.0f, 0.0f, 1.0f};
  flat.Functions = {&low, &low, &high};
  ASSERT_EQ(flat.Prepare(1, 1), 0);
  // 0.75 is half way through the last interval, 0.5..1, so high is evaluated at 0.5 and gives
  // 0.75.
  EXPECT_NEAR(Eval1(flat, 0.75f), 0.5f + 0.5f * 0.5f, 0.003f);

  // A stitching function that contains itself fails instead of recursing.
  CStitchingFunction loop;
  loop.Domain() = {0.0f, 1.0f};
  loop.Encode = {0.0f, 1.0f};
  loop.Functions = {&loop};
  EXPECT_EQ(loop.Prepare(1, 1), kFunctionError);
  EXPECT_EQ(CStitchingFunction().Prepare(1, 1), kFunctionError);
}

TEST(TintTransform, SamplesRampFromNoInkToTheAlternateColour) {
  // Copies the samples out of the function's buffer, so the copy stays usable after a rebuild.
  auto bytes = [](CSampledFunction& f) {
    const std::uint8_t* p = f.GetBuffer(0);
    return std::vector<std::uint8_t>(p, p + f.GetSize());
  };
  CSampledFunction gray;
  ASSERT_EQ(gray.BuildTintTransform(0x80, 1, false), 0);
  auto g = bytes(gray);
  ASSERT_EQ(g.size(), 256u);
  EXPECT_EQ(g[0], 255);
  EXPECT_EQ(g[255], 128);
  // Integer arithmetic: 127 is the way from 255 down to 128, and at sample 128 another 127 of 255
  // steps remain. 16129 / 255 is 63, so the sample is 191.
  EXPECT_EQ(g[128], 0x80 + (127 * 127) / 255);

  CSampledFunction magenta;
  // CMYK is packed the other way round from RGB, with cyan in the highest byte and black in the
  // lowest, so 0x00FF0000 is pure magenta. Its ramp starts at 0 because no ink is 0 in this space.
  ASSERT_EQ(magenta.BuildTintTransform(0x00FF0000u, 4, false), 0);
  auto m = bytes(magenta);
  ASSERT_EQ(m.size(), 1024u);
  for (int s : {0, 77, 255}) {
    EXPECT_EQ(m[4 * s + 0], 0);
    EXPECT_EQ(m[4 * s + 1], s);
    EXPECT_EQ(m[4 * s + 3], 0);
  }
  CSampledFunction black;
  ASSERT_EQ(black.BuildTintTransform(0, 3, false), 0);
  auto b = bytes(black);
  // In RGB no ink is white, 255 in every channel, so a ramp to black falls by one per sample.
  for (int s : {0, 100, 255}) EXPECT_EQ(b[3 * s + 1], 255 - s);

  // Prepared as a one-input three-output function it evaluates the ramp.
  ASSERT_EQ(black.Prepare(1, 3), 0);
  float rgb[3];
  const float tint = 1.0f;
  black.Evaluate(&tint, 1, rgb, 3);
  EXPECT_FLOAT_EQ(rgb[0], 0.0f);
  // A rebuild replaces what was prepared from the old samples.
  ASSERT_EQ(black.BuildTintTransform(0x0000FF, 3, false), 0);
  // Prepare has to be repeated after a rebuild before the new samples are evaluated. With red in
  // the lowest byte, 0x0000FF gives 1, 0, 0 at full tint.
  ASSERT_EQ(black.Prepare(1, 3), 0);
  black.Evaluate(&tint, 1, rgb, 3);
  EXPECT_FLOAT_EQ(rgb[0], 1.0f);
  EXPECT_FLOAT_EQ(rgb[1], 0.0f);

  std::uint8_t lab[3];
  ConvertRGBToLab8(0, 0, 0, lab);
  EXPECT_EQ(lab[0], 0);
  // The a and b bytes are shifted so that neutral is 127, not 0.
  EXPECT_EQ(lab[1], 127);
  EXPECT_EQ(lab[2], 127);
  ConvertRGBToLab8(255, 255, 255, lab);
  EXPECT_EQ(lab[0], 255);
  // L* 150 is taken as 100: white, so tint 1 is white too.
  CSampledFunction labRamp;
  ASSERT_EQ(labRamp.BuildTintTransform(150, 3, true), 0);
  auto l = bytes(labRamp);
  EXPECT_GE(l[3 * 255], 254);
  // L* has its own range 0..100, while a* and b* share the range of a signed byte.
  EXPECT_EQ(*labRamp.Range(), (std::vector<float>{0, 100, -128, 127, -128, 127}));
}

// White holds X = Y = Z = 1: its a and b bytes are the neutral 127, in
// every sample of a white Lab ramp and at tint 0 of any other.
TEST(TintTransform, WhiteIsNeutralInLabBytes) {
  std::uint8_t lab[3];
  ConvertRGBToLab8(255, 255, 255, lab);
  EXPECT_EQ(std::vector<int>(lab, lab + 3), (std::vector<int>{255, 127, 127}));
  CSampledFunction white;
  ASSERT_EQ(white.BuildTintTransform(100, 3, true), 0);
  const std::uint8_t* samples = white.GetBuffer(0);
  // 256 samples of three bytes each.
  ASSERT_EQ(white.GetSize(), 768u);
  for (int s = 0; s < 256; ++s)
    ASSERT_EQ(std::vector<int>(samples + 3 * s, samples + 3 * s + 3), (std::vector<int>{255, 127, 127})) << s;
}

// A Lab alternate colour is first drawn as RGB by a Lab space with the D50
// white point and the range -128..127; the ramp runs from white to that
// colour, stored as Lab bytes.
TEST(TintTransform, LabRampEndsAtTheColourTheLabSpaceDraws) {
  struct Case {
    int l, a, b;
    std::vector<int> tintOne;
  } cases[] = {{50, 20, -20, {125, 146, 107}}, {70, 64, 64, {169, 184, 185}}, {30, -64, 0, {84, 94, 130}}};
  for (const Case& c : cases) {
    // L* goes into the lowest byte, a* and b* into the next two as signed bytes. The mask keeps
    // the sign bits of a negative value out of the other fields: -20 becomes 0xEC, so the first
    // case packs to 0xEC1432.
    const std::uint32_t packed = static_cast<std::uint32_t>(c.l) | (static_cast<std::uint32_t>(c.a & 0xFF) << 8) |
                                 (static_cast<std::uint32_t>(c.b & 0xFF) << 16);
    CSampledFunction ramp;
    ASSERT_EQ(ramp.BuildTintTransform(packed, 3, true), 0);
    ASSERT_EQ(ramp.GetSize(), 768u);
    // Sample 255 is tint 1, the end of the ramp, and starts at byte 765.
    const std::uint8_t* last = ramp.GetBuffer(0) + 3 * 255;
    EXPECT_EQ(std::vector<int>(last, last + 3), c.tintOne) << "L* " << c.l << " a* " << c.a << " b* " << c.b;
  }
}

// ---------------------------------------------------------------------------
// PostScript calculator

std::unique_ptr<CPostScriptFunction> Program(const std::string& text, std::int32_t numIn, std::int32_t numOut,
                                             std::int32_t* rc) {
  auto f = std::make_unique<CPostScriptFunction>();
  f->Write(text.data(), static_cast<std::uint32_t>(text.size()));
  // Domain and Range are far wider than the values the tests use, so clipping does not hide what a
  // program computes.
  for (std::int32_t i = 0; i < numIn; ++i) f->Domain().insert(f->Domain().end(), {-1000.0f, 1000.0f});
  auto& range = f->ResetRange();
  for (std::int32_t i = 0; i < numOut; ++i) range.insert(range.end(), {-1e6f, 1e6f});
  *rc = f->Prepare(numIn, numOut);
  // The function is returned even when Prepare failed, so that a caller can look at the state it
  // was left in; the outcome is in rc.
  return f;
}

// One program with its inputs in the order they are pushed, so the last one ends on top of the
// stack. numOut is the number of values left on the stack at the end.
struct PSCase {
  std::vector<float> in;
  const char* program;
  std::int32_t numOut;
};

// Programs compared with Ghostscript's results for the same inputs.
const PSCase kPrograms[] = {
    {{0.7f}, "{ dup 0.5 gt { pop 1 } { 2 mul } ifelse }", 1},
    {{0.2f}, "{ dup 0.5 gt { pop 1 } { 2 mul } ifelse }", 1},
    {{1.0f}, "{ 0 eq { true { 2 } { 3 } ifelse } { 4 } ifelse }", 1},
    {{0.0f}, "{ 0 eq { true { 2 } { 3 } ifelse } { 4 } ifelse }", 1},
    {{0.0f}, "{ 0 eq { false { 2 } { 3 } ifelse } { 4 } ifelse }", 1},
    {{0.0f}, "{ pop 2 3 bitshift 16 -2 bitshift }", 2},
    {{0.0f}, "{ pop -7 2 mod 7 -2 idiv -7 2 idiv 7 3 mod }", 4},
    {{0.0f}, "{ pop -2.5 round 2.5 round 3.7 round -3.7 round }", 4},
    {{0.0f}, "{ pop -1 0 atan 1 1 atan 0 -1 atan }", 3},
    {{0.25f}, "{ 120 mul dup sin exch cos }", 2},
    {{0.5f}, "{ 2 exch exp 3 2 exp }", 2},
    {{1.5f}, "{ dup ln exch log }", 2},
    {{0.64f}, "{ sqrt 100 mul }", 1},
    {{-3.7f}, "{ dup floor exch dup ceiling exch dup truncate exch cvi }", 4},
    {{0.0f}, "{ pop 1 2 3 3 1 roll 4 5 6 3 -1 roll }", 6},
    {{0.0f}, "{ pop 1 2 3 2 copy 7 1 index }", 7},
    {{0.0f}, "{ pop 12 10 and 12 10 or 12 10 xor 5 not }", 4},
    {{0.3f}, "{ dup mul 2 exch sub abs neg cvr }", 1},
    {{0.1f, 0.2f, 0.3f}, "{ add add 3 div }", 1},
    {{0.1f, 0.9f}, "{ exch 2 copy gt { 1 } { 0 } ifelse 3 1 roll 2 copy le { 1 } { 0 } ifelse }", 4},
    {{0.4f}, "{ % comment\n dup 0.4 eq { 1 } { 0 } ifelse exch 0.4 ne { 1 } { 0 } ifelse }", 2},
    {{0.0f}, "{ pop 1 2 lt 3 3 ge 4 5 ge 2 1 gt { 1 } { 0 } ifelse }", 4},
    {{0.6f}, "{ 0.5 sub dup 0 lt { neg } if 10 mul }", 1},
    {{0.2f}, "{ 0.5 sub dup 0 lt { neg } if 10 mul }", 1},
};

// The mark lets counttomark find out how many results there are. They are gathered into an array,
// == prints it on one line, and pop removes the mark, so the next case starts with an empty stack.
std::string GhostscriptArray(const PSCase& c) {
  std::ostringstream s;
  s << "mark ";
  for (float v : c.in) s << v << ' ';
  s << c.program << " exec counttomark array astore == pop\n";
  return s.str();
}

// Numbers of one "[a b c]" line.
std::vector<double> ParseArray(const std::string& line) {
  std::vector<double> out;
  std::string body = line;
  for (char& ch : body)
    if (ch == '[' || ch == ']') ch = ' ';
  std::istringstream in(body);
  std::string token;
  while (in >> token) {
    // The calculator under test keeps booleans as numbers, so Ghostscript's words true and false
    // are turned into 1 and 0 before comparing.
    if (token == "true") out.push_back(1);
    else if (token == "false") out.push_back(0);
    else out.push_back(std::atof(token.c_str()));
  }
  return out;
}

TEST(PostScriptFunction, MatchesGhostscriptOnATableOfPrograms) {
  std::vector<PSCase> cases(std::begin(kPrograms), std::end(kPrograms));
  std::string script;
  // All programs go into one script, so Ghostscript is started once. Its output lines then come in
  // the order of the cases, and the loop below relies on that.
  for (const PSCase& c : cases) script += GhostscriptArray(c);
  const std::string path = engineobj_test::TmpPath("ps_programs.ps");
  engineobj_test::WriteFile(path, script);
  int status = -1;
  const std::string output =
      engineobj_test::RunTool("gs -q -dNODISPLAY -dBATCH -dNOPAUSE -dNOSAFER '" + path + "'", &status);
  ASSERT_EQ(status, 0) << output;
  std::istringstream lines(output);
  for (const PSCase& c : cases) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << c.program;
    const std::vector<double> expected = ParseArray(line);
    // A differing count means that numOut in the table is wrong or that lines and cases have
    // slipped apart, so nothing is compared in that case.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.numOut)) << c.program << " gs: " << line;
    std::int32_t rc = 0;
    auto f = Program(c.program, static_cast<std::int32_t>(c.in.size()), c.numOut, &rc);
    ASSERT_EQ(rc, 0) << c.program;
    std::vector<float> out(static_cast<std::size_t>(c.numOut), -99.0f);
    // Run executes the program itself. Evaluate may answer a one-input function from its table,
    // whose steps would be coarser than the tolerance here.
    f->Run(c.in.data(), static_cast<std::int32_t>(c.in.size()), out.data(), c.numOut);
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_NEAR(out[i], expected[i], 1e-4 + 1e-5 * std::fabs(expected[i])) << c.program << " output " << i;
  }
}

TEST(PostScriptFunction, MalformedProgramsGetClearErrors) {
  std::string deep = "{ 1 ";
  // 300 procedures nested in each other, each run by an if, to go beyond the allowed nesting.
  for (int i = 0; i < 300; ++i) deep += "{ 1 ";
  for (int i = 0; i < 300; ++i) deep += "} if ";
  deep += "}";
  std::string waiting = "{ 0 ";
  // Not nested but piled up: 20 procedures in a row without an if or ifelse to take them.
  for (int i = 0; i < 20; ++i) waiting += "{ 1 } ";
  waiting += "pop }";
  std::string full = "{ ";
  // 101 numbers with no input overflow the stack, while the 98 below plus one input make 99 and
  // are accepted. The two rows enclose the limit.
  for (int i = 0; i < 101; ++i) full += "1 ";
  full += "}";
  std::string almostFull = "{ ";
  for (int i = 0; i < 98; ++i) almostFull += "1 ";
  almostFull += "}";
  struct Case {
    std::string program;
    std::int32_t numIn, numOut, rc;
  };
  // Validation runs the program, so the two rows with a division inside an if differ: with the
  // condition 0 the division is never reached and the program passes, with 1 it is executed and
  // refused.
  const Case cases[] = {
      {"{ 1 0 div }", 1, 1, kProgramError},
      {"{ 0 { 1 0 div } if }", 1, 1, 0},
      {"{ 1 { 1 0 div } if }", 1, 1, kProgramError},
      {"{ pop }", 1, 1, kProgramError},
      {"{ if }", 1, 1, kUnderflow},
      {"{ { 1 } ifelse }", 1, 1, kUnderflow},
      {"{ exch }", 1, 1, kUnderflow},
      {waiting, 1, 1, kOverflow},
      {deep, 1, 1, kOverflow},
      {full, 0, 1, kOverflow},
      {almostFull, 1, 1, 0},
      {"{ 1 2 foo }", 1, 1, kProgramError},
      {"{ 1 2 Add }", 1, 1, kProgramError},
      {"{ 1e3 }", 1, 1, kProgramError},
      {"{ -1 sqrt }", 1, 1, kProgramError},
      {"{ 1 { 2 if", 1, 1, kProgramError},  // a procedure without its closing brace
      {"{ -1 copy }", 1, 1, kProgramError},
      {"{ 5 index }", 1, 1, kUnderflow},
      {"{ 3 1 roll }", 1, 1, kProgramError},
      {"{ dup 1 add }", 1, 1, 0},  // more results than outputs are accepted
  };
  for (const Case& c : cases) {
    // Neither 0 nor an error code, so a result that was never set cannot match a row.
    std::int32_t rc = 1;
    auto f = Program(c.program, c.numIn, c.numOut, &rc);
    EXPECT_EQ(rc, c.rc) << c.program.substr(0, 60);
    if (rc < 0) {
      // A refused program leaves no instructions behind, so nothing half compiled could be run
      // later.
      EXPECT_EQ(f->InstructionCount(), 0);
    }
  }
  // Domain and Range must match the counts.
  std::int32_t rc = 0;
  auto f = Program("{ }", 1, 1, &rc);
  ASSERT_EQ(rc, 0);
  CPostScriptFunction g;
  g.Write("{ }", 3);
  g.Domain() = {0, 1};
  g.ResetRange() = {0, 1};
  // The Domain holds one pair, so asking for two inputs does not fit, although the program itself
  // is valid.
  EXPECT_EQ(g.Prepare(2, 1), kProgramError);
}

// The end of the text closes the program as its closing brace would.
TEST(PostScriptFunction, ProgramEndingBeforeItsClosingBraceRunsToTheEnd) {
  const struct {
    const char* program;
    float in, out;
  } cases[] = {
      {"{ 0.25 add", 0.5f, 0.75f},
      {"{ pop 1 2 add", 0.0f, 3.0f},
      {"{ 0.5 gt { 1 } { 0 } ifelse", 0.7f, 1.0f},
  };
  for (const auto& c : cases) {
    std::int32_t rc = -1;
    auto f = Program(c.program, 1, 1, &rc);
    ASSERT_EQ(rc, 0) << c.program;
    float out = -1.0f;
    f->Evaluate(&c.in, 1, &out, 1);
    // Evaluate uses the table for a one-input function, so 0.5 and 0.7 are moved to nearby rows;
    // the tolerance covers that step.
    EXPECT_NEAR(out, c.out, 0.01f) << c.program;
  }
}

TEST(PostScriptFunction, LongProgramCompilesInLinearTime) {
  // 600000 instructions; two inputs, so no table is run.
  std::string text = "{ ";
  // Each pair pushes a number and drops it again, so the stack stays shallow however long the
  // program gets, and the two inputs are still there for the final add.
  for (int i = 0; i < 300000; ++i) text += "1 pop ";
  text += "add }";
  const auto start = std::chrono::steady_clock::now();
  std::int32_t rc = 1;
  auto f = Program(text, 2, 1, &rc);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(f->InstructionCount(), 600001);
  // Work that grew with the square of the length would come to about 3.6 * 10^11 steps and miss
  // the limit by far.
  EXPECT_LT(seconds, test_build::TimeLimit(10));
  const float in[2] = {0.25f, 0.5f};
  float out = 0;
  f->Run(in, 2, &out, 1);
  EXPECT_FLOAT_EQ(out, 0.75f);
}

TEST(PostScriptFunction, TableRangeAndPathsValidationDidNotTake) {
  // Booleans are numbers: true not is -2 before the Range clip.
  std::int32_t rc = 0;
  auto f = Program("{ pop true not }", 1, 1, &rc);
  ASSERT_EQ(rc, 0);
  float out = 0;
  const float zero = 0;
  f->Run(&zero, 1, &out, 1);
  // true is 1, and not flips the bits of the whole integer instead of giving 0: the complement of
  // 1 is -2.
  EXPECT_EQ(out, -2.0f);
  // Two results for one output: the lower value is the output.
  auto two = Program("{ dup 1 add }", 1, 1, &rc);
  const float x = 0.5f;
  two->Run(&x, 1, &out, 1);
  EXPECT_FLOAT_EQ(out, 0.5f);
  // The Range of InitDomainAndRange clips; one input builds the table.
  CPostScriptFunction clipped;
  clipped.Write("{ 3 mul }", 9);
  // Also prepares the function: no call of Prepare follows, yet the table is there. The outputs
  // are limited to 0..1, so 3 * 0.9 = 2.7 comes out as 1.
  ASSERT_EQ(clipped.InitDomainAndRange(1, 1, false), 0);
  EXPECT_EQ(clipped.TableOutputs(), 1);
  EXPECT_FLOAT_EQ(Eval1(clipped, 0.2f), 0.6f);
  EXPECT_FLOAT_EQ(Eval1(clipped, 0.9f), 1.0f);
  // A branch that validation (all-zero inputs) did not take and that
  // empties the stack stops without reading outside it.
  auto branch = Program("{ dup 0.5 gt { pop pop pop pop } if }", 1, 1, &rc);
  ASSERT_EQ(rc, 0);
  const float high = 0.9f;
  // With 0.9 the branch is taken and pops four times, although dup and gt have left a single value
  // on the stack. The output becomes 0.
  branch->Run(&high, 1, &out, 1);
  EXPECT_EQ(out, 0.0f);
  auto grow = Program("{ 0.5 gt { 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "
                      "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "
                      "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 } { 2 } ifelse }",
                      1, 1, &rc);
  ASSERT_EQ(rc, 0);
  // Validation with input 0 took the short branch, so the long run of ones is pushed for the first
  // time here, with 0.9. Run still has to come back, and a 1 is the lowest value left.
  grow->Run(&high, 1, &out, 1);
  EXPECT_EQ(out, 1.0f);
}

} // namespace

}  // namespace pdf_function_test
