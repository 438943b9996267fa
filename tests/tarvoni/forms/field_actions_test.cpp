// Actions that name fields: hide actions and the field lists of reset-form
// and submit-form actions, as written (read back with pypdf) and as the
// engine reports them; deleting the form leaves no list naming freed fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "form_test_util.h"
#include "tarvoni/api/navigation_errors.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "tarvoni/api/pdf_form_action_types.h"
#include "tarvoni/forms/pdf_field_errors.h"
#include "tarvoni/navigation/pdf_action_list.h"

namespace field_actions_test {

using namespace form_test;
namespace T = Tarvoni;

// The mouse-up actions of the push button "go": one line per action in the
// order a viewer runs them (each action, then its /Next: one action or an
// array, depth first), "S|Hide|field names|Flags|F".
std::string ButtonActions(const std::string& path) {
  const std::string script =
      "import sys\n"
      "from pypdf import PdfReader\n"
      "r = PdfReader(sys.argv[1])\n"
      "for f in r.trailer['/Root']['/AcroForm']['/Fields']:\n"
      "    f = f.get_object()\n"
      "    if f.get('/T') != 'go': continue\n"
      "    todo = [f['/A']]\n"
      "    while todo:\n"
      "        a = todo.pop().get_object()\n"
      "        names = a.get('/T') if a['/S'] == '/Hide' else a.get('/Fields')\n"
      "        if names is not None and not isinstance(names, list): names = [names]\n"
      "        names = ','.join(n.get_object()['/T'] for n in names) if names else ''\n"
      "        spec = a.get('/F')\n"
      "        url = spec.get_object().get('/F') if spec is not None else ''\n"
      "        print('%s|%s|%s|%s|%s' % (a['/S'], a.get('/H', a.get('/Hide', '')), names, a.get('/Flags', 0), url))\n"
      "        n = a.get('/Next')\n"
      "        n = n.get_object() if n is not None else None\n"
      "        todo.extend(reversed(n) if isinstance(n, list) else [n] if n is not None else [])\n";
  return test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "'");
}

