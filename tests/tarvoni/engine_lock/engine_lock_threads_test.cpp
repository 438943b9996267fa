// One engine object used from two threads with its lock on: one thread
// walks the open page's text from its start again and again while the
// other renders the finished page and the open one; every call succeeds
// and, under ThreadSanitizer, no data race is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_flat_rasterizers.h"
#include "tarvoni/api/pdf_render_types.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"

namespace engine_lock_threads_test {

namespace {

constexpr std::int32_t kCodePage1252 = 2;
constexpr std::int32_t kFill = 0;
constexpr std::int32_t kPxfRGB = 2;
constexpr std::uint32_t kWidth = 120, kHeight = 100;

struct Engine {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ~Engine() { Tarvoni::DeletePDF(pdf); }
};

TEST(EngineLockThreads, InitStackAndPageRenderingOnOneEngine) {
  Engine engine;
  Tarvoni::IPDF* pdf = engine.pdf;
  Tarvoni::EnableMutex(pdf, true);
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  ASSERT_EQ(Tarvoni::SetPageWidth(pdf, kWidth), 1);
  ASSERT_EQ(Tarvoni::SetPageHeight(pdf, kHeight), 1);
  // Page 1, rendered: shapes and text.
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 12, false, kCodePage1252), 0);
  Tarvoni::SetFillColor(pdf, 0xC04020);  // blue
  ASSERT_EQ(Tarvoni::Rectangle(pdf, 10, 10, 60, 40, kFill), 1);
  ASSERT_EQ(Tarvoni::WriteTextA(pdf, 10, 70, "Rendered"), 1);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  // Page 2, open: its text is walked.
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, false, kCodePage1252), 0);
  ASSERT_EQ(Tarvoni::WriteTextA(pdf, 10, 50, "Walked"), 1);
  Tarvoni::CPDFPage* pages[2] = {Tarvoni::GetPageObject(pdf, 1), Tarvoni::GetPageObject(pdf, 2)};
  ASSERT_NE(pages[0], nullptr);
  ASSERT_NE(pages[1], nullptr);

  std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 3);
  Tarvoni::RasterizerHandle rasterizer = Tarvoni::CreateRasterizer(
      pdf, nullptr, pixels.data(), kWidth, kHeight, std::int32_t(kWidth * 3), kPxfRGB);
  ASSERT_NE(rasterizer, nullptr);

  // Both threads start together and go on while the other one runs.
  std::atomic<int> ready{0};
  std::atomic<bool> rendering{true};
  std::atomic<int> walks{0}, walkFailures{0}, renders{0};
  std::thread walker([&] {
    ++ready;
    while (ready.load() < 2) std::this_thread::yield();
    Tarvoni::TPDFStack stack;
    for (int i = 0; i < 20 || rendering.load(); ++i) {
      if (Tarvoni::InitStack(pdf, &stack) == 1) ++walks;
      else ++walkFailures;
    }
  });
  std::thread renderer([&] {
    ++ready;
    while (ready.load() < 2) std::this_thread::yield();
    for (int i = 0; i < 6; ++i) {
      Tarvoni::TRasterImageRecord options;
      options.Flags = Tarvoni::rfInitBlack;
      options.InitWhite = 1;
      if (Tarvoni::RenderPage(pdf, pages[i % 2], rasterizer, &options) == 1) ++renders;
    }
    rendering = false;
  });
  walker.join();
  renderer.join();
  EXPECT_GE(walks.load(), 20);
  EXPECT_EQ(walkFailures.load(), 0);
  EXPECT_EQ(renders.load(), 6);
  // The last drawing is the finished first page: its rectangle is blue.
  Tarvoni::TRasterImageRecord options;
  options.Flags = Tarvoni::rfInitBlack;
  options.InitWhite = 1;
  ASSERT_EQ(Tarvoni::RenderPage(pdf, pages[0], rasterizer, &options), 1);
  const std::uint8_t* inside = pixels.data() + (std::size_t(kHeight - 30) * kWidth + 30) * 3;
  EXPECT_LT(inside[0], 0x60);
  EXPECT_GT(inside[2], 0xA0);

  Tarvoni::DeleteRasterizer(&rasterizer);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  Tarvoni::EnableMutex(pdf, false);
}

} // namespace

}  // namespace engine_lock_threads_test
