/*
 * Lets an interpreter test give content as text and compare what is reported as plain strings.
 * TRun hands the pieces, its resource tables and a receiver to the parser; the parser looks up
 * what the content names in CTableResources and reports to the receiver, where CRecorder keeps the
 * calls in order. Tables are filled before the run, and fonts put in them must outlive it, since
 * only pointers are held. Log and tables stay with a TRun from one run to the next, as the calls
 * do with a recorder.
 */
#pragma once
// A receiver that writes down every call, resources made of tables, and a
// runner of content given as text, for the interpreter tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/drv_errlog.h"
#include "tarvoni/fonts/pdf_std_font.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace interp_test {

// %g keeps six significant digits and drops trailing zeros, so 3.0 becomes "3", 0.5 stays "0.5"
// and 1234567 becomes "1.23457e+06". Expected strings have to be written in that form. Integers
// and enum values pass through it as doubles.
inline std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%g", v);
  return buf;
}

// Records every report as one line, "MoveTo 1 2".
class CRecorder : public Tarvoni::CBaseAdaptor {
 public:
  explicit CRecorder(std::int32_t mode = Tarvoni::amParsePage) : CBaseAdaptor(mode) {}
  std::vector<std::string> Calls;
  // What BeginTemplate returns, so a test can choose the receiver's answer to a form; set it
  // before the run.
  std::int32_t TemplateAnswer = 0;

