// Text decoded from the fonts of corpus pages agrees with what poppler
// extracts, for simple, Type 0 (Identity-H and predefined CMaps), Type 3
// and non-embedded fonts; every font of the corpus imports without a crash.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "imported/imported_font_test_util.h"
#include "run_tool.h"
#include "test_requirements.h"

namespace corpus_text_test {

using namespace impfont_test;

namespace {

std::string CorpusPath(const std::string& name) { return std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/" + name; }

// Opening for reading is the test, so a file that is there but can't be read counts as missing.
bool Exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// UTF-8 of UTF-16 text; white space and control characters dropped, since
// poppler places its own spaces and line ends.
std::string VisibleUtf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    // A high surrogate takes the next unit with it, and the ++i keeps that unit from being encoded
    // again: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate in the
    // last unit has no partner and stays as it is.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c <= 0x20 || c == 0xA0 || c == 0x3000) continue;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Shifts bind tighter than |, so the lead byte is its marker plus the top bits: U+00E9
      // becomes C3 A9.
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // U+3042 becomes E3 81 82: the lead byte takes the top four bits, each later byte six more.
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Works byte by byte on UTF-8. The cast matters because std::isspace is undefined for negative
// values, which bytes from 0x80 up can be in a plain char.
std::string WithoutWhiteSpace(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)) && c != '\f') out += c;
  return out;
}

// A minimal reader of content streams: the operands of the text-showing
// operators and the font selections, enough to feed the decoders.
class CTextWalker {
 public:
  // Keeps pointers into the vector and no copy, so the data must outlive the walker and must not
  // be resized during Run.
  explicit CTextWalker(const std::vector<std::uint8_t>& data) : m_P(data.data()), m_End(data.data() + data.size()) {}

  // Calls show(fontName, bytes) for every shown string, in order.
  template <class Show>
  void Run(Show show) {
    std::string font;
    std::vector<std::string> strings;  // string operands since the last operator
    // Operands come before their operator, so the name is held until Tf claims it: in "/F1 24 Tf"
    // the number leaves it alone. The slash stays part of the name.
    std::string lastName;
    // Each branch below moves m_P by at least one byte, so the loop ends even on malformed
    // content.
    while (SkipSpace()) {
      const std::uint8_t c = *m_P;
      if (c == '(') {
        strings.push_back(Literal());
      } else if (c == '<' && m_P + 1 < m_End && m_P[1] != '<') {
        strings.push_back(Hex());
      } else if (c == '/') {
        lastName = Word();
      } else if (c == '[' || c == ']' || c == '{' || c == '}') {
        // Brackets are dropped, so the strings of a TJ array simply pile up: [(A) -120 (B)] TJ
        // shows "A", then "B".
        ++m_P;
      } else if (c == '<' || c == '>') {
        // Steps over << and >> as pairs. Strings inside a property list are collected too, but the
        // operator that follows clears them.
        m_P += (m_P + 1 < m_End && m_P[1] == c) ? 2 : 1;
      } else {
        const std::string word = Word();
        if (word == "Tf") {
          font = lastName;
        } else if (word == "Tj" || word == "TJ" || word == "'" || word == "\"") {
          for (const std::string& s : strings) show(font, s);
        } else if (word == "BI") {
          // Image data is binary and could otherwise be read as strings and operators.
          SkipInlineImage();
        }
        // A number is an operand and leaves the collected strings in place; other words end the
        // operand list. This comes after the show calls above, which still need the strings.
        if (!word.empty() && !(std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '.' ||
                               word[0] == '+'))
          strings.clear();
      }
    }
  }

