// libFuzzer target for formatted text: the first byte chooses the
// alignment, tags on or off, stop at the bottom, measuring and the text
// width (8-bit or UTF-16); the rest is the text with its tags, laid out in
// a small rectangle so that lines and pages break often.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tarvoni/api/pdf_flat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > (1u << 16)) return 0;
  const std::uint8_t mode = data[0];
  std::int32_t flags = mode & 3;
  if (mode & 4) flags |= 0x10000000;  // tags off
  if (mode & 8) flags |= 0x20000000;  // stop at the bottom
  const bool measure = (mode & 16) != 0;
  const bool wide = (mode & 32) != 0;
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::CreateNewPDFA(pdf, nullptr);
  Tarvoni::Append(pdf);
  Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, false, 2);
  Tarvoni::SetTextRect(pdf, 20, 200, 1 + (mode >> 6) * 60.0, 40);
  if (wide) {
    std::vector<std::uint16_t> text((size - 1) / 2 + 1, 0);
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
      text[i] = static_cast<std::uint16_t>(data[1 + 2 * i] | data[2 + 2 * i] << 8);
    if (measure) Tarvoni::GetFTextHeightW(pdf, flags, text.data());
    else Tarvoni::WriteFTextW(pdf, flags, text.data());
  } else {
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (measure) Tarvoni::GetFTextHeightExA(pdf, 100, flags, text.c_str());
    else Tarvoni::WriteFTextA(pdf, flags, text.c_str());
  }
  Tarvoni::EndPage(pdf);
  Tarvoni::CloseFile(pdf);
  Tarvoni::DeletePDF(pdf);
  return 0;
}
