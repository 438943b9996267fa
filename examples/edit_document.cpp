// A host program that takes an existing PDF through the plug-in the way a
// review tool would: it imports the pages, stamps the first one, annotates
// it, adds a form field filled with the reviewer's name, renders the page
// to a PNG picture and writes the result encrypted.
//
//   edit_document input.pdf [output.pdf [page1.png]]
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_program_checks.h"
#include "simhost/runtime.h"

namespace {

using examples::OnError;
using examples::Check;

using simhost::Object;
using simhost::String;

// Host strings are handed to the plug-in as UTF-8 text.
constexpr std::uint32_t kUTF8 = 0x08000100;
// Constants of the main class, read from TarvoniZVK once the plug-in is
// loaded. The output is encrypted with AES-256 keys of revision 6, with
// no restriction besides the owner password.
std::int32_t fsBold, cpUnicode, atHighlight, aiComment, PDF_YELLOW;
std::uint32_t pxfRGB, ifmPNG;
std::int32_t klAESRev6, rsDenyNothing;

void ReadConstants(simhost::Runtime& host) {
  using examples::Constant;
  fsBold = Constant(host, "fsBold");
  cpUnicode = Constant(host, "cpUnicode");
  atHighlight = Constant(host, "atHighlight");
  aiComment = Constant(host, "aiComment");
  PDF_YELLOW = Constant(host, "PDF_YELLOW");
  pxfRGB = static_cast<std::uint32_t>(Constant(host, "pxfRGB"));
  ifmPNG = static_cast<std::uint32_t>(Constant(host, "ifmPNG"));
  klAESRev6 = Constant(host, "klAESRev6");
  rsDenyNothing = Constant(host, "rsDenyNothing");
}

// Host strings a call takes, released when the program is done with them.
struct Texts {
  explicit Texts(simhost::Runtime& h) : host(h) {}
  ~Texts() {
    for (String* s : made) host.Unlock(s);
  }
  String* operator()(const std::string& utf8) {
    made.push_back(host.NewString(utf8, kUTF8));
    return made.back();
  }
  simhost::Runtime& host;
  std::vector<String*> made;
};

// Brings every page of the input into the new document.
std::int32_t ImportPages(simhost::Runtime& host, Object* pdf, const std::string& input) {
  Object* file = host.NewFolderItem(input);
  const std::int32_t opened = host.Call<std::int32_t>(
      pdf, "OpenImportFile(File as folderitem, PwdType as integer = 0, Password as string = \"\") as integer", file,
      std::int32_t(0), static_cast<String*>(nullptr));
  host.Unlock(file);
  Check(host, opened >= 0, "OpenImportFile");
  const std::int32_t pages = host.Call<std::int32_t>(pdf, "ImportPDFFile", std::int32_t(1), 1.0, 1.0);
  Check(host, pages > 0, "ImportPDFFile");
  Check(host, host.Call<bool>(pdf, "CloseImportFile"), "CloseImportFile");
  return host.Call<std::int32_t>(pdf, "GetPageCount");
}

// The review marks on page 1: a stamp line, a highlight over the heading
// with its comment, a note and a text field filled with the reviewer's name.
void ReviewFirstPage(simhost::Runtime& host, Object* pdf) {
  Texts text(host);
  Check(host, host.Call<bool>(pdf, "EditPage", std::int32_t(1)), "EditPage");
  Check(host, host.Call<bool>(pdf, "SetFillColor", std::int32_t(0x0000B0)), "SetFillColor");
  Check(host, host.Call<std::int32_t>(pdf, "SetFont", text("Helvetica"), fsBold, 14.0, true, cpUnicode) >= 0,
        "SetFont");
  Check(host,
        host.Call<bool>(pdf, "WriteText(PosX as double, PosY as double, aText as string) as Boolean", 50.0, 820.0,
                        text("Reviewed: approved for release")),
        "WriteText");
  const std::int32_t highlight =
      host.Call<std::int32_t>(pdf, "HighlightAnnot", atHighlight, 40.0, 760.0, 515.0, 50.0, PDF_YELLOW,
                              text("Reviewer"), text("Heading"), text("The title matches the report."));
  Check(host, highlight >= 0, "HighlightAnnot");
  const std::int32_t note = host.Call<std::int32_t>(pdf, "TextAnnot", 470.0, 700.0, 200.0, 100.0, text("Reviewer"),
                                                    text("Figures checked against the ledger."), aiComment, false);
  Check(host, note >= 0, "TextAnnot");
  const std::int32_t field = host.Call<std::int32_t>(pdf, "CreateTextField", text("ReviewedBy"), std::int32_t(-1),
                                                     false, std::int32_t(0), 350.0, 520.0, 200.0, 20.0);
  Check(host, field >= 0, "CreateTextField");
  Check(host, host.Call<bool>(pdf, "SetTextFieldValueEx", field, text("A. Reviewer")), "SetTextFieldValueEx");
  Check(host, host.Call<bool>(pdf, "EndPage"), "EndPage");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: edit_document input.pdf [output.pdf [page1.png]]\n");
    return 2;
  }
  const std::string input = argv[1];
  const std::string output = argc > 2 ? argv[2] : "tarvoni_reviewed.pdf";
  const std::string picture = argc > 3 ? argv[3] : "tarvoni_reviewed_page1.png";
  simhost::Runtime host;
  std::string error;
  if (!host.LoadPlugin(TARVONI_PLUGIN_PATH, &error)) {
    std::fprintf(stderr, "cannot load the plug-in: %s\n", error.c_str());
    return 1;
  }
  ReadConstants(host);
  Object* pdf = host.NewInstance("TarvoniZVK");
  if (!pdf) {
    std::fprintf(stderr, "the plug-in registered no TarvoniZVK class\n");
    return 1;
  }
  host.AttachEvent(pdf, "Error", reinterpret_cast<void*>(&OnError));