 private:
  // On true, m_P stands on the first byte of a token; false means the end of the data. A comment
  // is skipped up to its line end, which then goes as white space. Zero bytes are white space in
  // PDF but not for std::isspace.
  bool SkipSpace() {
    while (m_P < m_End) {
      if (*m_P == '%') {
        while (m_P < m_End && *m_P != '\n' && *m_P != '\r') ++m_P;
      } else if (std::isspace(*m_P) || *m_P == 0) {
        ++m_P;
      } else {
        return true;
      }
    }
    return false;
  }
  static bool IsDelimiter(std::uint8_t c) { return std::strchr("()<>[]{}/%", c) != nullptr || std::isspace(c) || !c; }
  std::string Word() {
    const std::uint8_t* start = m_P;
    // The first byte is taken unchecked: a name's slash is itself a delimiter, and a stray ")"
    // must still be consumed for Run to advance.
    ++m_P;
    while (m_P < m_End && !IsDelimiter(*m_P)) ++m_P;
    return std::string(start, m_P);
  }
  std::string Literal() {
    std::string out;
    // Counts the unescaped parentheses open inside the string, so (a(b)c) gives "a(b)c".
    int depth = 0;
    ++m_P;
    while (m_P < m_End) {
      std::uint8_t c = *m_P++;
      if (c == '\\' && m_P < m_End) {
        c = *m_P++;
        if (c >= '0' && c <= '7') {
          int v = c - '0';
          // Up to three octal digits: \101 is (1 * 8 + 0) * 8 + 1 = 65, "A". Values above 255 lose
          // their high bits in the cast.
          for (int k = 0; k < 2 && m_P < m_End && *m_P >= '0' && *m_P <= '7'; ++k) v = v * 8 + (*m_P++ - '0');
          out += static_cast<char>(v);
        } else if (c == 'n') out += '\n';
        else if (c == 'r') out += '\r';
        else if (c == 't') out += '\t';
        else if (c == 'b') out += '\b';
        else if (c == 'f') out += '\f';
        else if (c == '\r' || c == '\n') {
          // An escaped line end continues the string and adds nothing; CR LF counts as one line
          // end.
          if (c == '\r' && m_P < m_End && *m_P == '\n') ++m_P;
        } else out += static_cast<char>(c);
        // Skips the depth count, so an escaped parenthesis neither nests nor closes.
        continue;
      }
      if (c == '(') ++depth;
      // The decrement runs only for ")". At depth 0 it closes the string and is not stored; deeper
      // ones are kept as text.
      if (c == ')' && depth-- == 0) break;
      out += static_cast<char>(c);
    }
    return out;
  }
  std::string Hex() {
    std::string out;
    // -1 means that no first digit is waiting.
    int nibble = -1;
    ++m_P;
    while (m_P < m_End && *m_P != '>') {
      const int c = *m_P++;
      if (!std::isxdigit(c)) continue;
      const int v = std::isdigit(c) ? c - '0' : (std::tolower(c) - 'a' + 10);
      if (nibble < 0) nibble = v;
      else {
        out += static_cast<char>(nibble << 4 | v);
        nibble = -1;
      }
    }
    // An odd last digit counts as if 0 followed: <901FA> gives 90 1F A0.
    if (nibble >= 0) out += static_cast<char>(nibble << 4);
    if (m_P < m_End) ++m_P;
    return out;
  }
  // Starts just behind "BI", so reading m_P[-1] stays inside the data. EI counts only with white
  // space before it and a delimiter after it, since image bytes may hold the same two letters.
  // Without such an EI the rest of the content is skipped.
  void SkipInlineImage() {
    while (m_P + 2 < m_End && !(m_P[0] == 'E' && m_P[1] == 'I' && IsDelimiter(m_P[2]) && std::isspace(m_P[-1]))) ++m_P;
    m_P = m_P + 2 < m_End ? m_P + 2 : m_End;
  }

  const std::uint8_t* m_P;
  const std::uint8_t* m_End;
};

// DecodedPageText reads the file the fixture has open, so a test calls OpenFile first.
class CorpusText : public ImportedFonts {
 protected:
  // The text of page 1 as the engine decodes it from the imported fonts.
  std::string DecodedPageText() {
    Tarvoni::TImportPage* page = file->FindPage(1);
    if (!page) return "(no page)";
    std::vector<std::uint8_t> content;
    CPDFParsedObj* contents = Tarvoni::CPDFFileParser::FindKeyStr(page->Dict->First, "/Contents");
    // All streams are joined before the walk, so a font chosen in one still holds in the next.
    CollectContent(contents, content);
    std::u16string text;
    CTextWalker(content).Run([&](const std::string& fontName, const std::string& bytes) {
      DRV_FONT::IFont* font = fonts->ImportFontResource(page->Resources, fontName.c_str());
      if (!font) {
        // One mark for each string without a font, so that the comparison shows the gap.
        text += u"?";
        return;
      }
      text += Decode(*font, bytes);
    });
    return VisibleUtf8(text);
  }

 private:
  using CPDFParsedObj = Tarvoni::CPDFParsedObj;
  void CollectContent(CPDFParsedObj* node, std::vector<std::uint8_t>& out, int depth = 0) {
    // /Contents may be a stream or an array of streams. The depth limit ends the recursion if an
    // array contains itself.
    if (!node || depth > 2) return;
    Tarvoni::CPDFParsedArray* array = nullptr;
    try {
      array = file->GetArray(node, false);
    } catch (const DOCDRV::CDrvException&) {
      return;
    }
    if (array) {
      for (CPDFParsedObj* e = array->First; e; e = e->Next) CollectContent(e, out, depth + 1);
      return;
    }
    Tarvoni::CPDFParsedDict* stream = nullptr;
    try {
      stream = file->GetDictObject(node, false);
    } catch (const DOCDRV::CDrvException&) {
      return;
    }
    if (!stream || stream->Type() != Tarvoni::potStream) return;
    std::vector<std::uint8_t> data;
    const Tarvoni::TObjIdent ident{node->Type() == Tarvoni::potReference
                                       ? static_cast<Tarvoni::CPDFParsedRef*>(node)->ObjNum
                                       : 0u,
                                   0u};
    if (file->GetStreamData(ident, stream, data) > 0) {
      out.insert(out.end(), data.begin(), data.end());
      // Keeps the last token of one stream apart from the first of the next: "Tj" and "ET" would
      // otherwise read as "TjET".
      out.push_back('\n');
    }
  }
};

