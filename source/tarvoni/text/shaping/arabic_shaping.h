#pragma once
// Contextual forms of Arabic letters. Text in logical order is given the
// presentation forms (U+FB50 to U+FEFC) its letters take where they join
// their neighbours: isolated, final, initial or medial, by the joining types
// of the Unicode Character Database; lam followed by alef becomes one
// ligature. Fonts that map the presentation forms then draw joined script
// without a shaping engine.

#include <cstdint>
#include <vector>

namespace Tarvoni {

// Shapes the text in place. source receives, for every unit of the result,
// the index of the unit of the input it stands for (a lam-alef ligature
// stands for the lam; the alef is dropped). Text without Arabic letters is
// left as it is. Returns true when anything changed.
bool ShapeArabic(std::vector<std::uint16_t>& text, std::vector<std::size_t>& source);

// The letters a presentation form that ShapeArabic gives stands for: the
// letter of a contextual form, lam and alef for a lam-alef ligature. Returns
// how many were written into letters (1 or 2), 0 for any other code.
std::size_t ArabicFormLetters(std::uint32_t form, std::uint16_t letters[2]) noexcept;

} // namespace Tarvoni
