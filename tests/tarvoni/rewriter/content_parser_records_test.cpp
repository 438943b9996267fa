// The checking content parser records device colours with the default
// space that stands for them, and converts them through it; it records where a form lands (its placement
// and box on the page), whether it is a transparency group and how it
// looks, and the soft mask of a graphics state; soft masks it cannot use
// are reported and the state is kept without them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_errlog.h"
#include "rewriter_test_util.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_colorspace_cie.h"
#include "tarvoni/interpreter/content_test_util.h"
#include "tarvoni/rewriter/content_color_target.h"
#include "tarvoni/rewriter/content_op_list.h"
#include "tarvoni/rewriter/content_parser.h"

namespace content_parser_records_test {

namespace {

// Forms /Fm0 (matrix 2 0 0 2 10 10, box 0 0 50 50) and /Grp (a knockout
// transparency group in CMYK); graphics states whose soft masks are sound
// or damaged in each way.
struct CGroupResources : interp_test::CTableResources {
  std::string Body = "0 0 m 1 1 l S";
  bool Hidden = false;

  static void Form(Tarvoni::TNestedContent& form, const std::string& body) {
    form.Identity = &body;
    form.Pieces.emplace_back(body.begin(), body.end());
    form.HasBBox = true;
    form.BBox[2] = form.BBox[3] = 50;
  }
  Tarvoni::TXObjectKind XObject(const char* name, Tarvoni::TNestedContent& form, Tarvoni::TContentImage& image,
                                bool& hidden) override {
    const std::string n = name;
    hidden = Hidden;
    if (n == "/Fm0") {
      Form(form, Body);
      const double m[6] = {2, 0, 0, 2, 10, 10};
      std::copy(m, m + 6, form.Matrix);
      return Tarvoni::xkForm;
    }
    if (n == "/Grp") {
      Form(form, Body);
      form.TransparencyGroup = true;
      form.Knockout = true;
      form.GroupFamily = Tarvoni::esDeviceCMYK;
      return Tarvoni::xkForm;
    }
    return CTableResources::XObject(name, form, image, hidden);
  }
  bool ExtGState(const char* name, Tarvoni::TContentExtGState& out) override {
    const std::string n = name;
    if (n.compare(0, 4, "/Msk") != 0) return CTableResources::ExtGState(name, out);
    out.HasSoftMask = true;
    if (n == "/MskNoGroup") return true;
    auto mask = std::make_shared<Tarvoni::TContentSoftMask>();
    Form(mask->Group, Body);
    mask->Group.TransparencyGroup = n != "/MskPlainForm";
    mask->Luminosity = n != "/MskAlpha";
    if (n == "/MskRGB") mask->Backdrop = {1, 1, 1};
    if (n == "/MskTwo") mask->Backdrop = {1, 1};
    out.SoftMask = mask;
    return true;
  }
};

struct TParse {
  DOCDRV::CErrLog Log;
  std::shared_ptr<CGroupResources> Resources = std::make_shared<CGroupResources>();
  Tarvoni::ContentOpList List;
  std::int32_t Code = 0;
  std::uint32_t Flags = 0;

  void operator()(const std::string& content, std::uint8_t options = 0) {
    Tarvoni::CPDFContentParser parser(&Log, nullptr, options, List, Resources, interp_test::Pieces({content}));
    Code = parser.ReadToken();
    Flags = parser.Flags;
  }
  // The first record of the kind, or null.
  template <typename R>
  const R* First(std::uint8_t kind) {
    for (std::int32_t i = 0; i < List.Count(); ++i)
      if (List.Kinds()[i] == kind) return static_cast<const R*>(List.Records()[i]);
    return nullptr;
  }
  bool Logged(const std::string& text) const {
    for (std::int32_t i = 0; i < Log.Count(); ++i)
      if (Log.Entry(i) && std::string(Log.Entry(i)->Message).find(text) != std::string::npos) return true;
    return false;
  }
};

} // namespace

// /Matrix 2 0 0 2 10 10 under cm 1 0 0 1 100 100: placement 2 0 0 2 110
// 110, box 0 0 50 50 on the page at 110 110 210 210.
TEST(ContentParserRecords, FormRecordsCarryTheirPlacementAndBox) {
  TParse parse;
  parse("1 0 0 1 100 100 cm /Fm0 Do");
  ASSERT_EQ(parse.Code, 0);
  const auto* r = parse.First<Tarvoni::FormRecord>(Tarvoni::okDrawForm);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->Name, "/Fm0");
  const float matrix[6] = {2, 0, 0, 2, 110, 110}, box[4] = {110, 110, 210, 210};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(r->Matrix[i], matrix[i]) << i;
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(r->BBox[i], box[i]) << i;
  EXPECT_EQ(r->Visible, 1);
  EXPECT_EQ(parse.First<Tarvoni::FormRecord>(Tarvoni::okDrawGroupForm), nullptr);
}

