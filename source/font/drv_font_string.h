#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DOCDRV {
class CString;
}

namespace DRV_FONT {

// A font name or text as the font readers keep it: UTF-16 units, flagged as
// 8-bit when every character fits into a byte (the engine's string values
// keep such text as bytes).
class CFontString {
 public:
  CFontString() = default;
  static CFontString FromAnsi(const char* text);
  static CFontString FromUTF16(const std::u16string& text) { return CFontString(text, true); }
  // From an engine string value: UTF-16 values stay UTF-16, 8-bit values
  // are taken byte by byte.
  static CFontString FromValue(const DOCDRV::CString& value);
  // Into an engine string value; 0 or the out-of-memory code.
  std::int32_t ToValue(DOCDRV::CString& value) const noexcept;

  bool IsEmpty() const noexcept { return m_Text.empty(); }
  bool IsWide() const noexcept { return m_Wide; }
  std::size_t Length() const noexcept { return m_Text.size(); }
  const std::u16string& Text() const noexcept { return m_Text; }
  void Clear() noexcept {
    m_Text.clear();
    m_Wide = false;
  }
  // Makes UTF-16 text whose characters all fit into 8 bits 8-bit text.
  void Narrow() noexcept;
  // Removes U+0020 and U+00A0.
  void RemoveSpaces();
  // Cuts the text before its first comma when the text is longer than four
  // characters and the comma is not its first character.
  void CutAtComma();
  // The text as 8-bit bytes (characters above 255 become '?').
  std::string ToAnsi() const;
  bool operator==(const CFontString& other) const noexcept { return m_Text == other.m_Text; }

 private:
  CFontString(std::u16string text, bool wide) : m_Text(std::move(text)), m_Wide(wide) {}
  std::u16string m_Text;
  bool m_Wide{false};
};

// A list of alternative names of a font; the first name added is the
// primary one and equal names are kept once.
class CFontNameList {
 public:
  void AddName(const CFontString& name);
  std::size_t Count() const noexcept { return m_Names.size(); }
  const CFontString& operator[](std::size_t i) const noexcept { return m_Names[i]; }

 private:
  std::vector<CFontString> m_Names;
};

} // namespace DRV_FONT
