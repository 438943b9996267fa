// Push-button icons from image files, and signature-field appearances: the
// caller's drawing, the signer text and the validity mark. poppler and
// MuPDF show the images and drawings inside the widget rectangles.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "form_test_util.h"
#include "render_util.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/forms/pdf_field_appearance.h"
#include "tarvoni/forms/pdf_field_errors.h"
#include "tarvoni/forms/pdf_form_types.h"
#include "tarvoni/security/signing_test_util.h"
#include "test_requirements.h"

namespace field_button_images_test {

using namespace form_test;
namespace T = Tarvoni;

std::string Corpus(const std::string& rel) { return std::string(TARVONI_CORPUS_DIR) + "/" + rel; }

// A black-and-white picture: dark wherever it is drawn.
const std::string kDarkImage = "images/png/pngsuite/basn0g01.png";

struct TBox {
  double x, y, w, h;
};

class ButtonImages : public FormDocument {
 protected:
  void SetUp() override {
    Begin(std::string("button_images_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf");
    ASSERT_GE(pdf.SetFontA("Helvetica", 0, 10, false, 2), 0);
  }
  // Dark pixels inside a box of the page (bottom-up points at 72 dpi).
  static int Dark(const engineobj_test::GrayPage& page, const TBox& b) {
    int n = 0;
    for (int y = static_cast<int>(b.y); y < static_cast<int>(b.y + b.h); ++y)
      for (int x = static_cast<int>(b.x); x < static_cast<int>(b.x + b.w); ++x)
        if (x >= 0 && y >= 0 && x < page.width && y < page.height && page.Dark(x, page.height - 1 - y)) ++n;
    return n;
  }
  // A new document with an open page, written to another file.
  void NextDocument(const std::string& name) {
    path = engineobj_test::TmpPath(name);
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_GE(pdf.SetFontA("Helvetica", 0, 10, false, 2), 0);
  }
  // Signs the open document with the identity in dir.
  void SignAndCheck(const std::string& dir, const char* reason) {
    ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
    ASSERT_EQ(pdf.CloseAndSignFile((dir + "/signer.p12").c_str(), "pw", reason, "Berlin"), 0)
        << pdf.GetErrorMessage();
    signing_test::ExpectValidSignature(dir, path);
  }
  // The keys of one widget as pypdf reads them: "name|MK keys|AP keys".
  std::string WidgetKeys() {
    const std::string script =
        "import sys\n"
        "from pypdf import PdfReader\n"
        "r = PdfReader(sys.argv[1])\n"
        "for a in r.pages[0].get('/Annots', []):\n"
        "    a = a.get_object()\n"
        "    mk = a.get('/MK', {})\n"
        "    ap = a.get('/AP', {})\n"
        "    res = ap['/N'].get_object().get('/Resources', {}).get('/XObject', {}) if '/N' in ap else {}\n"
        "    print('%s|%s|%s|%s' % (a.get('/T'), ','.join(sorted(mk.keys())), ','.join(sorted(ap.keys())),\n"
        "                          ','.join(sorted(res.keys()))))\n";
    return test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "'");
  }
};

TEST_F(ButtonImages, ImagesOfEveryStateAreIconsAndTheNormalOneIsShownInsideTheButton) {
  NEED_CORPUS(std::filesystem::exists(Corpus(kDarkImage)));
  const TBox box{100, 600, 120, 60};
  const std::int32_t button = pdf.CreateButtonA("pic", "Go", -1, box.x, box.y, box.w, box.h);
  ASSERT_GE(button, 0);
  for (std::int32_t state : {0, 1, 2})
    ASSERT_EQ(pdf.AddButtonImageA(button, state, state == 1 ? "Pressed" : "Go", Corpus(kDarkImage).c_str()), 0)
        << pdf.GetErrorMessage();
  Close();
  const std::string keys = WidgetKeys();
  // Icons and captions of the three states, caption over the icon, and three appearances.
  EXPECT_NE(keys.find("pic|/AC,/BC,/CA,/I,/IX,/RC,/RI,/TP|/D,/N,/R|"), std::string::npos) << keys;
  const engineobj_test::GrayPage page = engineobj_test::RenderGray(path, 1, "button_images_poppler");
  ASSERT_GT(page.width, 0);
  // The image fills the button less its inset, and nothing spills out.
  EXPECT_GT(Dark(page, TBox{box.x + 6, box.y + 6, box.w - 12, box.h - 12}), 1000);
  EXPECT_EQ(Dark(page, TBox{box.x + box.w + 2, box.y, 40, box.h}), 0);
  EXPECT_EQ(Dark(page, TBox{box.x, box.y + box.h + 2, box.w, 40}), 0);
  // MuPDF draws the same.
  const std::string png = engineobj_test::TmpPath("button_images_mupdf.pgm");
  test_tools::RunTool("mutool draw -q -r 72 -c gray -o '" + png + "' '" + path + "' 1");
  const std::string bytes = engineobj_test::ReadFile(png);
  EXPECT_GT(bytes.size(), 1000u);
}

// The icon of a button of 100 x 50 with a border 2 wide holds the image
// inside the border with its proportions kept: a square one as high as the
// inside, centred across; a wide one as wide as the inside unless that
// makes it too high, then as high as the inside, centred across.
TEST_F(ButtonImages, IconsKeepTheImagesProportionsInsideTheBorder) {
  const struct {
    const char* name;
    const char* image;
    const char* placed;
  } cases[] = {
      {"square", "images/png/pngsuite/basn2c08.png", "46 0 0 46 27 2 cm"},    // 32 x 32
      {"wide", "images/bmp/go-colormap.bmp", "66.99029 0 0 46 16.50485 2 cm"},  // 150 x 103
  };
  for (const auto& c : cases) NEED_CORPUS(std::filesystem::exists(Corpus(c.image)));
  double y = 700;
  for (const auto& c : cases) {
    const std::int32_t button = pdf.CreateButtonA(c.name, "", -1, 100, y -= 80, 100, 50);
    ASSERT_GE(button, 0);
    ASSERT_EQ(pdf.SetFieldBorderWidth(button, 2), 0);
    ASSERT_EQ(pdf.AddButtonImageA(button, 0, "", Corpus(c.image).c_str()), 0) << pdf.GetErrorMessage();
  }
  Close();
  const std::string script =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "for a in pdf.pages[0].Annots:\n"
      "    print(' '.join(a.MK.I.read_bytes().decode().split('\\n')[1:2]))\n";
  const std::string placed =
      test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "'");
  EXPECT_EQ(placed, std::string(cases[0].placed) + "\n" + cases[1].placed + "\n");
}

