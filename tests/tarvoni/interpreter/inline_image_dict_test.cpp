// Decode parameters of an inline image's filters: a dictionary gives the
// parameter object of the filter's kind; null, or any other value, leaves
// the filter without one. Either way the reading goes on after the value.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"
#include "tarvoni/interpreter/inline_image_dict.h"

namespace inline_image_dict_test {

namespace {

TEST(InlineImageDict, OnlyADictionaryGivesDecodeParameters) {
  const struct {
    const char* Text;
    std::uint32_t Filter;
    bool Object;
  } kCases[] = {
      {"null /Next", DOCDRV::dfFlateDecode, false},
      {"null /Next", DOCDRV::dfLZWDecode, false},
      {"null /Next", DOCDRV::dfCCITTFaxDecode, false},
      {"null /Next", DOCDRV::dfDCTDecode, false},
      {"5 /Next", DOCDRV::dfFlateDecode, false},
      {"<</Predictor 12 /Columns 5>> /Next", DOCDRV::dfFlateDecode, true},
      {"<</K -1>> /Next", DOCDRV::dfCCITTFaxDecode, true},
      {"<<>> /Next", DOCDRV::dfDCTDecode, true},
  };
  for (const auto& c : kCases) {
    const std::string text = c.Text;
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    Tarvoni::CInlineDictReader reader(p, p + text.size());
    const auto params = Tarvoni::ReadInlineDecodeParams(reader, c.Filter);
    EXPECT_EQ(params != nullptr, c.Object) << c.Text << " for filter " << c.Filter;
    reader.SkipSpace();
    EXPECT_EQ(reader.Name(), "/Next") << c.Text << " for filter " << c.Filter;
  }
}

// A DCT dictionary without /ColorTransform leaves it not given (255); one
// that names it keeps its number.
TEST(InlineImageDict, ColourTransformOfDCTIsNotGivenUntilNamed) {
  const struct {
    const char* Text;
    std::int32_t Transform;
  } kCases[] = {
      {"<<>>", 255},
      {"<</Other 3>>", 255},
      {"<</ColorTransform 0>>", 0},
      {"<</ColorTransform 1>>", 1},
  };
  for (const auto& c : kCases) {
    const std::string text = c.Text;
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    Tarvoni::CInlineDictReader reader(p, p + text.size());
    const auto params = Tarvoni::ReadInlineDecodeParams(reader, DOCDRV::dfDCTDecode);
    const auto* dct = dynamic_cast<const DOCDRV::CDCTDecodeParams*>(params.get());
    ASSERT_NE(dct, nullptr) << c.Text;
    EXPECT_EQ(dct->ColorTransform, c.Transform) << c.Text;
  }
}

} // namespace

} // namespace inline_image_dict_test
