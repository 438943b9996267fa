// The font records (this folder): fonts, font information, CMaps, system
// fonts, and glyph outlines with the text records of text operators. Here:
// the constants of the system-font record.
// Instance data sizes grow with the fields each class gets with its members.
#include <cstdint>

#include "classes/class_records.h"
#include "classes/constant_rows.h"
#include "tarvoni/fonts/unicode_ranges.h"


// Constants: the first three are complete declarations; the bare entries
// after them are declared at registration.
static const ConstantRow kSysFontConstantRows[] = {
    // One per bit of the four Unicode-range words of a font, in bit order.
    TARVONI_CONSTANT(Tarvoni::urBasicLatin),
    TARVONI_CONSTANT(Tarvoni::urLatin1Supplement),
    TARVONI_CONSTANT(Tarvoni::urLatinExtendedA),
    TARVONI_CONSTANT(Tarvoni::urLatinExtendedB),
    TARVONI_CONSTANT(Tarvoni::urIPAExtensions),
    TARVONI_CONSTANT(Tarvoni::urSpacingModifierLetters),
    TARVONI_CONSTANT(Tarvoni::urCombiningDiacriticalMarks),
    TARVONI_CONSTANT(Tarvoni::urGreekandCoptic),
    TARVONI_CONSTANT(Tarvoni::urCoptic),
    TARVONI_CONSTANT(Tarvoni::urCyrillic),
    TARVONI_CONSTANT(Tarvoni::urArmenian),
    TARVONI_CONSTANT(Tarvoni::urHebrew),
    TARVONI_CONSTANT(Tarvoni::urVai),
    TARVONI_CONSTANT(Tarvoni::urArabic),
    TARVONI_CONSTANT(Tarvoni::urNKo),
    TARVONI_CONSTANT(Tarvoni::urDevanagari),
    TARVONI_CONSTANT(Tarvoni::urBengali),
    TARVONI_CONSTANT(Tarvoni::urGurmukhi),
    TARVONI_CONSTANT(Tarvoni::urGujarati),
    TARVONI_CONSTANT(Tarvoni::urOriya),
    TARVONI_CONSTANT(Tarvoni::urTamil),
    TARVONI_CONSTANT(Tarvoni::urTelugu),
    TARVONI_CONSTANT(Tarvoni::urKannada),
    TARVONI_CONSTANT(Tarvoni::urMalayalam),
    TARVONI_CONSTANT(Tarvoni::urThai),
    TARVONI_CONSTANT(Tarvoni::urLao),
    TARVONI_CONSTANT(Tarvoni::urGeorgian),
    TARVONI_CONSTANT(Tarvoni::urBalinese),
    TARVONI_CONSTANT(Tarvoni::urHangulJamo),
    TARVONI_CONSTANT(Tarvoni::urLatinExtendedAdditional),
    TARVONI_CONSTANT(Tarvoni::urGreekExtended),
    TARVONI_CONSTANT(Tarvoni::urSuperscriptsAndSubscripts),
    TARVONI_CONSTANT(Tarvoni::urCurrencySymbols),
    TARVONI_CONSTANT(Tarvoni::urCombDiacritMarksForSymbols),
    TARVONI_CONSTANT(Tarvoni::urLetterlikeSymbols),
    TARVONI_CONSTANT(Tarvoni::urNumberForms),
    TARVONI_CONSTANT(Tarvoni::urArrows),
    TARVONI_CONSTANT(Tarvoni::urMathematicalOperators),
    TARVONI_CONSTANT(Tarvoni::urMiscellaneousTechnical),
    TARVONI_CONSTANT(Tarvoni::urControlPictures),
    TARVONI_CONSTANT(Tarvoni::urOpticalCharacterRecognition),
    TARVONI_CONSTANT(Tarvoni::urEnclosedAlphanumerics),
    TARVONI_CONSTANT(Tarvoni::urBoxDrawing),
    TARVONI_CONSTANT(Tarvoni::urBlockElements),
    TARVONI_CONSTANT(Tarvoni::urGeometricShapes),
    TARVONI_CONSTANT(Tarvoni::urMiscellaneousSymbols),
    TARVONI_CONSTANT(Tarvoni::urDingbats),
    TARVONI_CONSTANT(Tarvoni::urCJKSymbolsAndPunctuation),
    TARVONI_CONSTANT(Tarvoni::urHiragana),
    TARVONI_CONSTANT(Tarvoni::urKatakana),
    TARVONI_CONSTANT(Tarvoni::urBopomofo),
    TARVONI_CONSTANT(Tarvoni::urHangulCompatibilityJamo),
    TARVONI_CONSTANT(Tarvoni::urPhagsPa),
    TARVONI_CONSTANT(Tarvoni::urEnclosedCJKLettersAndMonths),
    TARVONI_CONSTANT(Tarvoni::urCJKCompatibility),
    TARVONI_CONSTANT(Tarvoni::urHangulSyllables),
    TARVONI_CONSTANT(Tarvoni::urNonPlane0),
    TARVONI_CONSTANT(Tarvoni::urPhoenician),
    TARVONI_CONSTANT(Tarvoni::urCJKUnifiedIdeographs),
    TARVONI_CONSTANT(Tarvoni::urPrivateUseAreaPlane0),
    TARVONI_CONSTANT(Tarvoni::urCJKStrokes),
    TARVONI_CONSTANT(Tarvoni::urAlphabeticPresentationForms),
    TARVONI_CONSTANT(Tarvoni::urCombiningHalfMarks),
    TARVONI_CONSTANT(Tarvoni::urVerticalForms),
    TARVONI_CONSTANT(Tarvoni::urSmallFormVariants),
    TARVONI_CONSTANT(Tarvoni::urArabicPresentationFormsB),
    TARVONI_CONSTANT(Tarvoni::urHalfwidthAndFullwidthForms),
    TARVONI_CONSTANT(Tarvoni::urSpecials),
    TARVONI_CONSTANT(Tarvoni::urTibetan),
    TARVONI_CONSTANT(Tarvoni::urSyriac),
    TARVONI_CONSTANT(Tarvoni::urThaana),
    TARVONI_CONSTANT(Tarvoni::urSinhala),
    TARVONI_CONSTANT(Tarvoni::urMyanmar),
    TARVONI_CONSTANT(Tarvoni::urEthiopic),
    TARVONI_CONSTANT(Tarvoni::urCherokee),
    TARVONI_CONSTANT(Tarvoni::urUnifiedCanadianAboriginal),
    TARVONI_CONSTANT(Tarvoni::urOgham),
    TARVONI_CONSTANT(Tarvoni::urRunic),
    TARVONI_CONSTANT(Tarvoni::urKhmer),
    TARVONI_CONSTANT(Tarvoni::urMongolian),
    TARVONI_CONSTANT(Tarvoni::urBraillePatterns),
    TARVONI_CONSTANT(Tarvoni::urYiSyllables),
    TARVONI_CONSTANT(Tarvoni::urTagalog),
    TARVONI_CONSTANT(Tarvoni::urOldItalic),
    TARVONI_CONSTANT(Tarvoni::urGothic),
    TARVONI_CONSTANT(Tarvoni::urDeseret),
    TARVONI_CONSTANT(Tarvoni::urMusicalSymbols),
    TARVONI_CONSTANT(Tarvoni::urMathematicalAlphanumeric),
    TARVONI_CONSTANT(Tarvoni::urPrivateUsePlane15),
    TARVONI_CONSTANT(Tarvoni::urVariationSelectors),
    TARVONI_CONSTANT(Tarvoni::urTags),
    TARVONI_CONSTANT(Tarvoni::urLimbu),
    TARVONI_CONSTANT(Tarvoni::urTaiLe),
    TARVONI_CONSTANT(Tarvoni::urBuginese),
    TARVONI_CONSTANT(Tarvoni::urGlagolitic),
    TARVONI_CONSTANT(Tarvoni::urTifinagh),
    TARVONI_CONSTANT(Tarvoni::urYijingHexagramSymbols),
    TARVONI_CONSTANT(Tarvoni::urSylotiNagri),
    TARVONI_CONSTANT(Tarvoni::urLinearBSyllabary),
    TARVONI_CONSTANT(Tarvoni::urAncientGreekNumbers),
    TARVONI_CONSTANT(Tarvoni::urUgaritic),
    TARVONI_CONSTANT(Tarvoni::urOldPersian),
    TARVONI_CONSTANT(Tarvoni::urShavian),
    TARVONI_CONSTANT(Tarvoni::urOsmanya),
    TARVONI_CONSTANT(Tarvoni::urCypriotSyllabary),
    TARVONI_CONSTANT(Tarvoni::urKharoshthi),
    TARVONI_CONSTANT(Tarvoni::urTaiXuanJingSymbols),
    TARVONI_CONSTANT(Tarvoni::urCuneiform),
    TARVONI_CONSTANT(Tarvoni::urCountingRodNumerals),
    TARVONI_CONSTANT(Tarvoni::urSundanese),
    TARVONI_CONSTANT(Tarvoni::urLepcha),
    TARVONI_CONSTANT(Tarvoni::urOlChiki),
    TARVONI_CONSTANT(Tarvoni::urSaurashtra),
    TARVONI_CONSTANT(Tarvoni::urKayahLi),
    TARVONI_CONSTANT(Tarvoni::urRejang),
    TARVONI_CONSTANT(Tarvoni::urCham),
    TARVONI_CONSTANT(Tarvoni::urAncientSymbols),
    TARVONI_CONSTANT(Tarvoni::urPhaistosDisc),
    TARVONI_CONSTANT(Tarvoni::urCarian),
    TARVONI_CONSTANT(Tarvoni::urDominoTiles),
};
// The three texts come first and the rows follow. The texts share one value because, in the
// OpenType numbering, these ranges are bits 95, 31 and 63, each the top bit of its own 32-bit
// word: 95 = 2 * 32 + 31, 31 = 0 * 32 + 31 and 63 = 1 * 32 + 31. The value alone therefore doesn't
// tell which word to test. The 3 in the array type must follow the number of texts: a larger
// number would leave null pointers at the end, a smaller one doesn't compile. The table has static
// storage because the class definition keeps a pointer into it.
static auto gSysFontConstants = MakeConstantTable(
    std::array<const char*, 3>{"kurNewTaiLue = &h80000000", "kurGeneralPunctuation = &h80000000",
                               "kurArabicPresentationFormsA = &h80000000"},
    kSysFontConstantRows);

// Its fields and members live with the system-font record.
void SetSysFontClassMembers(OMBRclassDefinition& definition);

// Built during static initialization, after gSysFontConstants, because objects in one source file
// are initialized in the order of their definitions; moving this above the table would read it
// before it is built. SetSysFontClassMembers runs in the same phase, and C++ fixes no order
// between source files, so it must not depend on dynamically initialized objects of another file.
// The constants are set after that call, so they replace any constant table it might put in the
// definition. The instance size starts at 0 here, and the definition is passed by reference, so
// the call can change it.
OMBRclassDefinition TarvoniSysFontZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniSysFontZVK", 0);
  SetSysFontClassMembers(d);
  d.constants = gSysFontConstants.data();
  d.constantCount = HostWord(gSysFontConstants.size());
  return d;
}();

// Hands the rows out as a single group, since the array itself is static and can't be named from
// other files. The group covers only the rows: the three constants written as texts in
// gSysFontConstants are not in it, so a caller that walks the groups doesn't meet them. A row
// added to kSysFontConstantRows reaches both this group and the class's table without further
// changes, while a constant added as text reaches the table alone. Each call builds a new vector.
std::vector<ConstantGroup> SysFontConstantRows() { return {GroupOf(kSysFontConstantRows)}; }
