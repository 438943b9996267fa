#pragma once
// Helpers of the Type 1 tests: programs opened from the packaged URW fonts
// or assembled with t1asm, a packaged program with its charstrings open to
// replacement, the embedded form of a program and outlines as text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "font/drv_glyph_manager.h"
#include "font/drv_type1.h"
#include "font_files.h"
#include "font_test_util.h"
#include "run_tool.h"
#include "test_build.h"
#include "tiny_type1.h"

namespace type1_test {

using DRV_FONT::CGlyphOutline;
using DRV_FONT::CType1;
using DRV_FONT::TOutlineOp;

inline const std::string kUrw = std::string(test_fonts::FontFolder("Nimbus Sans:style=Regular", ".t1")) + "/";

inline std::string Tmp(const std::string& name) { return std::string(test_build::OutputRoot()) + "/" + name; }

using test_tools::RunTool;

struct Opened {
  CType1 reader;
  DRV_FONT::TType1Names names;
  DRV_FONT::TFontMetrics metrics;
  std::unique_ptr<DRV_FONT::IGlyphManager> map;
  std::int32_t rc = 0;
};

inline std::unique_ptr<Opened> Open(std::vector<std::uint8_t> data, bool symbolic = false) {
  auto f = std::make_unique<Opened>();
  f->rc = f->reader.Open(std::move(data), f->names, f->metrics, f->map, symbolic);
  return f;
}

inline std::unique_ptr<Opened> OpenFile(const std::string& path) { return Open(fonttest::ReadFile(path)); }

// The outline as text, one segment a line, coordinates rounded: the form
// the fontTools side prints too.
inline std::string OutlineText(CType1& reader, std::uint32_t glyph) {
  CGlyphOutline outline;
  DRV_FONT::TGlyphMetrics metrics;
  if (reader.LoadGlyphOutline(nullptr, glyph, metrics, outline) != 0) return "error";
  std::ostringstream out;
  std::size_t pt = 0;
  auto point = [&](const DRV_FONT::TOutlinePoint& p) {
    out << ' ' << std::lround(p.X) << ' ' << std::lround(p.Y);
  };
  for (TOutlineOp op : outline.Ops()) {
    switch (op) {
      case TOutlineOp::MoveTo: out << "M"; point(outline.Points()[pt++]); break;
      case TOutlineOp::LineTo: out << "L"; point(outline.Points()[pt++]); break;
      case TOutlineOp::CubicTo:
        out << "C";
        for (int i = 0; i < 3; ++i) point(outline.Points()[pt++]);
        break;
      case TOutlineOp::Close: out << "Z"; break;
    }
    out << '\n';
  }
  out << "W " << metrics.AdvanceX << '\n';
  return out.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The packaged program with its eexec section decrypted, so that tests can
// replace charstrings and subroutines and encrypt it again.
struct Editable {
  std::vector<std::uint8_t> clear, plain, trailer;

  explicit Editable(const std::string& path) {
    const std::vector<std::uint8_t> data = fonttest::ReadFile(path);
    const char* key = "currentfile eexec";
    auto it = std::search(data.begin(), data.end(), key, key + std::strlen(key));
    std::size_t start = static_cast<std::size_t>(it - data.begin()) + std::strlen(key) + 1;
    const char* mark = "cleartomark";
    auto tail = std::find_end(data.begin(), data.end(), mark, mark + 11);
    std::size_t end = static_cast<std::size_t>(tail - data.begin());
    while (end > start && (data[end - 1] == '0' || data[end - 1] == '\n' || data[end - 1] == '\r')) --end;
    clear.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(start));
    plain.assign(data.begin() + static_cast<std::ptrdiff_t>(start), data.begin() + static_cast<std::ptrdiff_t>(end));
    trailer.assign(data.begin() + static_cast<std::ptrdiff_t>(end), data.end());
    CType1::Decrypt(plain.data(), plain.size(), 55665);
  }
  // The charstring bytes after "key len RD " (key like "/A " or "dup 5 "),
  // decrypted; replaced by `code` (padded to the old length after its end).
  bool Replace(const std::string& key, std::vector<std::uint8_t> code) {
    auto it = std::search(plain.begin(), plain.end(), key.begin(), key.end());
    if (it == plain.end()) return false;
    std::size_t at = static_cast<std::size_t>(it - plain.begin()) + key.size();
    const std::size_t length = std::strtoul(reinterpret_cast<const char*>(plain.data() + at), nullptr, 10);
    while (plain[at] != ' ') ++at;
    ++at;
    while (plain[at] != ' ') ++at;  // RD
    ++at;
    std::vector<std::uint8_t> bytes(plain.begin() + static_cast<std::ptrdiff_t>(at),
                                    plain.begin() + static_cast<std::ptrdiff_t>(at + length));
    CType1::Decrypt(bytes.data(), bytes.size(), 4330);
    if (code.size() + 4 > bytes.size()) return false;
    std::copy(code.begin(), code.end(), bytes.begin() + 4);
    CType1::Encrypt(bytes.data(), bytes.size(), 4330);
    std::copy(bytes.begin(), bytes.end(), plain.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
  }
  std::vector<std::uint8_t> Program() const {
    std::vector<std::uint8_t> out = clear, cipher = plain;
    CType1::Encrypt(cipher.data(), cipher.size(), 55665);
    out.insert(out.end(), cipher.begin(), cipher.end());
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
  }
};

// A small program assembled with t1asm: .notdef and the glyphs given
// (charstrings in t1asm's text form), the subroutines given (0 returns
// when none are), and the private entries given before them.
struct SmallSource {
  std::vector<std::pair<std::string, std::string>> glyphs;
  std::string bbox = "0 0 600 700";
  std::string matrix = "0.001 0 0 0.001 0 0";
  std::vector<std::string> subrs = {"return"};  // an empty entry is left undefined
  std::string privateEntries;

  std::string Text() const {
    std::string subrText = "/Subrs " + std::to_string(subrs.size()) + " array\n";
    for (std::size_t i = 0; i < subrs.size(); ++i)
      if (!subrs[i].empty()) subrText += "dup " + std::to_string(i) + " {\n\t" + subrs[i] + "\n\t} NP\n";
    std::string glyphText;
    for (const auto& g : glyphs) glyphText += "/" + g.first + " {\n\t" + g.second + "\n\t} ND\n";
    return "%!PS-AdobeFont-1.0: Small 001.000\n11 dict begin\n"
           "/FontInfo 1 dict dup begin\n/FamilyName (Small) readonly def\nend readonly def\n"
           "/FontName /Small def\n/Encoding StandardEncoding def\n/PaintType 0 def\n/FontType 1 def\n"
           "/FontMatrix [" + matrix + "] readonly def\n/FontBBox {" + bbox + "} readonly def\n"
           "currentdict end\ncurrentfile eexec\n"
           "dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
           "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n/BlueValues [] def\n"
           "/MinFeature {16 16} def\n/password 5839 def\n" + privateEntries + subrText + "ND\n"
           "2 index /CharStrings " + std::to_string(glyphs.size() + 1) + " dict dup begin\n"
           "/.notdef {\n\t0 600 hsbw\n\tendchar\n\t} ND\n" + glyphText +
           "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\nmark currentfile closefile\n";
  }
  // The PFB file; empty without t1asm.
  std::string Pfb() const {
    // Named after the test: shards of the program run side by side.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return tiny_type1::AssemblePfb(Text(), std::string("t1_small_") + (info ? info->name() : "x"));
  }
};

// The program opened by the reader; null without t1asm.
inline std::unique_ptr<Opened> OpenSmall(const SmallSource& source) {
  const std::string pfb = source.Pfb();
  if (pfb.empty()) return nullptr;
  return Open(std::vector<std::uint8_t>(pfb.begin(), pfb.end()));
}

// A program of .notdef and one glyph X with the font box given, opened by
// the reader; null without t1asm.
inline std::unique_ptr<Opened> SmallProgram(const std::string& charstring, const std::string& bbox = "0 0 600 700") {
  SmallSource source;
  source.glyphs = {{"X", charstring}};
  source.bbox = bbox;
  return OpenSmall(source);
}

// The embedded form of a PFB file: clear text and binary section joined,
// with their lengths.
struct EmbeddedForm {
  std::vector<std::uint8_t> data;
  std::uint32_t length1 = 0, length2 = 0;
};
inline EmbeddedForm Embed(const std::string& pfb) {
  EmbeddedForm e;
  for (std::size_t at = 0; at + 6 <= pfb.size() && static_cast<unsigned char>(pfb[at]) == 0x80;) {
    const int type = static_cast<unsigned char>(pfb[at + 1]);
    std::uint32_t n = 0;
    for (int k = 3; k >= 0; --k) n = n << 8 | static_cast<unsigned char>(pfb[at + 2 + static_cast<std::size_t>(k)]);
    if (type == 3 || at + 6 + n > pfb.size()) break;
    if (type == 1 && e.length2 == 0) e.length1 += n;
    else if (type == 2) e.length2 += n;
    else break;  // the trailer
    e.data.insert(e.data.end(), pfb.begin() + static_cast<std::ptrdiff_t>(at + 6),
                  pfb.begin() + static_cast<std::ptrdiff_t>(at + 6 + n));
    at += 6 + n;
  }
  return e;
}

// Nimbus Sans with a text of its clear-text part replaced (the program
// finds where the binary part starts by itself); empty when the text is
// not there.
inline std::vector<std::uint8_t> SansWithClearText(const std::string& from, const std::string& to) {
  std::vector<std::uint8_t> data = fonttest::ReadFile(kUrw + "NimbusSans-Regular.t1");
  const char* eexec = "eexec";
  const auto end = std::search(data.begin(), data.end(), eexec, eexec + 5);
  const auto at = std::search(data.begin(), end, from.begin(), from.end());
  if (at == end) return {};
  const auto offset = at - data.begin();
  data.erase(at, at + static_cast<std::ptrdiff_t>(from.size()));
  data.insert(data.begin() + offset, to.begin(), to.end());
  return data;
}

}  // namespace type1_test