  Check(host, host.Call<bool>(pdf, "CreateNewPDF", static_cast<Object*>(nullptr)), "CreateNewPDF");
  const std::int32_t pages = ImportPages(host, pdf, input);
  ReviewFirstPage(host, pdf);

  // The reviewed page as a picture, at 72 dots per inch.
  Object* png = host.NewFolderItem(picture);
  Check(host,
        host.Call<bool>(pdf, "RenderPageToImage", std::uint32_t(1), png, std::uint32_t(72), std::uint32_t(0),
                        std::uint32_t(0), std::uint32_t(0), pxfRGB, std::uint32_t(0), ifmPNG),
        "RenderPageToImage");
  host.Unlock(png);

  // Written encrypted: anyone may open it, changing it takes the owner
  // password.
  {
    Texts text(host);
    Object* file = host.NewFolderItem(output);
    Check(host, host.Call<bool>(pdf, "OpenOutputFile", file), "OpenOutputFile");
    host.Unlock(file);
    Check(host, host.Call<bool>(pdf, "CloseFileEx", text(""), text("review-owner"), klAESRev6, rsDenyNothing),
          "CloseFileEx");
  }
  Check(host, host.Call<bool>(pdf, "FreePDF"), "FreePDF");
  host.Unlock(pdf);

  char where[PATH_MAX];
  std::printf("imported %d pages from %s; page 1 stamped, annotated and given a form field\n", pages,
              input.c_str());
  std::printf("page 1 rendered to %s\n", realpath(picture.c_str(), where) ? where : picture.c_str());
  std::printf("wrote the reviewed document, encrypted with AES-256, to %s\n",
              realpath(output.c_str(), where) ? where : output.c_str());
  for (const std::string& problem : host.UnbalancedLocks())
    std::fprintf(stderr, "host reference problem: %s\n", problem.c_str());
  return 0;
}