struct TTextCase {
  const char* File;
  const char* Kind;
};

TEST_F(CorpusText, DecodedTextAgreesWithPoppler) {
  const TTextCase cases[] = {
      {"pdfium-hello_world.pdf", "non-embedded standard fonts"},
      {"qpdf-minimal.pdf", "WinAnsi Type 1"},
      {"pdfjs-90ms_rksj_h_sample.pdf", "predefined CMap 90ms-RKSJ-H"},
      {"pdfjs-noembed-identity.pdf", "non-embedded Identity-H CID font and a Type 1C font"},
      {"pdfjs-text_clip_cff_cid.pdf", "embedded Identity-H CFF font with ToUnicode"},
      {"pdfminer-issue-886-xref-stream-widths.pdf", "embedded Identity-H TrueType CID font"},
      {"pdfjs-simpletype3font.pdf", "Type 3"},
      {"pdfium-vertical_text.pdf", "predefined CMap UniGB-UTF16-V"},
      {"pdfminer-matplotlib.pdf", "Type 3 with /Differences"},
      {"pdfjs-TrueType_without_cmap.pdf", "embedded TrueType"},
      {"pdfjs-smaskdim.pdf", "Identity-H beside WinAnsi"},
      {"pdfium-annotation_ink_multiple.pdf", "Identity-H"},
      {"pdfjs-shading_extend.pdf", "WinAnsi"},
      {"qpdf-utf16le.pdf", "WinAnsi"},
  };
  UsePopplerCMaps();
  for (const TTextCase& c : cases) {
    const std::string path = CorpusPath(c.File);
    NEED_CORPUS(Exists(path));
    ASSERT_TRUE(OpenFile(path)) << c.File;
    const std::string decoded = DecodedPageText();
    // -raw keeps the order of the content stream, which is also the walker's order, and -l 1 stops
    // after the first page.
    const std::string poppler =
        WithoutWhiteSpace(test_tools::RunTool("(pdftotext -raw -l 1 -enc UTF-8 '" + path + "' - 2>/dev/null)"));
    EXPECT_EQ(decoded, poppler) << c.File << " (" << c.Kind << ")";
  }
}

TEST_F(CorpusText, EveryCorpusFontImportsWithoutACrash) {
  UsePopplerCMaps();
  int pages = 0;
  int imported = 0;
  for (const char* folder : {"/pdf/valid/", "/pdf/damaged/"}) {
    // A missing folder gives an empty list, and the loop below then does nothing.
    const std::string names =
        test_tools::RunTool("ls '" + std::string(TARVONI_CORPUS_DIR) + folder + "' 2>/dev/null | grep '\\.pdf$'");
    std::size_t at = 0;
    while (at < names.size()) {
      // Splits the list at line ends; a last name without one runs to the end of the text.
      const std::size_t nl = names.find('\n', at);
      const std::string name = names.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
      at = nl == std::string::npos ? names.size() : nl + 1;
      if (name.empty()) continue;
      // Files that don't open, as some damaged ones may not, are passed over: only fonts are
      // tested here.
      if (!OpenFile(std::string(TARVONI_CORPUS_DIR) + folder + name)) continue;
      const std::int32_t count = file->ImportPageCount();
      for (std::int32_t p = 1; p <= count && p <= 20; ++p) {
        Tarvoni::TImportPage* page = file->FindPage(p);
        Tarvoni::CPDFParsedDict* fontList = nullptr;
        try {
          Tarvoni::CPDFParsedDict* res = page ? file->GetDictObject(page->Resources, false) : nullptr;
          fontList = res ? file->GetDictObject(Tarvoni::CPDFFileParser::FindKeyStr(res->First, "/Font"), false) : nullptr;
        } catch (const DOCDRV::CDrvException&) {
          fontList = nullptr;  // damaged resources are the page import's concern
        }
        for (Tarvoni::CPDFParsedObj* e = fontList ? fontList->First : nullptr; e; e = e->Next) {
          DRV_FONT::IFont* font = fonts->ImportFont(e);
          if (!font) continue;
          // Counts font entries page by page, so a font shared by several pages counts each time.
          ++imported;
          // Every code decodes to at least one value: six for a simple
          // font, one or more for a composite one.
          const std::u16string text = Decode(*font, std::string("\x00\x20\x41\xff\x82\xa0", 6));
          // The explicit length 6 is needed because the codes begin with a zero byte. A simple
          // font reads six one-byte codes; a composite font with two-byte codes reads only three,
          // 0020, 41FF and 82A0, hence the weaker check.
          if (font->IsCIDFont())
            EXPECT_FALSE(text.empty()) << name;
          else
            EXPECT_GE(text.size(), 6u) << name;
        }
        ++pages;
      }
    }
  }
  // Without a single page there is no corpus to judge, so this comes before the count of fonts.
  NEED_CORPUS(pages > 0);
  EXPECT_GT(imported, 100);  // the corpus has fonts of every kind on its pages
}

} // namespace

}  // namespace corpus_text_test
