// Full field records and value queries: what the engine reports of each
// field agrees with what pdftk reads from the written file, records of the
// older versions stop at their own size, and bad requests fail clearly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "font_files.h"
#include "form_test_util.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "tarvoni/forms/pdf_field_errors.h"
#include "tarvoni/forms/pdf_form_types.h"

namespace field_records_test {

using namespace form_test;
namespace T = Tarvoni;

// Makes a zero-terminated 16-bit string comparable with plain literals. A null pointer gives an
// empty string, and each unit from 0x80 up becomes '?', so two different non-ASCII texts can
// compare equal; the expected texts here are plain ASCII.
std::string Utf8(const std::uint16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
  return out;
}

// Records carry a string as a narrow and a wide pointer. The wide one wins when it is set, and
// with both null the result is empty, so a test need not know which form the engine chose.
std::string Text(const char* a, const std::uint16_t* w) { return w ? Utf8(w) : a ? std::string(a) : std::string(); }

// StructSize tells the engine which version of the record the caller holds, so it has to be set
// before the call. The other bytes start at zero, which leaves the pointers null until the engine
// fills them.
T::TPDFFieldEx Record(std::int32_t version) {
  T::TPDFFieldEx r;
  std::memset(&r, 0, sizeof(r));
  r.StructSize = static_cast<std::int32_t>(T::FieldExVersionSize(version));
  return r;
}

// Each test gets a document named after itself, so the files of two tests do not collide. The font
// is set up front, and a fatal failure in SetUp keeps the test body from running. Tests that
// inspect the written file call Close() first and then hand path to an outside tool.
class FieldRecords : public FormDocument {
 protected:
  void SetUp() override {
    Begin(std::string("field_records_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf");
    ASSERT_GE(pdf.SetFontA("Helvetica", 0, 10, false, 2), 0);
  }
};

TEST_F(FieldRecords, FullRecordsAgreeWithPdftk) {
  const std::int32_t group = pdf.CreateGroupField("person", -1);
  const std::int32_t name = pdf.CreateTextField("name", group, false, 20, 50, 700, 200, 20);
  ASSERT_EQ(pdf.SetTextFieldValueA(name, "Ann Lee", "nobody", T::taRight), 0);
  ASSERT_EQ(pdf.SetFieldToolTipA(name, "Full name"), 0);
  const std::int32_t combo = pdf.CreateComboBox("colour", false, -1, 50, 650, 120, 20);
  ASSERT_EQ(pdf.AddValToChoiceFieldA(combo, "r", "Red", false), 0);
  ASSERT_EQ(pdf.AddValToChoiceFieldA(combo, "g", "Green", true), 0);
  const std::int32_t box = pdf.CreateCheckBox("agree", "Yes", true, -1, 50, 600, 15, 15);
  ASSERT_GE(box, 0);
  // Holds copies of the strings, because the comparison with pdftk comes after Close(), when the
  // record's pointers should no longer be relied on.
  struct TSeen {
    std::string uniqueName, value, tooltip;
    std::int32_t flags, type, kids;
  };
  std::vector<TSeen> seen;
  // The order matters: the checks at the end of the test address seen by position, with 0 the text
  // field, 1 the combo box, 2 the check box and 3 the group.
  for (std::int32_t h : {name, combo, box, group}) {
    T::TPDFFieldEx r = Record(T::kFieldExNewestVersion);
    ASSERT_EQ(pdf.GetFieldEx(h, &r), 0) << pdf.GetErrorMessage();
    EXPECT_EQ(r.Handle, h);
    seen.push_back({Text(r.UniqueNameA, r.UniqueNameW), Text(r.ValueA, r.ValueW), Text(r.ToolTipA, r.ToolTipW),
                    r.FieldFlags, r.FieldType, r.KidCount});
  }
  {
    T::TPDFFieldEx r = Record(T::kFieldExNewestVersion);
    ASSERT_EQ(pdf.GetFieldEx(name, &r), 0);
    EXPECT_EQ(r.MaxLen, 20);
    EXPECT_EQ(r.TextAlign, T::taRight);
    EXPECT_EQ(Text(r.DefValueA, r.DefValueW), "nobody");
    EXPECT_EQ(std::string(r.FieldFont), "Helvetica");
    ASSERT_NE(r.IParent, nullptr);
    T::TPDFFieldEx g = Record(T::kFieldExNewestVersion);
    ASSERT_EQ(pdf.GetFieldEx(group, &g), 0);
    ASSERT_EQ(g.KidCount, 1);
    // The parent and kid links have to agree: the text field points to a parent, and the group
    // lists it as its one kid. The group has no widget, hence page -1, while the text field sits
    // on page 1.
    EXPECT_NE(g.Kids[0], nullptr);
    EXPECT_EQ(r.KidCount, 0);
    EXPECT_EQ(g.PageNum, -1);
    EXPECT_EQ(r.PageNum, 1);
  }
  Close();
  const std::vector<TDumpedField> dumped = PdftkFields(path);
  for (const TSeen& s : seen) {
    if (s.type == T::ftGroup) continue;
    const TDumpedField* d = FindDumped(dumped, s.uniqueName);
    ASSERT_NE(d, nullptr) << s.uniqueName;
    // pdftk shows /Ff, with the kind bits the writer adds (combo, radio,
    // push button); the record's word carries the widget flags in bits 3 to 8.
    const std::int32_t written = std::atoi(First(*d, "FieldFlags").c_str());
    // Both words are stripped of what the other side lacks before they are compared. 0x38000 is
    // 0x8000 (radio) + 0x10000 (push button) + 0x20000 (combo), and 0x1F8 covers bits 3 to 8.
    EXPECT_EQ(written & ~0x38000, s.flags & ~0x1F8) << s.uniqueName;
    EXPECT_EQ(First(*d, "FieldValue"), s.value) << s.uniqueName;
    EXPECT_EQ(First(*d, "FieldNameAlt"), s.tooltip) << s.uniqueName;
  }
  EXPECT_EQ(seen[0].uniqueName, "person.name");
  EXPECT_EQ(seen[0].value, "Ann Lee");
  // "Green" was added as the selected entry, but the value of a choice field is the export value,
  // here "g".
  EXPECT_EQ(seen[1].value, "g");
  EXPECT_EQ(seen[3].kids, 1);
}

// Both records give a check box's state as its value ("Off" or the on
// state) and ZapfDingbats as its font; the full record exports the on
// state and counts the kids. Other fields name the font they draw with.
TEST_F(FieldRecords, RecordsNameCheckBoxStatesAndFieldFonts) {
  // DejaVu Sans is looked up through the search path, so its folder must be added before
  // SetFieldFontA names the font. A result of 0 would mean that no font was found there, and the
  // test stops at once.
  ASSERT_GT(pdf.AddFontSearchPathA(test_fonts::FontFolder("DejaVu Sans:style=Book"), false), 0);
  const std::int32_t on = pdf.CreateCheckBox("on", "Yes", true, -1, 50, 600, 15, 15);
  ASSERT_EQ(pdf.SetCheckBoxDefState(on, true), 0);
  const std::int32_t off = pdf.CreateCheckBox("off", "Yes", false, -1, 80, 600, 15, 15);
  const std::int32_t text = pdf.CreateTextField("text", -1, false, 0, 50, 700, 200, 20);
  ASSERT_GE(pdf.SetFieldFontA(text, "DejaVu Sans", 0, 12, true, 2), 0) << pdf.GetErrorMessage();
  struct TCase {
    std::int32_t field;
    const char *value, *font, *expValue, *defValue;
  };
  // The default state is separate from the current one: only the first box had SetCheckBoxDefState
  // called, so the second reports "Off" as its default. The unchecked box still exports "Yes",
  // since the export value names the on state and not the present one. The text field shows the
  // PostScript name, without the space.
  const TCase cases[] = {
      {on, "Yes", "ZapfDingbats", "Yes", "Yes"},
      {off, "Off", "ZapfDingbats", "Yes", "Off"},
      {text, "", "DejaVuSans", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.value);
    T::TPDFField f{};
    ASSERT_EQ(pdf.GetField(c.field, &f), 0);
    // The short record gives the value as an untyped pointer with a length, so the string is built
    // from both. A null pointer counts as an empty value, which is what the text field expects.
    EXPECT_EQ(f.Value ? std::string(static_cast<const char*>(f.Value), static_cast<std::size_t>(f.ValLen)) : "",
              c.value);
    EXPECT_STREQ(f.Font, c.font);
    T::TPDFFieldEx r = Record(T::kFieldExNewestVersion);
    ASSERT_EQ(pdf.GetFieldEx(c.field, &r), 0);
    EXPECT_EQ(Text(r.ValueA, r.ValueW), c.value);
    EXPECT_EQ(Text(r.ExpValueA, r.ExpValueW), c.expValue);
    EXPECT_EQ(Text(r.DefValueA, r.DefValueW), c.defValue);
    EXPECT_STREQ(r.FieldFont, c.font);
    EXPECT_EQ(r.ExpValCount, 0);
  }
  Close();
}

// A field without a default appearance of its own or of a parent draws
// with the form's: both records report its text colour and size.
TEST_F(FieldRecords, RecordsTakeTheTextColourAndSizeTheFieldDrawsWith) {
  // The default appearance is put on the form and not on the fields: font /Helv at 12 points and
  // pure red. The open page is ended before the import, and the fields are then looked up by name
  // because the import brings its own handles.
  const std::string source = SharedRecordForm("field_records_form_da_in.pdf", "", "/DA (/Helv 12 Tf 1 0 0 rg)");
  ASSERT_EQ(pdf.EndPage(), 0);
  ASSERT_TRUE(ImportForm(pdf, source)) << pdf.GetErrorMessage();
  for (const char* name : {"loner", "shared"}) {
    SCOPED_TRACE(name);
    const std::int32_t field = pdf.FindFieldA(name);
    ASSERT_GE(field, 0);
    T::TPDFField brief{};
    ASSERT_EQ(pdf.GetField(field, &brief), 0) << pdf.GetErrorMessage();
    EXPECT_EQ(brief.TextCS, 0);
    EXPECT_EQ(brief.TextColor, 0x0000FF);  // red in the low byte
    EXPECT_EQ(brief.FontSize, 12.0);
    EXPECT_STREQ(brief.Font, "Helvetica");
    T::TPDFFieldEx full = Record(4);
    ASSERT_EQ(pdf.GetFieldEx(field, &full), 0) << pdf.GetErrorMessage();
    EXPECT_EQ(full.TextColorSP, 0);
    EXPECT_EQ(full.TextColor, 0x0000FF);
    EXPECT_EQ(full.FontSize, 12.0);
  }
  Close();
}

// The short record has one colour space for the background and the border:
// the border colour is given in the background's space.
TEST_F(FieldRecords, ShortRecordGivesTheBorderInTheBackgroundsSpace) {
  struct TCase {
    std::int32_t backSpace;
    std::uint32_t back;
    std::int32_t borderSpace;
    std::uint32_t border, expected;
  };
  // Gray to RGB repeats the byte, so 0x80 becomes 0x808080; white in RGB becomes the single gray
  // byte 0xFF. The third case shows that nothing is converted when the spaces match.
  const TCase cases[] = {
      {0, 0x00FFFFFFu, 2, 0x80u, 0x00808080u},        // gray border, RGB background
      {2, 0xC0u, 0, 0x00FFFFFFu, 0xFFu},              // white RGB border, gray background
      {0, 0x00FFFFFFu, 0, 0x000000FFu, 0x000000FFu},  // same space: as set
  };
  double y = 700;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.border);
    // The name uses the case's index, taken from its address; this works only because c is a
    // reference into the array and not a copy. Lowering y inside the call puts each field 30 below
    // the last, from 670 down.
    const std::int32_t field = pdf.CreateTextField(("f" + std::to_string(&c - cases)).c_str(), -1, false, 0, 50, y -= 30, 100, 20);
    ASSERT_EQ(pdf.SetFieldColor(field, T::fcBackColor, c.backSpace, c.back), 0);
    ASSERT_EQ(pdf.SetFieldColor(field, T::fcBorderColor, c.borderSpace, c.border), 0);
    T::TPDFField f{};
    ASSERT_EQ(pdf.GetField(field, &f), 0);
    EXPECT_EQ(f.BackCS, c.backSpace);
    EXPECT_EQ(static_cast<std::uint32_t>(f.BackColor), c.back);
    EXPECT_EQ(static_cast<std::uint32_t>(f.BorderColor), c.expected);
  }
  Close();
}

