// The field tree built by the creators: names, same-named widgets under one
// parent, groups, full-name lookup, duplicate names, flags of widgets and
// parents, and the errors of bad arguments.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "form_test_util.h"
#include "tarvoni/forms/pdf_field_errors.h"
#include "tarvoni/annotations/pdf_annot_types.h"
#include "tarvoni/forms/pdf_form_types.h"

namespace field_tree_test {

using namespace form_test;
namespace T = Tarvoni;
namespace Err = Tarvoni::FieldErr;

// Builds small forms through the creators of pdf, checks the handles, names, flags and error codes
// they give back, and in many tests reads the saved file again with pdftk or pikepdf. Handles
// count up from 0 in creation order, and a node that the engine adds by itself takes the next free
// one, which is why literal handles such as 2 appear below. SetUp begins the document, so a test
// body can create fields at once. Close has to come before any tool reads path. The sorting test
// builds documents of its own and leaves the fixture's alone.
class FieldTree : public FormDocument {
 protected:
  // One file per test: ctest runs the tests side by side.
  void SetUp() override {
    Begin(std::string("field_tree_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf");
  }
  // The text is built from the returned length, not up to a terminator. The length is used only if
  // the call set the pointer, so a field that yields no name gives an empty string whatever number
  // came back.
  std::string Name(std::int32_t field) {
    const char* name = nullptr;
    const std::int32_t n = pdf.GetFieldName(field, &name);
    return name ? std::string(name, static_cast<std::size_t>(n)) : std::string();
  }
};

TEST_F(FieldTree, SecondFieldOfOneNameMakesAParentOfBoth) {
  // The widgets keep the handles 0 and 1 they were created with. The common parent is made during
  // the second call and takes handle 2, so two creations leave three fields.
  const std::int32_t a = pdf.CreateTextField("total", -1, false, 0, 50, 700, 100, 20);
  const std::int32_t b = pdf.CreateTextField("total", -1, false, 0, 50, 650, 100, 20);
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 1);
  EXPECT_EQ(pdf.GetFieldCount(), 3);
  EXPECT_EQ(pdf.FindFieldA("total"), 2);
  EXPECT_EQ(pdf.GetFieldGroupType(2), T::ftGroup);
  EXPECT_EQ(pdf.GetFieldType(2), T::ftText);
  // The name has moved to node 2. The widgets stay reachable by handle, while a search for the
  // name now finds the parent.
  EXPECT_EQ(Name(a), "");
  EXPECT_EQ(Name(b), "");
  EXPECT_EQ(Name(2), "total");
  // The value lives on the parent: both widgets show it.
  ASSERT_EQ(pdf.SetTextFieldValueA(a, "42", nullptr, T::taRight), 0);
  T::TPDFField record{};
  // The value was set through a and is read through b, which shows that the two share it.
  ASSERT_EQ(pdf.GetField(b, &record), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(record.Value), static_cast<std::size_t>(record.ValLen)), "42");
  EXPECT_EQ(record.Parent, 2);
  Close();
  const std::vector<TDumpedField> fields = PdftkFields(path);
  // The reader sees one field with two widgets, not two fields of the same name.
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(First(fields[0], "FieldName"), "total");
  EXPECT_EQ(First(fields[0], "FieldValue"), "42");
}

// The length moves to the new parent with the value; the second widget's
// creator must not reset it.
TEST_F(FieldTree, MaximumLengthSurvivesASecondWidgetOfTheName) {
  const std::int32_t a = pdf.CreateTextField("code", -1, false, 0, 50, 700, 100, 20);
  ASSERT_EQ(pdf.SetMaxFieldLen(a, 10), 0);
  ASSERT_EQ(pdf.SetTextFieldValueA(a, "val", "def", T::taLeft), 0);
  // The length argument here is 0. If the creator stored it on the shared parent, the 10 set above
  // would be lost for both widgets.
  const std::int32_t b = pdf.CreateTextField("code", -1, false, 0, 50, 650, 100, 20);
  ASSERT_GE(b, 0);
  EXPECT_EQ(pdf.GetMaxFieldLen(a), 10);
  EXPECT_EQ(pdf.GetMaxFieldLen(b), 10);
  Close();
  const std::vector<TDumpedField> fields = PdftkFields(path);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(First(fields[0], "FieldMaxLength"), "10");
}