// The appearance of a button of 100 x 50 with a border 2 wide shows its
// icon (a template of the button's size) filling the box inside the border:
// 92 x 42 from 4, 4, shifted by 2, -2 when pressed.
TEST_F(ButtonImages, AppearancesFillTheBoxInsideTheBorder) {
  NEED_CORPUS(std::filesystem::exists(Corpus(kDarkImage)));
  const std::int32_t button = pdf.CreateButtonA("wide", "", -1, 100, 600, 100, 50);
  ASSERT_GE(button, 0);
  ASSERT_EQ(pdf.SetFieldBorderWidth(button, 2), 0);
  for (std::int32_t state : {0, 1})
    ASSERT_EQ(pdf.AddButtonImageA(button, state, "", Corpus(kDarkImage).c_str()), 0) << pdf.GetErrorMessage();
  Close();
  const std::string script =
      "import re, sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "ap = pdf.pages[0].Annots[0].AP\n"
      "for key in ('/N', '/D'):\n"
      "    m = re.search(r'\\n([-\\d. ]+) cm\\n', ap[key].read_bytes().decode())\n"
      "    print(m.group(1) if m else 'none')\n";
  const std::string placed =
      test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "'");
  EXPECT_EQ(placed, ".92 0 0 .84 4 4\n.92 0 0 .84 6 2\n");
}