TEST(ContentParserRecords, TransparencyGroupsAreRecordedAsGroupForms) {
  TParse parse;
  parse("0 1 -1 0 0 0 cm /Grp Do");
  ASSERT_EQ(parse.First<Tarvoni::FormRecord>(Tarvoni::okDrawForm), nullptr);
  const auto* r = parse.First<Tarvoni::FormRecord>(Tarvoni::okDrawGroupForm);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->Name, "/Grp");
  EXPECT_EQ(r->Family, Tarvoni::esDeviceCMYK);
  EXPECT_EQ(r->Isolated, 0);
  EXPECT_EQ(r->Knockout, 1);
  // Turned a quarter: the box 0 0 50 50 lies left of the y axis.
  const float box[4] = {-50, 0, 0, 50};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(r->BBox[i], box[i]) << i;
}

// Hidden by its own layer: kept with visibility 0, or removed on request.
TEST(ContentParserRecords, HiddenFormsAreRecordedAsHidden) {
  TParse kept;
  kept.Resources->Hidden = true;
  kept("/Fm0 Do");
  const auto* r = kept.First<Tarvoni::FormRecord>(Tarvoni::okDrawForm);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Visible, 0);
  TParse removed;
  removed.Resources->Hidden = true;
  removed("/Fm0 Do", Tarvoni::CPDFContentParser::kRemoveOptionalContent);
  EXPECT_EQ(removed.First<Tarvoni::FormRecord>(Tarvoni::okDrawForm), nullptr);
}

// Each graphics state sets a soft mask: the record carries it, or the
// reason it cannot is logged and the state is recorded without it. The
// messages do not mark the content as repaired.
TEST(ContentParserRecords, SoftMasksAreRecordedOrReported) {
  const struct {
    const char* State;
    bool Recorded;
    std::int32_t Backdrop;
    std::int32_t Luminosity;
    const char* Message;
  } kCases[] = {
      {"/MskGray", true, Tarvoni::esDeviceGray, 1, nullptr},
      {"/MskRGB", true, Tarvoni::esDeviceRGB, 1, nullptr},
      {"/MskAlpha", true, Tarvoni::esDeviceGray, 0, nullptr},
      {"/MskTwo", true, Tarvoni::esDeviceGray, 1, "Invalid soft mask background color space"},
      {"/MskNoGroup", false, 0, 0, "Missing transparency group in soft mask!"},
      {"/MskPlainForm", false, 0, 0, "Soft masks require a transparency group!"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.State);
    TParse parse;
    parse(std::string("2 0 0 2 0 0 cm ") + c.State + " gs 0 0 5 5 re f");
    ASSERT_EQ(parse.Code, 0);
    const auto* r = parse.First<Tarvoni::ExtGStateRecord>(Tarvoni::okSetExtGState);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->Name, c.State);
    if (c.Message) {
      EXPECT_TRUE(parse.Logged(c.Message));
    } else {
      EXPECT_EQ(parse.Log.Count(), 0);
    }
    EXPECT_EQ(parse.Flags & Tarvoni::CPDFContentParser::pfError, 0u);
    if (!c.Recorded) {
      EXPECT_EQ(r->SoftMask, nullptr);
      continue;
    }
    ASSERT_NE(r->SoftMask, nullptr);
    EXPECT_EQ(r->SoftMask->Backdrop, c.Backdrop);
    EXPECT_EQ(r->SoftMask->Luminosity, c.Luminosity);
    ASSERT_NE(r->SoftMask->Group, nullptr);
    // The mask group is placed by the CTM in force at gs.
    EXPECT_FLOAT_EQ(r->SoftMask->Group->BBox[2], 100.0f);
    EXPECT_EQ(r->SoftMask->Group->Name, nullptr);
  }
}

