// The class constants as a host program resolves them: by name, each with
// the value of the engine constant it names.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "classes/constant_rows.h"
#include "classes/main/constants/main_constant_groups.h"
#include "foundation/drv_codepage.h"
#include "foundation/drv_color.h"
#include "foundation/drv_exception.h"
#include "simhost/class_constants.h"
#include "simhost/runtime.h"
#include "tarvoni/annotations/media/pdf_3d_types.h"
#include "tarvoni/api/navigation_errors.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/fonts/unicode_ranges.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/navigation/measure/pdf_number_format.h"
#include "tarvoni/render/render_options.h"
#include "test_build.h"

namespace {

// The tests load the built plugin into a simulated host and compare the constants it registers
// with three references: the row tables, the engine's own enums, and literal text and counts
// written here. Class finds the registered record of a class, and ConstantName and ConstantValue
// read a name or number from one of its constants. A class's constants form one ordered list,
// complete declarations first and table rows after them, and both the row test and the run test
// index into it by that offset. Each test gets its own Runtime with the plugin loaded afresh.
class ClassConstants : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.LoadPlugin(test_build::PdfPluginPath(), &error)) << error;
  }
  // An unknown class is recorded as a failure without ending the test. The caller then gets an
  // empty record, which is static so that the returned reference stays valid, and its loops over
  // constants simply do nothing.
  const simhost::ClassInfo& Class(const std::string& name) {
    const simhost::ClassInfo* c = host.FindClass(name);
    if (!c) ADD_FAILURE() << name << " is not registered";
    static const simhost::ClassInfo none;
    return c ? *c : none;
  }
  simhost::Runtime host;
};

// The value a host program reads for the constant; all ones when the class
// declares no numeric constant of that name.
std::uint32_t Resolve(const simhost::ClassInfo& cls, const std::string& name) {
  // All ones can also be a legitimate value, so a missing constant is reported by the expectation
  // and not by the returned number. The cast makes values with the top bit set, such as
  // &h80000000, compare as unsigned.
  const auto value = simhost::ConstantValue(cls, name);
  EXPECT_TRUE(value.has_value()) << cls.name << "." << name;
  return static_cast<std::uint32_t>(value.value_or(-1));
}

// The rows cover only the constants after the first declared ones, so row i of the joined groups
// is constants[declared + i].
struct ClassRows {
  const char* className;
  std::vector<ConstantGroup> groups;  // the bare rows, after the complete declarations
  std::size_t declared;
};

// The main class hands out one pointer and a count, wrapped here as a single group; the other
// classes return their groups directly. Only TarvoniZVK and TarvoniSysFontZVK have complete
// declarations ahead of their rows. A class that gains rows must be added here to have its values
// checked.
std::vector<ClassRows> AllClassRows() {
  const ConstantRow* main = nullptr;
  const std::size_t mainCount = MainClassConstantRows(&main);
  return {
      {"TarvoniZVK", {{main, mainCount}}, kMainClassDeclaredConstants},
      {"TarvoniRasterizerZVK", RasterizerConstantRows(), 0},
      {"TarvoniRasterImageZVK", RasterImageConstantRows(), 0},
      {"TarvoniPageZVK", PageConstantRows(), 0},
      {"TarvoniNumberFormatZVK", NumberFormatConstantRows(), 0},
      {"TarvoniSysFontZVK", SysFontConstantRows(), 3},
      {"TarvoniTableZVK", TableConstantRows(), 0},
  };
}

TEST_F(ClassConstants, EveryConstantResolvesByNameToTheEngineValueItNames) {
  for (const ClassRows& c : AllClassRows()) {
    const simhost::ClassInfo& cls = Class(c.className);
    std::vector<ConstantRow> rows;
    for (const ConstantGroup& g : c.groups) rows.insert(rows.end(), g.rows, g.rows + g.count);
    // This has to stop the test on a mismatch, because the loop below indexes constants by row
    // number.
    ASSERT_EQ(cls.constants.size(), c.declared + rows.size()) << c.className;
    // A name registered twice would be ambiguous for lookup by name; insert reports false for the
    // second one.
    std::set<std::string> names;
    for (const simhost::ConstantInfo& k : cls.constants)
      EXPECT_TRUE(names.insert(simhost::ConstantName(k)).second) << c.className << ": " << k.declaration;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ConstantRow& row = rows[i];
      // Rows hold the name without the k that the registered constant carries.
      const std::string name = std::string("k") + row.name;
      EXPECT_EQ(Resolve(cls, name), row.value) << c.className << "." << name;
      // The value check above looks up by name and would pass in any order. This one fixes the
      // position: for TarvoniSysFontZVK, row 0 must be constants[3].
      EXPECT_EQ(simhost::ConstantName(cls.constants[c.declared + i]), name) << c.className << " row " << i;
    }
  }
}