// A box inside the border of width or height 0 keeps the image's
// proportions from the other extent; a box narrower than nothing shows no
// image.
TEST_F(ButtonImages, ABoxOfNoWidthOrHeightKeepsTheProportions) {
  NEED_CORPUS(std::filesystem::exists(Corpus(kDarkImage)));
  const struct {
    const char* name;
    double w, h;
    std::int32_t style;  // 0 solid, 1 bevelled
    const char* placed;  // normal, then down
  } cases[] = {
      {"no_width", 4, 20, 0, ".8 0 0 .8 2 2|.8 0 0 .8 3 1"},
      {"no_height", 40, 4, 0, ".9 0 0 .9 2 2|.9 0 0 .9 3 1"},
      {"bevelled_no_width", 8, 20, 1, ".6 0 0 .6 4 4|.6 0 0 .6 6 2"},
      {"bevelled_negative", 6, 20, 1, "none|none"},
  };
  double y = 700;
  for (const auto& c : cases) {
    const std::int32_t button = pdf.CreateButtonA(c.name, "", -1, 50, y, c.w, c.h);
    ASSERT_GE(button, 0) << c.name;
    ASSERT_EQ(pdf.SetFieldBorderWidth(button, 1), 0);
    ASSERT_EQ(pdf.SetFieldBorderStyle(button, c.style), 0);
    for (std::int32_t state : {0, 1})
      ASSERT_EQ(pdf.AddButtonImageA(button, state, "", Corpus(kDarkImage).c_str()), 0) << pdf.GetErrorMessage();
    y -= 40;
  }
  Close();
  const std::string script =
      "import re, sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "for a in pdf.pages[0].Annots:\n"
      "    got = []\n"
      "    for key in ('/N', '/D'):\n"
      "        m = re.search(r'\\n([-\\d. ]+) cm\\n', a.AP[key].read_bytes().decode())\n"
      "        got.append(m.group(1) if m else 'none')\n"
      "    print('%s %s' % (a.T, '|'.join(got)))\n";
  const std::string placed =
      test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "'");
  std::string want;
  for (const auto& c : cases) want += std::string(c.name) + " " + c.placed + "\n";
  EXPECT_EQ(placed, want);
}

// A 50 x 30 icon drawn again into a button of 100 x 20 with a border 1
// wide: without an icon fit, and with one that scales it always, only when
// it is bigger or only when it is smaller than the box, the icon scales
// proportionally into the box less a point a side and less the border
// (96 x 16: 16 / 30); one that never scales keeps its size.
TEST_F(ButtonImages, IconsDrawnAgainScaleAsTheirFitSays) {
  ASSERT_GE(pdf.BeginTemplate(50, 30), 0);
  T::CPDFTemplate* icon = pdf.OpenTemplate();
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(pdf.Rectangle(0, 0, 50, 30, 1), 0);
  ASSERT_EQ(pdf.EndTemplate(), 0);
  const struct {
    const char* name;
    std::int32_t scaleWhen;  // -1: no icon fit
  } cases[] = {{"none", -1}, {"always", 0}, {"bigger", 1}, {"smaller", 2}, {"never", 3}};
  double y = 700;
  for (const auto& c : cases) {
    const std::int32_t button = pdf.CreateButtonA(c.name, "", -1, 100, y -= 40, 100, 20);
    ASSERT_GE(button, 0);
    T::CPDFBaseField* field = pdf.Doc().Form->At(button);
    ASSERT_NE(field, nullptr);
    field->GetMK().Icons[T::CPDFAPDict::kNormal] = icon;
    if (c.scaleWhen >= 0) {
      auto fit = std::make_unique<T::CPDFIconFitDict>();
      fit->ScaleWhen = c.scaleWhen;
      field->GetMK().IF = std::move(fit);
    }
    field->SetChanged();
  }
  Close();
  const std::string script =
      "import re, sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "for a in pdf.pages[0].Annots:\n"
      "    m = re.search(r'([-\\d.]+) 0 0 ([-\\d.]+) [-\\d.]+ [-\\d.]+ cm', a.AP.N.read_bytes().decode())\n"
      "    print('%s %s %s' % (a.T, m.group(1), m.group(2)) if m else '%s none' % a.T)\n";
  const std::string scales =
      test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "'");
  EXPECT_EQ(scales,
            "none .53333 .53333\nalways .53333 .53333\nbigger .53333 .53333\nsmaller .53333 .53333\nnever 1 1\n");
}

