/*
 * Holds the encoding of a simple font, looks up glyph names by character code and writes the
 * encoding as a PDF object. FindName does the lookup for the name queries, for SetDifferenceName
 * and for the comparison of two encodings. An encoding with StdFontMark is written from a fixed
 * text instead of its own runs, and SharedStdFontEncoding keeps one such encoding per list.
 * Separate functions map the 14 standard fonts and their aliases to an index.
 */
#include "tarvoni/document/pdf_encoding.h"

#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {

// The differences of the standard fonts' shared encoding: with them the
// codes of text fonts follow PDFDocEncoding.
const char kStdFontDifferences[] =
    "/Type/Encoding/Differences[24/breve/caron/circumflex/dotaccent/hungarumlaut/ogonek/ring/tilde "
    "39/quotesingle "
    "96/grave "
    "128/bullet/dagger/daggerdbl/ellipsis/emdash/endash/florin/fraction/guilsinglleft/"
    "guilsinglright/"
    "minus/perthousand/quotedblbase/quotedblleft/quotedblright/quoteleft/quoteright/quotesinglbase/"
    "trademark/fi/"
    "fl/Lslash/OE/Scaron/Ydieresis/Zcaron/dotlessi/lslash/oe/scaron/zcaron 160/Euro 164/currency "
    "166/brokenbar "
    "168/dieresis/copyright/ordfeminine "
    "172/logicalnot/.notdef/registered/macron/degree/plusminus/twosuperior/"
    "threesuperior/acute/mu 183/periodcentered/cedilla/onesuperior/ordmasculine "
    "188/onequarter/onehalf/"
    "threequarters "
    "192/Agrave/Aacute/Acircumflex/Atilde/Adieresis/Aring/AE/Ccedilla/Egrave/Eacute/Ecircumflex/"
    "Edieresis/Igrave/Iacute/Icircumflex/Idieresis/Eth/Ntilde/Ograve/Oacute/Ocircumflex/Otilde/"
    "Odieresis/"
    "multiply/Oslash/Ugrave/Uacute/Ucircumflex/Udieresis/Yacute/Thorn/germandbls/agrave/aacute/"
    "acircumflex/"
    "atilde/adieresis/aring/ae/ccedilla/egrave/eacute/ecircumflex/edieresis/igrave/iacute/"
    "icircumflex/"
    "idieresis/eth/ntilde/ograve/oacute/ocircumflex/otilde/odieresis/divide/oslash/ugrave/uacute/"
    "ucircumflex/"
    "udieresis/yacute/thorn/ydieresis]";

// Runs parallel to kStdFontAliases: the same index must mean the same font in both, as with
// Helvetica-Bold and "Arial,Bold" at 5. The last two fonts have no alias, hence the null entries
// there.
const char* const kStdFontNames[14] = {
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Symbol",      "ZapfDingbats",
};

// Names that also stand for a standard font.
const char* const kStdFontAliases[14] = {
    "CourierNew",
    "CourierNew,Bold",
    "CourierNew,Italic",
    "CourierNew,BoldItalic",
    "Arial",
    "Arial,Bold",
    "Arial,Italic",
    "Arial,BoldItalic",
    "TimesNewRoman",
    "TimesNewRoman,Bold",
    "TimesNewRoman,Italic",
    "TimesNewRoman,BoldItalic",
    nullptr,
    nullptr,
};

// The name need not be null-terminated. Lengths are compared first, which keeps memcmp within both
// strings, and a null text matches nothing.
bool Equals(const char* name, std::uint32_t length, const char* text) noexcept {
  return text && std::strlen(text) == length && std::memcmp(name, text, length) == 0;
}

}  // namespace

std::int32_t CPDFEncoding::GetCodePage() const noexcept {
  switch (BaseEncoding) {
    case beWinAnsi:
      return 2;
    case beMacRoman:
      return 62;
    // beMacExpert ends up here together with beStandard, although WriteBaseEncoding does write a
    // name for it.
    default:
      return 63;
  }
}

void CPDFEncoding::WriteBaseEncoding(DOCDRV::CStream& out, const char* key) const {
  const char* name = nullptr;
  switch (BaseEncoding) {
    case beWinAnsi:
      name = "/WinAnsiEncoding";
      break;
    case beMacRoman:
      name = "/MacRomanEncoding";
      break;
    case beMacExpert:
      name = "/MacExpertEncoding";
      break;
    default:
      // Leaves before the key is written, as a key without a value would break the dictionary.
      return;
  }
  PutText(out, key);
  PutText(out, name);
}

// The fixed text brings its own /Type and closes its array, so only the dictionary end is added.
// The caller must have written the object header.
void CPDFEncoding::WriteStdFontBody(DOCDRV::CStream& out) {
  Put(out, kStdFontDifferences);
  WriteDictEnd(out);
}

