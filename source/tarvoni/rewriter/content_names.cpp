#include "tarvoni/rewriter/content_names.h"
#include "tarvoni/reader/pdf_lexer_chars.h"

#include <cstddef>


namespace Tarvoni {

namespace {

bool IsDelimiterOrSpace(unsigned char c) {
  switch (c) {
    case 0: case '\t': case '\n': case '\f': case '\r': case ' ':
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%':
      return true;
    default:
      return false;
  }
}


} // namespace

void CollectContentNames(const std::string& content, std::set<std::string>& names) {
  const std::size_t n = content.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(content[i]);
    // Strings, comments and inline image data are not skipped: their bytes
    // may hold anything, and a name read from them only keeps a resource.
    if (c == '/') {
      // Both the decoded and the written form count: lists may keep either.
      std::string name = "/";
      const std::size_t start = i;
      for (++i; i < n && !IsDelimiterOrSpace(static_cast<unsigned char>(content[i])); ++i) {
        const unsigned char k = static_cast<unsigned char>(content[i]);
        if (k == '#' && i + 2 < n && HexDigitValue(static_cast<unsigned char>(content[i + 1])) >= 0 &&
            HexDigitValue(static_cast<unsigned char>(content[i + 2])) >= 0) {
          name += static_cast<char>(HexDigitValue(static_cast<unsigned char>(content[i + 1])) * 16 +
                                    HexDigitValue(static_cast<unsigned char>(content[i + 2])));
          i += 2;
        } else {
          name += static_cast<char>(k);
        }
      }
      names.insert(name);
      names.insert(content.substr(start, i - start));
    } else {
      ++i;
    }
  }
}

} // namespace Tarvoni
