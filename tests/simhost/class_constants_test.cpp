// Reading class constants by name, as a host program does.
#include <gtest/gtest.h>

#include "simhost/class_constants.h"

namespace {

TEST(ClassConstantValue, ReadsDecimalAndUnsignedHexadecimalDeclarations) {
  simhost::ClassInfo cls;
  cls.constants = {{"kNine = 9", 0},           {"kTen = &h0000000A", 0}, {"kAll = &hFFFFFFFF", 0},
                   {"kMinus = -3", 0},         {"kText = \"4.0.1.3\"", 0}, {"kBad = &h12G4", 0}};
  EXPECT_EQ(simhost::ConstantValue(cls, "kNine"), 9);
  EXPECT_EQ(simhost::ConstantValue(cls, "kTen"), 10);
  // Hexadecimal is read unsigned into a wider integer, so eight F digits give 4294967295 and not
  // -1.
  EXPECT_EQ(simhost::ConstantValue(cls, "kAll"), 0xFFFFFFFFll);
  EXPECT_EQ(simhost::ConstantValue(cls, "kMinus"), -3);
  EXPECT_FALSE(simhost::ConstantValue(cls, "kText"));
  // One bad digit rejects the whole number; the leading 12 is not returned as a partial value.
  EXPECT_FALSE(simhost::ConstantValue(cls, "kBad"));
  // The whole name must match: kNin is a mere prefix of kNine.
  EXPECT_FALSE(simhost::ConstantValue(cls, "kNin"));
  EXPECT_EQ(simhost::ConstantName(cls.constants[1]), "kTen");
}

}  // namespace