TEST_F(FieldRecords, OlderVersionsStopAtTheirOwnSizeAndUnknownSizesFail) {
  const std::int32_t text = pdf.CreateTextField("t", -1, false, 0, 50, 700, 200, 20);
  for (std::int32_t version = 1; version <= T::kFieldExNewestVersion; ++version) {
    // The buffer is 16 bytes longer than the newest record and filled with 0xAB, so a write past
    // the declared size shows up as a changed byte. For older versions the check covers the newer
    // members too, and for the newest one just the 16 extra bytes.
    std::vector<unsigned char> bytes(sizeof(T::TPDFFieldEx) + 16, 0xAB);
    auto* r = reinterpret_cast<T::TPDFFieldEx*>(bytes.data());
    const std::size_t size = T::FieldExVersionSize(version);
    r->StructSize = static_cast<std::int32_t>(size);
    ASSERT_EQ(pdf.GetFieldEx(text, r), 0) << version;
    EXPECT_EQ(r->Handle, text);
    for (std::size_t i = size; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0xAB) << "version " << version << " byte " << i;
  }
  T::TPDFFieldEx bad = Record(4);
  // One byte more than version 1 must not be rounded to the nearest version: a size has to match a
  // known one exactly.
  bad.StructSize = static_cast<std::int32_t>(T::FieldExVersionSize(1)) + 1;
  EXPECT_EQ(pdf.GetFieldEx(text, &bad), T::kErrStructSize);
  EXPECT_EQ(pdf.GetFieldEx(text, nullptr), T::FieldErr::kNullPointer);
  // The record still has its bad size here, yet the handle error is reported, so the handle is
  // checked before the size.
  EXPECT_EQ(pdf.GetFieldEx(text + 1, &bad), T::FieldErr::kInvalidHandle);
  // Page fields: by widget position, and by annotation position.
  T::TPDFFieldEx r = Record(4);
  EXPECT_EQ(pdf.GetPageFieldEx(0, &r), 0);
  EXPECT_EQ(r.Handle, text);
  EXPECT_EQ(pdf.GetPageFieldEx(1, &r), T::FieldErr::kInvalidHandle);
  ASSERT_GE(pdf.TextAnnotA(300, 700, 20, 20, "me", "note", 0, false), 0);
  // The text field is annotation 0 and the note just added is annotation 1. The note exists on the
  // page but is no field, so the answer is -1.
  EXPECT_EQ(pdf.GetPageFieldEx(0x40000001, &r), -1);
  Close();
}