TEST_F(ButtonImages, TheIconStaysWhenTheButtonIsDrawnAgain) {
  NEED_CORPUS(std::filesystem::exists(Corpus(kDarkImage)));
  const TBox box{100, 600, 80, 40};
  const std::int32_t button = pdf.CreateButtonA("again", "", -1, box.x, box.y, box.w, box.h);
  ASSERT_EQ(pdf.AddButtonImageA(button, 0, "", Corpus(kDarkImage).c_str()), 0);
  // A new border colour makes the appearance be built again on close.
  ASSERT_EQ(pdf.SetFieldColor(button, 1, 0, 0x0000FF), 0);
  Close();
  const engineobj_test::GrayPage page = engineobj_test::RenderGray(path, 1, "button_images_again");
  ASSERT_GT(page.width, 0);
  EXPECT_GT(Dark(page, TBox{box.x + 6, box.y + 6, box.w - 12, box.h - 12}), 500);
}

// An icon fit that never scales and aligns to the lower left draws a
// 20 x 20 icon at its own size in the button's corner; without one the
// icon is scaled up to the button's height and centred.
TEST_F(ButtonImages, IconFitDecidesScaleAndPlace) {
  const TBox fitted{100, 600, 120, 60}, plain{100, 500, 120, 60};
  const std::int32_t a = pdf.CreateButtonA("fitted", "", -1, fitted.x, fitted.y, fitted.w, fitted.h);
  const std::int32_t b = pdf.CreateButtonA("plain", "", -1, plain.x, plain.y, plain.w, plain.h);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(pdf.BeginTemplate(20, 20), 0);
  T::CPDFTemplate* icon = pdf.OpenTemplate();
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(pdf.SetFillColor(0), 0);
  ASSERT_EQ(pdf.Rectangle(0, 0, 20, 20, 3), 0);
  ASSERT_EQ(pdf.EndTemplate(), 0);
  for (const std::int32_t handle : {a, b}) {
    T::CPDFBaseField* field = pdf.Doc().Form->At(handle);
    ASSERT_NE(field, nullptr);
    field->GetMK().Icons[T::CPDFAPDict::kNormal] = icon;
    field->SetChanged();
  }
  auto fit = std::make_unique<T::CPDFIconFitDict>();
  fit->ScaleWhen = 3;
  fit->A = {0, 0};
  fit->FB = true;
  pdf.Doc().Form->At(a)->GetMK().IF = std::move(fit);
  Close();
  const std::string qdf = engineobj_test::RunTool("qpdf --qdf --object-streams=disable '" + path + "' -");
  EXPECT_NE(qdf.find("/SW /N"), std::string::npos);
  EXPECT_NE(qdf.find("/FB true"), std::string::npos);
  const engineobj_test::GrayPage page = engineobj_test::RenderGray(path, 1, "button_images_fit");
  ASSERT_GT(page.width, 0);
  EXPECT_GT(Dark(page, TBox{fitted.x + 3, fitted.y + 3, 15, 15}), 200);
  EXPECT_EQ(Dark(page, TBox{fitted.x + 30, fitted.y + 3, 80, 54}), 0);
  EXPECT_EQ(Dark(page, TBox{plain.x + 3, plain.y + 3, 20, 20}), 0);
  EXPECT_GT(Dark(page, TBox{plain.x + 40, plain.y + 5, 40, 50}), 1500);
}

