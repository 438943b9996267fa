#pragma once

// The engine's search for host fonts that stand in for imported fonts
// without a program of their own. The imported fonts bind their alternate
// font through it; the engine object answers from its substitute font
// list, which is never written into the document.

#include <cstdint>

namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

class IHostFontFinder {
 public:
  // A host font of the family (or, when `split` says the family was cut
  // from the name, of the font's full name) in the style; the search
  // order gives the font kinds in the order they are tried. Null when
  // nothing fits.
  virtual DRV_FONT::IFont* FindHostFont(std::uint32_t searchOrder, const char* name, const char* family,
                                        std::uint32_t style, bool split, std::int32_t codePage) = 0;
  // A host font that covers a language ("ja", "zh-cn"), of a generic family
  // ("serif", "sans-serif", "monospace") as the system's configuration
  // resolves it for that language. Null when nothing fits.
  virtual DRV_FONT::IFont* FindHostFontForLanguage(std::uint32_t searchOrder, const char* language,
                                                   const char* generic, std::uint32_t style,
                                                   std::int32_t codePage) = 0;

 protected:
  ~IHostFontFinder() = default;
};

} // namespace Tarvoni