// Unlike a second field of the same name, where the first widget keeps its handle, here handle 0
// itself becomes the group "amount" and the first widget moves to handle 2. The new widget b still
// gets 1. A caller that keeps a as a parent handle can therefore go on using it as one.
TEST_F(FieldTree, AWidgetGivenAsParentHandsItsHandleToTheNewNode) {
  const std::int32_t a = pdf.CreateTextField("amount", -1, false, 0, 50, 700, 100, 20);
  const std::int32_t b = pdf.CreateTextField(nullptr, a, false, 0, 50, 650, 100, 20);
  ASSERT_EQ(b, 1);
  EXPECT_EQ(pdf.GetFieldGroupType(a), T::ftGroup);
  EXPECT_EQ(Name(a), "amount");
  EXPECT_EQ(pdf.GetFieldGroupType(2), T::ftText);
  EXPECT_EQ(pdf.FindFieldA("amount"), a);
  Close();
}

TEST_F(FieldTree, FullNamesWalkGroupsAndRestartAtTheTop) {
  const std::int32_t g = pdf.CreateGroupField("g", -1);
  const std::int32_t b = pdf.CreateTextField("b", g, false, 0, 50, 700, 100, 20);
  const std::int32_t inner = pdf.CreateGroupField("inner", g);
  const std::int32_t c = pdf.CreateCheckBox("c", "On", false, inner, 50, 650, 20, 20);
  ASSERT_GE(c, 0) << pdf.GetErrorMessage();
  // A lookup starts among the top-level fields, so plain "b" is not found although g has a kid of
  // that name. In "x.g.b" the unknown x does not end the search: it starts again at the top with g
  // and reaches b. A trailing period, as in "g.", finds nothing, although "g" alone is a group.
  struct TCase {
    const char* name;
    std::int32_t handle;
  } cases[] = {{"g.b", b}, {"b", -1}, {"g.inner.c", c}, {"x.g.b", b}, {"g.", -1}, {"g", g}, {"g.inner", inner}};
  for (const TCase& t : cases) EXPECT_EQ(pdf.FindFieldA(t.name), t.handle) << t.name;
  // The wide lookup takes 16-bit units, hence the cast from a u"" literal, and must reach the same
  // handle as the narrow one.
  EXPECT_EQ(pdf.FindFieldW(reinterpret_cast<const std::uint16_t*>(u"g.inner.c")), c);
  EXPECT_EQ(pdf.FindFieldA(""), Err::kNullString);
  Close();
  const std::vector<TDumpedField> fields = PdftkFields(path);
  EXPECT_NE(FindDumped(fields, "g.b"), nullptr);
  EXPECT_NE(FindDumped(fields, "g.inner.c"), nullptr);
}

TEST_F(FieldTree, BadArgumentsGiveClearErrorsAndLeaveTheFormAsItWas) {
  const std::int32_t text = pdf.CreateTextField("t", -1, false, 0, 50, 700, 100, 20);
  ASSERT_EQ(text, 0);
  // The calls run while this array is filled, in the order of its rows, before any result is
  // compared. The row for a handle past the end relies on that: it asks for the current field
  // count, which is the first unused handle at that moment.
  struct TCase {
    const char* what;
    std::int32_t got;
    std::int32_t want;
  } cases[] = {
      {"empty name", pdf.CreateTextField("", -1, false, 0, 50, 600, 100, 20), Err::kEmptyName},
      {"period", pdf.CreateTextField("a.b", -1, false, 0, 50, 600, 100, 20), Err::kPeriodInName},
      {"too small", pdf.CreateTextField("s", -1, false, 0, 50, 600, 3.99, 20), Err::kTooSmall},
      {"no parent", pdf.CreateTextField("p", 99, false, 0, 50, 600, 100, 20), Err::kNoParent},
      {"kind clash", pdf.CreateCheckBox("t", "On", false, -1, 50, 600, 20, 20), Err::kKindMismatch},
      {"kind clash under parent", pdf.CreateCheckBox("x", "On", false, text, 50, 600, 20, 20), Err::kKindMismatch},
      {"empty export value", pdf.CreateCheckBox("c", "", false, -1, 50, 600, 20, 20), Err::kEmptyExpValue},
      {"small radio", pdf.CreateRadioButton("r", "a", false, -1, 50, 600, 4.5, 20), Err::kTooSmall},
      {"no barcode record", pdf.CreateBarcodeField("b", -1, 50, 600, 100, 40, nullptr), Err::kNullPointer},
      {"invalid handle", pdf.GetFieldType(-1), Err::kInvalidHandle},
      {"handle past the end", pdf.GetFieldType(pdf.GetFieldCount()), Err::kInvalidHandle},
      {"orientation", pdf.SetFieldOrientation(text, 45), Err::kInvalidValue},
      {"highlight on text", pdf.SetFieldHighlightMode(text, T::hmPush), Err::kWrongFieldType},
      {"transparent text", pdf.SetFieldTextColor(0xFFFFFFF1u), Err::kTransparentText},
      {"colour type", pdf.SetFieldColor(text, 7, 0, 0), Err::kEnumUndefined},
  };
  for (const TCase& t : cases) EXPECT_EQ(t.got, t.want) << t.what;
  // Just the first text field is there, so none of the refused creators left a field or a
  // half-built parent behind.
  EXPECT_EQ(pdf.GetFieldCount(), 1);
  // Some bad values are corrected instead of refused: a length of -3 is stored as 0, and the
  // undefined alignment 9 reads back as 1. Both setters still return 0, so a caller cannot tell
  // from the result that its value was changed.
  EXPECT_EQ(pdf.SetMaxFieldLen(text, -3), 0);
  EXPECT_EQ(pdf.GetMaxFieldLen(text), 0);
  EXPECT_EQ(pdf.SetFieldTextAlign(text, 9), 0);
  EXPECT_EQ(pdf.GetFieldTextAlign(text), 1);
  EXPECT_EQ(pdf.EndPageEx("EndPage", true), 0);
  // A creator needs an open page for its widget; once the page has ended, even good arguments are
  // refused.
  EXPECT_EQ(pdf.CreateTextField("late", -1, false, 0, 50, 600, 100, 20), Err::kNoOpenPage);
  Close();
}

