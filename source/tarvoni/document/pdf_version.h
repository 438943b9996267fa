#pragma once

#include <cstddef>
#include <cstdint>

namespace Tarvoni {

// The document's output version setting (host constants pvPDF_1_0 ..
// pvPDFA_3u). Each code has the header text written after "%PDF-" and a PDF
// version number times 100, which decides the cross-reference form and the
// ProcSet entry of resource dictionaries.
enum TPDFVersion : std::int32_t {
  pvPDF_1_0 = 0,
  pvPDF_1_1 = 1,
  pvPDF_1_2 = 2,
  pvPDF_1_3 = 3,
  pvPDF_1_4 = 4,
  pvPDF_1_5 = 5,
  pvPDF_1_6 = 6,
  pvPDF_1_7 = 7,
  pvPDF_2_0 = 8,
  pvPDFX1a_2001 = 10,
  pvPDFX1a_2003 = 11,
  pvPDFX3_2002 = 12,
  pvPDFX3_2003 = 13,
  pvPDFA_2005 = 14,
  pvPDFX_4 = 15,
  pvPDFA_1a = 16,
  pvPDFA_2a = 17,
  pvPDFA_2b = 18,
  pvPDFA_2u = 19,
  pvPDFA_3a = 20,
  pvPDFA_3b = 21,
  pvPDFA_3u = 22,
};

// Bits ORed into a PDF/A-3 version code for a ZUGFeRD invoice (with a
// lower version code they select PDF/A-3b).
enum TZUGFeRDVersion : std::int32_t {
  pvZUGFeRD_Basic = 0x10000, pvZUGFeRD_Comfort = 0x20000, pvZUGFeRD_Extended = 0x40000, pvZUGFeRD_Mask = 0x70000,
};

// "1.4" and so on; codes outside the table fall back to the entry of code 9.
const char* PDFVersionText(std::int32_t code) noexcept;
// 100 .. 200.
std::int32_t PDFVersionNumber(std::int32_t code) noexcept;
// Codes 14 and 16 to 22.
bool IsPDFAVersion(std::int32_t code) noexcept;
// Codes 14 and 16: PDF/A-1, whose files hold no array of more than
// kMaxPDFA1ArrayElements elements.
bool IsPDFA1Version(std::int32_t code) noexcept;
constexpr std::size_t kMaxPDFA1ArrayElements = 8191;
// Throws 0xDFFFFE29 when a file of the version code would hold an array of
// count elements, which PDF/A-1 does not allow: such an array is not
// split where that would change what it says (a field's name, which
// layers a viewer lists).
void RefuseBeyondPDFA1ArrayLimit(std::int32_t code, std::size_t count);
// Codes 10 to 13 and 15.
bool IsPDFXVersion(std::int32_t code) noexcept;

} // namespace Tarvoni
