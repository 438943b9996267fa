// A form with every field type and its options written into a file: qpdf
// checks it, pdftk and pypdf list every field with its name, type, flags,
// value and options, and poppler draws the values of text fields from the
// default appearances (NeedAppearances).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "form_test_util.h"
#include "rendered_page.h"
#include "tarvoni/forms/pdf_form_types.h"

namespace form_documents_test {

using namespace form_test;
namespace T = Tarvoni;

// A UTF-16 literal passed as the 16-bit units the wide setters take. Nothing is copied, so the
// text must outlive the call; string literals do.
const std::uint16_t* W(const char16_t* text) { return reinterpret_cast<const std::uint16_t*>(text); }

// The fields the tests below read back.
struct TForm {
  // Handles start at -1, which the check at the end of MakeEveryKind rejects, so a field that was
  // never created fails there.
  std::int32_t name = -1, notes = -1, agree = -1, color = -1, size = -1, sizes = -1, send = -1, sign = -1,
               group = -1, city = -1, code = -1;
};

class FormDocuments : public FormDocument {
 protected:
  // Call it between Begin and Close. It returns a value, so it can use only EXPECT_ macros:
  // ASSERT_ ones need a void function. A failed step therefore does not stop the later ones.
  TForm MakeEveryKind() {
    TForm f;
    EXPECT_GE(pdf.SetFontA("Helvetica", 0, 12, false, 2), 0);
    f.name = pdf.CreateTextField("name", -1, false, 40, 50, 700, 200, 24);
    EXPECT_EQ(pdf.SetTextFieldValueA(f.name, "Ada Lovelace", "nobody", T::taLeft), 0);
    EXPECT_EQ(pdf.SetFieldToolTipA(f.name, "Your full name"), 0);
    f.notes = pdf.CreateTextField("notes", -1, true, 0, 50, 600, 300, 80);
    EXPECT_EQ(pdf.SetTextFieldValueW(f.notes, W(u"Line one\rZweite Zeile \u00e4"), nullptr, T::taCenter), 0);
    f.agree = pdf.CreateCheckBox("agree", "Yes", true, -1, 50, 560, 16, 16);
    // The group starts with an unchecked "red" button. The next two are nameless check boxes with
    // the group as parent, and the checked one gives the group its value, "green".
    f.color = pdf.CreateRadioButton("color", "red", false, -1, 50, 520, 16, 16);
    EXPECT_GE(pdf.CreateCheckBox(nullptr, "green", true, f.color, 80, 520, 16, 16), 0);
    EXPECT_GE(pdf.CreateCheckBox(nullptr, "blue", false, f.color, 110, 520, 16, 16), 0);
    f.size = pdf.CreateComboBox("size", false, -1, 50, 470, 120, 20);
    EXPECT_EQ(pdf.AddValToChoiceFieldA(f.size, "S", "Small", false), 0);
    EXPECT_EQ(pdf.AddValToChoiceFieldA(f.size, "M", "Medium", true), 0);
    // Without an export value the option's text serves as its value: pdftk lists "M" for Medium
    // but "Large" here.
    EXPECT_EQ(pdf.AddValToChoiceFieldA(f.size, nullptr, "Large", false), 0);
    f.sizes = pdf.CreateListBox("sizes", true, -1, 200, 420, 120, 60);
    // This adds to the flags the list box already has. The expected 2621440 is 2097152 (multiple
    // selection) plus 524288 (sorted).
    EXPECT_EQ(pdf.SetFieldFlags(f.sizes, T::ffMultiSelect, false), 0);
    EXPECT_EQ(pdf.AddValToChoiceFieldA(f.sizes, nullptr, "One", true), 0);
    EXPECT_EQ(pdf.AddValToChoiceFieldA(f.sizes, nullptr, "Two", false), 0);
    EXPECT_EQ(pdf.AddValToChoiceFieldA(f.sizes, nullptr, "Three", true), 0);
    f.send = pdf.CreateButtonA("send", "Send", -1, 50, 380, 80, 24);
    f.sign = pdf.CreateSigField("sign", -1, 300, 100, 200, 50);
    f.group = pdf.CreateGroupField("address", -1);
    // As a child of the group the field is found under its full name, "address.city".
    f.city = pdf.CreateTextField("city", f.group, false, 0, 50, 300, 150, 20);
    EXPECT_EQ(pdf.SetTextFieldValueExA(f.city, "Berlin"), 0);
    // The braces zero the whole structure, so members not assigned below stay zero.
    T::TPDFBarcode barcode{};
    barcode.StructSize = sizeof(barcode);
    barcode.Symbology = "PDF417";
    barcode.ECC = 2;
    barcode.Resolution = 300;
    barcode.Width = barcode.Height = barcode.XSymWidth = barcode.XSymHeight = barcode.Version = 1;
    f.code = pdf.CreateBarcodeField("code", -1, 300, 200, 150, 60, &barcode);
    for (std::int32_t h : {f.name, f.notes, f.agree, f.color, f.size, f.sizes, f.send, f.sign, f.group, f.city, f.code})
      EXPECT_GE(h, 0) << pdf.GetErrorMessage();
    EXPECT_EQ(pdf.SetNeedAppearance(true), 0);
    return f;
  }
};

TEST_F(FormDocuments, EveryKindIsListedByPdftkAndPypdf) {
  Begin("form_every_kind.pdf");
  // The handles are not needed here: the tools find the fields by name in the closed file.
  MakeEveryKind();
  Close();

  const std::vector<TDumpedField> fields = PdftkFields(path);
  struct TExpect {
    const char* name;
    const char* type;
    const char* flags;
    const char* value;
  };
  // Flags are decimal sums of the PDF field flag bits: notes has 4194304 + 4096 (multiline) =
  // 4198400, and code adds 4 (no export) and 1 (read only) for 4198405. An empty flags or value
  // string means that entry is not compared.
  const TExpect expected[] = {
      {"name", "Text", "4194304", "Ada Lovelace"},
      {"notes", "Text", "4198400", "Line one\rZweite Zeile \u00e4"},
      {"agree", "Button", "0", "Yes"},
      {"color", "Button", "49152", "green"},
      {"size", "Choice", "131072", "M"},
      {"sizes", "Choice", "2621440", ""},
      {"send", "Button", "65536", ""},
      {"sign", "Signature", "", ""},
      {"address.city", "Text", "4194304", "Berlin"},
      {"code", "Text", "4198405", ""},
  };
  for (const TExpect& e : expected) {
    const TDumpedField* field = FindDumped(fields, e.name);
    // A missing field must end the test, as the pointer is used next. The lookups after the loop
    // rely on this too: name, notes and size are all in the table.
    ASSERT_NE(field, nullptr) << e.name;
    EXPECT_EQ(First(*field, "FieldType"), e.type) << e.name;
    if (*e.flags) {
      EXPECT_EQ(First(*field, "FieldFlags"), e.flags) << e.name;
    }
    if (*e.value) {
      EXPECT_EQ(First(*field, "FieldValue"), e.value) << e.name;
    }
  }
  EXPECT_EQ(First(*FindDumped(fields, "name"), "FieldNameAlt"), "Your full name");
  EXPECT_EQ(First(*FindDumped(fields, "name"), "FieldMaxLength"), "40");
  EXPECT_EQ(First(*FindDumped(fields, "name"), "FieldValueDefault"), "nobody");
  EXPECT_EQ(First(*FindDumped(fields, "notes"), "FieldJustification"), "Center");
  // The reference points into fields, which must stay alive while it is used.
  const std::vector<std::string>& sizeOptions = FindDumped(fields, "size")->at("FieldStateOption");
  EXPECT_NE(std::find(sizeOptions.begin(), sizeOptions.end(), "M"), sizeOptions.end());
  EXPECT_NE(std::find(sizeOptions.begin(), sizeOptions.end(), "Large"), sizeOptions.end());

  const std::string py = PypdfFields(path);
  // Each line is name, type, flags, value and options. Here size shows its option texts, not
  // export values, and sizes comes out sorted although "Two" was added before "Three".
  for (const char* line : {"name|/Tx|4194304|Ada Lovelace|", "agree|/Btn|0|/Yes|", "color|/Btn|49152|/green|",
                           "size|/Ch|131072|M|Small,Medium,Large", "sizes|/Ch|2621440|['One', 'Three']|One,Three,Two",
                           "send|/Btn|65536|None|", "address.city|/Tx|4194304|Berlin|"})
    EXPECT_NE(py.find(line), std::string::npos) << line << "\n" << py;
}

TEST_F(FormDocuments, PopplerDrawsTextValuesFromTheDefaultAppearance) {
  Begin("form_need_appearances.pdf");
  EXPECT_GE(pdf.SetFontA("Helvetica", 0, 20, false, 2), 0);
  const std::int32_t field = pdf.CreateTextField("big", -1, false, 0, 50, 600, 300, 40);
  ASSERT_GE(field, 0);
  ASSERT_EQ(pdf.SetTextFieldValueA(field, "WWWWWWWW", nullptr, T::taLeft), 0);
  ASSERT_EQ(pdf.SetNeedAppearance(true), 0);
  EXPECT_EQ(pdf.GetNeedAppearance(), 1);
  Close();
  // At 72 dpi a pixel is one point, so field coordinates can be sampled directly. With -singlefile
  // the output gets ".ppm" but no page number.
  test_tools::RunTool("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + path + "' '" + path + ".p'");
  const rendered_page::Raster page = rendered_page::ReadPPM(path + ".p.ppm");
  ASSERT_GT(page.width, 0);
  // Dark glyph pixels inside the rectangle, away from its border; none
  // beside it.
  int inside = 0, outside = 0;
  // The field spans 50 to 350 by 600 to 640, so this stays at least 5 points inside its edges.
  for (int x = 55; x < 340; ++x)
    for (int y = 605; y < 635; ++y)
      if (page.At(x, y).r < 128) ++inside;
  // Starts 50 points right of the field, at the same height.
  for (int x = 400; x < 550; ++x)
    for (int y = 605; y < 635; ++y)
      if (page.At(x, y).r < 128) ++outside;
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
}

} // namespace form_documents_test
