// Shared methods of the main document class: packing of colour and style
// values, password error codes, the matrix product and the space width.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "document_fixture.h"
#include "hand_made_pdf.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_operation_types.h"

namespace shared_methods_test {

namespace {

using simhost::Object;

// Calls class-level methods of the document class by name and compares packed integers, matrices,
// widths and strings with values worked out by hand. The colour, style and error code tests need
// no open document; the font and stack tests first create one, add a page and set a font or import
// a page, since they work on engine data that lives in it. Fonts travel as plain integers holding
// the engine's pointer. Strings and objects handed out by the host are unlocked by the test that
// received them.
class SharedMethods : public DocumentTest {
 protected:
  std::int32_t Int(const char* name, std::int32_t a) { return host.CallShared<std::int32_t>("TarvoniZVK", name, a); }
  // The overloads differ in the argument type, and the host call is made with just that type.
  // Packed CMYK values can have the top bit set and therefore go in unsigned.
  std::int32_t Int(const char* name, std::uint32_t a) {
    return host.CallShared<std::int32_t>("TarvoniZVK", name, a);
  }
  std::int32_t Int(const char* name, std::int32_t a, std::int32_t b, std::int32_t c) {
    return host.CallShared<std::int32_t>("TarvoniZVK", name, a, b, c);
  }
};

TEST_F(SharedMethods, ColourValuesPackAndUnpack) {
  const std::int32_t rgb = Int("RGB", 255, 128, 1);
  // Red sits in the lowest byte: 255 is 0xFF, 128 shifted by 8 is 0x8000 and 1 shifted by 16 is
  // 0x10000, together 0x000180FF.
  EXPECT_EQ(rgb, 0x000180FF);
  EXPECT_EQ(Int("RofRGB", rgb), 255);
  EXPECT_EQ(Int("GofRGB", rgb), 128);
  EXPECT_EQ(Int("BofRGB", rgb), 1);
  // A component too large for its byte must not spill over: 256 passed on unmasked would be 0x100,
  // which reads as green 1.
  EXPECT_EQ(Int("RGB", 256, 0, 0), 0);
  const std::int32_t lab = Int("LAB", 50, -20, 30);
  // The same layout with signed components: 50 is 0x32, -20 is 0xEC in one byte and 30 is 0x1E.
  // Reading A back has to extend the sign, or 0xEC would come out as 236.
  EXPECT_EQ(lab, 0x001EEC32);
  EXPECT_EQ(Int("LofLAB", lab), 50);
  EXPECT_EQ(Int("AofLAB", lab), -20);
  EXPECT_EQ(Int("BofLAB", lab), 30);
  const auto cmyk = host.CallShared<std::uint32_t>("TarvoniZVK", "CMYK", std::int32_t(1), std::int32_t(2),
                                                   std::int32_t(3), std::int32_t(4));
  // CMYK runs the other way round from RGB, with the first component in the highest byte.
  EXPECT_EQ(cmyk, 0x01020304u);
  // Cyan fills the top byte, so a signed shift would give -1 in place of 255.
  EXPECT_EQ(Int("CofCMYK", std::uint32_t(0xFF000000u)), 255);
  EXPECT_EQ(Int("MofCMYK", cmyk), 2);
  EXPECT_EQ(Int("YofCMYK", cmyk), 3);
  EXPECT_EQ(Int("KofCMYK", cmyk), 4);
}

TEST_F(SharedMethods, StyleFieldsRoundTripWithinTheirMasks) {
  EXPECT_EQ(Int("WidthFromStyle", Int("WidthToStyle", 5)), 5);
  EXPECT_EQ(Int("WeightFromStyle", Int("WeightToStyle", 700)), 700);
  // The weight is shifted left by 20, which takes 1024, or bit 10, to bit 30. Reading back keeps
  // ten bits, so weights up to 1023 survive and 1024 comes back as 0 on the next line.
  EXPECT_EQ(Int("WeightToStyle", 1024), 1 << 30);
  EXPECT_EQ(Int("WeightFromStyle", Int("WeightToStyle", 1024)), 0);
  // The width mask leaves bits 8, 10, 11, 13, 14 and 18 of the width out.
  EXPECT_EQ(Int("WidthFromStyle", std::int32_t(0xFFFFF)), 0xD2F);
}

TEST_F(SharedMethods, OnlyThePasswordErrorsAreWrongPasswords) {
  // The codes just below and just above the four password errors are listed too, so that a range
  // check off by one at either end fails.
  const std::pair<std::uint32_t, bool> cases[] = {
      {0xBFFFFF4Au, false}, {0xBFFFFF4Bu, true}, {0xBFFFFF4Cu, true},
      {0xBFFFFF4Du, true},  {0xBFFFFF4Eu, true}, {0xBFFFFF4Fu, false}, {0u, false}};
  for (const auto& [code, wrong] : cases)
    EXPECT_EQ(host.CallShared<bool>("TarvoniZVK", "IsWrongPwd", std::int32_t(code)), wrong) << std::hex << code;
}

TEST_F(SharedMethods, MultiplyMatrixAppliesTheSecondFirstAndMayWriteIntoAnInput) {
  // Writes the six numbers straight into the instance data of a new matrix object, so the test
  // depends on no property setter.
  auto matrix = [&](double a, double b, double c, double d, double x, double y) {
    Object* m = host.NewInstance("TarvoniMatrixZVK");
    *static_cast<Tarvoni::TPDFMatrix*>(host.InstanceData(m, "TarvoniMatrixZVK")) = {a, b, c, d, x, y};
    return m;
  };
  auto data = [&](Object* m) { return *static_cast<Tarvoni::TPDFMatrix*>(host.InstanceData(m, "TarvoniMatrixZVK")); };
  Object* identity = matrix(1, 0, 0, 1, 0, 0);
  Object* scale = matrix(2, 0, 0, 3, 10, 20);
  Object* out = matrix(0, 0, 0, 0, 0, 0);
  const char* kDecl = "MultiplyMatrix";
  ASSERT_TRUE(host.CallShared<bool>("TarvoniZVK", kDecl, identity, scale, out));
  EXPECT_EQ(data(out).a, 2);
  EXPECT_EQ(data(out).d, 3);
  EXPECT_EQ(data(out).x, 10);
  EXPECT_EQ(data(out).y, 20);
  // Scale after translating by (1, 1): the translation is scaled too.
  Object* move = matrix(1, 0, 0, 1, 1, 1);
  // The output is also the first input, so the method has to read both matrices before it writes.
  // The point (1, 1) is scaled and then moved: x is 2 * 1 + 10 = 12 and y is 3 * 1 + 20 = 23. The
  // other order would give 11 and 21.
  ASSERT_TRUE(host.CallShared<bool>("TarvoniZVK", kDecl, scale, move, scale));
  EXPECT_EQ(data(scale).x, 12);
  EXPECT_EQ(data(scale).y, 23);
  EXPECT_FALSE(host.CallShared<bool>("TarvoniZVK", kDecl, identity, move, static_cast<Object*>(nullptr)));
  for (Object* m : {identity, scale, out, move}) host.Unlock(m);
}

TEST_F(SharedMethods, SpaceWidthUsesSinglePrecisionFactors) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  const std::int32_t set =
      host.Call<std::int32_t>(doc, "SetFont", Text("Helvetica"), std::int32_t(0), 12.0, true, std::int32_t(0x27));
  ReleaseTexts();
  ASSERT_GE(set, 0);
  // The handle is cast to the interface first and then down to the class, which lets the compiler
  // adjust the pointer; a direct cast could miss the start of the object.
  auto* engine = static_cast<Tarvoni::CPDF*>(static_cast<Tarvoni::IPDF*>(EngineHandle(doc)));
  const auto font = reinterpret_cast<std::intptr_t>(engine->ActiveFont());
  ASSERT_NE(font, 0);
  // Helvetica's space is 278 thousandths wide.
  const double width = host.CallShared<double>("TarvoniZVK", "GetSpaceWidth", font, 12.0);
  // The comparison is exact, so the expected value repeats the arithmetic: the single-precision
  // 0.001 is widened, the products are taken in long double, and rounding to double comes last.
  EXPECT_EQ(width, static_cast<double>(278.0L * (12.0L * static_cast<long double>(0.001f))));
  // The same product with a double 0.001 differs in the last digits. This keeps the factor from
  // being replaced by one that looks equal.
  EXPECT_NE(width, 278 * 12 * 0.001);
  // Integers that are no font give 0 rather than being read as one.
  const double notAFont[64] = {};
  for (const std::intptr_t other : {std::intptr_t(0), std::intptr_t(12345), reinterpret_cast<std::intptr_t>(notAFont)})
    EXPECT_EQ(host.CallShared<double>("TarvoniZVK", "GetSpaceWidth", other, 12.0), 0.0);
  // A font of a document that has been closed is gone.
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "FreePDF"));
  // The integer still holds the old address, so the method must find out that the font is gone
  // without following it.
  EXPECT_EQ(host.CallShared<double>("TarvoniZVK", "GetSpaceWidth", font, 12.0), 0.0);
}

