#pragma once

// Installed fonts found through fontconfig. The engine draws with them where
// a document's font brings no program of its own: the standard fonts, fonts
// imported without their program, fallbacks of edited text. Nothing is
// looked for under a fixed path: where fontconfig's configuration puts the
// fonts is where they are.

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvoni {

enum class TSystemFontFormat { Any, TrueType, Type1, CFF };

struct TSystemFontRequest {
  // Exact PostScript name ("NimbusSans-Bold"); when set, only a font of that
  // name answers.
  std::string PostScriptName;
  // Family name or generic alias ("Arial", "serif", "monospace"), resolved
  // the way fontconfig's configuration resolves it (metric-compatible
  // families stand in for missing ones).
  std::string Family;
  // A language the font must cover ("ja", "zh-cn"), or empty.
  std::string Language;
  // Characters the font must have a glyph for.
  std::vector<std::uint32_t> Characters;
  // The family must be one fontconfig's configuration knows (installed, or
  // an alias of installed families); otherwise its default would answer.
  bool KnownFamilyOnly{false};
  bool Bold{false};
  bool Italic{false};
  TSystemFontFormat Format{TSystemFontFormat::Any};
};

struct TSystemFontFile {
  std::string Path;
  std::int32_t Index{0};  // face of a collection
  std::string Family;     // the family fontconfig found
  // The kind of outlines the file holds (TrueType glyphs, CFF in an
  // OpenType container, a Type 1 program); Any when not known.
  TSystemFontFormat Format{TSystemFontFormat::Any};
  bool Found() const noexcept { return !Path.empty(); }
};

// The installed font that best fits the request; nothing found when no
// installed font fits (a PostScript name not installed, a language or
// characters no installed font covers, no font of the format). Thread-safe;
// answers are kept while fontconfig's current configuration stays the same.
TSystemFontFile FindSystemFont(const TSystemFontRequest& request);

// The family a document's font name asks for: without slash, subset tag,
// style suffix and PostScript suffix, words apart ("ABCDEF+MS-Mincho,Bold"
// asks for "MS Mincho", "TimesNewRomanPS-BoldMT" for "Times New Roman").
std::string FamilyFromFontName(std::string name);

// The fontconfig family query of a standard-font style word: weight 600 or
// more (bits 20 to 29) is bold, bit 0 italic.
TSystemFontRequest SystemFontRequestForStyle(const std::string& family, std::uint32_t style);

}  // namespace Tarvoni
