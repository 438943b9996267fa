// The optional-content model: states by configuration, membership
// policies and expressions, application events, configuration names, and
// the bytes of /OCProperties, groups, membership and usage dictionaries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/drv_stream.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "writer_test_util.h"

namespace optional_content_test {

using namespace Tarvoni;

namespace {

// ASSERT_EQ leaves only this helper when it fails: the calling test records the failure and runs
// on.
void SetText(DOCDRV::CString& s, const char* text) {
  ASSERT_EQ(s.SetValue(text, static_cast<std::uint32_t>(std::strlen(text)), DOCDRV::CString::kWinAnsi), 0);
}

// Gives every group the object number 10 + index.
void NumberGroups(CPDFOCProperties& p) {
  // Call it once the groups a test writes have been added, since it numbers those present at the
  // time. The fixed numbers let the expected bytes name references outright: the third group is 12
  // 0 R.
  for (std::int32_t i = 0; i < p.GroupCount(); ++i) p.Group(i)->SetObjNum(10 + i);
}

// The dictionary goes into a stream of its own, so a test can compare the whole output and notice
// an extra entry as well as a missing one.
std::string PropertiesBytes(CPDF& pdf) {
  writer_test::PrepareTable(pdf);
  DOCDRV::CStream out(256);
  pdf.Doc().OptionalContent.WriteDict(pdf, out, 1);
  return writer_test::Bytes(out);
}

TEST(OptionalContent, NewGroupsLandInListsByBaseState) {
  // A group is listed only where its state differs from what the base state already gives. Not set
  // counts as on, so a visible group is in neither list and a hidden one is in OFF. Under bsOff it
  // is the visible group that needs ON. Unchanged gives no state to rely on, so the group is
  // listed either way.
  struct Case {
    std::int32_t baseState;
    bool visible;
    bool inOn, inOff;
  } cases[] = {
      {CPDFOCConfig::bsNotSet, true, false, false},  {CPDFOCConfig::bsNotSet, false, false, true},
      {CPDFOCConfig::bsOn, false, false, true},      {CPDFOCConfig::bsOff, true, true, false},
      {CPDFOCConfig::bsOff, false, false, false},    {CPDFOCConfig::bsUnchanged, true, true, false},
      {CPDFOCConfig::bsUnchanged, false, false, true},
  };
  for (const Case& c : cases) {
    CPDFOCProperties p;
    // The base state is set before AddToOrder, the call that is given the visibility and has to
    // choose the list by both.
    p.EnsureDefaultConfig().BaseState = c.baseState;
    CPDFOCGroup* g = p.AddGroup(0);
    p.AddToOrder(*g, true, c.visible);
    const CPDFOCConfig& d = *p.DefaultConfig();
    // A list that no group has entered is a null pointer, not an empty list, so code reading ON or
    // OFF has to test for null first.
    EXPECT_EQ(d.ON != nullptr, c.inOn) << c.baseState << c.visible;
    EXPECT_EQ(d.OFF != nullptr, c.inOff) << c.baseState << c.visible;
    EXPECT_EQ(g->IsOn(), c.visible);
  }
}

// The default configuration is applied once: a state set without saving
// stays when another group's state is set after it.
TEST(OptionalContent, UnsavedStatesStayWhenAnotherGroupChanges) {
  CPDFOCProperties p;
  CPDFOCGroup* a = p.AddGroup(0);
  CPDFOCGroup* b = p.AddGroup(0);
  p.AddToOrder(*a, true, false);  // configured OFF
  p.AddToOrder(*b, true, true);
  ASSERT_EQ(p.SetOCGState(0, true, false), 0);
  EXPECT_TRUE(a->IsOn());
  // Applying the configuration again here would turn the first group back to OFF, because its
  // change was made with false as the last argument and is not in the configuration.
  ASSERT_EQ(p.SetOCGState(1, false, false), 0);
  EXPECT_TRUE(a->IsOn()) << "the earlier unsaved change stays";
  EXPECT_FALSE(b->IsOn());
  // Index 2 is one past the two groups: the call returns an error code and does not throw.
  EXPECT_EQ(p.SetOCGState(2, true, false), DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 140));
}

TEST(OptionalContent, MembershipVisibilityByPolicyAndExpression) {
  CPDFOCProperties p;
  CPDFOCGroup* on = p.AddGroup(0);
  CPDFOCGroup* off = p.AddGroup(0);
  off->SetOn(false);
  // Without a policy one visible group is enough, as with ovAnyOn: {on, off} gives 1. An empty
  // membership is visible too, although no group in it is on.
  struct Case {
    std::int32_t policy;
    std::vector<CPDFOCGroup*> groups;
    std::int32_t visible;
  } cases[] = {
      {ovAllOn, {on, off}, 0}, {ovAllOn, {on}, 1},      {ovAnyOff, {on, off}, 1}, {ovAnyOff, {on}, 0},
      {ovAllOff, {off}, 1},    {ovAllOff, {on, off}, 0}, {ovAnyOn, {off}, 0},      {ovNotSet, {on, off}, 1},
      {ovNotSet, {}, 1},
  };
  for (const Case& c : cases) {
    CPDFOCMD* md = p.AddMembership(c.policy);
    md->Groups.reset(new std::vector<CPDFOCGroup*>(c.groups));
    EXPECT_EQ(md->IsVisible(), c.visible) << c.policy << " " << c.groups.size();
  }
  // With no operands, Or gives 0 and And gives 1, the neutral value of each operator.
  struct Expr {
    std::int32_t op;
    std::vector<CPDFOCGroup*> operands;
    std::int32_t visible;
  } expressions[] = {
      {CPDFOCMD::opNot, {off}, 1}, {CPDFOCMD::opNot, {on}, 0}, {CPDFOCMD::opOr, {}, 0},
      {CPDFOCMD::opOr, {off, on}, 1}, {CPDFOCMD::opAnd, {}, 1}, {CPDFOCMD::opAnd, {on, off}, 0},
  };
  for (const Expr& e : expressions) {
    CPDFOCMD* md = p.AddMembership(ovNotSet);
    // No groups and no policy would make the membership visible by themselves, as the last row of
    // the first table shows. The rows expecting 0 therefore prove that the expression decides.
    md->Expression.reset(new CPDFOCMD::TExprLevel{{e.op, e.operands, {}}});
    EXPECT_EQ(md->IsVisible(), e.visible) << e.op << " " << e.operands.size();
  }
}

// Nested arrays are operands of the operator before them, however many
// follow each other and wherever they stand among its groups.
TEST(OptionalContent, NestedExpressionsAreOperandsInTheirPlace) {
  CPDF pdf;
  writer_test::PrepareTable(pdf);
  CPDFOCProperties& p = pdf.Doc().OptionalContent;
  CPDFOCGroup* on = p.AddGroup(0);
  CPDFOCGroup* off = p.AddGroup(0);
  off->SetOn(false);
  NumberGroups(p);
  using Level = CPDFOCMD::TExprLevel;
  // The number in each nested entry is how many of the groups stand before it: 1 puts the array
  // after the first group, 0 in front of it.
  auto expr = [](std::int32_t op, std::vector<CPDFOCGroup*> groups,
                 std::vector<CPDFOCMD::TNestedExpr> nested = {}) {
    return Level{{op, std::move(groups), std::move(nested)}};
  };
  const std::int32_t And = CPDFOCMD::opAnd, Or = CPDFOCMD::opOr, Not = CPDFOCMD::opNot;
  // The rows are chosen so that losing or misplacing an operand changes the result or the bytes.
  // In the first, on is 1, the first Or is 0 and the second is 1, so And gives 0; skipping the
  // first Or would give 1. In the Not row the nested Or comes first and is 0, so the result is 1;
  // negating the group on instead would give 0.
  const struct {
    Level expression;
    std::int32_t visible;
    const char* bytes;
  } cases[] = {
      {expr(And, {on}, {{1, expr(Or, {off, off})}, {1, expr(Or, {on, off})}}), 0,
       "/VE[/And 10 0 R[/Or 11 0 R 11 0 R][/Or 10 0 R 11 0 R]]"},
      {expr(And, {on}, {{1, expr(Or, {off, on})}, {1, expr(Or, {on, off})}}), 1,
       "/VE[/And 10 0 R[/Or 11 0 R 10 0 R][/Or 10 0 R 11 0 R]]"},
      {expr(Or, {off}, {{1, expr(Not, {on})}, {1, expr(Not, {off})}}), 1,
       "/VE[/Or 11 0 R[/Not 10 0 R][/Not 11 0 R]]"},
      {expr(And, {on}, {{0, expr(Not, {on})}}), 0, "/VE[/And[/Not 10 0 R] 10 0 R]"},
      {expr(Not, {on}, {{0, expr(Or, {off, off})}}), 1, "/VE[/Not[/Or 11 0 R 11 0 R] 10 0 R]"},
      {expr(And, {on}, {{1, expr(Or, {off}, {{1, expr(Not, {off})}})}}), 1,
       "/VE[/And 10 0 R[/Or 11 0 R[/Not 11 0 R]]]"},
  };
  // Memberships count from 20, clear of the groups' 10 and 11.
  std::int32_t number = 20;
  for (const auto& c : cases) {
    CPDFOCMD* md = p.AddMembership(ovNotSet);
    md->SetObjNum(number++);
    md->Expression.reset(new Level(c.expression));
    EXPECT_EQ(md->IsVisible(), c.visible) << c.bytes;
    DOCDRV::CStream out(256);
    md->WriteObject(pdf, out);
    const std::string bytes = writer_test::Bytes(out);
    // The output can hold the groups' objects too, hence a search. The pattern reaches the closing
    // brackets, so it also shows that the dictionary has no entry besides the expression.
    EXPECT_NE(bytes.find(std::string("<</Type/OCMD") + c.bytes + ">>"), std::string::npos) << bytes;
  }
}

TEST(OptionalContent, PrintEventAppliesEntriesByCategory) {
  CPDFOCProperties p;
  CPDFOCGroup* g = p.AddGroup(0);
  p.AddToOrder(*g, false, true);
  CPDFOCContUsage* u = p.AddUsage(*g);
  u->Print.reset(new CPDFOCContUsage::TPrint());
  u->Print->PrintState = 0;
  u->ViewState = 1;
  // A View entry whose categories include Print is applied for printing.
  ASSERT_EQ(p.AddToAppEvent(*g, aeView, oucView), 0);
  ASSERT_EQ(p.AppUsageCount(), 1);
  // The View bit stays set, so the same entry answers both events below: printing takes PrintState
  // 0 and turns the group off, viewing takes ViewState 1 and turns it on again.
  p.AppUsage(0)->Categories |= oucPrint;
  p.ApplyAppEvent(aePrint, false);
  EXPECT_FALSE(g->IsOn());
  p.ApplyAppEvent(aeView, true);
  EXPECT_TRUE(g->IsOn());
  ASSERT_NE(p.DefaultConfig()->ON, nullptr);
  // The result counts the deleted entries. With the last one gone, the group's usage and the AS
  // list are null, so u is not used after this call.
  EXPECT_EQ(p.DeleteAppEvents(false, aeView), 1);
  EXPECT_EQ(g->Usage, nullptr);
  EXPECT_EQ(p.DefaultConfig()->AS, nullptr);
}

TEST(OptionalContent, ConfigurationsAreNamed) {
  CPDFOCProperties p;
  p.AddConfig();
  p.EnsureDefaultConfig();
  p.AddConfig();
  // The default is the second: EnsureDefaultConfig made a new one.
  p.NameConfigs();
  // The number in a name is the position among all configurations, the default included, so the
  // third is Config2 and not Config1.
  ASSERT_EQ(p.ConfigCount(), 3);
  const char* expected[] = {"Config0", "Default", "Config2"};
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_STREQ(p.Config(i)->Name->Bytes(), expected[i]);
  CPDFOCProperties q;
  q.AddGroup(0);
  // Naming creates the default configuration when there are groups but no configuration yet.
  q.NameConfigs();
  ASSERT_NE(q.DefaultConfig(), nullptr);
  EXPECT_STREQ(q.DefaultConfig()->Name->Bytes(), "Default");
}

TEST(OptionalContent, PropertiesBytes) {
  {
    CPDF pdf;
    EXPECT_EQ(PropertiesBytes(pdf), "/OCProperties<</D<<>>/OCGs[]>>") << "no default configuration";
  }
  CPDF pdf;
  CPDFOCProperties& p = pdf.Doc().OptionalContent;
  CPDFOCGroup* g5 = p.AddGroup(0);
  CPDFOCGroup* g6 = p.AddGroup(0);
  CPDFOCGroup* g7 = p.AddGroup(0);
  CPDFOCGroup* unused = p.AddGroup(0);
  NumberGroups(p);
  for (CPDFOCGroup* g : {g5, g6, g7}) p.AddToOrder(*g, false, true);
  p.AddToOrder(*unused, false, false);  // OFF holds only a group not in use
  std::int32_t error = 0;
  DOCDRV::CString images;
  SetText(images, "Images");
  // A null parent starts the tree, and the returned array is the parent for later calls. The
  // labelled array becomes a nested one that opens with its text: [(Images)11 0 R 12 0 R].
  CPDFOCGroupArray* root = p.AddToDisplayTree(nullptr, g5, nullptr, error);
  CPDFOCGroupArray* sub = p.AddToDisplayTree(root, nullptr, &images, error);
  p.AddToDisplayTree(sub, g6, nullptr, error);
  p.AddToDisplayTree(sub, g7, nullptr, error);
  p.AddToDisplayTree(root, unused, nullptr, error);
  p.LockGroup(*unused);
  // /All is written without /Design as well.
  p.DefaultConfig()->Intent = oiAll;
  // From here on the writer leaves out group 13 wherever it was entered: in OCGs, in Order and in
  // OFF, which remains as an empty array. The lock set above leaves no entry at all.
  unused->ClearUsed();
  EXPECT_EQ(PropertiesBytes(pdf),
            "/OCProperties<</D<</Intent/All/Name(Default)/OFF[]/Order[10 0 R[(Images)11 0 R 12 0 R]]>>"
            "/OCGs[10 0 R 11 0 R 12 0 R]>>");
}

// /All is no group intent: a group writes Design (with View) or nothing.
TEST(OptionalContent, GroupIntentLeavesOutAll) {
  struct TCase {
    std::int32_t Flags;
    const char* Expected;
  };
  // View alone is the default intent in PDF, so the second row writes no /Intent; next to Design
  // it has to be named.
  const TCase cases[] = {
      {oiAll, "<</Type/OCG/Name()>>"},
      {oiView | oiAll, "<</Type/OCG/Name()>>"},
      {oiDesign | oiAll, "<</Type/OCG/Name()/Intent/Design>>"},
      {oiDesign | oiView | oiAll, "<</Type/OCG/Name()/Intent[/Design/View]>>"},
  };
  for (const TCase& c : cases) {
    CPDF pdf;
    writer_test::PrepareTable(pdf);
    CPDFOCGroup* g = pdf.Doc().OptionalContent.AddGroup(c.Flags);
    g->SetObjNum(10);
    DOCDRV::CStream out(256);
    g->WriteObject(pdf, out);
    const std::string bytes = writer_test::Bytes(out);
    // Each pattern ends with the dictionary's closing brackets, so the first two rows fail if any
    // /Intent follows the name.
    EXPECT_NE(bytes.find(c.Expected), std::string::npos) << c.Flags << ": " << bytes;
  }
}

TEST(OptionalContent, GroupAndMembershipObjectBytes) {
  CPDF pdf;
  writer_test::PrepareTable(pdf);
  CPDFOCProperties& p = pdf.Doc().OptionalContent;
  CPDFOCGroup* g = p.AddGroup(oiAll);
  CPDFOCGroup* h = p.AddGroup(oiDesign);
  NumberGroups(p);
  SetText(g->Name, "G");
  SetText(h->Name, "H");
  CPDFOCContUsage* u = p.AddUsage(*g);
  u->User.reset(new CPDFOCContUsage::TUser());
  // Type 1 is written as /Org, and the two names become an array. The Zoom record below has no
  // values set and still yields an empty dictionary.
  u->User->Type = 1;
  for (const char* name : {"Ann", "Bo"}) {
    u->User->Names.emplace_back(new DOCDRV::CString());
    SetText(*u->User->Names.back(), name);
  }
  u->Zoom.reset(new CPDFOCContUsage::TZoom());
  CPDFOCMD* md = p.AddMembership(ovNotSet);
  md->SetObjNum(20);
  md->Expression.reset(new CPDFOCMD::TExprLevel{{CPDFOCMD::opAnd, {g}, {}}});
  // Group g is now an operand on both levels, which is what puts writing each group once to the
  // test.
  md->Expression->front().Nested.push_back({1, {{CPDFOCMD::opOr, {h, g}, {}}}});
  DOCDRV::CStream out(256);
  md->WriteObject(pdf, out);
  const std::string bytes = writer_test::Bytes(out);
  EXPECT_NE(bytes.find("<</Type/OCMD/VE[/And 10 0 R[/Or 11 0 R 10 0 R]]>>"), std::string::npos) << bytes;
  // The groups follow their membership dictionary, each once.
  EXPECT_NE(bytes.find("<</Type/OCG/Name(G)/Usage<</User<</Type/Org/Name[(Ann)(Bo)]>>/Zoom<<>>>>>>"),
            std::string::npos) << bytes;
  EXPECT_NE(bytes.find("<</Type/OCG/Name(H)/Intent/Design>>"), std::string::npos) << bytes;
  // The second search starts one character past the first hit, so finding nothing means that
  // object 11 was written once.
  EXPECT_EQ(bytes.find("11 0 obj", bytes.find("11 0 obj") + 1), std::string::npos);

  // A User record with a Type the format does not have stops the writer.
  u->User->Type = 7;
  // The first write marked the group as written; without clearing the flag it would be passed over
  // and the bad Type never reached.
  g->ClearFlags(DOCDRV::CBaseObject::kWritten);
  DOCDRV::CStream again(256);
  EXPECT_THROW(g->WriteObject(pdf, again), DOCDRV::CDrvException);
}

} // namespace

}  // namespace optional_content_test