TEST_F(SharedMethods, VersionIsAnsweredWithoutTraceLines) {
  // The document's trace file is the process-wide one: traced shared
  // methods write there, the version query does not.
  const std::string trace = TempPath("trace.txt");
  SetTraceFile(trace);
  simhost::String* version = host.CallShared<simhost::String*>("TarvoniZVK", "GetTarvoniVersion");
  EXPECT_EQ(simhost::Runtime::Bytes(version), "4.0.1.3");
  host.Unlock(version);
  bool found = false;
  const simhost::Value property = host.GetSharedProperty("TarvoniZVK", "TarvoniVersion", &found);
  ASSERT_TRUE(found);
  simhost::String* const* text = std::get_if<simhost::String*>(&property);
  ASSERT_TRUE(text && *text);
  EXPECT_EQ(simhost::Runtime::Bytes(*text), "4.0.1.3");
  host.Unlock(*text);
  Object* none = nullptr;
  // This call is traced, which proves that tracing was on during the version queries. The trace
  // below must hold its lines and nothing else.
  EXPECT_FALSE(host.CallShared<bool>("TarvoniZVK", "MultiplyMatrix", none, none, none));
  SetTraceFile("");
  EXPECT_EQ(ReadFile(trace), "MultiplyMatrix\n\tm1: (nil)\n\tm2: (nil)\n\tnm: (nil)\n\tResult: false\n");
}