class FieldActions : public FormDocument {
 protected:
  void SetUp() override {
    Begin(std::string("field_actions_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf");
    ASSERT_GE(pdf.SetFontA("Helvetica", 0, 10, false, 2), 0);
    a = pdf.CreateTextField("a", -1, false, 0, 50, 700, 150, 20);
    b = pdf.CreateTextField("b", -1, false, 0, 50, 650, 150, 20);
    button = pdf.CreateButtonA("go", "Go", -1, 50, 600, 60, 20);
    ASSERT_GE(button, 0);
  }
  std::int32_t a = -1, b = -1, button = -1;
};

TEST_F(FieldActions, FieldListsAreWrittenAndReadBack) {
  const std::int32_t hide = pdf.CreateHideAction(a, true);
  ASSERT_GE(hide, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.AddFieldToHideAction(hide, b), 0);
  ASSERT_EQ(pdf.AddFieldToHideAction(hide, b), 0);  // listed once
  const std::int32_t reset = pdf.CreateResetAction();
  ASSERT_EQ(pdf.AddFieldToFormAction(reset, a, true), 0);
  ASSERT_EQ(pdf.AddFieldToFormAction(reset, a, false), 0);  // listed twice, the last call excludes
  const std::int32_t submit = pdf.CreateSubmitAction(4, "https://example.org/form");
  ASSERT_EQ(pdf.AddFieldToFormAction(submit, b, true), 0);

  T::TPDFResetFormAction r{};
  r.StructSize = sizeof(r);
  ASSERT_EQ(pdf.GetResetAction(reset, &r), 0);
  EXPECT_EQ(r.FieldsCount, 2);
  EXPECT_EQ(r.Include, 0);
  T::TPDFSubmitFormAction s{};
  s.StructSize = sizeof(s);
  ASSERT_EQ(pdf.GetSubmitAction(submit, &s), 0);
  EXPECT_EQ(s.FieldsCount, 1);
  EXPECT_EQ(s.Flags, 4);
  EXPECT_STREQ(s.URL, "https://example.org/form");
  EXPECT_EQ(s.CharSet, nullptr);
  // The field handles of both lists are the same objects for the same field.
  T::TPDFResetFormAction other{};
  other.StructSize = sizeof(other);
  const std::int32_t reset2 = pdf.CreateResetAction();
  ASSERT_EQ(pdf.AddFieldToFormAction(reset2, b, true), 0);
  ASSERT_EQ(pdf.GetResetAction(reset2, &other), 0);
  EXPECT_EQ(other.Fields[0], s.Fields[0]);

  for (std::int32_t action : {hide, reset, submit})
    ASSERT_EQ(pdf.AddActionToObj(T::otFieldObj, T::oeOnMouseUp, action, button), 0) << pdf.GetErrorMessage();
  Close();
  const std::string written = ButtonActions(path);
  EXPECT_NE(written.find("/Hide||a,b|0|"), std::string::npos) << written;
  EXPECT_NE(written.find("/ResetForm||a,a|1|"), std::string::npos) << written;
  EXPECT_NE(written.find("/SubmitForm||b|4|https://example.org/form"), std::string::npos) << written;
}

TEST_F(FieldActions, BadHandlesAndKindsFailClearly) {
  const std::int32_t hide = pdf.CreateHideAction(a, false);
  const std::int32_t reset = pdf.CreateResetAction();
  const std::int32_t submit = pdf.CreateSubmitAction(0, "https://example.org/");
  const std::int32_t bad = pdf.GetFieldCount();
  EXPECT_EQ(pdf.CreateHideAction(bad, true), T::FieldErr::kInvalidHandle);
  EXPECT_EQ(pdf.AddFieldToFormAction(reset, bad, true), T::FieldErr::kInvalidFieldHandle);
  EXPECT_EQ(pdf.AddFieldToFormAction(999, a, true), T::NavErr::kInvalidActionHandle);
  EXPECT_EQ(pdf.AddFieldToFormAction(hide, a, true), DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 248));
  EXPECT_EQ(pdf.AddFieldToHideAction(reset, a), T::NavErr::kInvalidActionHandle);
  EXPECT_EQ(pdf.AddFieldToHideAction(hide, bad), T::FieldErr::kInvalidFieldHandle);
  T::TPDFResetFormAction r{};
  r.StructSize = sizeof(r) - 1;
  EXPECT_EQ(pdf.GetResetAction(reset, &r), T::kErrStructSize);
  EXPECT_EQ(pdf.GetResetAction(reset, nullptr), T::FieldErr::kNullPointer);
  r.StructSize = sizeof(r);
  EXPECT_EQ(pdf.GetResetAction(submit, &r), T::FieldErr::kInvalidHandle);
  EXPECT_EQ(pdf.GetResetAction(999, &r), T::FieldErr::kInvalidHandle);
  T::TPDFSubmitFormAction s{};
  s.StructSize = sizeof(s);
  EXPECT_EQ(pdf.GetSubmitAction(reset, &s), T::FieldErr::kInvalidHandle);
  Close();
}

TEST_F(FieldActions, DeletingTheFormEmptiesTheFieldLists) {
  const std::int32_t hide = pdf.CreateHideAction(a, true);
  const std::int32_t reset = pdf.CreateResetAction();
  ASSERT_EQ(pdf.AddFieldToFormAction(reset, b, true), 0);
  ASSERT_EQ(pdf.AddActionToObj(T::otPageObj, T::oeOnOpen, hide, 1), 0) << pdf.GetErrorMessage();
  pdf.DeleteAcroForm();
  T::TPDFResetFormAction r{};
  r.StructSize = sizeof(r);
  ASSERT_EQ(pdf.GetResetAction(reset, &r), 0);
  EXPECT_EQ(r.FieldsCount, 0);
  Close();
  const std::string info = test_tools::RunTool("qpdf --show-npages '" + path + "'");
  EXPECT_EQ(info, "1\n");
}

