#pragma once

#include <cstdint>

namespace DOCDRV {

class CStream;

// A PDF name value held with its leading slash. The word holds the byte
// count (slash included) and the form of the text: final bytes (UTF-8 or
// bytes from a PDF file), WinAnsi text to be written as PDFDocEncoding
// bytes, or (neither bit) WinAnsi text to be written as UTF-8.
class CPDFName {
 public:
  static constexpr std::uint32_t kLengthMask = 0x0FFFFFFF;
  static constexpr std::uint32_t kFinalBytes = 0x40000000;
  static constexpr std::uint32_t kPDFDoc = 0x80000000;

  CPDFName() = default;
  CPDFName(const CPDFName&) = delete;
  CPDFName& operator=(const CPDFName&) = delete;
  ~CPDFName() { FreeData(); }

  std::uint32_t Word() const { return m_Word; }
  std::uint32_t Length() const { return m_Word & kLengthMask; }
  const char* Text() const { return m_Text; }
  bool IsEmpty() const { return Length() == 0 || !m_Text; }

  // Setters: 0, or E_OUT_OF_MEMORY.
  std::int32_t SetName(const char* bytes, std::uint32_t length, bool pdfDoc);
  std::int32_t SetStr(const char* text, bool raw);
  // The final bytes of a name without its slash, as a file had them; they
  // may hold any byte, zero included.
  std::int32_t SetBytes(const char* bytes, std::uint32_t length);
  std::int32_t SetTextString(const std::uint8_t* bytes, std::uint32_t n);
  std::int32_t SetUnicode(const std::uint16_t* units, std::uint32_t count);
  std::int32_t CopyTo(CPDFName& target) const;

  // -1, 0 or 1; a null text is below every other text and equal to null.
  int CompareStr(const char* text) const;
  int CompareText(const char* text, bool raw) const;
  bool IsValidUTF8() const;

  // Writes the name in the PDF syntax ("/" and the escaped bytes).
  std::int32_t Write(CStream& out) const;

  void FreeData();
  void FreeText() { FreeData(); }

 private:
  std::uint32_t m_Word = 0;
  char* m_Text = nullptr;
};

// Writes the key text (for example "/Type") and then the name.
std::int32_t WriteNameKey(const CPDFName& name, const char* key, CStream& out);

// Well-formed UTF-8 as Unicode defines it (1 to 4 byte sequences).
bool IsWellFormedUTF8(const std::uint8_t* bytes, std::uint32_t n);

} // namespace DOCDRV