// Shared methods on an engine font: the active font of a fresh page.
class FontSharedMethods : public SharedMethods {
 protected:
  // Uses EXPECT because the ASSERT macros return without a value and do not compile in a function
  // that returns one. Callers therefore assert that the font is not 0. The document stays open, as
  // the font lives only as long as it does.
  std::intptr_t OpenFont(const char* name) {
    EXPECT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
    EXPECT_TRUE(host.Call<bool>(doc, "Append"));
    const std::int32_t set =
        host.Call<std::int32_t>(doc, "SetFont", Text(name), std::int32_t(0), 10.0, true, std::int32_t(0x27));
    ReleaseTexts();
    EXPECT_GE(set, 0);
    auto* engine = static_cast<Tarvoni::CPDF*>(static_cast<Tarvoni::IPDF*>(EngineHandle(doc)));
    return reinterpret_cast<std::intptr_t>(engine->ActiveFont());
  }
  std::string RawCodes(simhost::String* s) { return simhost::Runtime::Bytes(s); }
};

TEST_F(FontSharedMethods, TranslateRawCodeGivesTheFirstCodeOnly) {
  const std::intptr_t font = OpenFont("Helvetica");
  ASSERT_NE(font, 0);
  // A width of -1 is no possible answer here, so the check below shows that the method wrote the
  // variable.
  double width = -1;
  bool decoded = false;
  simhost::String* text = Text("ABC", 0x0500);
  simhost::String* result = host.CallShared<simhost::String*>("TarvoniZVK", "TranslateRawCode", font, text, &width,
                                                              &decoded, 0.0, 0.0, 100.0);
  // Helvetica's A is 667 thousandths of an em wide; the font is set at 10.
  EXPECT_EQ(RawCodes(result), "A");
  EXPECT_NEAR(width, 6.67, 1e-5);
  EXPECT_TRUE(decoded);
  host.Unlock(result);
  // Character spacing adds to the advance; horizontal scaling multiplies it.
  result = host.CallShared<simhost::String*>("TarvoniZVK", "TranslateRawCode", font, text, &width, &decoded, 0.5, 0.0,
                                             50.0);
  // The spacing is added before the scaling: 7.17 * 0.5 = 3.585. Added afterwards it would give
  // 3.835.
  EXPECT_NEAR(width, (6.67 + 0.5) * 0.5, 1e-5);
  host.Unlock(result);
  simhost::String* empty = Text("", 0x0500);
  result = host.CallShared<simhost::String*>("TarvoniZVK", "TranslateRawCode", font, empty, &width, &decoded, 0.0, 0.0,
                                             100.0);
  EXPECT_EQ(RawCodes(result), "");
  // Width and Decoded still held the last answer, 3.585 and true, so an empty text has to reset
  // both and not leave them alone.
  EXPECT_EQ(width, 0.0);
  EXPECT_FALSE(decoded);
  host.Unlock(result);
  ReleaseTexts();
}