// A maximum length of any size is stored (a negative one as 0), by the
// creator and by SetMaxFieldLen; SetFieldColor takes any colour space (one
// other than RGB or CMYK is gray) and checks only the colour type.
TEST_F(FieldTree, AnyMaximumLengthAndColourSpaceIsStored) {
  const std::int32_t big = pdf.CreateTextField("big", -1, false, 1 << 30, 50, 700, 100, 20);
  const std::int32_t negative = pdf.CreateTextField("neg", -1, false, -5, 50, 650, 100, 20);
  ASSERT_GE(big, 0) << pdf.GetErrorMessage();
  ASSERT_GE(negative, 0) << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.GetMaxFieldLen(big), 1 << 30);
  EXPECT_EQ(pdf.GetMaxFieldLen(negative), 0);
  EXPECT_EQ(pdf.SetMaxFieldLen(negative, 1 << 25), 0);
  EXPECT_EQ(pdf.GetMaxFieldLen(negative), 1 << 25);
  struct TCase {
    std::int32_t space;
    std::int32_t want;
  } spaces[] = {{0, 0}, {3, 0}, {9, 0}, {-1, 0}};
  // The space comes back exactly as given, even 9 or -1, so the change to gray happens when the
  // file is written and not in the setter.
  for (const TCase& c : spaces) {
    EXPECT_EQ(pdf.SetFieldColor(big, T::fcBackColor, c.space, 0x123456u), c.want) << c.space;
    // Neither start value is one the loop expects back, so a getter that leaves its outputs
    // untouched fails the checks.
    std::int32_t space = -7;
    std::uint32_t value = 0;
    ASSERT_EQ(pdf.GetFieldColor(big, T::fcBackColor, &space, &value), 0) << c.space;
    EXPECT_EQ(space, c.space);
    EXPECT_EQ(value, 0x123456u);
  }
  // Here 9 is the colour type, which is checked, while the same number passed as a colour space in
  // the loop above.
  EXPECT_EQ(pdf.SetFieldColor(big, 9, 3, 0x123456u), Err::kEnumUndefined);
  EXPECT_EQ(pdf.SetFieldColor(big, T::fcTextColor, 3, 0x80u), 0);
  Close();
  // The colour of space 3 is written as gray; the lengths as given.
  const std::string facts = PythonFacts(
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "for f in pdf.Root.AcroForm.Fields:\n"
      "    print(str(f.T), int(f.get('/MaxLen', 0)), [float(x) for x in f.MK.BG] if '/MK' in f and '/BG' in f.MK else None)\n",
      path);
  // The background is the one from the last round of the loop, space -1 with 0x123456. Gray takes
  // the low byte: 0x56 is 86, and 86 / 255 gives 0.33725.
  EXPECT_NE(facts.find("big 1073741824 [0.33725]"), std::string::npos) << facts;
  EXPECT_NE(facts.find("neg 33554432"), std::string::npos) << facts;
}

