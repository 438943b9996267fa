/*
 * Converts font names between bytes, UTF-16 units and engine string values, and tidies them for
 * comparison. Text is held as 16-bit units throughout; the wide flag decides which form ToValue
 * writes.
 */
#include "font/drv_font_string.h"

#include <algorithm>

#include "foundation/drv_string.h"

namespace DRV_FONT {

CFontString CFontString::FromAnsi(const char* text) {
  std::u16string s;
  if (text) {
    // Reading through unsigned char keeps byte 0xE9 as U+00E9 instead of sign-extending it to
    // 0xFFE9.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) s.push_back(*p);
  }
  return CFontString(std::move(s), false);
}

CFontString CFontString::FromValue(const DOCDRV::CString& value) {
  std::u16string s;
  const std::uint32_t n = value.Length();
  if (value.IsUnicode()) {
    if (value.Units()) s.assign(reinterpret_cast<const char16_t*>(value.Units()), n);
    return CFontString(std::move(s), true);
  }
  if (value.Bytes())
    for (std::uint32_t i = 0; i < n; ++i) s.push_back(static_cast<unsigned char>(value.Bytes()[i]));
  return CFontString(std::move(s), false);
}

std::int32_t CFontString::ToValue(DOCDRV::CString& value) const noexcept {
  if (m_Wide)
    return value.SetUnicode(reinterpret_cast<const std::uint16_t*>(m_Text.data()),
                            static_cast<std::uint32_t>(m_Text.size()));
  std::string bytes;
  // ToAnsi may throw on allocation, and an exception leaving this noexcept method would end the
  // program.
  try {
    bytes = ToAnsi();
  } catch (...) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  return value.SetValue(bytes.data(), static_cast<std::uint32_t>(bytes.size()), DOCDRV::CString::kWinAnsi);
}

void CFontString::Narrow() noexcept {
  if (!m_Wide) return;
  for (char16_t c : m_Text)
    if (c > 0xFF) return;
  m_Wide = false;
}

void CFontString::RemoveSpaces() {
  m_Text.erase(std::remove_if(m_Text.begin(), m_Text.end(), [](char16_t c) { return c == 0x20 || c == 0xA0; }),
               m_Text.end());
}

void CFontString::CutAtComma() {
  // "Arial,Bold" becomes "Arial", while "A,B" is too short to be cut.
  if (m_Text.size() <= 4) return;
  std::size_t comma = m_Text.find(u',');
  if (comma != std::u16string::npos && comma > 0) m_Text.resize(comma);
}

std::string CFontString::ToAnsi() const {
  std::string s;
  s.reserve(m_Text.size());
  // Works per unit, so a surrogate pair yields two question marks.
  for (char16_t c : m_Text) s.push_back(c > 0xFF ? '?' : static_cast<char>(c));
  return s;
}

void CFontNameList::AddName(const CFontString& name) {
  for (const CFontString& n : m_Names)
    if (n == name) return;
  m_Names.push_back(name);
}

} // namespace DRV_FONT
