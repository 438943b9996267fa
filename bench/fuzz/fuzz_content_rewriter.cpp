// libFuzzer target: parses and rewrites content. The first byte chooses the
// options (bit 0: remove hidden optional content); the rest is split into
// content streams at each byte 0xFE. Resources name one font /F1, an
// extended graphics state /GS1, a colour space /CS0, a form /Fm0, an image
// /Im0, a shading /Sh0 and a hidden layer /L1. What the re-writer writes
// must read back balanced, with known operators and operand counts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_errlog.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/fonts/pdf_std_font.h"
#include "tarvoni/rewriter/content_rewriter.h"

namespace {

class CFuzzResources : public Tarvoni::IContentResources {
 public:
  explicit CFuzzResources(DRV_FONT::IFont* font) : m_Font(font) {}
  DRV_FONT::IFont* Font(const char* name) override { return std::string(name) == "/F1" ? m_Font : nullptr; }
  bool ExtGState(const char* name, Tarvoni::TContentExtGState& out) override {
    if (std::string(name) != "/GS1") return false;
    out.LineWidth = 2;
    return true;
  }
  bool ColorSpace(const char* name, Tarvoni::TContentColorSpace& out) override {
    if (std::string(name) != "/CS0") return false;
    out.Kind = Tarvoni::esICCBased;
    out.Components = 3;
    return true;
  }
  Tarvoni::TXObjectKind XObject(const char* name, Tarvoni::TNestedContent& form, Tarvoni::TContentImage& image,
                                bool& hidden) override {
    hidden = false;
    if (std::string(name) == "/Fm0") {
      form.Identity = this;
      return Tarvoni::xkForm;
    }
    if (std::string(name) == "/Im0") {
      image.Width = image.Height = 1;
      return Tarvoni::xkImage;
    }
    return Tarvoni::xkNone;
  }
  std::int32_t Pattern(const char* name, Tarvoni::TNestedContent&) override { return std::string(name) == "/P0" ? 2 : 0; }
  bool Shading(const char* name) override { return std::string(name) == "/Sh0"; }
  bool OptionalContentVisible(const char* name, bool& found) override {
    found = std::string(name) == "/L1";
    return !found;
  }
  bool GlyphProcedure(DRV_FONT::IFont*, std::uint8_t, Tarvoni::TNestedContent&) override { return false; }

 private:
  DRV_FONT::IFont* m_Font;
};

std::unique_ptr<Tarvoni::CPDFStdFont> MakeFont() {
  auto font = std::make_unique<Tarvoni::CPDFStdFont>(0, nullptr);
  if (font->LoadStdMetrics(Tarvoni::slmPageFont, 4, DRV_FONT::fsRegular, 2) != 0) std::abort();
  return font;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static std::unique_ptr<Tarvoni::CPDFStdFont> font = MakeFont();
  const std::uint8_t options = (data[0] & 1) ? 2 : 0;
  Tarvoni::TContentPieces pieces(1);
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0xFE && pieces.size() < 8) pieces.emplace_back();
    else pieces.back().push_back(data[i]);
  }
  auto resources = std::make_shared<CFuzzResources>(font.get());
  DOCDRV::CErrLog log;
  Tarvoni::TRewrittenContent first;
  if (Tarvoni::RewriteContent(&log, resources, std::move(pieces), options, first) != 0) return 0;
  Tarvoni::TContentPieces again;
  for (const std::string& s : first.Streams) again.emplace_back(s.begin(), s.end());
  Tarvoni::TRewrittenContent second;
  DOCDRV::CErrLog secondLog;
  if (Tarvoni::RewriteContent(&secondLog, resources, std::move(again), options, second) != 0) std::abort();
  static const char* const kNeverAgain[] = {"Content stream ends", "Unknown operator", "Number of parameters",
                                            "Invalid restore", "without preceding", "Unpaired"};
  for (std::int32_t i = 0; i < secondLog.Count(); ++i) {
    const std::string message = secondLog.Entry(i) ? secondLog.Entry(i)->Message : "";
    for (const char* text : kNeverAgain)
      if (message.find(text) != std::string::npos) std::abort();
  }
  return 0;
}
