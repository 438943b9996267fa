/*
 * Reads constants out of the text of their declarations. ConstantValue takes the first one whose
 * ConstantName matches exactly and parses what follows " = " as hexadecimal or signed decimal,
 * giving nothing for text with other characters.
 */
#include "simhost/class_constants.h"

#include <cctype>

namespace simhost {

std::string ConstantName(const ConstantInfo& constant) {
  const std::string& d = constant.declaration;
  const std::size_t equals = d.find(" = ");
  return equals == std::string::npos ? d : d.substr(0, equals);
}

std::optional<std::int64_t> ConstantValue(const ClassInfo& cls, const std::string& name) {
  for (const ConstantInfo& c : cls.constants) {
    if (ConstantName(c) != name) continue;
    const std::string text = c.declaration.substr(c.declaration.find(" = ") + 3);
    if (text.size() > 2 && text.compare(0, 2, "&h") == 0) {
      std::uint32_t v = 0;
      for (std::size_t i = 2; i < text.size(); ++i) {
        const char ch = text[i];
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return std::nullopt;
        // Setting bit 0x20 turns a capital letter into a small one, so &h1F gives 1 * 16 + 15 =
        // 31. Beyond eight digits only the low 32 bits remain.
        v = v * 16 + static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                                                                                               : (ch | 0x20) - 'a' + 10);
      }
      return v;
    }
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) i = 1;
    // Empty text or a lone minus sign has no digits and is no number.
    if (i >= text.size()) return std::nullopt;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
      v = v * 10 + (text[i] - '0');
    }
    return negative ? -v : v;
  }
  return std::nullopt;
}

}  // namespace simhost
