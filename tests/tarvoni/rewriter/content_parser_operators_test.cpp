// How the checking content parser reads operators that are damaged or cut
// short: a clip without its painting operator ends the parse, a short r is
// a fill colour, a D that begins no operator is passed over quietly, and
// what hidden optional content drops or keeps around an XObject.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_errlog.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/interpreter/content_test_util.h"
#include "tarvoni/rewriter/content_op_list.h"
#include "tarvoni/rewriter/content_parser.h"

namespace content_parser_operators_test {

namespace {

// The form /Fm1, the PostScript XObject /PS1 and the layer /OCoff that is
// switched off.
struct CResources : interp_test::CTableResources {
  std::string Body = "0 0 m 1 1 l S";
  CResources() { Groups["/OCoff"] = false; }
  Tarvoni::TXObjectKind XObject(const char* name, Tarvoni::TNestedContent& form, Tarvoni::TContentImage& image,
                                bool& hidden) override {
    hidden = false;
    const std::string n = name;
    if (n == "/Fm1") {
      form.Identity = &Body;
      form.Pieces.emplace_back(Body.begin(), Body.end());
      return Tarvoni::xkForm;
    }
    if (n == "/PS1") {
      image.Identity = &Body;
      return Tarvoni::xkPostScript;
    }
    return CTableResources::XObject(name, form, image, hidden);
  }
};

struct TParse {
  DOCDRV::CErrLog Log;
  Tarvoni::ContentOpList List;
  std::int32_t Code = 0;
  std::uint32_t Flags = 0;

  explicit TParse(std::initializer_list<std::string> pieces, std::uint8_t options = 0) {
    Tarvoni::CPDFContentParser parser(&Log, nullptr, options, List, std::make_shared<CResources>(),
                                      interp_test::Pieces(pieces));
    Code = parser.ReadToken();
    Flags = parser.Flags;
  }
  int Count(std::uint8_t kind) {
    int n = 0;
    for (std::int32_t i = 0; i < List.Count(); ++i) n += List.Kinds()[i] == kind;
    return n;
  }
  template <typename R>
  const R* First(std::uint8_t kind) {
    for (std::int32_t i = 0; i < List.Count(); ++i)
      if (List.Kinds()[i] == kind) return static_cast<const R*>(List.Records()[i]);
    return nullptr;
  }
  std::string Messages() const {
    std::string all;
    for (std::int32_t i = 0; i < Log.Count(); ++i)
      if (Log.Entry(i)) all += std::string(Log.Entry(i)->Message) + "\n";
    return all;
  }
};

} // namespace


// W needs a painting operator. A painting letter that goes on as another
// operator, or a W that ends the content, ends the parse; a stream end
// between W and its operator is only a token break.
TEST(ContentParserOperators, ClipWithoutItsPaintingOperatorEndsTheParse) {
  for (const char* content : {"0 0 5 5 re W sh", "0 0 5 5 re W SC", "0 0 5 5 re W BT ET", "0 0 5 5 re W s*",
                              "0 0 5 5 re W"}) {
    TParse parse({content});
    EXPECT_EQ(parse.Code, Tarvoni::kErrUndefinedOperator) << content;
    EXPECT_EQ(parse.Count(Tarvoni::okClipPaintPath), 0) << content;
  }
  TParse split({"0 0 5 5 re W", "n 0 0 m 1 1 l S"});
  EXPECT_EQ(split.Code, 0);
  const auto* clip = split.First<Tarvoni::PathRecord>(Tarvoni::okClipPaintPath);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->Paint, Tarvoni::ptNoPaint);
  TParse painted({"0 0 5 5 re W ", "f"});
  ASSERT_NE(painted.First<Tarvoni::PathRecord>(Tarvoni::okClipPaintPath), nullptr);
  EXPECT_EQ(painted.First<Tarvoni::PathRecord>(Tarvoni::okClipPaintPath)->Paint, Tarvoni::ptFill);
}

// r followed by a byte that makes no rg, re or ri is a short rg; the byte
// after it is read as the next token.
TEST(ContentParserOperators, ShortRgSetsTheFillColour) {
  for (const char* content : {"1 0 0 r 0 0 m 1 1 l 1 0 l f", "1 0 0 r\n0 0 m 1 1 l 1 0 l f"}) {
    TParse parse({content});
    EXPECT_EQ(parse.Code, 0) << content;
    EXPECT_EQ(parse.Messages(), "") << content;
    const auto* colour = parse.First<Tarvoni::ColorRecord>(Tarvoni::okSetFillColor);
    ASSERT_NE(colour, nullptr) << content;
    ASSERT_EQ(colour->CompCount, 3);
    EXPECT_EQ(colour->Comps[0], 1.0f);
    EXPECT_EQ(colour->Comps[1], 0.0f);
    EXPECT_EQ(parse.Count(Tarvoni::okPaintPath), 1) << content;
  }
}

// D followed by a byte that makes no Do or DP: both are passed over without
// a message and the content is not marked as repaired.
TEST(ContentParserOperators, DThatBeginsNoOperatorIsPassedOverQuietly) {
  TParse parse({"Dx 0 0 m 1 1 l S"});
  EXPECT_EQ(parse.Code, 0);
  EXPECT_EQ(parse.Messages(), "");
  EXPECT_FALSE(parse.Flags & Tarvoni::CPDFContentParser::pfError);
  EXPECT_EQ(parse.Count(Tarvoni::okPaintPath), 1);
}

// DP without its properties is no operator.
TEST(ContentParserOperators, MarkedPointWithoutPropertiesIsAnUnknownOperator) {
  TParse parse({"/Tag DP 0 0 m 1 1 l S"});
  EXPECT_EQ(parse.Messages(), "Unknown operator DP!\n");
  EXPECT_TRUE(parse.Flags & Tarvoni::CPDFContentParser::pfError);
  EXPECT_EQ(parse.Count(Tarvoni::okPaintPath), 1);
}

// Removing hidden optional content: a PostScript XObject is kept (only the
// request to delete PostScript removes it), and a form that is dropped
// leaves the state set before it pending instead of recording it.
TEST(ContentParserOperators, HiddenContentAroundXObjects) {
  const std::uint8_t remove = Tarvoni::CPDFContentParser::kRemoveOptionalContent;
  TParse ps({"/OC /OCoff BDC /PS1 Do EMC"}, remove);
  EXPECT_EQ(ps.Count(Tarvoni::okDrawPostScript), 1);
  TParse form({"/OC /OCoff BDC 3 w 1 0 0 rg /Fm1 Do EMC"}, remove);
  EXPECT_EQ(form.Count(Tarvoni::okDrawForm), 0);
  EXPECT_EQ(form.Count(Tarvoni::okSetLineWidth), 0);
  EXPECT_EQ(form.Count(Tarvoni::okSetFillColor), 0);
}


} // namespace content_parser_operators_test