// Images, shadings and patterns are recorded with what the resources tell
// of them: where an image lands, a shading's type, a pattern's paint type
// and matrix, and the space of an uncoloured pattern's components.
TEST(ContentParserRecords, ImageShadingAndPatternRecordsCarryTheirFields) {
  struct CDrawnResources : CGroupResources {
    std::string Cell = "0 0 1 1 re f";
    Tarvoni::TXObjectKind XObject(const char* name, Tarvoni::TNestedContent& form, Tarvoni::TContentImage& image,
                                  bool& hidden) override {
      if (std::string(name) != "/Im0") return CGroupResources::XObject(name, form, image, hidden);
      hidden = false;
      image.Identity = &Cell;
      image.Width = 4, image.Height = 2, image.BitsPerComponent = 8;
      return Tarvoni::xkImage;
    }
    bool ShadingInfo(const char* name, Tarvoni::TContentShading& out) override {
      out.ShadingType = 3;
      return std::string(name) == "/Sh0";
    }
    bool ColorSpace(const char* name, Tarvoni::TContentColorSpace& out) override {
      if (std::string(name) != "/PCS") return CGroupResources::ColorSpace(name, out);
      out.Kind = Tarvoni::esPattern;
      out.Components = 0;
      out.BaseComponents = 3;
      out.BaseKind = Tarvoni::esDeviceRGB;
      return true;
    }
    std::int32_t Pattern(const char* name, Tarvoni::TNestedContent& content) override {
      if (std::string(name) != "/P1") return 0;
      content.Identity = &Cell;
      content.PaintType = 2;
      const double m[6] = {1, 0, 0, 1, 5, 7};
      std::copy(m, m + 6, content.Matrix);
      return 1;
    }
  };
  TParse parse;
  auto resources = std::make_shared<CDrawnResources>();
  Tarvoni::CPDFContentParser parser(&parse.Log, nullptr, 0, parse.List, resources,
                                    interp_test::Pieces({"q 40 0 0 20 5 6 cm /Im0 Do Q /Sh0 sh "
                                                         "/PCS cs 0.2 0.4 0.6 /P1 scn 0 0 9 9 re f"}));
  ASSERT_EQ(parser.ReadToken(), 0);
  const auto* image = parse.First<Tarvoni::ImageRecord>(Tarvoni::okDrawImage);
  ASSERT_NE(image, nullptr);
  const float ctm[6] = {40, 0, 0, 20, 5, 6};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(image->CTM[i], ctm[i]) << i;
  EXPECT_EQ(image->Visible, 1);
  EXPECT_EQ(image->Width, 4);
  EXPECT_EQ(image->Height, 2);
  const auto* shading = parse.First<Tarvoni::ShadingRecord>(Tarvoni::okPaintShading);
  ASSERT_NE(shading, nullptr);
  EXPECT_EQ(shading->ShadingType, 3);
  const auto* pattern = parse.First<Tarvoni::PatternRecord>(Tarvoni::okSetFillPattern);
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(pattern->PatColorKind, Tarvoni::esDeviceRGB);
  ASSERT_EQ(pattern->PatCompCount, 3);
  EXPECT_FLOAT_EQ(pattern->PatComps[1], 0.4f);
  ASSERT_NE(pattern->Pattern, nullptr);
  EXPECT_EQ(pattern->Pattern->PaintType, 2);
  EXPECT_FLOAT_EQ(pattern->Pattern->Matrix[4], 5.0f);
  EXPECT_FLOAT_EQ(pattern->Pattern->Matrix[5], 7.0f);
}

// Resources with a default gray space (CalGray) and, when set, a default
// RGB space (Lab); both with objects the conversion can use.
struct CDefaultResources : interp_test::CTableResources {
  Tarvoni::IPDFColorSpace* Gray = nullptr;
  Tarvoni::IPDFColorSpace* RGB = nullptr;
  bool ColorSpace(const char* name, Tarvoni::TContentColorSpace& out) override {
    const std::string n = name;
    if ((n == "/DefaultGray" && Gray) || (n == "/DefaultRGB" && RGB)) {
      out.Space = n == "/DefaultGray" ? Gray : RGB;
      out.Kind = out.Space->Kind();
      out.Components = out.Space->GetNumComponents();
      return true;
    }
    return CTableResources::ColorSpace(name, out);
  }
};