// The by-reference Width and Decoded are traced as they come in and again
// with the answer.
TEST_F(FontSharedMethods, TranslateRawCodeTracesTheByReferenceValuesTwice) {
  const std::intptr_t font = OpenFont("Helvetica");
  ASSERT_NE(font, 0);
  const std::string trace = TempPath("trace.txt");
  // Tracing starts after OpenFont, whose own calls would otherwise stand in front of the expected
  // text.
  SetTraceFile(trace);
  double width = -1;
  bool decoded = true;
  simhost::String* result = host.CallShared<simhost::String*>("TarvoniZVK", "TranslateRawCode", font,
                                                              Text("ABC", 0x0500), &width, &decoded, 0.0, 0.0, 100.0);
  host.Unlock(result);
  SetTraceFile("");
  char address[32];
  // The trace prints the font as a pointer, which differs from run to run, so the expected text is
  // built with the same format.
  std::snprintf(address, sizeof address, "%p", reinterpret_cast<const void*>(font));
  EXPECT_EQ(ReadFile(trace), std::string("zjfntTranslateRawCode\n\tIFont: ") + address +
                                 "\n\ts: \"ABC\"\n\tWidth: -1.000000\n\tDecoded: true\n\tCharSpacing: 0.000000\n"
                                 "\tWordSpacing: 0.000000\n\tTextScale: 100.000000\n\tWidth: 6.670000\n\tDecoded: true\n"
                                 "\tResult: \"A\"\n");
  ReleaseTexts();
}

TEST_F(FontSharedMethods, TranslateStringConvertsTheWholeTextAndIgnoresFlags) {
  const std::intptr_t font = OpenFont("Helvetica");
  ASSERT_NE(font, 0);
  simhost::String* text = Text("Tarvoni \xe9t\xe9", 0x0500);
  for (std::int32_t flags : {0, 99}) {
    // The declaration is spelled out because a second TranslateString takes a stack object, and
    // the bare name would not say which is meant.
    simhost::String* result = host.CallShared<simhost::String*>(
        "TarvoniZVK", "TranslateString(IFont as integer, text as string, flags as integer) as string", font, text, flags);
    EXPECT_EQ(RawCodes(result), "Tarvoni \u00e9t\u00e9") << flags;  // host strings hold UTF-8
    host.Unlock(result);
  }
  ReleaseTexts();
}

TEST_F(FontSharedMethods, BuildFamilyNameAndStyleReleasesTheNameOnFailure) {
  const std::intptr_t font = OpenFont("Helvetica");
  ASSERT_NE(font, 0);
  simhost::String* name = Text("held before");
  // The string now has two references: one that the method gives up when it clears the argument,
  // and one that ReleaseTexts drops at the end. Without this lock the same reference would be
  // released twice.
  host.Lock(name);  // the method releases what the argument held
  std::int32_t style = -1;
  const bool ok = host.CallShared<bool>("TarvoniZVK", "BuildFamilyNameAndStyle", font, &name, &style);
  // A standard font's name has no style words to split off: the engine
  // says no, so the name comes back empty and the style 0.
  EXPECT_FALSE(ok);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(style, 0);
  ReleaseTexts();
}

TEST_F(SharedMethods, ConvColorPacksDeviceColours) {
  struct Case {
    std::vector<double> colors;
    std::int32_t destination;
    // A refused conversion also gives 0, the same value as black, so a caller can't tell the two
    // apart by the result.
    std::int32_t packed;
  };
  const Case cases[] = {
      {{1, 0, 0}, 0, 255},                      // red as RGB
      {{0, 1, 0}, 0, 255 << 8},                 // green
      {{1}, 2, 255},                            // white as gray
      {{0, 0, 0, 1}, 0, 0},                     // CMYK black as RGB
      {{1, 0, 0}, 3, 0},                        // no fourth destination
      {{}, 0, 0},                               // nothing to convert
      {std::vector<double>(33, 0.5), 0, 0},     // more than 32 components
  };
  for (const Case& c : cases) {
    // The host takes the highest index and not the count: three components give 2, and the empty
    // case gives -1 for an array without elements.
    Object* a = host.NewArray(simhost::arraytype::kDouble, std::int64_t(c.colors.size()) - 1);
    for (std::size_t i = 0; i < c.colors.size(); ++i)
      *static_cast<double*>(host.ArrayElement(a, std::int64_t(i))) = c.colors[i];
    EXPECT_EQ(host.CallShared<std::int32_t>("TarvoniZVK", "ConvColor", a, std::intptr_t(0), c.destination), c.packed)
        << c.colors.size() << " components to " << c.destination;
    host.Unlock(a);
  }
}