  void Add(const std::string& s) { Calls.push_back(s); }
  // The comma expression records the call first and then yields 0 as the result.
  std::int32_t MoveTo(double x, double y) override { return Add("MoveTo " + Num(x) + " " + Num(y)), 0; }
  std::int32_t LineTo(double x, double y) override { return Add("LineTo " + Num(x) + " " + Num(y)), 0; }
  std::int32_t BezierTo3(double a, double b, double c, double d, double e, double f) override {
    return Add("BezierTo3 " + Num(a) + " " + Num(b) + " " + Num(c) + " " + Num(d) + " " + Num(e) + " " + Num(f)), 0;
  }
  std::int32_t Rectangle(double x, double y, double w, double h) override {
    return Add("Rectangle " + Num(x) + " " + Num(y) + " " + Num(w) + " " + Num(h)), 0;
  }
  std::int32_t ClosePath(std::int32_t mode) override { return Add("ClosePath " + Num(mode)), 0; }
  std::int32_t ClipPath(bool evenOdd, std::int32_t mode) override {
    return Add(std::string("ClipPath ") + (evenOdd ? "1 " : "0 ") + Num(mode)), 0;
  }
  // Overrides that also call the base class leave its own handling in force; dropping such a call
  // would keep the record but lose what the base does with it. The line is added first, so it is
  // there whatever the base returns.
  std::int32_t SaveGraphicState() override {
    Add("Save");
    return CBaseAdaptor::SaveGraphicState();
  }
  std::int32_t RestoreGraphicState(DRV_FONT::IFont*& font) override {
    Add("Restore");
    return CBaseAdaptor::RestoreGraphicState(font);
  }
  std::int32_t MulMatrix(const double* m) override {
    // Only the elements 0, 4 and 5 are written: {2, 0, 0, 3, 5, 7} gives "MulMatrix 2 5 7". A
    // difference in elements 1 to 3 does not show in the record.
    Add("MulMatrix " + Num(m[0]) + " " + Num(m[4]) + " " + Num(m[5]));
    return CBaseAdaptor::MulMatrix(m);
  }
  void SetLineWidth(double w) override {
    Add("SetLineWidth " + Num(w));
    CBaseAdaptor::SetLineWidth(w);
  }
  void SetLineCapStyle(std::int32_t v) override { Add("SetLineCapStyle " + Num(v)); }
  void SetMiterLimit(float v) override { Add("SetMiterLimit " + Num(v)); }
  // An array of 3 and 2 with phase 0 gives "SetLineDashPattern 3 2 phase 0"; with n at 0 the word
  // "phase" follows the name directly.
  std::int32_t SetLineDashPattern(const double* v, double phase, std::int32_t n) override {
    std::string s = "SetLineDashPattern";
    for (std::int32_t i = 0; i < n; ++i) s += " " + Num(v[i]);
    return Add(s + " phase " + Num(phase)), 0;
  }
  // The two byte pointers go on to the base class but are not part of the recorded line.
  std::int32_t SetFillColor(const double* v, std::int32_t n, const std::uint8_t* a, const std::uint8_t* b) override {
    std::string s = "SetFillColor";
    for (std::int32_t i = 0; i < n; ++i) s += " " + Num(v[i]);
    Add(s);
    return CBaseAdaptor::SetFillColor(v, n, a, b);
  }
  std::int32_t SetFillColorSpace(const Tarvoni::TContentColorSpace& cs, std::int32_t model) override {
    Add("SetFillColorSpace " + Num(cs.Kind));
    return CBaseAdaptor::SetFillColorSpace(cs, model);
  }
  std::int32_t BeginText() override {
    Add("BeginText");
    return CBaseAdaptor::BeginText();
  }
  void EndText() override { Add("EndText"); }
  void MoveTextPos(double x, double y) override {
    Add("MoveTextPos " + Num(x) + " " + Num(y));
    CBaseAdaptor::MoveTextPos(x, y);
  }
  void SetFont(DRV_FONT::IFont* font, float size) override {
    Add(std::string("SetFont ") + (font ? "font " : "none ") + Num(size));
    CBaseAdaptor::SetFont(font, size);
  }
  std::int32_t ShowText(const std::vector<Tarvoni::TTextRecord>& records) override {
    std::string s = "ShowText";
    // Each record becomes one bracket, its advance first and then its bytes if it has text: an
    // advance of 0 with "AB" gives " [0 AB]", and one of -120 without text " [-120]". Length
    // bounds the copy, so the text needs no terminating zero.
    for (const auto& r : records)
      s += " [" + Num(r.Advance) + (r.Text ? " " + std::string(reinterpret_cast<const char*>(r.Text), r.Length) : "") +
           "]";
    return Add(s), 0;
  }
  // Width, height and the number of data bytes are written, not the data itself: a 2 by 1 inline
  // image of 6 bytes gives "InsertImage 2x1 inline 6".
  std::int32_t InsertImage(const Tarvoni::TContentImage& image, std::int32_t, bool isInline) override {
    return Add("InsertImage " + Num(image.Width) + "x" + Num(image.Height) + (isInline ? " inline " : " ") +
               Num(static_cast<double>(image.Data.size()))),
           0;
  }
  std::int32_t DrawShading(const char* name) override { return Add(std::string("DrawShading ") + name), 0; }
  std::int32_t BeginTemplate(const Tarvoni::TNestedContent&) override { return Add("BeginTemplate"), TemplateAnswer; }
  std::int32_t EndTemplate(const void* t) override {
    Add("EndTemplate");
    return CBaseAdaptor::EndTemplate(t);
  }
  std::int32_t BeginPattern(const Tarvoni::TNestedContent&, bool) override { return Add("BeginPattern"), 0; }
  std::int32_t BeginLayer(const char* name, const void*, bool hidden) override {
    return Add(std::string("BeginLayer ") + name + (hidden ? " hidden" : "")), 0;
  }
};

// Resources from tables: fonts by name, forms by name (content text and
// optionally their own forms), hidden optional-content groups.
class CTableResources : public Tarvoni::IContentResources {
 public:
  // The pointers are not owned; the test keeps the fonts alive. Keys must match the names exactly
  // as they are passed in.
  std::map<std::string, DRV_FONT::IFont*> Fonts;
  std::map<std::string, std::string> Forms;  // name -> content
  std::map<std::string, bool> Groups;        // name -> visible
  std::set<std::string> PropertyLists;       // other property lists
  std::map<std::string, std::string> Images;

