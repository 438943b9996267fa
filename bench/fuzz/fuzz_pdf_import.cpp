// libFuzzer target: opens the input as an import file and imports every
// page into a document in memory (as pages, with the file's navigation,
// then the first page again as a template), then writes the document;
// then imports the second page alone, scaled, with what leads to it. The
// named destinations of the file are counted first. The
// first page is drawn with the imported fonts. The annotations imported
// with the pages are read back and changed, so that their appearances are
// built again. New text is written with every imported font, which merges
// it into the imported fonts that allow it. Then imports the fonts the
// pages list and decodes and measures text with each.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/fonts/imported/pdf_font_importer.h"
#include "tarvoni/fonts/pdf_cmap_catalogue.h"
#include "tarvoni/import/pdf_file.h"

namespace {
// Password type flag: the buffer is read where it is, not copied.
constexpr std::int32_t kReadInPlace = 4;
constexpr std::int32_t kCpUnicode = 39;

// A line of new text on a page of its own with each imported font, asked
// for by its name: the font's program is loaded for new text and, where
// it allows, the imported glyphs and the new ones join one font.
void WriteWithImportedFonts(Tarvoni::IPDF* pdf) {
  auto* engine = dynamic_cast<Tarvoni::CPDF*>(pdf);
  if (!engine || !engine->HasDocument()) return;
  std::vector<std::string> names;
  for (DRV_FONT::IFont* font : engine->Doc().ImportedFonts) {
    const char* base = font ? font->GetBaseFontName() : nullptr;
    if (!base || !*base || names.size() >= 16) continue;
    std::string name = base[0] == '/' ? base + 1 : base;
    if (name.size() > 7 && name[6] == '+') name.erase(0, 7);
    names.push_back(name);
  }
  if (names.empty() || !Tarvoni::Append(pdf)) return;
  static const std::uint16_t kText[] = {'H', 'e', 'l', 'l', 'o', ' ', 0xE9, 0x4E2D, 0};
  double y = 20;
  for (const std::string& name : names) {
    if (Tarvoni::SetFontA(pdf, name.c_str(), 0, 10, 1, kCpUnicode) >= 0)
      Tarvoni::WriteTextW(pdf, 10, y, kText);
    y += 12;
  }
  Tarvoni::EndPage(pdf);
}

void ImportFonts(const std::uint8_t* data, std::size_t size) {
  Tarvoni::CPDF engine;
  Tarvoni::CPDFFile file(engine);
  file.SetMaxDecodedSize(16u << 20);
  if (file.OpenBuffer(data, size, kReadInPlace, nullptr, 0, 0) < 0) return;
  Tarvoni::CCMapFileList cmaps;
  Tarvoni::CPDFFontImporter fonts(file, &cmaps);
  static const std::uint8_t kText[] = {0x00, 0x20, 0x41, 0x82, 0xA0, 0xFF, 0x20, 0x00};
  for (std::int32_t p = 1; p <= file.ImportPageCount() && p <= 64; ++p) {
    try {
      Tarvoni::TImportPage* page = file.FindPage(p);
      Tarvoni::CPDFParsedDict* res = page ? file.GetDictObject(page->Resources, false) : nullptr;
      Tarvoni::CPDFParsedDict* list =
          res ? file.GetDictObject(Tarvoni::CPDFFileParser::FindKeyStr(res->First, "/Font"), false) : nullptr;
      for (Tarvoni::CPDFParsedObj* e = list ? list->First : nullptr; e; e = e->Next) {
        DRV_FONT::IFont* font = fonts.ImportFont(e);
        if (!font) continue;
        std::vector<std::uint16_t> unicode;
        double width = 0;
        bool complete = false;
        font->SetFontSize(12.0);
        font->InitSpaceWidth();
        font->MeasureText(kText, sizeof(kText), width, unicode, complete, 1.0, 2.0, 100.0);
      }
    } catch (const DOCDRV::CDrvException&) {
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::SetImportFlags(pdf, 0x8FFFFFFE);
  if (Tarvoni::CreateNewPDFA(pdf, nullptr) &&
      Tarvoni::OpenImportBuffer(pdf, data, static_cast<std::uint32_t>(size), kReadInPlace, nullptr) >= 0) {
    Tarvoni::GetInNamedDestCount(pdf);
    Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0);
    // The first page drawn in memory at a small size: the imported fonts'
    // programs, glyph procedures and CID maps are read for their glyphs.
    Tarvoni::RenderPageToImage(pdf, 1, nullptr, 18, 0, 0, 0, 2, 0, 2);
    Tarvoni::ImportBookmarks(pdf);
    const std::int32_t annots = Tarvoni::GetAnnotCount(pdf);
    for (std::int32_t i = 0; i < annots && i < 256; ++i) {
      Tarvoni::GetAnnotType(pdf, i);
      if (i % 2 == 0) Tarvoni::SetAnnotColor(pdf, i, 1, 0, 0x0000FF);
    }
    Tarvoni::ImportPage(pdf, 1);
    WriteWithImportedFonts(pdf);
    Tarvoni::CloseImportFile(pdf);
    Tarvoni::CloseFile(pdf);
  }
  Tarvoni::DeletePDF(pdf);
  // A page range: the navigation that leads to the pages left out is
  // dropped or cut, and what remains must still be written.
  pdf = Tarvoni::NewPDF();
  Tarvoni::SetImportFlags(pdf, 0x8FFFFFFE);
  if (Tarvoni::CreateNewPDFA(pdf, nullptr) &&
      Tarvoni::OpenImportBuffer(pdf, data, static_cast<std::uint32_t>(size), kReadInPlace, nullptr) >= 0) {
    if (Tarvoni::Append(pdf)) {
      Tarvoni::ImportPageEx(pdf, 2, 0.5, 0.75);
      Tarvoni::EndPage(pdf);
    }
    Tarvoni::ImportCatalogObjects(pdf);
    Tarvoni::CloseImportFile(pdf);
    Tarvoni::CloseFile(pdf);
  }
  Tarvoni::DeletePDF(pdf);
  ImportFonts(data, size);
  return 0;
}