// Host names tied to the engine constants they stand for, among them those
// the engine names differently.
TEST_F(ClassConstants, HostNamesStandForTheirEngineConstants) {
  // The expected values come straight from the engine headers, not from the row tables, so a row
  // tied to the wrong engine constant shows up here. Pairs such as kotAction with otActionObj or
  // knaPrevious with nv3DPrevious cannot be matched by spelling.
  const std::pair<const char*, std::uint32_t> main[] = {
      {"kfsBold", DRV_FONT::fsBold},
      {"kfsItalic", DRV_FONT::fsItalic},
      {"kcsDeviceRGB", DOCDRV::csDeviceRGB},
      {"kcsDeviceGray", DOCDRV::csDeviceGray},
      {"kcp1252", DOCDRV::cp1252},
      {"kcpUnicode", DOCDRV::cpUnicode},
      {"krfInitBlack", Tarvoni::rfInitBlack},
      {"krfExclSigFields", Tarvoni::rfExclSigFields},
      {"kE_VALUE_ERROR", DOCDRV::E_VALUE_ERROR},
      {"kE_FILE_ERROR", DOCDRV::E_FILE_ERROR},
      {"kotAction", Tarvoni::otActionObj},
      {"kotPageLink", Tarvoni::otPageLinkObj},
      {"knaPrevious", Tarvoni::nv3DPrevious},
      {"kifImportAll", Tarvoni::ifImportAll},
      {"kif2UseProxy", Tarvoni::if2UseProxy},
      {"kmfSrcCopy_Only", Tarvoni::mfSrcCopyOnly},
      {"kBMK_ADD_CHILDREN", static_cast<std::uint32_t>(Tarvoni::BMK_ADD_CHILDREN)},
      {"kTRANSP_3D_ANNOT", static_cast<std::uint32_t>(Tarvoni::TRANSP_3D_ANNOT)},
  };
  for (const auto& [name, value] : main) EXPECT_EQ(Resolve(Class("TarvoniZVK"), name), value) << name;
  EXPECT_EQ(Resolve(Class("TarvoniNumberFormatZVK"), "kmnfFractional"), std::uint32_t(Tarvoni::nfFraction));
  EXPECT_EQ(Resolve(Class("TarvoniSysFontZVK"), "kurCyrillic"), std::uint32_t(Tarvoni::urCyrillic));
  EXPECT_EQ(Resolve(Class("TarvoniRasterImageZVK"), "krfScaleToBBox"), std::uint32_t(Tarvoni::rfScaleToBBox));
}

TEST_F(ClassConstants, DeclarationsSpellSmallValuesInDecimalAndOthersInEightHexDigits) {
  // The change of form lies between 9 and 10: kpxfCMYK is written as 9 and kpxfCMYKA as
  // &h0000000A. String constants keep their quotes.
  const std::pair<const char*, const char*> samples[] = {
      {"TarvoniZVK", "kTARVONI_VERSIONSTRING = \"4.0.1.3\""},
      {"TarvoniZVK", "kTARVONI_REVISION = \"$Rev: 199 $\""},
      {"TarvoniZVK", "kPDF_LIST_FONT = \"Wingdings-Regular\""},
      {"TarvoniZVK", "kifImportAsPage = &h80000000"},
      {"TarvoniZVK", "kNO_COLOR = &hFFFFFFF1"},
      {"TarvoniZVK", "kpxf1Bit = 0"},
      {"TarvoniZVK", "kpxfCMYK = 9"},
      {"TarvoniZVK", "kpxfCMYKA = &h0000000A"},
      {"TarvoniZVK", "kfsBold = &h2BC00000"},
      {"TarvoniZVK", "kemAllErrors = &h0000FFFF"},
      {"TarvoniZVK", "kE_FILE_ERROR = &h40000000"},
      {"TarvoniZVK", "kPDF_RED = &h000000FF"},
      {"TarvoniZVK", "kpvZUGFeRD_Mask = &h00070000"},
      {"TarvoniZVK", "krsDenyAll = &h00000F3C"},
      {"TarvoniZVK", "kcpRoman8 = &h00000046"},
      {"TarvoniSysFontZVK", "kurIPAExtensions = &h00000010"},
      {"TarvoniTableZVK", "kdcBoth = &h30000000"},
  };
  for (const auto& [className, declaration] : samples) {
    bool found = false;
    // The whole declaration is compared as text, so spacing, leading zeros and the case of the hex
    // digits all count.
    for (const simhost::ConstantInfo& c : Class(className).constants) found = found || c.declaration == declaration;
    EXPECT_TRUE(found) << className << ": " << declaration;
  }
}