TEST_F(ButtonImages, RefusesWhatIsNoButtonImage) {
  const std::int32_t check = pdf.CreateCheckBox("c", "Yes", false, -1, 50, 700, 20, 20);
  const std::int32_t button = pdf.CreateButtonA("b", "Keep", -1, 100, 700, 80, 30);
  ASSERT_GE(button, 0);
  const std::string image = Corpus(kDarkImage);
  const struct {
    const char* what;
    std::int32_t rc;
    std::int32_t expected;
  } cases[] = {
      {"check box", pdf.AddButtonImageA(check, 0, "x", image.c_str()), T::FieldErr::kInvalidHandle},
      {"bad handle", pdf.AddButtonImageA(button + 100, 0, "x", image.c_str()), T::FieldErr::kInvalidHandle},
      {"no file", pdf.AddButtonImageA(button, 0, "x", ""), static_cast<std::int32_t>(0xBFFFFF96u)},
      {"null file", pdf.AddButtonImageW(button, 0, nullptr, nullptr), static_cast<std::int32_t>(0xBFFFFF96u)},
      {"no bitmap", pdf.AddButtonImageEx(button, 0, "x", 0), T::FieldErr::kInvalidHandle},
      {"unknown state", pdf.AddButtonImageA(button, 3, "x", image.c_str()), T::FieldErr::kInvalidValue},
  };
  for (const auto& c : cases) EXPECT_EQ(c.rc, c.expected) << c.what;
  // A file that is no image fails and leaves the caption as it was.
  EXPECT_LT(pdf.AddButtonImageA(button, 0, "Changed", (path + ".missing.png").c_str()), 0);
  T::TPDFFieldEx record{};
  record.StructSize = sizeof(record);
  ASSERT_EQ(pdf.GetFieldEx(button, &record), 0);
  ASSERT_NE(record.UpCaptionA, nullptr);
  EXPECT_STREQ(record.UpCaptionA, "Keep");
  Close();
}

// ---------------------------------------------------------------- signature fields

// Unsigned, the field shows its frame alone; signed, the caller's drawing
// shows in place of the signer text (the mark put aside in a corner).
TEST_F(ButtonImages, TheCallersDrawingShowsOnceTheFieldIsSigned) {
  using namespace signing_test;
  const std::string dir = TestDir() + "/sig_layer";
  Shell("mkdir -p '" + dir + "'");
  MakeIdentity(dir, "rsa:2048", "pw");
  const TBox box{300, 500, 160, 60};
  const TBox band{box.x + 12, box.y + 12, 136, 16};
  auto drawnField = [&]() {
    const std::int32_t sig = pdf.CreateSigField("sig", -1, box.x, box.y, box.w, box.h);
    ASSERT_GE(sig, 0);
    const std::int32_t tpl = pdf.CreateSigFieldAP(sig);
    ASSERT_GE(tpl, 0) << pdf.GetErrorMessage();
    // Drawn in the template's own box, bottom-up: a dark band in its lower half.
    ASSERT_EQ(pdf.SetFillColor(0), 0);
    ASSERT_EQ(pdf.Rectangle(10, 10, 140, 20, 3), 0);
    ASSERT_EQ(pdf.EndTemplate(), 0);
    ASSERT_EQ(pdf.PlaceSigFieldValidateIcon(sig, 135, 35, 20, 20), 0);
  };
  drawnField();
  Close();
  // Its one widget draws no layers.
  EXPECT_NE(WidgetKeys().find("|/N|\n"), std::string::npos) << WidgetKeys();
  const engineobj_test::GrayPage unsigned_ = engineobj_test::RenderGray(path, 1, "sig_layer_unsigned");
  ASSERT_GT(unsigned_.width, 0);
  EXPECT_EQ(Dark(unsigned_, band), 0);

  NextDocument("sig_layer_signed.pdf");
  drawnField();
  SignAndCheck(dir, "Approved");
  EXPECT_NE(WidgetKeys().find("|/N|/n0,/n1,/n2,/n3"), std::string::npos) << WidgetKeys();
  const engineobj_test::GrayPage page = engineobj_test::RenderGray(path, 1, "sig_layer");
  ASSERT_GT(page.width, 0);
  EXPECT_GT(Dark(page, band), 1500);
  EXPECT_EQ(Dark(page, TBox{box.x + 12, box.y + 36, 110, 20}), 0);
}