TEST_F(FieldRecords, ExportAndChoiceValuesByIndex) {
  const std::int32_t list = pdf.CreateListBox("list", false, -1, 50, 600, 120, 60);
  ASSERT_EQ(pdf.AddValToChoiceFieldA(list, "one", "First", false), 0);
  ASSERT_EQ(pdf.AddValToChoiceFieldA(list, "", "Second", true), 0);
  const char* value = nullptr;
  const char* exp = nullptr;
  // Starts as true so that the EXPECT_FALSE below proves the call wrote it. A choice field sets
  // the flag both ways, unlike a check box, which leaves it alone when unchecked.
  bool selected = true;
  ASSERT_EQ(pdf.GetFieldExpValueEx(list, 0, &value, &exp, &selected), 0);
  EXPECT_STREQ(value, "First");
  EXPECT_STREQ(exp, "one");
  EXPECT_FALSE(selected);
  ASSERT_EQ(pdf.GetFieldExpValueEx(list, 1, &value, &exp, &selected), 0);
  EXPECT_STREQ(value, "Second");
  EXPECT_STREQ(exp, "Second");  // without an export value the display text is exported
  EXPECT_TRUE(selected);
  EXPECT_EQ(pdf.GetFieldExpValueEx(list, 2, &value, &exp, &selected), T::FieldErr::kValueIndex);

  T::TPDFChoiceValue cv{};
  cv.StructSize = sizeof(cv);
  ASSERT_EQ(pdf.GetFieldChoiceValue(list, 0, &cv), 0);
  // The strings are built from their reported lengths, which checks pointer and length together: a
  // wrong length would cut "one" or add to it.
  EXPECT_EQ(std::string(cv.ExpValueA, static_cast<std::size_t>(cv.ExpValueLen)), "one");
  EXPECT_EQ(std::string(cv.ValueA, static_cast<std::size_t>(cv.ValueLen)), "First");
  EXPECT_EQ(cv.Selected, 0);
  cv.StructSize = sizeof(cv) - 4;
  EXPECT_EQ(pdf.GetFieldChoiceValue(list, 0, &cv), T::kErrStructSize);
  EXPECT_EQ(pdf.GetFieldChoiceValue(list, 0, nullptr), T::FieldErr::kNullPointer);
  // The right size is restored first, otherwise the call would stop at kErrStructSize and never
  // reach the check of the index.
  cv.StructSize = sizeof(cv);
  EXPECT_EQ(pdf.GetFieldChoiceValue(list, 9, &cv), T::FieldErr::kValueIndex);

  // A radio group: one export value per button.
  const std::int32_t a = pdf.CreateRadioButton("size", "small", false, -1, 50, 500, 15, 15);
  ASSERT_GE(a, 0);
  // The second button has no name of its own: it joins the field given as its parent and is told
  // apart by its on state "large". Buttons are indexed in the order they were made, so index 1 is
  // this one.
  ASSERT_GE(pdf.CreateCheckBox(nullptr, "large", true, a, 80, 500, 15, 15), 0);
  const std::int32_t group = pdf.FindFieldA("size");
  ASSERT_GE(group, 0);
  ASSERT_EQ(pdf.GetFieldExpValueEx(group, 1, &value, &exp, &selected), 0);
  EXPECT_STREQ(exp, "large");
  EXPECT_TRUE(selected);
  EXPECT_EQ(pdf.GetFieldExpValueEx(group, 2, &value, &exp, &selected), T::FieldErr::kValueIndex);
  Close();
}