TEST_F(SharedMethods, TheStackTranslationGivesTheRecordsTextOrNothing) {
  const char* const kTranslate = "TranslateString(stack as TarvoniStackZVK, flags as integer) as string";
  simhost::String* none = host.CallShared<simhost::String*>("TarvoniZVK", kTranslate, static_cast<Object*>(nullptr),
                                                            std::int32_t(0));
  // Unlike a nil folder item in the encryption methods, a nil stack raises nothing and just yields
  // an empty text.
  EXPECT_FALSE(host.TakeException().has_value());
  EXPECT_EQ(host.Convert(none, kUTF8), "");
  host.Unlock(none);
  // A record filled by the walk of a page with one text.
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  simhost::String* font = host.NewString("Helvetica", kUTF8);
  simhost::String* text = host.NewString("Caf\xC3\xA9", kUTF8);
  ASSERT_GE(host.Call<std::int32_t>(doc, "SetFont", font, std::int32_t(0), 12.0, false, std::int32_t(2)), 0);
  ASSERT_TRUE(host.Call<bool>(doc, "WriteText(PosX as double, PosY as double, aText as string) as Boolean", 50.0,
                              700.0, text));
  Object* stack = nullptr;
  // InitStack puts a new object into the variable and has to come before GetPageText, which fills
  // that object with the record to be translated.
  ASSERT_TRUE(host.Call<bool>(doc, "InitStack", &stack));
  ASSERT_TRUE(host.Call<bool>(doc, "GetPageText", stack));
  simhost::String* unicode = host.CallShared<simhost::String*>("TarvoniZVK", kTranslate, stack, std::int32_t(0));
  EXPECT_EQ(host.Convert(unicode, kUTF8), "Caf\xC3\xA9");
  for (simhost::String* s : {unicode, font, text}) host.Unlock(s);
  host.Unlock(stack);
}

// Codes that stand for several characters (ligatures of a ToUnicode map)
// translate to all of them, more than two units per byte.
TEST_F(SharedMethods, TheStackTranslationKeepsEveryCharacterOfLigatureCodes) {
  const std::string pdf = hand_made_pdf::LigaturePage();
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  simhost::String* buffer = host.NewString(pdf, kUTF8);
  simhost::String* password = host.NewString("", kUTF8);
  ASSERT_EQ(host.Call<std::int32_t>(
                doc, "OpenImportBuffer(Buffer as string, PwdType as integer = 0, Password as string = \"\") as integer",
                buffer, std::int64_t(0), password),
            0);
  ASSERT_GT(host.Call<std::int32_t>(doc, "ImportPDFFile", std::int32_t(1), 1.0, 1.0), 0);
  // The imported page must be opened for editing before the stack is set up, since the walk reads
  // the page that is current.
  ASSERT_TRUE(host.Call<bool>(doc, "EditPage", std::int32_t(1)));
  Object* stack = nullptr;
  ASSERT_TRUE(host.Call<bool>(doc, "InitStack", &stack));
  ASSERT_TRUE(host.Call<bool>(doc, "GetPageText", stack));
  simhost::String* unicode = host.CallShared<simhost::String*>(
      "TarvoniZVK", "TranslateString(stack as TarvoniStackZVK, flags as integer) as string", stack, std::int32_t(0));
  EXPECT_EQ(host.Convert(unicode, kUTF8), "ffifl");
  // These strings were made with NewString and not with Text, so they are unlocked one by one and
  // ReleaseTexts is not needed.
  for (simhost::String* s : {unicode, buffer, password}) host.Unlock(s);
  host.Unlock(stack);
}

}  // namespace

}  // namespace shared_methods_test
