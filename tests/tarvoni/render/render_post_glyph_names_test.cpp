// A /Differences name of an imported TrueType font that only the program's
// post table knows reaches its glyph: a program whose post table calls the
// glyph Lcaron "Xcaron" draws /Xcaron as the unchanged program draws
// /Lcaron, while the unchanged program has nothing under /Xcaron.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render_compare.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "font_files.h"

namespace render_post_glyph_names_test {

// The body goes in unchanged, so a stream body must bring its own /Length and stream keywords.
std::string Obj(int n, const std::string& body) { return std::to_string(n) + " 0 obj\n" + body + "\nendobj\n"; }

// One page showing code 65 of a TrueType font whose /Differences names the
// glyph, with the program embedded.
std::string PageWithProgram(const std::string& program, const char* glyphName) {
  const std::string content = "BT /F1 120 Tf 20 40 Td (A) Tj ET";
  // Position sets the object number: the first body becomes object 1 and the last object 7. The
  // references inside the bodies (the page's 7 0 R, the descriptor's 6 0 R) rely on this order.
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>",
      "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> /Contents 7 0 R >>",
      "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FirstChar 65 /LastChar 65 /Widths [700] "
      "/Encoding << /Type /Encoding /Differences [65 /" + std::string(glyphName) + "] >> /FontDescriptor 5 0 R >>",
      "<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontBBox [-200 -300 1300 1000] "
      "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 6 0 R >>",
      "<< /Length " + std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  std::string pdf = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  int n = 1;
  for (const std::string& body : objects) {
    // Taken before the object is appended, so the offset points at its "n 0 obj" line; the first
    // is 9, the length of the header line.
    offsets.push_back(pdf.size());
    pdf += Obj(n++, body);
  }
  const std::size_t xref = pdf.size();
  // Eight entries are the free entry 0 and the seven objects; another object means changing this
  // count and /Size in the trailer.
  pdf += "xref\n0 8\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char row[24];
    // A cross-reference row must be exactly 20 bytes: 10 + 1 + 5 + 1 + 1 and the two-byte end,
    // space and newline.
    std::snprintf(row, sizeof(row), "%010zu 00000 n \n", offset);
    pdf += row;
  }
  pdf += "trailer\n<< /Size 8 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// The checks are EXPECT because ASSERT cannot be used in a function that returns a value; after a
// failed step the rest still runs.
render_compare::Picture Render(const std::string& pdfBytes, const std::string& tag) {
  const std::string source = engineobj_test::TmpPath(tag + ".pdf");
  const std::string png = engineobj_test::TmpPath(tag + ".png");
  engineobj_test::WriteFile(source, pdfBytes);
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  EXPECT_EQ(Tarvoni::OpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
  EXPECT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  EXPECT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1);
  Tarvoni::DeletePDF(pdf);
  return render_compare::ReadPNG(png);
}

// Counts pixels, judging each by its first channel alone.
int Ink(const render_compare::Picture& p) {
  int ink = 0;
  for (std::size_t i = 0; i + 2 < p.data.size(); i += static_cast<std::size_t>(p.channels))
    if (p.data[i] < 128) ++ink;
  return ink;
}

// Counts bytes, not pixels, so one RGB pixel can add three. Pictures of different size give -1,
// which fails both the check for 0 and the check for more than 300.
int Differing(const render_compare::Picture& a, const render_compare::Picture& b) {
  if (a.data.size() != b.data.size()) return -1;
  int n = 0;
  for (std::size_t i = 0; i < a.data.size(); ++i) n += a.data[i] != b.data[i];
  return n;
}

TEST(RenderPostGlyphNames, DifferencesNameFoundInThePostTable) {
  const std::string program = engineobj_test::ReadFile(test_fonts::FontFile("Liberation Sans:style=Regular"));
  ASSERT_GT(program.size(), 1000u);
  std::string renamed = program;
  // The post table stores a name after its length byte, here 6, which keeps the search from
  // matching a longer name that ends in Lcaron.
  const std::size_t at = renamed.find("\x06Lcaron");
  ASSERT_NE(at, std::string::npos);
  // Overwriting one letter keeps the length byte and every table offset valid.
  renamed[at + 1] = 'X';
  const render_compare::Picture reference = Render(PageWithProgram(program, "Lcaron"), "post_names_reference");
  const render_compare::Picture renamedGlyph = Render(PageWithProgram(renamed, "Xcaron"), "post_names_renamed");
  const render_compare::Picture unknown = Render(PageWithProgram(program, "Xcaron"), "post_names_unknown");
  ASSERT_GT(reference.width, 0);
  EXPECT_GT(Ink(reference), 300);
  EXPECT_EQ(Differing(reference, renamedGlyph), 0);
  // Without this control, a renderer that ignored the name and drew the same glyph each time would
  // pass the equality check above.
  EXPECT_GT(Differing(reference, unknown), 300);
}

} // namespace render_post_glyph_names_test