// A radio group is never the kid of another radio group or of a check box:
// a second group of a taken name, or one given a button as parent, fails
// and leaves the form as it was. Buttons join a group through its handle.
TEST_F(FieldTree, ARadioGroupNeverJoinsAnotherGroupOrACheckBox) {
  const std::int32_t group = pdf.CreateRadioButton("r", "A", false, -1, 50, 700, 20, 20);
  ASSERT_EQ(group, 0);
  ASSERT_GE(pdf.CreateCheckBox("c", "On", false, -1, 50, 650, 20, 20), 0);
  const std::int32_t folder = pdf.CreateGroupField("g", -1);
  ASSERT_GE(folder, 0);
  // Names clash only among kids of the same parent, so a second group "r" is accepted inside g
  // although a top-level "r" exists.
  ASSERT_GE(pdf.CreateRadioButton("r", "A", false, folder, 50, 600, 20, 20), 0);
  // The count is taken before the array below runs the failing calls, so any field they left
  // behind would show up in the comparison.
  const std::int32_t count = pdf.GetFieldCount();
  struct TCase {
    const char* what;
    std::int32_t got;
  } cases[] = {
      {"name of a top-level group", pdf.CreateRadioButton("r", "B", false, -1, 80, 700, 20, 20)},
      {"name of a check box", pdf.CreateRadioButton("c", "B", false, -1, 80, 650, 20, 20)},
      {"a button as parent", pdf.CreateRadioButton("x", "B", false, group + 1, 80, 700, 20, 20)},
      {"name of a group in a group field", pdf.CreateRadioButton("r", "B", false, folder, 80, 600, 20, 20)},
  };
  for (const TCase& t : cases) EXPECT_EQ(t.got, Err::kKindMismatch) << t.what;
  EXPECT_EQ(pdf.GetFieldCount(), count);
  // A check box without a name, given the group's handle as parent, becomes a further button of
  // the group. It is created checked with the export value "B", which is why the group's value is
  // "B" in the file.
  ASSERT_GE(pdf.CreateCheckBox(nullptr, "B", true, group, 80, 700, 20, 20), 0);
  Close();
  const std::vector<TDumpedField> fields = PdftkFields(path);
  ASSERT_EQ(fields.size(), 4u);  // r, c, g and g.r
  EXPECT_NE(FindDumped(fields, "g"), nullptr);
  const TDumpedField* top = FindDumped(fields, "r");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(First(*top, "FieldValue"), "B");
  EXPECT_NE(FindDumped(fields, "c"), nullptr);
  EXPECT_NE(FindDumped(fields, "g.r"), nullptr);
}

TEST_F(FieldTree, DuplicateNamesAreFoundAfterRenaming) {
  const std::int32_t a = pdf.CreateTextField("one", -1, false, 0, 50, 700, 100, 20);
  const std::int32_t b = pdf.CreateTextField("two", -1, false, 0, 50, 650, 100, 20);
  // -1 means that no name occurs twice; otherwise the result is the handle of a field whose name
  // is already taken, here the later one, b.
  EXPECT_EQ(pdf.CheckFieldNames(), -1);
  // Renaming does not join fields the way a creator does: a and b are now two separate fields
  // named "one".
  ASSERT_EQ(pdf.SetFieldNameA(b, "one"), 0);
  EXPECT_EQ(pdf.CheckFieldNames(), b);
  EXPECT_EQ(pdf.SetFieldNameA(a, ""), Err::kNullString);
  Close();
}