// Each class registers the number of constants its interface lists; classes
// not named here have none.
TEST_F(ClassConstants, EachClassRegistersItsNumberOfConstants) {
  // These numbers are literals and do not follow the row tables, so adding or removing a constant
  // means changing the count here as well.
  const std::pair<const char*, std::size_t> counts[] = {
      {"TarvoniZVK", 1116},           {"TarvoniRasterizerZVK", 11}, {"TarvoniRasterImageZVK", 30},
      {"TarvoniPageZVK", 5},          {"TarvoniNumberFormatZVK", 6}, {"TarvoniSysFontZVK", 123},
      {"TarvoniTableZVK", 27},
  };
  std::size_t listed = 0;
  for (const simhost::ClassInfo* c : host.Classes()) {
    std::size_t expected = 0;
    // A registered class that is not in the list keeps the expected count of 0, so giving it
    // constants fails until it is listed.
    for (const auto& [name, count] : counts)
      if (c->name == name) expected = count, ++listed;
    EXPECT_EQ(c->constants.size(), expected) << c->name;
  }
  // The loop visits registered classes only, so a listed class that was never registered would go
  // unnoticed without this total.
  EXPECT_EQ(listed, sizeof(counts) / sizeof(counts[0]));
}

// The bare rows of TarvoniZVK form runs of names with a common prefix, in
// this order and with these lengths (a prefix may recur in a later run).
TEST_F(ClassConstants, MainClassRowsFollowTheirRuns) {
  // Each entry is a prefix without its k, followed by the number of consecutive constants that
  // start with it. A constant added inside a run changes that run's length; one with a new prefix
  // needs an entry of its own and a higher run total below.
  const char* const kRuns =
      "pxf 11, ps 3, rf 28, TRANSP_ 1, at3D 4, dt3D 4, di3D 4, it3D 3, as 6, DRV_ 1, PDF_ 22, be 4, ft 5, "
      "fbt 5, ffs 6, ict 4, em 8, E_ 6, PDF_ 2, DEFAULT_ 1, PDF_ 2, NEW_ 4, pt 3, ls 13, na 5, pt3D 2, rm 16, "
      "st3D 5, at 19, ai 7, at 31, bs 8, cc 9, df 10, as 6, bm 17, af 11, cm 5, cf 8, cl 4, di 12, dd 2, "
      "dm 8, es 12, sm 2, fs 24, cp 68, ta 4, to 6, pt 4, pv 26, df 18, st 7, rs 15, ri 4, pm 6, pl 7, "
      "plf 6, ot 7, oe 21, ns 4, na 15, ft 8, fai 4, fo 2, hm 5, PDF_ 1, fc 3, fpf 3, ds 4, ct 7, civ 5, "
      "cis 9, dt 8, tt 3, sp 6, ifm 5, kl 6, cs 3, js 3, or 2, pb 5, pc 2, pf 20, fm 12, pt 3, bm 3, cs 3, "
      "gf 11, mf 22, rs 12, ic 2, ff 9, mf 1, ff 12, if 4, mf 3, if 17, cb 3, if 5, if3D 1, if 5, rif 3, "
      "pf 8, sf 14, vp 13, av 12, ht 2, lcm 3, AV_ 3, BMK_ 2, icf 3, mf 3, cbf 6, if 4, bt 37, aff 3, "
      "ccf 3, dpm 4, ps 2, oo 4, oi 5, ov 5, em 1, ps 1, smt 2, pcr 4, usb 11, efp 4, icm 3, bms 3, sm 1, "
      "efl 6, spc 5, ar 5, ad 6, dt 2, le 10, cp 2, bcp 7, mdo 5, be 3, co 26, ae 3, ouc 7, pe 5, of 8, pff 9";
  const simhost::ClassInfo& cls = Class("TarvoniZVK");
  std::istringstream runs(kRuns);
  std::string prefix, count;
  // The complete declarations at the front belong to no run and are skipped.
  std::size_t at = kMainClassDeclaredConstants, runCount = 0;
  while (runs >> prefix >> count) {
    // Extraction splits at spaces, so the count arrives as "11," with its comma; the last entry
    // has none.
    if (!count.empty() && count.back() == ',') count.pop_back();
    ++runCount;
    const std::size_t n = std::stoul(count);
    // The position carries on from run to run, so one wrong length shifts every later run, and the
    // first failure reported is the one nearest the cause.
    for (std::size_t i = 0; i < n; ++i, ++at) {
      ASSERT_LT(at, cls.constants.size()) << prefix;
      const std::string name = simhost::ConstantName(cls.constants[at]);
      // The extra 1 is for the k: for kpxf1Bit in run pxf, the first four characters are compared
      // with "kpxf".
      EXPECT_EQ(name.compare(0, prefix.size() + 1, "k" + prefix), 0) << "run " << prefix << ": " << name;
      // A name must go on after its prefix; the bare prefix is no constant name.
      ASSERT_GT(name.size(), prefix.size() + 1) << name;
    }
  }
  // Guards the table itself, since a malformed entry could end the reading early or merge two
  // runs.
  EXPECT_EQ(runCount, 148u);
  // The runs must reach exactly the end of the list, so constants appended after the last run are
  // noticed.
  EXPECT_EQ(at, cls.constants.size());
}

}  // namespace