// A check box or radio button reads as the state it shows: its on state
// when checked, else "Off", with its on state as the export value. The
// checked flag is set for a checked button and left as the caller had it
// otherwise.
TEST_F(FieldRecords, CheckBoxExportValuesReadAsTheirState) {
  const std::int32_t on = pdf.CreateCheckBox("on", "Yes", true, -1, 50, 700, 15, 15);
  const std::int32_t off = pdf.CreateCheckBox("off", "Sure", false, -1, 80, 700, 15, 15);
  const std::int32_t group = pdf.CreateRadioButton("size", "small", false, -1, 50, 650, 15, 15);
  ASSERT_GE(on, 0);
  ASSERT_GE(off, 0);
  ASSERT_GE(group, 0);
  ASSERT_GE(pdf.CreateCheckBox(nullptr, "large", true, group, 80, 650, 15, 15), 0);
  // The selected column is the real state of the button and not the flag expected back. It is used
  // to preset the caller's flag to the opposite, so every case ends with true, though for
  // different reasons.
  const struct {
    std::int32_t field, index;
    const char* value;
    const char* exp;
    bool selected;
  } cases[] = {{on, 0, "Yes", "Yes", true},
               {off, 0, "Off", "Sure", false},
               {group, 0, "Off", "small", false},
               {group, 1, "large", "large", true}};
  for (const auto& c : cases) {
    const char* value = nullptr;
    const char* exp = nullptr;
    bool selected = !c.selected;
    ASSERT_EQ(pdf.GetFieldExpValueEx(c.field, c.index, &value, &exp, &selected), 0) << c.exp;
    EXPECT_STREQ(value, c.value) << c.exp;
    EXPECT_STREQ(exp, c.exp);
    // Set from false when checked; true as it was when not.
    EXPECT_TRUE(selected) << c.exp;
  }
  Close();
}

