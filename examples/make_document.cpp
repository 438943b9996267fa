// A host program that makes a PDF document through the plug-in, as a host
// application would: three pages of text, vector graphics and an image,
// with document information, written once to a file and once into memory.
//
//   make_document [output.pdf]
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host_program_checks.h"
#include "simhost/runtime.h"

namespace {

using examples::OnError;
using examples::Check;

using simhost::Object;
using simhost::String;

// Host strings are handed to the plug-in as UTF-8 text.
constexpr std::uint32_t kUTF8 = 0x08000100;
constexpr std::int32_t kPageCount = 3;
// Constants of the main class, read from TarvoniZVK once the plug-in is
// loaded: document-information keys, font styles, fill modes, a code page
// and a named colour.
std::int32_t diAuthor, diCreator, diSubject, diTitle;
std::int32_t fsRegular, fsBold, fsItalic;
std::int32_t fmFill, fmStroke;
std::int32_t cpUnicode;
std::int32_t PDF_MAROON;

void ReadConstants(simhost::Runtime& host) {
  using examples::Constant;
  diAuthor = Constant(host, "diAuthor");
  diCreator = Constant(host, "diCreator");
  diSubject = Constant(host, "diSubject");
  diTitle = Constant(host, "diTitle");
  fsRegular = Constant(host, "fsRegular");
  fsBold = Constant(host, "fsBold");
  fsItalic = Constant(host, "fsItalic");
  fmFill = Constant(host, "fmFill");
  fmStroke = Constant(host, "fmStroke");
  cpUnicode = Constant(host, "cpUnicode");
  PDF_MAROON = Constant(host, "PDF_MAROON");
}

void SetFont(simhost::Runtime& host, Object* pdf, const char* name, std::int32_t style, double size) {
  String* text = host.NewString(name, kUTF8);
  const std::int32_t handle = host.Call<std::int32_t>(pdf, "SetFont", text, style, size, true, cpUnicode);
  host.Unlock(text);
  Check(host, handle >= 0, "SetFont");
}

void WriteText(simhost::Runtime& host, Object* pdf, double x, double y, const std::string& utf8) {
  String* text = host.NewString(utf8, kUTF8);
  const bool ok = host.Call<bool>(
      pdf, "WriteText(PosX as double, PosY as double, aText as string) as Boolean", x, y, text);
  host.Unlock(text);
  Check(host, ok, "WriteText");
}

const char kInsertRawImage[] =
    "InsertRawImage(Memory as MemoryBlock, BitsPerPixel as integer, ColorCount as integer, ImgWidth as "
    "integer, ImgHeight as integer, PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as "
    "double) as integer";

// A 64 x 64 gradient, handed over as raw rows in a memory block. Raw rows
// follow the bitmap layout: blue, green, red per pixel, the bottom row first.
void PlaceGradient(simhost::Runtime& host, Object* pdf, double x, double y) {
  constexpr std::int32_t kSide = 64;
  Object* block = host.NewMemoryBlock(kSide * kSide * 3);
  auto* px = static_cast<std::uint8_t*>(host.MemoryBlockData(block));
  for (std::int32_t row = 0; row < kSide; ++row)
    for (std::int32_t col = 0; col < kSide; ++col) {
      std::uint8_t* p = px + (row * kSide + col) * 3;
      p[0] = 160;
      p[1] = static_cast<std::uint8_t>(row * 4);
      p[2] = static_cast<std::uint8_t>(col * 4);
    }
  const std::int32_t handle = host.Call<std::int32_t>(pdf, kInsertRawImage, block, std::int32_t(24),
                                                      std::int32_t(0), kSide, kSide, x, y, 128.0, 128.0);
  host.Unlock(block);
  Check(host, handle >= 0, "InsertRawImage");
}

// Packed colours hold red in the low byte (0x00BBGGRR).
// One page: a heading, a paragraph, a coloured band and a framed image.
void FillPage(simhost::Runtime& host, Object* pdf, std::int32_t page) {
  Check(host, host.Call<bool>(pdf, "SetFillColor", std::int32_t(0xC0D0E0)), "SetFillColor");
  Check(host, host.Call<bool>(pdf, "Rectangle", 40.0, 760.0, 515.0, 50.0, fmFill), "Rectangle");
  Check(host, host.Call<bool>(pdf, "SetFillColor", std::int32_t(0)), "SetFillColor");
  SetFont(host, pdf, "Helvetica", fsBold, 20);
  WriteText(host, pdf, 50, 778, "Quarterly report – page " + std::to_string(page + 1));
  SetFont(host, pdf, "Times", fsRegular, 12);
  WriteText(host, pdf, 50, 730, "Sales grew in every region; Müller & Söhne lead the list.");
  SetFont(host, pdf, "Times", fsRegular | fsItalic, 12);
  WriteText(host, pdf, 50, 712, "Figures in € thousand, rounded.");
  PlaceGradient(host, pdf, 50, 560);
  Check(host, host.Call<bool>(pdf, "SetStrokeColor", PDF_MAROON), "SetStrokeColor");
  Check(host, host.Call<bool>(pdf, "SetLineWidth", 2.0), "SetLineWidth");
  Check(host, host.Call<bool>(pdf, "Rectangle", 50.0, 560.0, 128.0, 128.0, fmStroke), "Rectangle");
  Check(host, host.Call<bool>(pdf, "DrawCircle", 300.0, 624.0, 60.0, fmStroke), "DrawCircle");
}

// Fills the open document with pages and document information.
void FillDocument(simhost::Runtime& host, Object* pdf) {
  const struct {
    std::int32_t key;
    const char* text;
  } info[] = {{diTitle, "Quarterly report – Müller & Söhne"},
              {diAuthor, "Tarvoni example"},
              {diSubject, "Pages and document information through TarvoniZVK"},
              {diCreator, "make_document"}};
  for (const auto& entry : info) {
    String* text = host.NewString(entry.text, kUTF8);
    Check(host, host.Call<bool>(pdf, "SetDocInfo", entry.key, text), "SetDocInfo");
    host.Unlock(text);
  }
  for (std::int32_t page = 0; page < kPageCount; ++page) {
    Check(host, host.Call<bool>(pdf, "Append"), "Append");
    FillPage(host, pdf, page);
    Check(host, host.Call<bool>(pdf, "EndPage"), "EndPage");
  }
  std::int32_t pages = host.Call<std::int32_t>(pdf, "GetPageCount");
  Check(host, pages == kPageCount, "GetPageCount");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string output = argc > 1 ? argv[1] : "tarvoni_example.pdf";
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

  // First into a file: the document is built in memory and written to the
  // output file when it is closed.
  Check(host, host.Call<bool>(pdf, "CreateNewPDF", static_cast<Object*>(nullptr)), "CreateNewPDF");
  FillDocument(host, pdf);
  Object* file = host.NewFolderItem(output);
  Check(host, host.Call<bool>(pdf, "OpenOutputFile", file), "OpenOutputFile");
  host.Unlock(file);
  Check(host, host.Call<bool>(pdf, "CloseFile"), "CloseFile");

  // Then the same document into memory, handed over as a memory block.
  Check(host, host.Call<bool>(pdf, "CreateNewPDF", static_cast<Object*>(nullptr)), "CreateNewPDF");
  FillDocument(host, pdf);
  Check(host, host.Call<bool>(pdf, "CloseFile"), "CloseFile");
  Object* block = host.Call<Object*>(pdf, "GetBufferMemory");
  Check(host, block != nullptr, "GetBufferMemory");
  const std::int64_t size = host.MemoryBlockSize(block);
  const auto* bytes = static_cast<const char*>(host.MemoryBlockData(block));
  const bool looksLikePDF = size > 8 && std::string(bytes, 5) == "%PDF-";
  host.Unlock(block);
  Check(host, host.Call<bool>(pdf, "FreePDF"), "FreePDF");
  host.Unlock(pdf);

  char where[PATH_MAX];
  const char* shown = realpath(output.c_str(), where) ? where : output.c_str();
  std::printf("wrote a %d-page PDF with text, graphics, an image and document information to %s\n",
              kPageCount, shown);
  std::printf("the same document in memory: a memory block of %lld bytes%s\n",
              static_cast<long long>(size), looksLikePDF ? ", starting with %PDF-" : "");
  for (const std::string& problem : host.UnbalancedLocks())
    std::fprintf(stderr, "host reference problem: %s\n", problem.c_str());
  return looksLikePDF ? 0 : 1;
}
