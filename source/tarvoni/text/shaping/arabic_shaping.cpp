// Contextual forms of Arabic letters by their joining types.
#include "tarvoni/text/shaping/arabic_shaping.h"

namespace Tarvoni {

namespace {

// Joining types: U non-joining, R joins to the right (the letter before it
// in logical order) only, D both ways, C join-causing (tatweel), T
// transparent (marks, passed over when finding the neighbours).
enum TJoining : std::uint8_t { jU, jR, jD, jC, jT };

struct TLetter {
  std::uint16_t Code;
  std::uint16_t Isolated;  // the isolated form; final, initial and medial follow it
  TJoining Joining;
};

// Letters with presentation forms, ordered by code.
constexpr TLetter kLetters[] = {
    {0x0621, 0xFE80, jU}, {0x0622, 0xFE81, jR}, {0x0623, 0xFE83, jR}, {0x0624, 0xFE85, jR}, {0x0625, 0xFE87, jR},
    {0x0626, 0xFE89, jD}, {0x0627, 0xFE8D, jR}, {0x0628, 0xFE8F, jD}, {0x0629, 0xFE93, jR}, {0x062A, 0xFE95, jD},
    {0x062B, 0xFE99, jD}, {0x062C, 0xFE9D, jD}, {0x062D, 0xFEA1, jD}, {0x062E, 0xFEA5, jD}, {0x062F, 0xFEA9, jR},
    {0x0630, 0xFEAB, jR}, {0x0631, 0xFEAD, jR}, {0x0632, 0xFEAF, jR}, {0x0633, 0xFEB1, jD}, {0x0634, 0xFEB5, jD},
    {0x0635, 0xFEB9, jD}, {0x0636, 0xFEBD, jD}, {0x0637, 0xFEC1, jD}, {0x0638, 0xFEC5, jD}, {0x0639, 0xFEC9, jD},
    {0x063A, 0xFECD, jD}, {0x0641, 0xFED1, jD}, {0x0642, 0xFED5, jD}, {0x0643, 0xFED9, jD}, {0x0644, 0xFEDD, jD},
    {0x0645, 0xFEE1, jD}, {0x0646, 0xFEE5, jD}, {0x0647, 0xFEE9, jD}, {0x0648, 0xFEED, jR}, {0x0649, 0xFEEF, jR},
    {0x064A, 0xFEF1, jD}, {0x067E, 0xFB56, jD}, {0x0686, 0xFB7A, jD}, {0x0698, 0xFB8A, jR}, {0x06A9, 0xFB8E, jD},
    {0x06AF, 0xFB92, jD}, {0x06CC, 0xFBFC, jD},
};

const TLetter* Find(std::uint16_t c) {
  std::size_t lo = 0, hi = sizeof(kLetters) / sizeof(kLetters[0]);
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (kLetters[mid].Code == c) return &kLetters[mid];
    if (kLetters[mid].Code < c) lo = mid + 1;
    else hi = mid;
  }
  return nullptr;
}

TJoining Joining(std::uint16_t c) {
  if (const TLetter* l = Find(c)) return l->Joining;
  if (c == 0x0640 || c == 0x200D) return jC;  // tatweel, zero width joiner
  if ((c >= 0x064B && c <= 0x065F) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06ED && c != 0x06DD && c != 0x06DE))
    return jT;
  return jU;
}

// The lam-alef ligature (isolated form) for the alef, 0 for other letters.
std::uint16_t LamAlef(std::uint16_t alef) {
  switch (alef) {
    case 0x0622: return 0xFEF5;
    case 0x0623: return 0xFEF7;
    case 0x0625: return 0xFEF9;
    case 0x0627: return 0xFEFB;
    default: return 0;
  }
}

} // namespace

bool ShapeArabic(std::vector<std::uint16_t>& text, std::vector<std::size_t>& source) {
  const std::size_t n = text.size();
  source.resize(n);
  for (std::size_t i = 0; i < n; ++i) source[i] = i;
  bool any = false;
  for (std::uint16_t c : text) any = any || Find(c) != nullptr;
  if (!any) return false;
  std::vector<TJoining> joining(n);
  for (std::size_t i = 0; i < n; ++i) joining[i] = Joining(text[i]);
  // Whether a letter joins the one before it and the one after it, marks
  // passed over.
  const auto joinsBefore = [&](std::size_t i) {
    if (joining[i] != jR && joining[i] != jD && joining[i] != jC) return false;
    for (std::size_t k = i; k-- > 0;)
      if (joining[k] != jT) return joining[k] == jD || joining[k] == jC;
    return false;
  };
  const auto joinsAfter = [&](std::size_t i) {
    if (joining[i] != jD && joining[i] != jC) return false;
    for (std::size_t k = i + 1; k < n; ++k)
      if (joining[k] != jT) return joining[k] == jR || joining[k] == jD || joining[k] == jC;
    return false;
  };
  std::vector<std::uint16_t> out;
  std::vector<std::size_t> from;
  out.reserve(n);
  from.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TLetter* letter = Find(text[i]);
    if (!letter) {
      out.push_back(text[i]);
      from.push_back(i);
      continue;
    }
    const bool before = joinsBefore(i);
    // Lam directly followed by an alef: one ligature, final when the lam
    // joins the letter before it.
    if (text[i] == 0x0644 && i + 1 < n && LamAlef(text[i + 1])) {
      out.push_back(static_cast<std::uint16_t>(LamAlef(text[i + 1]) + (before ? 1 : 0)));
      from.push_back(i);
      ++i;
      continue;
    }
    const bool after = joinsAfter(i);
    std::uint16_t form = letter->Isolated;
    if (letter->Joining == jD) form = static_cast<std::uint16_t>(form + (before ? (after ? 3 : 1) : (after ? 2 : 0)));
    else if (letter->Joining == jR && before) form = static_cast<std::uint16_t>(form + 1);
    out.push_back(form);
    from.push_back(i);
  }
  text.swap(out);
  source.swap(from);
  return true;
}

std::size_t ArabicFormLetters(std::uint32_t form, std::uint16_t letters[2]) noexcept {
  // Lam-alef ligatures: isolated and final form of each alef in turn.
  if (form >= 0xFEF5 && form <= 0xFEFC) {
    static constexpr std::uint16_t kAlefs[] = {0x0622, 0x0623, 0x0625, 0x0627};
    letters[0] = 0x0644;
    letters[1] = kAlefs[(form - 0xFEF5) / 2];
    return 2;
  }
  // A letter's forms follow its isolated form: final, then initial and
  // medial for letters that join both ways.
  for (const TLetter& l : kLetters) {
    const std::uint32_t forms = l.Joining == jD ? 4 : (l.Joining == jR ? 2 : 1);
    if (form >= l.Isolated && form < l.Isolated + forms) {
      letters[0] = l.Code;
      return 1;
    }
  }
  return 0;
}

} // namespace Tarvoni
