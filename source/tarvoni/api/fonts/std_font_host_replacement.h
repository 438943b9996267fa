#pragma once

// A standard font that a conversion must embed is first replaced by a host
// font of its design, before its installed program or its outlines as a
// Type 3 font are used.

namespace Tarvoni {

class CPDFFontManager;
class CPDFStdFont;

// Searches the Type 1, OpenType and TrueType host fonts (never the
// standard fonts) for the font's PostScript name, then for the family name
// hosts know its design by; a font found becomes the standard font's
// replacement and takes over the codes its text used. False when none was
// found or it could not take the text (the font is then left as it was).
// The manager's current font is kept.
bool ReplaceStdFontByHostFont(CPDFFontManager& manager, CPDFStdFont& font);

}  // namespace Tarvoni