// A check box without kids has one value: any index reads it.
TEST_F(FieldRecords, ABoxWithoutKidsAnswersAnyIndex) {
  const std::int32_t on = pdf.CreateCheckBox("on", "Yes", true, -1, 50, 700, 15, 15);
  const std::int32_t off = pdf.CreateCheckBox("off", "Sure", false, -1, 80, 700, 15, 15);
  ASSERT_GE(on, 0);
  ASSERT_GE(off, 0);
  const struct {
    std::int32_t field, index;
    const char* value;
    const char* exp;
  } cases[] = {{on, 5, "Yes", "Yes"}, {on, -1, "Yes", "Yes"}, {off, 5, "Off", "Sure"}};
  for (const auto& c : cases) {
    const char* value = nullptr;
    const char* exp = nullptr;
    bool selected = false;
    ASSERT_EQ(pdf.GetFieldExpValueEx(c.field, c.index, &value, &exp, &selected), 0)
        << c.exp << " " << c.index << ": " << pdf.GetErrorMessage();
    EXPECT_STREQ(value, c.value) << c.index;
    EXPECT_STREQ(exp, c.exp) << c.index;
    EXPECT_EQ(selected, c.field == on) << c.index;
  }
  Close();
}

// A check box answers its on state; a group answers by button, and an index
// past its buttons fails as for a choice field.
TEST_F(FieldRecords, CheckBoxesAnswerChoiceValueRecords) {
  const std::int32_t box = pdf.CreateCheckBox("agree", "Yes", true, -1, 50, 700, 15, 15);
  ASSERT_GE(box, 0);
  const std::int32_t a = pdf.CreateRadioButton("size", "small", false, -1, 50, 650, 15, 15);
  ASSERT_GE(a, 0);
  ASSERT_GE(pdf.CreateCheckBox(nullptr, "large", true, a, 80, 650, 15, 15), 0);
  const std::int32_t group = pdf.FindFieldA("size");
  ASSERT_GE(group, 0);
  struct TCase {
    std::int32_t field, index;
    const char* name;
    std::uint8_t selected;
  } cases[] = {{box, 0, "Yes", 1}, {group, 0, "small", 0}, {group, 1, "large", 1}};
  for (const TCase& c : cases) {
    T::TPDFChoiceValue cv{};
    cv.StructSize = sizeof(cv);
    ASSERT_EQ(pdf.GetFieldChoiceValue(c.field, c.index, &cv), 0) << c.name;
    EXPECT_EQ(Text(cv.ExpValueA, cv.ExpValueW), c.name);
    EXPECT_EQ(cv.ExpValueLen, static_cast<std::int32_t>(std::strlen(c.name)));
    // The value here is the button's on state even when it is not checked: "small" reads as
    // "small" with Selected 0, where GetFieldExpValueEx would give "Off". A caller of the choice
    // record has to look at Selected to learn the state.
    EXPECT_EQ(Text(cv.ValueA, cv.ValueW), c.name);
    EXPECT_EQ(cv.Selected, c.selected) << c.name;
  }
  T::TPDFChoiceValue cv{};
  cv.StructSize = sizeof(cv);
  EXPECT_EQ(pdf.GetFieldChoiceValue(group, 5, &cv), T::FieldErr::kValueIndex);
  // A single box accepts index 0 alone here, although GetFieldExpValueEx takes any index for the
  // same kind of field.
  EXPECT_EQ(pdf.GetFieldChoiceValue(box, 1, &cv), T::FieldErr::kValueIndex);
  Close();
}