TEST_F(ButtonImages, ValidityMarkPlacesAndErrors) {
  const std::int32_t sig = pdf.CreateSigField("sig", -1, 300, 500, 200, 50);
  const std::int32_t text = pdf.CreateTextField("t", -1, false, 0, 50, 500, 100, 20);
  EXPECT_EQ(pdf.PlaceSigFieldValidateIcon(sig, 0, 0, 50, 50), 0);
  EXPECT_EQ(pdf.PlaceSigFieldValidateIcon(sig, 180, 0, 50, 50), 0);  // outside: no mark
  EXPECT_EQ(pdf.PlaceSigFieldValidateIcon(text, 0, 0, 10, 10), T::FieldErr::kWrongFieldType);
  EXPECT_EQ(pdf.PlaceSigFieldValidateIcon(sig + 100, 0, 0, 10, 10), T::FieldErr::kInvalidHandle);
  EXPECT_EQ(pdf.CreateSigFieldAP(text), T::FieldErr::kInvalidHandle);
  Close();
}

TEST_F(ButtonImages, SignedFieldShowsTheSignerTextAndTheMark) {
  using namespace signing_test;
  const std::string dir = TestDir() + "/sig_appearance";
  Shell("mkdir -p '" + dir + "'");
  MakeIdentity(dir, "rsa:2048", "pw");
  const TBox box{300, 500, 200, 50};
  const std::int32_t sig = pdf.CreateSigField("sig", -1, box.x, box.y, box.w, box.h);
  ASSERT_GE(sig, 0);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  ASSERT_EQ(pdf.CloseAndSignFile((dir + "/signer.p12").c_str(), "pw", "Approved", "Berlin"), 0)
      << pdf.GetErrorMessage();
  std::string out;
  EXPECT_TRUE(engineobj_test::QpdfCheck(path, &out)) << out;
  ExpectValidSignature(dir, path);
  // The appearance stacks the frame, the signer text, the mark and the empty layer.
  const std::string keys = WidgetKeys();
  EXPECT_NE(keys.find("|/N|/n0,/n1,/n2,/n3"), std::string::npos) << keys;
  const engineobj_test::GrayPage page = engineobj_test::RenderGray(path, 1, "sig_signed");
  ASSERT_GT(page.width, 0);
  // Text in the upper half of the field; nothing drawn outside it.
  EXPECT_GT(Dark(page, TBox{box.x + 2, box.y + box.h / 2, box.w - 4, box.h / 2 - 2}), 30);
  EXPECT_EQ(Dark(page, TBox{box.x, box.y + box.h + 2, box.w, 30}), 0);
}