// A deleted field leaves the lists of every reset, submit and hide action;
// a hide action left without fields goes from the button's chain and from
// the page's open event, and is never written as "/T[]".
TEST_F(FieldActions, DeletingAFieldTakesItOutOfEveryActionAndDropsEmptiedHideActions) {
  const std::int32_t reset = pdf.CreateResetAction();
  ASSERT_EQ(pdf.AddFieldToFormAction(reset, a, true), 0);
  ASSERT_EQ(pdf.AddFieldToFormAction(reset, b, true), 0);
  const std::int32_t hideA = pdf.CreateHideAction(a, true);
  const std::int32_t hideBoth = pdf.CreateHideAction(a, false);
  ASSERT_EQ(pdf.AddFieldToHideAction(hideBoth, b), 0);
  const std::int32_t submit = pdf.CreateSubmitAction(4, "https://example.org/form");
  ASSERT_EQ(pdf.AddFieldToFormAction(submit, a, true), 0);
  ASSERT_EQ(pdf.AddFieldToFormAction(submit, b, true), 0);
  for (std::int32_t action : {reset, hideA, hideBoth, submit})
    ASSERT_EQ(pdf.AddActionToObj(T::otFieldObj, T::oeOnMouseUp, action, button), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.AddActionToObj(T::otPageObj, T::oeOnOpen, hideA, 1), 0) << pdf.GetErrorMessage();
  // The hide action alone on the page's close event leaves nothing behind.
  const std::int32_t hideOnClose = pdf.CreateHideAction(a, true);
  ASSERT_EQ(pdf.AddActionToObj(T::otPageObj, T::oeOnClose, hideOnClose, 1), 0) << pdf.GetErrorMessage();

  ASSERT_EQ(pdf.DeleteField(a), 0) << pdf.GetErrorMessage();
  T::TPDFResetFormAction r{};
  r.StructSize = sizeof(r);
  ASSERT_EQ(pdf.GetResetAction(reset, &r), 0);
  EXPECT_EQ(r.FieldsCount, 1);
  T::TPDFSubmitFormAction s{};
  s.StructSize = sizeof(s);
  ASSERT_EQ(pdf.GetSubmitAction(submit, &s), 0);
  EXPECT_EQ(s.FieldsCount, 1);
  EXPECT_EQ(r.Fields[0], s.Fields[0]) << "both lists keep the field b";
  Close();
  const std::string written = ButtonActions(path);
  EXPECT_EQ(written, "/ResetForm||b|0|\n/Hide|False|b|0|\n/SubmitForm||b|4|https://example.org/form\n");
  // The page's close event ran the emptied hide action alone: it is gone.
  // Its open event ran that hide action with the actions the button's chain
  // appended after it (actions are shared): the next hide action leads now.
  const std::string page = test_tools::RunTool(
      "/usr/bin/python3 -c \"import sys; from pypdf import PdfReader; "
      "aa = PdfReader(sys.argv[1]).pages[0]['/AA']; print(sorted(aa.keys()), aa['/O']['/S'], "
      "aa['/O']['/Next']['/S'])\" '" + path + "'");
  EXPECT_EQ(page, "['/O'] /Hide /SubmitForm\n");
  const std::string qdf = test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' -");
  EXPECT_EQ(qdf.find("/T []"), std::string::npos);
}

// Deleting a group takes the group out of the actions, not its kids: a
// hide action that names only a kid stays the button's action.
TEST_F(FieldActions, DeletingAGroupLeavesTheActionsOfItsKids) {
  const std::int32_t group = pdf.CreateGroupField("h", -1);
  ASSERT_GE(group, 0);
  const std::int32_t kid = pdf.CreateTextField("hk", group, false, 0, 250, 700, 100, 20);
  ASSERT_GE(kid, 0);
  const std::int32_t hide = pdf.CreateHideAction(kid, true);
  ASSERT_GE(hide, 0);
  ASSERT_EQ(pdf.AddActionToObj(T::otFieldObj, T::oeOnMouseUp, hide, button), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.DeleteField(group), 0) << pdf.GetErrorMessage();
  Close();
  // The deleted kid is not written, so the action hides no field.
  EXPECT_EQ(ButtonActions(path), "/Hide|||0|\n");
}

// A click runs the field's own action (/A), the other events are its
// additional actions; a widget below a field of its kind passes its actions
// to that field; a field is calculated once however many calculate actions
// it runs.
TEST_F(FieldActions, ActionsGoWhereTheirEventsBelong) {
  // A second widget named "a" makes "a" a parent of two widgets.
  const std::int32_t kid = pdf.CreateTextField("a", -1, false, 0, 250, 700, 150, 20);
  ASSERT_GE(kid, 0) << pdf.GetErrorMessage();
  struct TCase {
    std::int32_t event, field;
  };
  const TCase cases[] = {
      {T::oeOnMouseUp, button}, {T::oeOnCalc, b}, {T::oeOnCalc, b}, {T::oeOnMouseUp, kid}, {T::oeOnFormat, kid},
  };
  for (const TCase& c : cases) {
    const std::int32_t action = pdf.CreateJavaScriptActionA("app.alert(1);");
    ASSERT_GE(action, 0);
    ASSERT_EQ(pdf.AddActionToObj(T::otFieldObj, c.event, action, c.field), 0) << pdf.GetErrorMessage();
  }
  Close();
  // Per field (kids below their parent): the length of its /A chain and
  // each /AA entry with the length of its chain; then the calculation order.
  const std::string script =
      "import sys, pikepdf\n"
      "form = pikepdf.open(sys.argv[1]).Root.AcroForm\n"
      "def chain(a):\n"
      "    n = 0\n"
      "    while a is not None:\n"
      "        n, a = n + 1, a.get('/Next')\n"
      "    return n\n"
      "lines = []\n"
      "def show(f, name):\n"
      "    aa = f.get('/AA', {})\n"
      "    lines.append('%s %d %s' % (name, chain(f.get('/A')), ','.join('%s%d' % (k, chain(aa[k])) for k in sorted(aa.keys()))))\n"
      "    for k in f.get('/Kids', []):\n"
      "        show(k, name + '.kid')\n"
      "for f in form.Fields:\n"
      "    show(f, str(f.T))\n"
      "print('\\n'.join(sorted(lines)))\n"
      "print('CO', ','.join(str(f.T) for f in form.get('/CO', [])))\n";
  EXPECT_EQ(PythonFacts(script, path),
            "a 1 /F1\n"
            "a.kid 0 \n"
            "a.kid 0 \n"
            "b 0 /C2\n"
            "go 1 \n"
            "CO b\n");
}