TEST_F(FieldTree, FlagsCombineTheFieldAndTheWidgetWords) {
  const std::int32_t text = pdf.CreateTextField("f", -1, false, 0, 50, 700, 100, 20);
  EXPECT_EQ(pdf.GetFieldFlags(text), static_cast<std::int32_t>(T::ffPrint | T::ffDoNotSpellCheck));
  // Reset: the print flag and read-only stay; a bit the kind does not take is dropped.
  ASSERT_EQ(pdf.SetFieldFlags(text, T::ffPrint | T::ffReadOnly | T::ffNoToggleToOff, true), 0);
  EXPECT_EQ(pdf.GetFieldFlags(text), static_cast<std::int32_t>(T::ffPrint | T::ffReadOnly));
  // A radio button forwards its field flags to the group.
  const std::int32_t group = pdf.CreateRadioButton("r", "a", false, -1, 50, 600, 20, 20);
  ASSERT_GE(group, 0);
  // With false as the last argument the flag is added to those already set. The call goes to the
  // button, but the flag is then found on the group too.
  ASSERT_EQ(pdf.SetFieldFlags(group + 1, T::ffRequired, false), 0);
  EXPECT_EQ(pdf.GetFieldFlags(group) & T::ffRequired, static_cast<std::int32_t>(T::ffRequired));
  // The mask clears bits 3 to 8 before the comparison. What remains is the new flag together with
  // ffNoToggleToOff, which the call did not name and which was therefore kept.
  EXPECT_EQ(pdf.GetFieldFlags(group + 1) & ~0x1F8, static_cast<std::int32_t>(T::ffRequired | T::ffNoToggleToOff));
  // Signature fields take only the widget part.
  const std::int32_t sig = pdf.CreateSigField("s", -1, 300, 600, 100, 40);
  ASSERT_EQ(pdf.SetFieldFlags(sig, T::ffReadOnly | T::ffHidden, true), 0);
  EXPECT_EQ(pdf.GetFieldFlags(sig), static_cast<std::int32_t>(T::ffHidden));
  Close();
}

TEST_F(FieldTree, DeletedFieldsLeaveTheFileAndTheirParents) {
  const std::int32_t a = pdf.CreateTextField("pair", -1, false, 0, 50, 700, 100, 20);
  const std::int32_t b = pdf.CreateTextField("pair", -1, false, 0, 50, 650, 100, 20);
  const std::int32_t node = pdf.FindFieldA("pair");
  const std::int32_t keep = pdf.CreateTextField("keep", -1, false, 0, 50, 600, 100, 20);
  const std::int32_t sig1 = pdf.CreateSigField("s1", -1, 50, 500, 100, 40);
  const std::int32_t sig2 = pdf.CreateSigField("s2", -1, 200, 500, 100, 40);
  ASSERT_GE(sig2, 0);
  // The parent outlives this call because b still hangs below it. Deleting by name then removes
  // the parent and b with it.
  ASSERT_EQ(pdf.DeleteField(a), 0);
  EXPECT_EQ(pdf.FindFieldA("pair"), node);
  ASSERT_EQ(pdf.DeleteFieldEx("pair"), 0);
  EXPECT_EQ(pdf.FindFieldA("pair"), -1);
  EXPECT_EQ(pdf.DeleteField(b), 0);  // deleted with its parent; again is no error
  // An unknown name gives -1, the not-found result of the lookups, while a handle out of range is
  // an error code.
  EXPECT_EQ(pdf.DeleteFieldEx("nothing"), -1);
  EXPECT_EQ(pdf.DeleteField(99), Err::kInvalidHandle);
  ASSERT_EQ(pdf.DeleteField(sig1), 0);
  // Deleted widgets still count until the file is written: the two of "pair", keep, s1 and s2 make
  // 5. The parent of the pair has no widget and is not counted. Only keep and s2 reach the file.
  EXPECT_EQ(pdf.GetPageFieldCount(), 5);
  Close();
  const std::vector<TDumpedField> fields = PdftkFields(path);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_NE(FindDumped(fields, "keep"), nullptr);
  EXPECT_NE(FindDumped(fields, "s2"), nullptr);
  (void)keep;
}