// A parent made for two widgets of one name reports itself as a group and
// keeps its class as the group type.
TEST_F(FieldRecords, WidgetlessParentReportsGroupAsFieldType) {
  // The second field of the same name leads to a parent that holds the name for both widgets, and
  // FindFieldA then returns that parent. It has no widget, so FieldType says group, and GroupType
  // is the only place that still tells it holds text.
  ASSERT_GE(pdf.CreateTextField("m", -1, false, 0, 50, 700, 100, 20), 0);
  ASSERT_GE(pdf.CreateTextField("m", -1, false, 0, 50, 650, 100, 20), 0);
  const std::int32_t parent = pdf.FindFieldA("m");
  ASSERT_GE(parent, 0);
  T::TPDFFieldEx r = Record(T::kFieldExNewestVersion);
  ASSERT_EQ(pdf.GetFieldEx(parent, &r), 0);
  EXPECT_EQ(r.FieldType, T::ftGroup);
  EXPECT_EQ(r.GroupType, T::ftText);
  T::TPDFFieldEx w = Record(T::kFieldExNewestVersion);
  // Handle 0 is the first field created, and it keeps that handle after the parent is made. For a
  // widget the two types agree.
  ASSERT_EQ(pdf.GetFieldEx(0, &w), 0);
  EXPECT_EQ(w.FieldType, T::ftText);
  EXPECT_EQ(w.GroupType, T::ftText);
  Close();
}