// The scripts an XFA form brings to check the viewer's version go with the
// XFA data; the document's own scripts stay.
TEST_F(FieldActions, DeletingTheXFAFormRemovesItsVersionCheckScripts) {
  for (const char* name : {"!ADBE::0100_VersChkStrings", "!ADBE::0100_VersChkVars",
                           "!ADBE::0200_VersChkCode_XFACheck", "own"})
    ASSERT_GE(pdf.AddJavaScriptA(name, "app.alert(1);"), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.GetJavaScriptCount(), 4);
  pdf.DeleteXFAForm();
  EXPECT_EQ(pdf.GetJavaScriptCount(), 1);
  Close();
  const std::string qdf = test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' -");
  EXPECT_EQ(qdf.find("VersChk"), std::string::npos);
  EXPECT_NE(qdf.find("(own)"), std::string::npos);

  // Without other scripts the tree goes.
  T::CPDF only;
  const std::string file = engineobj_test::TmpPath("field_actions_xfa_only.pdf");
  ASSERT_EQ(only.CreateNewPDFA(file.c_str()), 0);
  ASSERT_EQ(only.Append(), 0);
  ASSERT_GE(only.AddJavaScriptA("!ADBE::0100_VersChkVars", "var v = 1;"), 0);
  only.DeleteXFAForm();
  EXPECT_EQ(only.GetJavaScriptCount(), 0);
  ASSERT_EQ(only.EndPageEx("EndPage", true), 0);
  ASSERT_EQ(only.CloseFile(), 0);
  EXPECT_EQ(test_tools::RunTool("qpdf --qdf --object-streams=disable '" + file + "' -").find("/JavaScript"),
            std::string::npos);
}

// The actions a deleted field ran stay where the document uses them too:
// actions belong to the document, and the open action and the chain of a
// bookmark's action still run the action the field ran.
TEST_F(FieldActions, DeletedFieldLeavesItsActionsToTheDocument) {
  const std::int32_t shared = pdf.CreateURIAction("http://shared.example/");
  const std::int32_t kept = pdf.CreateURIAction("http://kept.example/");
  ASSERT_GE(shared, 0);
  ASSERT_GE(kept, 0);
  ASSERT_EQ(pdf.AddActionToObj(T::otFieldObj, T::oeOnMouseUp, shared, a), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.AddActionToObj(T::otCatalogObj, T::oeOnOpen, shared, 0), 0) << pdf.GetErrorMessage();
  const std::int32_t bookmark = pdf.AddBookmarkA("mark", -1, 1, false);
  ASSERT_GE(bookmark, 0);
  ASSERT_EQ(pdf.AddActionToObj(T::otBookmarkObj, T::oeOnMouseUp, kept, bookmark), 0) << pdf.GetErrorMessage();
  // The bookmark's action runs the field's action next.
  ASSERT_EQ(pdf.AddActionToObj(T::otActionObj, T::oeOnMouseUp, kept, shared), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.DeleteField(a), 0) << pdf.GetErrorMessage();
  Close();
  const std::string script =
      "import sys\n"
      "from pypdf import PdfReader\n"
      "root = PdfReader(sys.argv[1]).trailer['/Root']\n"
      "print('open', root['/OpenAction'].get_object()['/URI'])\n"
      "a = root['/Outlines']['/First'].get_object()['/A'].get_object()\n"
      "print('mark', a['/URI'], a['/Next'].get_object()['/URI'])\n";
  const std::string seen =
      test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "'");
  EXPECT_EQ(seen, "open http://shared.example/\nmark http://kept.example/ http://shared.example/\n");
}

} // namespace field_actions_test