  DRV_FONT::IFont* Font(const char* name) override {
    auto it = Fonts.find(name);
    return it == Fonts.end() ? nullptr : it->second;
  }
  // Knows one fixed name, compared with its slash, and changes nothing but the line width; for
  // other names `out` is left untouched.
  bool ExtGState(const char* name, Tarvoni::TContentExtGState& out) override {
    if (std::string(name) != "/GS1") return false;
    out.LineWidth = 4;
    return true;
  }
  bool ColorSpace(const char* name, Tarvoni::TContentColorSpace& out) override {
    if (std::string(name) != "/CS0") return false;
    out.Kind = Tarvoni::esICCBased;
    out.Components = 3;
    return true;
  }
  Tarvoni::TXObjectKind XObject(const char* name, Tarvoni::TNestedContent& form, Tarvoni::TContentImage& image,
                                bool& hidden) override {
    hidden = false;
    // Forms are looked up before images, so a name in both tables is a form.
    auto it = Forms.find(name);
    if (it != Forms.end()) {
      // The address of the map's value serves as identity: it is the same at each lookup of a name
      // and differs between two names with equal content. Adding entries to a std::map does not
      // move it, but erasing the form would leave it dangling.
      form.Identity = &it->second;
      form.Pieces.emplace_back(it->second.begin(), it->second.end());
      return Tarvoni::xkForm;
    }
    // Only the key counts; the string stored with it is not read, and the image is always 1 by 1.
    if (Images.count(name)) {
      image.Width = 1;
      image.Height = 1;
      return Tarvoni::xkImage;
    }
    return Tarvoni::xkNone;
  }
  std::int32_t Pattern(const char*, Tarvoni::TNestedContent&) override { return 0; }
  bool Shading(const char* name) override { return std::string(name) == "/Sh0"; }
  // A name that is not in the table counts as visible, with `found` false, so a caller can tell it
  // from a group listed as visible.
  bool OptionalContentVisible(const char* name, bool& found) override {
    auto it = Groups.find(name);
    found = it != Groups.end();
    return found ? it->second : true;
  }
  // A group's name is a property list as well, so it need not be entered in both tables.
  bool PropertyList(const char* name) override { return Groups.count(name) || PropertyLists.count(name); }
  bool GlyphProcedure(DRV_FONT::IFont*, std::uint8_t, Tarvoni::TNestedContent&) override { return false; }
};

// Each text stays a piece of its own, so Pieces({"q", "Q"}) gives two pieces and not "qQ"; an
// empty text gives an empty piece.
inline Tarvoni::TContentPieces Pieces(std::initializer_list<std::string> texts) {
  Tarvoni::TContentPieces out;
  for (const std::string& t : texts) out.emplace_back(t.begin(), t.end());
  return out;
}

// Helvetica in WinAnsi at size 1, for content that shows text.
inline std::unique_ptr<Tarvoni::CPDFStdFont> Helvetica() {
  auto font = std::make_unique<Tarvoni::CPDFStdFont>(0, nullptr);
  // EXPECT is used since ASSERT needs a function returning void; after a failed load the font is
  // still returned.
  EXPECT_EQ(font->LoadStdMetrics(Tarvoni::slmPageFont, 4, DRV_FONT::fsRegular, 2), 0);
  font->SetFontSize(1);
  return font;
}

// Runs the content through a fresh interpreter: the run's result.
struct TRun {
  DOCDRV::CErrLog Log;
  std::shared_ptr<CTableResources> Resources = std::make_shared<CTableResources>();

  std::int32_t operator()(Tarvoni::CBaseAdaptor& receiver, Tarvoni::TContentPieces pieces) {
    // The parser lasts for this call only, while Log is shared, so messages of earlier runs of the
    // same TRun remain and Logged finds them too.
    Tarvoni::CPDFParser parser(&Log, Resources, std::move(pieces), receiver);
    return parser.Parse();
  }
  bool Logged(const std::string& text) const {
    // Matches any part of a message and skips null entries.
    for (std::int32_t i = 0; i < Log.Count(); ++i)
      if (Log.Entry(i) && std::string(Log.Entry(i)->Message).find(text) != std::string::npos) return true;
    return false;
  }
};

} // namespace interp_test