TEST_F(FieldRecords, TextValuesComeFromTheSameKindParent) {
  const std::int32_t first = pdf.CreateTextField("city", -1, false, 0, 50, 700, 200, 20);
  const std::int32_t second = pdf.CreateTextField("city", -1, false, 0, 50, 650, 200, 20);
  ASSERT_GE(second, 0);
  // The value is set through the first field only and read back through the second, which works
  // because both widgets share one parent. The wide flags start at -1, so the 0 checked below
  // shows that the call wrote it and that the text is narrow.
  ASSERT_EQ(pdf.SetTextFieldValueA(first, "Oslo", "Bergen", T::taLeft), 0);
  const void* value = nullptr;
  const void* def = nullptr;
  std::int32_t valueWide = -1, defWide = -1;
  ASSERT_EQ(pdf.GetTextFieldValue(second, &value, &valueWide, &def, &defWide), 0);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(valueWide, 0);
  EXPECT_STREQ(static_cast<const char*>(value), "Oslo");
  EXPECT_STREQ(static_cast<const char*>(def), "Bergen");
  const std::int32_t box = pdf.CreateCheckBox("c", "Yes", false, -1, 50, 600, 15, 15);
  EXPECT_EQ(pdf.GetTextFieldValue(box, &value, &valueWide, &def, &defWide), T::FieldErr::kNotTextField);
  // Handles count from 0, so the field count is the first handle that does not exist.
  EXPECT_EQ(pdf.GetTextFieldValue(pdf.GetFieldCount(), &value, &valueWide, &def, &defWide),
            T::FieldErr::kInvalidHandle);
  Close();
  EXPECT_EQ(First(*FindDumped(PdftkFields(path), "city"), "FieldValue"), "Oslo");
}

TEST_F(FieldRecords, ModificationDateOfAFieldIsRecordedAndWritten) {
  const std::int32_t text = pdf.CreateTextField("dated", -1, false, 0, 50, 700, 200, 20);
  // A date in the middle of the year keeps the year at 2000 whatever time zone offset is applied
  // when it is turned into text, so the checks below compare the year alone.
  constexpr std::uint32_t kMidYear2000 = 962409600;  // 2000-07-01 00:00 UTC
  ASSERT_EQ(pdf.SetAnnotOrFieldDate(text, true, 1, kMidYear2000), 0) << pdf.GetErrorMessage();
  // The code is written as an unsigned literal with its top bit set, so the cast is needed to
  // compare it with the negative 32-bit result.
  EXPECT_EQ(pdf.SetAnnotOrFieldDate(text, true, 0, kMidYear2000), static_cast<std::int32_t>(0xFBFFFEA7u));
  EXPECT_EQ(pdf.SetAnnotOrFieldDate(text + 1, true, 1, kMidYear2000), T::FieldErr::kInvalidHandle);
  T::TPDFFieldEx r = Record(3);
  ASSERT_EQ(pdf.GetFieldEx(text, &r), 0);
  ASSERT_NE(r.ModDate, nullptr);
  EXPECT_EQ(std::string(r.ModDate).substr(0, 6), "D:2000");
  Close();
  // The QDF form leaves streams uncompressed, and without object streams the field's dictionary
  // stands as plain text in the output, where a simple search can find its /M entry.
  const std::string qdf = test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' -");
  EXPECT_NE(qdf.find("/M (D:2000"), std::string::npos);
}

} // namespace field_records_test
