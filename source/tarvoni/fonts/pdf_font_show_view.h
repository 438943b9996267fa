#pragma once

#include <cstdint>

#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/content/pdf_text_object.h"

namespace Tarvoni {

class CPDFTemplate;

// Binds a font object to the content writer for one show: the writer asks
// for the font's resource name only when it writes "Tf", and the font is
// then put into the resources of the page or template drawn on.
class CFontShowView final : public ITextShowFont {
 public:
  CFontShowView(DRV_FONT::IFont& font, CPDFTemplate& target) noexcept : m_Font(font), m_Target(target) {}

  const void* Key() const noexcept override { return &m_Font; }
  const char* ResourceName() override;
  double Size() const noexcept override { return m_Font.GetFontSize(); }
  std::uint32_t RequestedStyle() const noexcept override { return m_Font.GetStyle(); }
  std::int32_t ProgramWeight() const noexcept override {
    return static_cast<std::int32_t>((m_Font.GetFontStyle() >> 20) & 0x3FF);
  }
  double UnderlinePosition() const noexcept override { return m_Font.GetUnderlinePosition(); }
  double StrikeoutPosition() const noexcept override { return m_Font.GetStrikeoutPosition(); }
  double LineThickness() const noexcept override { return m_Font.GetUnderlineWidth(); }
  bool IsVertical() const noexcept override { return m_Font.IsVertical(); }
  bool IsRightToLeft() const noexcept override { return m_Font.IsRightToLeft(); }
  std::int32_t CodePage() const noexcept override { return m_Font.GetCodePage(); }
  std::int32_t ShowA(DOCDRV::CStream& out, const char* text, std::uint32_t length, double cs, double ws, double hs,
                     double& width) override;
  std::int32_t ShowW(DOCDRV::CStream& out, const std::uint16_t* text, std::uint32_t length, double cs, double ws,
                     double hs, double& width) override;

 private:
  DRV_FONT::IFont& m_Font;
  CPDFTemplate& m_Target;
};

} // namespace Tarvoni