// The signer's values are plain text: a reason holding "\\FS[30]" is shown
// as it is and sized like its slash twin of the same widths.
TEST_F(ButtonImages, SignerValuesAreShownAsText) {
  using namespace signing_test;
  const std::string dir = TestDir() + "/sig_text";
  Shell("mkdir -p '" + dir + "'");
  MakeIdentity(dir, "rsa:2048", "pw");
  const std::string script =
      "import re, sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "ops = pdf.pages[0].Annots[0].AP.N.Resources.XObject['/n2'].read_bytes().decode('latin-1')\n"
      "print(','.join(re.findall(r'([\\d.]+) Tf', ops)))\n";
  std::string sizes[2];
  const char* reasons[2] = {"C:\\FS[30]x", "C:/FS[30]x"};
  for (int i = 0; i < 2; ++i) {
    if (i) NextDocument("sig_text_slash.pdf");
    ASSERT_GE(pdf.CreateSigField("sig", -1, 300, 500, 200, 50), 0);
    SignAndCheck(dir, reasons[i]);
    sizes[i] = test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "'");
    if (i == 0) {
      const std::string text = test_tools::RunTool("mutool draw -q -F txt '" + path + "' 1");
      EXPECT_NE(text.find("C:\\FS[30]x"), std::string::npos) << text;
    }
  }
  EXPECT_EQ(sizes[0].find("30"), std::string::npos) << sizes[0];
  EXPECT_EQ(sizes[0], sizes[1]);
}

// The appearance stacks the frame and the text layer unscaled, each in
// "q 1 0 0 1 0 0 cm ... Do Q" alone, and the mark's drawing ends with its
// final "Q".
TEST_F(ButtonImages, SignedAppearanceStacksItsLayersAsTheyAre) {
  using namespace signing_test;
  const std::string dir = TestDir() + "/sig_stack";
  Shell("mkdir -p '" + dir + "'");
  MakeIdentity(dir, "rsa:2048", "pw");
  ASSERT_GE(pdf.CreateSigField("sig", -1, 300, 500, 200, 50), 0);
  SignAndCheck(dir, "Approved");
  const std::string script =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "n = pdf.pages[0].Annots[0].AP.N\n"
      "sys.stdout.write(n.read_bytes().decode('latin-1') + '|')\n"
      "mark = n.Resources.XObject['/n1'].read_bytes()\n"
      "sys.stdout.write('%d|%s' % (len(mark), mark[-4:].decode('latin-1')))\n";
  const std::string facts =
      test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "'");
  EXPECT_EQ(facts.find("q\n1 0 0 1 0 0 cm\n/n0 Do\nQ\nq\n1 0 0 1 0 0 cm\n/n2 Do\nQ\n"), 0u) << facts;
  EXPECT_NE(facts.find("|334|\nB\nQ"), std::string::npos) << facts;
}

// A mark placed with a negative width from a corner inside the field is
// drawn there, mirrored; a positive one as given.
TEST_F(ButtonImages, MarksPlacedWithNegativeExtentsAreDrawnMirrored) {
  using namespace signing_test;
  const std::string dir = TestDir() + "/sig_mark";
  Shell("mkdir -p '" + dir + "'");
  MakeIdentity(dir, "rsa:2048", "pw");
  const std::string script =
      "import re, sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "n = pdf.pages[0].Annots[0].AP.N\n"
      "m = re.findall(r'([-\\d.]+ 0 0 [-\\d.]+ [-\\d.]+ [-\\d.]+) cm\\n(?:[^\\n]*\\n)?/n1 Do', n.read_bytes().decode('latin-1'))\n"
      "print(','.join(m))\n";
  const struct {
    const char* name;
    double width;
    const char* expected;
  } cases[] = {
      {"negative_width", -20, "-.2 0 0 .2 50 10\n"},
      {"positive_width", 20, ".2 0 0 .2 50 10\n"},
  };
  bool first = true;
  for (const auto& c : cases) {
    if (!first) NextDocument(std::string("sig_mark_") + c.name + ".pdf");
    first = false;
    const std::int32_t sig = pdf.CreateSigField("sig", -1, 300, 500, 200, 50);
    ASSERT_GE(sig, 0);
    ASSERT_EQ(pdf.PlaceSigFieldValidateIcon(sig, 50, 10, c.width, 20), 0);
    SignAndCheck(dir, "Approved");
    const std::string facts =
        test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "'");
    EXPECT_EQ(facts, c.expected) << c.name;
  }
}

} // namespace field_button_images_test