TEST(ContentParserRecords, DeviceColoursCarryTheMarkOfTheirDefaultSpace) {
  Tarvoni::CCalGrayColorSpace cal(nullptr);
  const struct {
    const char* Content;
    std::int32_t Mark;
  } kCases[] = {
      {"0.5 g 0 0 5 5 re f", Tarvoni::dmDefaultGray},
      {"/DeviceGray cs 0.5 sc 0 0 5 5 re f", Tarvoni::dmDefaultGray},
      {"1 0 0 rg 0 0 5 5 re f", 0},  // no default RGB space
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Content);
    TParse parse;
    auto resources = std::make_shared<CDefaultResources>();
    resources->Gray = &cal;
    Tarvoni::CPDFContentParser parser(&parse.Log, nullptr, 0, parse.List, resources, interp_test::Pieces({c.Content}));
    ASSERT_EQ(parser.ReadToken(), 0);
    const auto* color = parse.First<Tarvoni::ColorRecord>(Tarvoni::okSetFillColor);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->DefaultMark, c.Mark);
    if (const auto* space = parse.First<Tarvoni::ColorSpaceRecord>(Tarvoni::okSetFillColorSpace)) {
      EXPECT_EQ(space->DefaultMark, c.Mark);
    }
  }
}

// Converted to CMYK, an RGB colour goes through the default RGB space that
// stands for it (a Lab space, where 1 0 0 is almost black) rather than
// the device formulas (red: 0 1 1 0).
TEST(ContentParserRecords, DeviceColoursConvertThroughTheirDefaultSpace) {
  Tarvoni::CRGBColorSpace rgb(nullptr);
  Tarvoni::CCMYKColorSpace cmyk(nullptr);
  Tarvoni::CGrayColorSpace gray(nullptr);
  Tarvoni::CLabColorSpace lab(nullptr);
  Tarvoni::IPDFColorSpace* const devices[3] = {&rgb, &cmyk, &gray};
  const Tarvoni::CContentColorTarget target(Tarvoni::esDeviceCMYK, false, devices);
  for (const bool withDefault : {false, true}) {
    SCOPED_TRACE(withDefault ? "with DefaultRGB" : "without");
    rewriter_test::TRewrite run;
    auto resources = std::make_shared<CDefaultResources>();
    resources->RGB = withDefault ? &lab : nullptr;
    run.Resources = resources;
    run.Colors = &target;
    const std::string out = run({"1 0 0 rg 0 0 5 5 re f"});
    ASSERT_EQ(run.Code, 0);
    EXPECT_EQ(out.find("0 1 1 0 k\n") != std::string::npos, !withDefault) << out;
    EXPECT_EQ(out.find(" rg\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" k\n"), std::string::npos) << out;
  }
}

// The value of /MCID is read also when a stream end divides it from its
// key: the sequence is recorded with its identifier.
TEST(ContentParserRecords, MarkedContentIdentifierAfterAStreamEndIsRead) {
  DOCDRV::CErrLog log;
  Tarvoni::ContentOpList list;
  Tarvoni::CPDFContentParser parser(&log, nullptr, 0, list, std::make_shared<CGroupResources>(),
                                    interp_test::Pieces({"/Span <</MCID", " 7>> BDC 0 0 m 1 1 l S EMC"}));
  ASSERT_EQ(parser.ReadToken(), 0);
  EXPECT_EQ(parser.MaxMCID, 7);
  EXPECT_TRUE(parser.Flags & Tarvoni::CPDFContentParser::pfHaveMCID);
  ASSERT_GT(list.Count(), 0);
  ASSERT_EQ(list.Kinds()[0], Tarvoni::okBeginMarkedContent);
  EXPECT_EQ(static_cast<const Tarvoni::MarkedContentRecord*>(list.Records()[0])->Value, 7);
}

namespace {

// A calibrated gray space whose conversion cannot be prepared.
class CUnpreparedGray final : public Tarvoni::IPDFColorSpace {
 public:
  CUnpreparedGray() : IPDFColorSpace(Tarvoni::esCalGray, nullptr) {}
  std::int32_t ConvertToCMYK(const std::uint8_t*, std::uint8_t*) override { return 4; }
  std::int32_t ConvertToCMYKF(const float*, std::uint8_t*) override { return 4; }
  std::int32_t ConvertToGray(const std::uint8_t*, std::uint8_t*) override { return 1; }
  std::int32_t ConvertToGrayF(const float*, std::uint8_t*) override { return 1; }
  std::int32_t ConvertToRGB(const std::uint8_t*, std::uint8_t*) override { return 3; }
  std::int32_t ConvertToRGBF(const float*, std::uint8_t*) override { return 3; }
  std::int32_t GetDeviceFamily() const override { return 2; }
  std::int32_t GetAlternateType() const override { return Tarvoni::esCalGray; }
  std::int32_t GetColorSpaceType() const override { return Tarvoni::esCalGray; }
  std::int32_t GetNumComponents() const override { return 1; }
  std::int32_t GetNumDeviceComponents() const override { return 1; }
  void* GetConversion(std::int32_t, std::int32_t, const std::uint8_t**) override { return nullptr; }
  // "Error reading color space!", no fatal error.
  std::int32_t PrepareConversion(std::int32_t, std::int32_t) override {
    ++Prepared;
    return DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 153);
  }
  bool IsAdditive() const override { return true; }
  bool IsDeviceSpace() const override { return false; }
  bool IsEqual(const IPDFColorSpace& other) const override { return &other == this; }
  bool IsNameOnly() const override { return false; }
  void WriteName(DOCDRV::CStream&) override {}
  void WriteObject(Tarvoni::IObjectWriter&, DOCDRV::CStream&) override {}
  int Prepared = 0;
};

// Resources whose /CS0 is the space given.
struct CSpaceResources : interp_test::CTableResources {
  Tarvoni::IPDFColorSpace* Space = nullptr;
  bool ColorSpace(const char* name, Tarvoni::TContentColorSpace& out) override {
    if (std::string(name) != "/CS0") return CTableResources::ColorSpace(name, out);
    out.Space = Space;
    out.Kind = Space->Kind();
    out.Components = Space->GetNumComponents();
    return true;
  }
};

} // namespace

// A space whose conversion to the target cannot be prepared is reported
// (once, without an offset) and keeps its colours; what the content draws
// after it is converted and written as before.
TEST(ContentParserRecords, ASpaceThatCannotBeConvertedKeepsItsColours) {
  Tarvoni::CRGBColorSpace rgb(nullptr);
  Tarvoni::CCMYKColorSpace cmyk(nullptr);
  Tarvoni::CGrayColorSpace gray(nullptr);
  Tarvoni::IPDFColorSpace* const devices[3] = {&rgb, &cmyk, &gray};
  const Tarvoni::CContentColorTarget target(Tarvoni::esDeviceCMYK, false, devices);
  CUnpreparedGray unprepared;
  auto resources = std::make_shared<CSpaceResources>();
  resources->Space = &unprepared;
  rewriter_test::TRewrite run;
  run.Resources = resources;
  run.Colors = &target;
  const std::string out = run({"/CS0 cs 0.5 sc 0 0 5 5 re f 0.25 sc 5 5 5 5 re f 1 0 0 rg 10 10 5 5 re f"});
  ASSERT_EQ(run.Code, 0);
  EXPECT_EQ(out, "/CS0 cs\n.5 sc\n0 0 5 5 re\nf\n.25 sc\n5 5 5 5 re\nf\n0 1 1 0 k\n10 10 5 5 re\nf\n");
  std::vector<std::string> logged;
  for (std::int32_t i = 0; i < run.Log.Count(); ++i) {
    const DOCDRV::TErrLogEntry* entry = run.Log.Entry(i);
    logged.push_back(std::string(entry->Message) + " " + std::to_string(entry->Offset));
  }
  EXPECT_EQ(logged, std::vector<std::string>{"Error reading color space! -1"});
  EXPECT_EQ(unprepared.Prepared, 1);
}

} // namespace content_parser_records_test
