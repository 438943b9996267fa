// Shared methods of the main document class: packing of colour and style
// values, password error codes, the matrix product and the space width.
#include <cmath>
#include <cstdint>
#include <string>

#include "classes/main_class.h"
#include "document_fixture.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_operation_types.h"

namespace {

using simhost::Object;

// The methods are called on the class by name, without an instance; only the space width test
// needs the document, to obtain a font.
class SharedMethods : public DocumentTest {
 protected:
  std::int32_t Int(const char* name, std::int32_t a) { return host.CallShared<std::int32_t>("TarvoniZVK", name, a); }
  // The overload decides the argument type passed to the host: CMYK values go in unsigned, RGB,
  // LAB and style values signed.
  std::int32_t Int(const char* name, std::uint32_t a) {
    return host.CallShared<std::int32_t>("TarvoniZVK", name, a);
  }
  std::int32_t Int(const char* name, std::int32_t a, std::int32_t b, std::int32_t c) {
    return host.CallShared<std::int32_t>("TarvoniZVK", name, a, b, c);
  }
};

TEST_F(SharedMethods, ColourValuesPackAndUnpack) {
  const std::int32_t rgb = Int("RGB", 255, 128, 1);
  // Red is the lowest byte: 255 + 128 * 256 + 1 * 65536 = 0x000180FF.
  EXPECT_EQ(rgb, 0x000180FF);
  EXPECT_EQ(Int("RofRGB", rgb), 255);
  EXPECT_EQ(Int("GofRGB", rgb), 128);
  EXPECT_EQ(Int("BofRGB", rgb), 1);
  // 256 is 0x100, so only its zero low byte is kept and nothing spills into green.
  EXPECT_EQ(Int("RGB", 256, 0, 0), 0);
  const std::int32_t lab = Int("LAB", 50, -20, 30);
  // L is the lowest byte, 0x32. The a value -20 is stored as 0xEC and must be sign-extended when
  // read back, or it would give 236.
  EXPECT_EQ(lab, 0x001EEC32);
  EXPECT_EQ(Int("LofLAB", lab), 50);
  EXPECT_EQ(Int("AofLAB", lab), -20);
  EXPECT_EQ(Int("BofLAB", lab), 30);
  const auto cmyk = host.CallShared<std::uint32_t>("TarvoniZVK", "CMYK", std::int32_t(1), std::int32_t(2),
                                                   std::int32_t(3), std::int32_t(4));
  // The opposite order to RGB: cyan is the top byte and black the lowest.
  EXPECT_EQ(cmyk, 0x01020304u);
  // With the top bit set, cyan must come back as 255 and not as -1.
  EXPECT_EQ(Int("CofCMYK", std::uint32_t(0xFF000000u)), 255);
  EXPECT_EQ(Int("MofCMYK", cmyk), 2);
  EXPECT_EQ(Int("YofCMYK", cmyk), 3);
  EXPECT_EQ(Int("KofCMYK", cmyk), 4);
}

TEST_F(SharedMethods, StyleFieldsRoundTripWithinTheirMasks) {
  // 5 uses bits 0 and 2, both present in the 0xD2F that a full width returns below.
  EXPECT_EQ(Int("WidthFromStyle", Int("WidthToStyle", 5)), 5);
  EXPECT_EQ(Int("WeightFromStyle", Int("WeightToStyle", 700)), 700);
  // The weight is shifted by 20 bits. 1024 lands on bit 30, which the reader masks off, so weights
  // read back only below 1024; 700 fits.
  EXPECT_EQ(Int("WeightToStyle", 1024), 1 << 30);
  EXPECT_EQ(Int("WeightFromStyle", Int("WeightToStyle", 1024)), 0);
  // The width mask leaves bits 8, 10, 11, 13, 14 and 18 of the width out.
  EXPECT_EQ(Int("WidthFromStyle", std::int32_t(0xFFFFF)), 0xD2F);
}

TEST_F(SharedMethods, OnlyThePasswordErrorsAreWrongPasswords) {
  // The four codes from 0xBFFFFF4B to 0xBFFFFF4E count; their direct neighbours on both sides are
  // listed to fix the limits. The cast below keeps the bits, though the codes become negative.
  const std::pair<std::uint32_t, bool> cases[] = {
      {0xBFFFFF4Au, false}, {0xBFFFFF4Bu, true}, {0xBFFFFF4Cu, true},
      {0xBFFFFF4Du, true},  {0xBFFFFF4Eu, true}, {0xBFFFFF4Fu, false}, {0u, false}};
  for (const auto& [code, wrong] : cases)
    EXPECT_EQ(host.CallShared<bool>("TarvoniZVK", "IsWrongPwd", std::int32_t(code)), wrong) << std::hex << code;
}

TEST_F(SharedMethods, MultiplyMatrixAppliesTheSecondFirstAndMayWriteIntoAnInput) {
  auto matrix = [&](double a, double b, double c, double d, double x, double y) {
    Object* m = host.NewInstance("TarvoniMatrixZVK");
    *static_cast<Tarvoni::TPDFMatrix*>(host.InstanceData(m, "TarvoniMatrixZVK")) = {a, b, c, d, x, y};
    return m;
  };
  // Returns a copy, so it has to be called again after each multiplication to see the new values.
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
  ASSERT_TRUE(host.CallShared<bool>("TarvoniZVK", kDecl, scale, move, scale));
  // The point (1, 1) is scaled and then shifted: 2 * 1 + 10 = 12 and 3 * 1 + 20 = 23. The other
  // order would give 11 and 21. Here scale is both input and output.
  EXPECT_EQ(data(scale).x, 12);
  EXPECT_EQ(data(scale).y, 23);
  // Without an output matrix the call reports false.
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
  // The cast to IPDF comes first so that the downcast to CPDF can adjust the address if the base
  // does not sit at the start of the object.
  auto* engine = static_cast<Tarvoni::CPDF*>(
      static_cast<Tarvoni::IPDF*>(static_cast<DocumentInstanceData*>(host.InstanceData(doc, "TarvoniZVK"))->engine));
  const auto font = reinterpret_cast<std::intptr_t>(engine->ActiveFont());
  ASSERT_NE(font, 0);
  // Helvetica's space is 278 thousandths wide.
  const double width = host.CallShared<double>("TarvoniZVK", "GetSpaceWidth", font, 12.0);
  // 0.001f lies slightly above 0.001, so the width is about 3.33600016 and not 3.336. The next
  // check makes sure that the two results really differ.
  EXPECT_EQ(width, static_cast<double>(278.0L * (12.0L * static_cast<long double>(0.001f))));
  EXPECT_NE(width, 278 * 12 * 0.001);
}

TEST_F(SharedMethods, VersionAndMembersBuiltElsewhere) {
  simhost::String* version = host.CallShared<simhost::String*>("TarvoniZVK", "GetTarvoniVersion");
  EXPECT_EQ(simhost::Runtime::Bytes(version), "4.0.1.3");
  host.Unlock(version);
  // The return value is ignored: what counts is that the call raises an exception naming the
  // method.
  host.CallShared<bool>("TarvoniZVK", "BuildFamilyNameAndStyle", std::intptr_t(0),
                        static_cast<simhost::String**>(nullptr), static_cast<std::int32_t*>(nullptr));
  auto raised = host.TakeException();
  ASSERT_TRUE(raised.has_value());
  EXPECT_NE(raised->message.find("BuildFamilyNameAndStyle"), std::string::npos) << raised->message;
}

}  // namespace
