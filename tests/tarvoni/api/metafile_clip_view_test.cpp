// Metafiles placed with a clip view: the drawing is clipped to the output
// box in page space, in a state saved before the placement matrix and
// restored after it, whichever way the page counts its coordinates.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"

namespace metafile_clip_view_test {

using namespace engineobj_test;

namespace {

constexpr std::uint32_t mfClipView = 8;

void Words(std::vector<std::uint8_t>& out, std::initializer_list<std::uint32_t> words) {
  for (std::uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
}

void Put(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t w) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(w >> (8 * i));
}

// An enhanced metafile of a 100 x 100 pixel picture on a 1024 x 768 pixel,
// 320 x 240 mm reference device, with a rectangle when asked for.
std::vector<std::uint8_t> Metafile(bool drawsRectangle) {
  std::vector<std::uint8_t> b;
  Words(b, {1, 108, 0, 0, 100, 100, 0, 0, 3125, 3125, 0x464D4520u, 0x10000, 0, 0, 1, 0, 0, 0, 1024, 768, 320, 240,
            0, 0, 0, 0, 0});
  std::uint32_t records = 2;
  if (drawsRectangle) {
    Words(b, {43, 24, 10, 10, 90, 90});  // EMR_RECTANGLE
    ++records;
  }
  Words(b, {14, 20, 0, 16, 20});  // EMR_EOF
  Put(b, 48, static_cast<std::uint32_t>(b.size()));
  Put(b, 52, records);
  return b;
}

std::string Content(Tarvoni::CPDF& pdf) {
  const char* data = nullptr;
  const std::int32_t n = pdf.GetContent(&data);
  return n < 0 || !data ? std::string("<error>") : std::string(data, static_cast<std::size_t>(n));
}

}  // namespace

TEST(MetafileClipView, ClipsToTheOutputBoxInPageSpaceAroundThePlacement) {
  const struct {
    const char* name;
    std::int32_t pageCoords;
    bool draws;
    const char* begins;
    const char* ends;
  } cases[] = {
      {"bottom-up", 0, true, "q\n10 20 100 50 re\nW n\nq\n1 0 0 -.5 10 70 cm\n", "Q\nQ\n"},
      {"top-down", 1, true, "q\n10 722 100 50 re\nW n\nq\n1 0 0 -.5 10 772 cm\n", "Q\nQ\n"},
      // Nothing drawn: the placement goes, the saved and clipped state stays.
      {"empty", 0, false, "q\n10 20 100 50 re\nW n\nQ\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TmpPath(std::string("metafile_clip_view_") + c.name + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.SetPageWidth(300), 0);
    ASSERT_EQ(pdf.SetPageHeight(792), 0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_EQ(pdf.SetPageCoords(c.pageCoords), 0);
    ASSERT_EQ(pdf.SetMetaConvFlags(mfClipView), 0);
    const std::string before = Content(pdf);
    const std::vector<std::uint8_t> emf = Metafile(c.draws);
    ASSERT_EQ(pdf.InsertMetafileEx(emf.data(), static_cast<std::uint32_t>(emf.size()), nullptr, 10, 20, 100, 50), 0)
        << pdf.GetErrorMessage();
    const std::string content = Content(pdf);
    ASSERT_EQ(content.compare(0, before.size(), before), 0);
    const std::string added = content.substr(before.size());
    EXPECT_EQ(added.compare(0, std::string(c.begins).size(), c.begins), 0) << added.substr(0, 120);
    const std::string ends = c.ends;
    ASSERT_GE(added.size(), ends.size());
    EXPECT_EQ(added.substr(added.size() - ends.size()), ends) << added;
    if (!c.draws) {
      EXPECT_EQ(added, c.begins);
    }
    ASSERT_EQ(pdf.EndPage(), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  }
}

}  // namespace metafile_clip_view_test