std::int32_t CPDFEncoding::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // A result of 0 does not tell whether anything was written: unused encodings and repeated calls
  // return it too.
  if (IsWritten() || !IsUsed()) return 0;
  if (!StdFontMark && !HasDifferences) return 0;  // a bare base-encoding name is no object
  SetWritten();
  pdf.WriteObjHeader(out, GetObjNum(), 0);
  if (StdFontMark) {
    WriteStdFontBody(out);
    return 0;
  }
  Put(out, "/Type/Encoding");
  WriteBaseEncoding(out, "/BaseEncoding");
  Put(out, "/Differences[");
  bool first = true;
  for (const TDiffRun& run : Differences) {
    // The space keeps a run's number apart from the last name of the run before it. Runs at 39 and
    // 96 give "39/quotesingle 96/grave"; without the space the digits would become part of the
    // name.
    PutF(out, first ? "%d" : " %d", static_cast<std::int32_t>(run.FirstCode));
    first = false;
    for (const std::string& name : run.Names) {
      // An empty name still gets its slash and so keeps its place; otherwise the names after it in
      // the run would each move down one code.
      if (name.empty() || name[0] != '/') Put(out, "/");
      PutBytes(out, name.data(), static_cast<std::uint32_t>(name.size()));
    }
  }
  Put(out, "]");
  WriteDictEnd(out);
  return 0;
}

// On success the pointer refers to a string inside Differences and is valid only while the runs
// stay unchanged. On failure the argument is left as it was.
bool CPDFEncoding::FindName(std::uint32_t code, const std::string*& name) const noexcept {
  if (code > 255) return false;
  for (const TDiffRun& run : Differences) {
    // Skipping these runs also keeps the unsigned subtraction below from wrapping.
    if (code < run.FirstCode) continue;
    const std::uint32_t offset = code - run.FirstCode;
    // A run starting at 24 with 8 names covers 24 to 31. Code 39 has offset 15 there, so the
    // search goes on to the next run. Where runs overlap, the earlier one wins.
    if (offset < run.Names.size()) {
      name = &run.Names[offset];
      return true;
    }
  }
  return false;
}

bool CPDFEncoding::IsNotDefCode(std::uint32_t code) const noexcept {
  const std::string* name = nullptr;
  // Both spellings are tested because stored names may lack the slash.
  if (FindName(code, name)) return *name == "/.notdef" || *name == ".notdef";
  return code == 0;
}

// Unlike IsNotDefCode, this is false for code 0 when no run covers it.
bool CPDFEncoding::IsNotDefDifference(std::uint32_t code) const noexcept {
  const std::string* name = nullptr;
  return FindName(code, name) && (*name == "/.notdef" || *name == ".notdef");
}

std::int32_t CPDFEncoding::SetDifferenceName(std::uint32_t code, const char* glyphName) {
  const std::string* found = nullptr;
  if (!glyphName || !FindName(code, found)) return 0;
  // The string belongs to this object's own runs, and this method is not const, so casting the
  // const away is legal. Only an existing name is replaced; no code is added to a run.
  std::string& name = const_cast<std::string&>(*found);
  name = glyphName[0] == '/' ? std::string(glyphName) : std::string("/") + glyphName;
  return 1;
}

std::int32_t CPDFEncoding::GetDifferenceName(std::uint32_t code, std::string& name) const {
  const std::string* found = nullptr;
  if (!FindName(code, found)) return 0;
  name = *found;
  return 1;
}

const char* GetStdFontName(std::int32_t index) noexcept {
  return index >= 0 && index < 14 ? kStdFontNames[index] : nullptr;
}

std::int32_t StdFontIndexFromName(const char* name, std::uint32_t length) noexcept {
  if (!name) return -1;
  // "/Arial,Bold" with length 11 becomes "Arial,Bold" with length 10 and gives index 5.
  if (length > 0 && name[0] == '/') {
    ++name;
    --length;
  }
  for (std::int32_t i = 0; i < 14; ++i)
    if (Equals(name, length, kStdFontNames[i]) || Equals(name, length, kStdFontAliases[i]))
      return i;
  return -1;
}

bool CPDFEncoding::Equals(const CPDFEncoding& other) const noexcept {
  // The shared encoding of the standard fonts is written with a fixed body:
  // it is equal to no other.
  if (BaseEncoding != other.BaseEncoding || HasDifferences != other.HasDifferences ||
      StdFontMark != other.StdFontMark)
    return false;
  // The check above has shown both flags to be the same, so neither side has differences to
  // compare.
  if (!HasDifferences) return true;
  // Code by code: the same names split into other runs are the same
  // encoding.
  for (std::uint32_t code = 0; code < 256; ++code) {
    const std::string* a = nullptr;
    const std::string* b = nullptr;
    const bool named = FindName(code, a);
    // Names are compared only when both sides have one, so neither pointer is null here. The
    // comparison is literal: "/A" and "A" count as different.
    if (named != other.FindName(code, b) || (named && *a != *b)) return false;
  }
  return true;
}

CPDFEncoding* SharedStdFontEncoding(DOCDRV::CTList<CPDFEncoding>& encodings) {
  for (CPDFEncoding* e = encodings.First(); e; e = e->Next)
    if (e->StdFontMark) return e;
  auto* encoding = new (std::nothrow) CPDFEncoding();
  // Turns a failed allocation into the library's own exception type instead of std::bad_alloc.
  if (!encoding) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  // HasDifferences can stay false, since WriteObject tests the mark as well. The runs stay empty,
  // so FindName finds no names in this encoding.
  encoding->StdFontMark = true;
  encodings.Append(encoding);
  return encoding;
}

}  // namespace Tarvoni