// A deleted group keeps its kid list: its record still counts the kids,
// which are deleted with it and no longer name it as their parent.
TEST_F(FieldTree, DeletedGroupKeepsItsKids) {
  const std::int32_t group = pdf.CreateGroupField("g", -1);
  ASSERT_GE(group, 0);
  const std::int32_t k1 = pdf.CreateTextField("k1", group, false, 0, 50, 700, 100, 20);
  const std::int32_t k2 = pdf.CreateTextField("k2", group, false, 0, 50, 650, 100, 20);
  ASSERT_GE(k2, 0);
  ASSERT_EQ(pdf.DeleteField(group), 0) << pdf.GetErrorMessage();
  T::TPDFField record{};
  // A deleted field can still be read by its handle, so handles held by a caller do not shift or
  // become invalid through DeleteField.
  ASSERT_EQ(pdf.GetField(group, &record), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(record.Deleted, 1);
  EXPECT_EQ(record.KidCount, 2);
  for (const std::int32_t kid : {k1, k2}) {
    T::TPDFField r{};
    ASSERT_EQ(pdf.GetField(kid, &r), 0) << kid;
    EXPECT_EQ(r.Deleted, 1) << kid;
    EXPECT_EQ(r.Parent, -1) << kid;
  }
  Close();
  EXPECT_EQ(test_tools::RunTool("pdftk '" + path + "' dump_data_fields_utf8"), "");
}

// Sorting the page's widgets by their index keys orders /Annots, the tab
// order; widgets that share a key come in the order the sort swaps them
// into (the middle key taken as the pivot, swaps from both ends).
TEST_F(FieldTree, SortingByIndexOrdersThePagesWidgets) {
  struct TCase {
    std::vector<std::int32_t> keys;  // of the fields a, b, c, ... in turn
    const char* order;               // the names in /Annots afterwards
  };
  // In the second row the pivot is c with key 5. Swapping from both ends gives e,b,c,d,a and then
  // e,d,c,b,a. The left part e,d is swapped to d,e and the right part b,a to a,b, which makes
  // d,e,c,a,b. A stable sort would give d,a,b,c,e and fail here.
  const TCase cases[] = {
      {{30, 10, 20, 50, 40}, "b,c,a,e,d"},
      {{5, 5, 5, 2, 5}, "d,e,c,a,b"},
      {{7, 7, 7}, "c,b,a"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.order);
    T::CPDF doc;
    // The row's position in the array numbers the file, so the cases do not overwrite one another.
    // This works because c is a reference into cases, not a copy.
    const std::string file = engineobj_test::TmpPath(std::string("field_sort_") + std::to_string(&c - cases) + ".pdf");
    ASSERT_EQ(doc.CreateNewPDFA(file.c_str()), 0);
    ASSERT_EQ(doc.Append(), 0);
    ASSERT_GE(doc.SetFontA("Helvetica", 0, 10, false, 2), 0);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      names.push_back(std::string(1, static_cast<char>('a' + i)));
      const std::int32_t field =
          doc.CreateTextField(names.back().c_str(), -1, false, 0, 50, 700 - 30 * static_cast<double>(i), 100, 20);
      // Handles must equal the creation order, since the loop below uses record.Handle as an index
      // into names.
      ASSERT_EQ(field, static_cast<std::int32_t>(i));
      ASSERT_EQ(doc.SetFieldIndex(field, c.keys[i]), 0);
    }
    ASSERT_EQ(doc.SortFieldsByIndex(), 0) << doc.GetErrorMessage();
    std::string seen;
    for (std::size_t k = 0; k < c.keys.size(); ++k) {
      T::TPDFField record{};
      // The loop walks the page's widgets by position after the sort. The handle in each record
      // tells which field stands there.
      ASSERT_EQ(doc.GetPageField(0x40000000 + static_cast<std::int32_t>(k), &record), 0) << k;
      seen += (k ? "," : "") + names.at(static_cast<std::size_t>(record.Handle));
    }
    EXPECT_EQ(seen, c.order);
    ASSERT_EQ(doc.EndPageEx("EndPage", true), 0);
    ASSERT_EQ(doc.CloseFile(), 0) << doc.GetErrorMessage();
    ASSERT_TRUE(engineobj_test::QpdfCheck(file));
    // The order is checked a second time in the written file, which must be closed by then. print
    // ends its line, hence the newline added to the expected text.
    EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"import sys, pikepdf; "
                                  "pdf = pikepdf.open(sys.argv[1]); print(','.join(str(a.T) for a in pdf.pages[0].Annots))\" '" +
                                  file + "'"),
              std::string(c.order) + "\n");
  }
}

TEST_F(FieldTree, DeletingTheFormRemovesEveryWidget) {
  ASSERT_GE(pdf.CreateTextField("a", -1, false, 0, 50, 700, 100, 20), 0);
  // The page also gets a note, which is an annotation but not a form field.
  ASSERT_GE(pdf.TextAnnotA(300, 700, 20, 20, "me", "note", 0, false), 0);
  pdf.DeleteAcroForm();
  EXPECT_EQ(pdf.GetPageFieldCount(), 0);
  EXPECT_EQ(pdf.GetFieldCount(), 0);
  // Removing the whole form drops the handles too, unlike DeleteField, after which a field's
  // record can still be read.
  EXPECT_EQ(pdf.GetFieldType(0), Err::kInvalidHandle);
  Close();
  EXPECT_EQ(test_tools::RunTool("pdftk '" + path + "' dump_data_fields_utf8"), "");
  EXPECT_EQ(Count(test_tools::RunTool("qpdf --show-npages '" + path + "'"), "1"), 1u);
}

} // namespace field_tree_test
