// Installed fonts found through fontconfig: names of a document's fonts
// turned into families, and the answers for the requests the renderer and
// the text editor make.
#include <gtest/gtest.h>

#include <string>

#include "tarvoni/fonts/pdf_std_font_substitute.h"
#include "tarvoni/fonts/pdf_system_fonts.h"
#include "font_files.h"

namespace system_fonts_test {

using Tarvoni::FamilyFromFontName;
using Tarvoni::FindSystemFont;
using Tarvoni::TSystemFontFormat;
using Tarvoni::TSystemFontRequest;

TEST(SystemFonts, FontNamesBecomeFamilies) {
  const struct {
    const char* Name;
    const char* Family;
  } kCases[] = {
      {"/ABCDEF+MS-Mincho", "MS Mincho"},
      {"MSMincho", "MS Mincho"},
      {"Arial,Bold", "Arial"},
      {"ArialMT", "Arial"},
      {"Arial-BoldMT", "Arial"},
      {"TimesNewRomanPSMT", "Times New Roman"},
      {"TimesNewRomanPS-BoldItalicMT", "Times New Roman"},
      {"CourierNew", "Courier New"},
      {"KozMinPr6N-Regular", "Koz Min Pr6N"},
      {"DejaVuSans", "Deja Vu Sans"},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(FamilyFromFontName(c.Name), c.Family) << c.Name;
}

TEST(SystemFonts, StandardFontSubstitutesAreFoundByPostScriptName) {
  for (std::int32_t i = 0; i < 14; ++i) {
    const std::string path = Tarvoni::StdFontSubstitutePath(i);
    EXPECT_FALSE(path.empty()) << "standard font " << i;
  }
  EXPECT_TRUE(Tarvoni::StdFontSubstitutePath(14).empty());
  TSystemFontRequest missing;
  missing.PostScriptName = "NoSuchFont-Regular";
  EXPECT_FALSE(FindSystemFont(missing).Found());
}

TEST(SystemFonts, FamiliesLanguagesAndCharacters) {
  // Arial resolves to an installed metric-compatible family.
  TSystemFontRequest arial;
  arial.Family = "Arial";
  arial.Bold = true;
  arial.Format = TSystemFontFormat::TrueType;
  arial.KnownFamilyOnly = true;
  const Tarvoni::TSystemFontFile sans = FindSystemFont(arial);
  ASSERT_TRUE(sans.Found());
  EXPECT_NE(sans.Family.find("Sans"), std::string::npos) << sans.Family;

  // A family nobody knows does not answer with fontconfig's default.
  TSystemFontRequest unknown = arial;
  unknown.Family = "Qwzx Unheard Of";
  EXPECT_FALSE(FindSystemFont(unknown).Found());
  unknown.KnownFamilyOnly = false;
  EXPECT_TRUE(FindSystemFont(unknown).Found());
  // fontconfig's default family answers when it is the family asked for,
  // under any spelling fontconfig takes for it.
  for (const char* family : {"DejaVu Sans", "DejaVuSans", "dejavu sans"}) {
    TSystemFontRequest dejaVu;
    dejaVu.Family = family;
    dejaVu.KnownFamilyOnly = true;
    EXPECT_EQ(FindSystemFont(dejaVu).Path, test_fonts::FontFile("DejaVu Sans:style=Book")) << family;
  }

  // Japanese text needs a font that covers the language.
  TSystemFontRequest japanese;
  japanese.Family = "serif";
  japanese.Language = "ja";
  japanese.Format = TSystemFontFormat::TrueType;
  EXPECT_TRUE(FindSystemFont(japanese).Found());

  // Characters no installed font has find nothing (a private-use plane).
  TSystemFontRequest privateUse;
  privateUse.Family = "sans-serif";
  privateUse.Characters = {0x10FFFD};
  EXPECT_FALSE(FindSystemFont(privateUse).Found());
  TSystemFontRequest cyrillic;
  cyrillic.Family = "sans-serif";
  cyrillic.Characters = {0x0416, 0x044F};
  EXPECT_TRUE(FindSystemFont(cyrillic).Found());
}

}  // namespace system_fonts_test
