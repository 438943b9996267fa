// Font descriptors, embedded font programs and the font-name parser.
#include "tarvoni/fonts/pdf_font_descriptor.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_encoding.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {

// Numbers and writes font descriptors with their embedded font programs, and turns a PDF font name
// into a family plus a packed style word. Object numbers must be assigned before writing, because
// the dictionaries refer to child objects by number; both passes go from the descriptor to its
// CIDSet and font program, and on to that program's metadata. ParseFontName combines descriptor
// values with the style words ParseStyleSuffix finds. GetStdFontSubstitute uses that result, the
// alias table and the descriptor's flags to choose one of fourteen standard fonts.
constexpr std::uint32_t kFamilyMax = 127;

struct TWeightWord {
  const char* Word;
  std::uint32_t Weight;
};

// Tested in this order: every word that ends with a shorter word of the
// table comes before it.
const TWeightWord kWeightWords[] = {
    {"Thin", 100},       {"Medium", 500},     {"UltraLight", 200}, {"Normal", 400},
    {"ExtraLight", 200}, {"Regular", 400},    {"Light", 300},      {"Book", 400},
    {"Demi", 600},       {"ExtraBlack", 950}, {"Semi", 600},       {"Fat", 1000},
    {"DemiBold", 600},   {"UltraBlack", 900}, {"SemiBold", 600},   {"Ultra", 900},
    {"ExtraBold", 800},  {"Bold", 700},       {"Black", 900},      {"Heavy", 800},
};

// The match is case-sensitive. The length test comes first because the subtraction is unsigned and
// would wrap for a text shorter than the word.
bool EndsWith(const char* text, std::uint32_t length, const char* word) noexcept {
  const auto n = static_cast<std::uint32_t>(std::strlen(word));
  return length >= n && std::memcmp(text + length - n, word, n) == 0;
}

void CopyFamily(char* family, const char* text, std::uint32_t length) noexcept {
  if (!family) return;
  // Longer names are cut, so a caller's buffer needs kFamilyMax + 1 bytes to hold the terminator
  // as well.
  length = std::min(length, kFamilyMax);
  std::memcpy(family, text, length);
  family[length] = 0;
}

// The weight sits from bit 20 upwards. A style without a weight of at least 100 gets one from bit
// 1: 3 becomes 700 << 20 with bit 0 kept, and 1 becomes 400 << 20 with bit 0 kept. Bits 4 to 10
// are dropped in both cases.
std::uint32_t Normalise(std::uint32_t style) noexcept {
  style &= ~0x7F0u;
  if (style < (100u << 20)) style = (style & 0xDu) | ((style & 2u) ? (700u << 20) : (400u << 20));
  return style;
}

// Compares ignoring ASCII case and spaces.
bool SameLoose(const char* a, std::uint32_t length, const char* b) noexcept {
  std::uint32_t i = 0;
  while (true) {
    while (i < length && a[i] == ' ') ++i;
    while (*b == ' ') ++b;
    // Equal only if both texts run out together, trailing spaces included; "ArialMT" thus matches
    // "Arial MT", while "Arial" does not.
    if (i == length || !*b) return i == length && !*b;
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
    ++i;
    ++b;
  }
}

// Index is the regular face of a family. Below 12 each family fills four places: regular, bold,
// italic, bold italic. 12 and 13 have no styled variants.
struct TAlias {
  const char* Name;
  std::int32_t Index;
};

const TAlias kSubstituteAliases[] = {
    {"Arial", 4},
    {"Arial MT", 4},
    {"Helvetica", 4},
    {"Verdana", 4},
    {"Courier", 0},
    {"Courier New", 0},
    {"Times", 8},
    {"Times New Roman", 8},
    {"Times New Roman PS", 8},
    {"Symbol", 12},
    {"ITC Zapf Dingbats", 13},
    {"Zapf Dingbats", 13},
    {"Zapf Dingbats BT", 13},
};

}  // namespace

bool IsValidUTF8(const std::string& text) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p++;
    std::uint32_t follow = 0;
    if (c < 0x80) continue;
    // C0 and C1 could only begin overlong two-byte forms, so they are refused along with stray
    // continuation bytes and leads above F4.
    if (c >= 0xC2 && c <= 0xDF)
      follow = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      follow = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      follow = 3;
    else
      return false;
    // p is already past the lead byte, so this keeps the loop below from reading beyond the end
    // when a sequence is cut short.
    if (static_cast<std::uint32_t>(end - p) < follow) return false;
    for (std::uint32_t i = 0; i < follow; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    p += follow;
  }
  return true;
}

// ------------------------------------------------------------ font files

std::int32_t CPDFFontFile::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  // A font program can be reached from several descriptors. Returning next unchanged on a repeat
  // visit keeps the first number and leaves no gap in the count.
  if (IsNumbered() || !IsUsed()) return next;
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (Metadata) next = Metadata->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFFontFile::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  // Marked before any output, so that a second descriptor sharing this program, or a reference
  // leading back to it, stops at the guard above.
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  switch (Subtype) {
    case 1:
      Put(out, "/Subtype/CIDFontType0C");
      break;
    case 2:
      Put(out, "/Subtype/OpenType");
      break;
    case 0:
      Put(out, "/Subtype/Type1C");
      break;
    default:
      break;
  }
  // Type 1 programs need the lengths of their three sections, TrueType just one; fkFontFile3 gets
  // no length keys here and is told apart by /Subtype.
  if (FileKind == fkType1)
    PutF(out, "/Length1 %d/Length2 %d/Length3 %d", Length1, Length2, Length3);
  else if (FileKind == fkTrueType)
    PutF(out, "/Length1 %d", Length1);
  pdf.WriteExtraKeys(this, out, number);
  if (Metadata) PutF(out, "/Metadata %R", Metadata->GetObjNum(), 0);
  pdf.WriteStreamData(this, number, true);
  pdf.WriteReferencedObjects(out, this);
  // Written after the stream's own data, since indirect objects cannot be nested inside one
  // another.
  if (Metadata) pdf.WriteStreamObject(Metadata);
}

// ------------------------------------------------------------ descriptors

std::int32_t CPDFFontDescriptor::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  if (CIDSet) next = CIDSet->AssignObjNumbers(next, mark, numberPass);
  if (FontFile) next = FontFile->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CPDFFontDescriptor::CheckFontName() {
  // The slash is kept because WriteObject and ParseFontName both expect it and skip it. An empty
  // name counts as valid and stays empty.
  if (!IsValidUTF8(FontName)) FontName = "/UnknownFont";
}

void CPDFFontDescriptor::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/FontDescriptor");
  // An empty name or a lone slash has no text to write, so the key is left out.
  if (FontName.size() > 1)
    PutF(out, "/FontName/%n", FontName.c_str() + (FontName[0] == '/' ? 1 : 0));
  pdf.WriteExtraKeys(this, out, number);
  if (!FontFamily.IsEmpty()) pdf.WriteStringKey(out, "/FontFamily", FontFamily, number);
  if (!FontStretch.empty()) PutF(out, "/FontStretch/%n", FontStretch.c_str());
  // For this and the other optional numbers zero means absent; Flags, FontBBox, Ascent, CapHeight,
  // Descent, StemV and ItalicAngle are written even when zero.
  if (FontWeight != 0) PutF(out, "/FontWeight %f", static_cast<double>(FontWeight));
  PutF(out, "/Flags %d", static_cast<std::int32_t>(Flags));
  PutF(out, "/FontBBox[%f %f %f %f]", static_cast<double>(FontBBox[0]),
       static_cast<double>(FontBBox[1]), static_cast<double>(FontBBox[2]),
       static_cast<double>(FontBBox[3]));
  PutF(out, "/Ascent %f", static_cast<double>(Ascent));
  PutF(out, "/CapHeight %f", static_cast<double>(CapHeight));
  PutF(out, "/Descent %f", static_cast<double>(Descent));
  PutF(out, "/StemV %f", static_cast<double>(StemV));
  if (StemH != 0) PutF(out, "/StemH %f", static_cast<double>(StemH));
  PutF(out, "/ItalicAngle %f", static_cast<double>(ItalicAngle));
  if (AvgWidth != 0) PutF(out, "/AvgWidth %f", static_cast<double>(AvgWidth));
  if (Leading != 0) PutF(out, "/Leading %f", static_cast<double>(Leading));
  if (MaxWidth != 0) PutF(out, "/MaxWidth %f", static_cast<double>(MaxWidth));
  if (MissingWidth != 0) PutF(out, "/MissingWidth %f", static_cast<double>(MissingWidth));
  if (XHeight != 0) PutF(out, "/XHeight %f", static_cast<double>(XHeight));
  if (CIDSet) PutF(out, "/CIDSet %R", CIDSet->GetObjNum(), 0);
  if (!Lang.empty()) PutF(out, "/Lang/%n", Lang.c_str());
  if (FontFile) {
    switch (FontFile->FileKind) {
      case CPDFFontFile::fkType1:
        PutF(out, "/FontFile %R", FontFile->GetObjNum(), 0);
        break;
      case CPDFFontFile::fkTrueType:
        PutF(out, "/FontFile2 %R", FontFile->GetObjNum(), 0);
        break;
      case CPDFFontFile::fkFontFile3:
        PutF(out, "/FontFile3 %R", FontFile->GetObjNum(), 0);
        break;
      default:
        break;
    }
  }
  if (!CharSet.IsEmpty()) pdf.WriteStringKey(out, "/CharSet", CharSet, number);
  if (!Panose.IsEmpty()) {
    Put(out, "/Style<<");
    pdf.WriteStringKey(out, "/Panose", Panose, number);
    Put(out, ">>");
  }
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  if (CIDSet) pdf.WriteStreamObject(CIDSet);
  if (FontFile) FontFile->WriteObject(pdf, out);
  // The writes above are not checked one by one; a stream error raised by any of them surfaces
  // here as an exception.
  if (out.GetError() < 0) throw DOCDRV::CDrvException(out.GetError());
}

// ------------------------------------------------------------ font names

std::uint32_t CPDFFontDescriptor::ParseStyleSuffix(const char* text, std::uint32_t length,
                                                   std::uint32_t& style) const {
  if (!text) return 0;
  std::uint32_t italic = 0;
  const char* word = EndsWith(text, length, "Italic")
                         ? "Italic"
                         : (EndsWith(text, length, "Oblique") ? "Oblique" : nullptr);
  if (word) {
    style |= 1u;
    const auto n = static_cast<std::uint32_t>(std::strlen(word));
    italic = n;
    if (length > n) {
      const char before = text[length - n - 1];
      // A comma directly before the italic word ends the search, so no weight word is looked for
      // in front of it. The comma is not counted.
      if (before == ',') return n;
      // The hyphen is counted with the word: "Arial-Italic" returns 7, which leaves "Arial" as the
      // family.
      if (before == '-') ++italic;
    }
  }
  const std::uint32_t remaining = length - italic;
  // A weight set in the descriptor outranks words in the name, which then stay part of the family
  // text.
  if (remaining <= 3 || FontWeight != 0) return italic;
  for (const TWeightWord& w : kWeightWords) {
    if (EndsWith(text, remaining, w.Word)) {
      // OR works because the weight bits are still empty here: ParseFontName fills them only from
      // a positive FontWeight. A direct caller must clear them too, as 400 combined with 700 would
      // give 956.
      style |= w.Weight << 20;
      return italic + static_cast<std::uint32_t>(std::strlen(w.Word));
    }
  }
  return italic;
}

bool CPDFFontDescriptor::ParseFontName(const char* name, std::uint32_t length, char* family,
                                       std::uint32_t& style) const {
  style = 0;
  const auto weight = static_cast<std::int32_t>(FontWeight);
  if (weight > 0) style = static_cast<std::uint32_t>(weight) << 20;
  if ((Flags & fdItalic) || ItalicAngle != 0) style |= 1u;
  // The descriptor's own FontName replaces the name passed in, whatever the caller supplied.
  if (FontName.size() > 1) {
    name = FontName.c_str() + (FontName[0] == '/' ? 1 : 0);
    length = static_cast<std::uint32_t>(std::strlen(name));
  }
  if (!name) {
    CopyFamily(family, "", 0);
    style = Normalise(style);
    return false;
  }
  // A subset tag "ABCDEF+" is no part of the name.
  if (length > 7 && name[6] == '+') {
    name += 7;
    length -= 7;
  }
  // With a comma, everything before it is the family and the result is true even if no style word
  // is recognised: "Arial,Foo" gives "Arial" at weight 400 when the descriptor sets none.
  const char* comma = static_cast<const char*>(std::memchr(name, ',', length));
  if (comma) {
    const auto before = static_cast<std::uint32_t>(comma - name);
    const std::uint32_t after = length - before - 1;
    if (after > 0) ParseStyleSuffix(comma + 1, after, style);
    CopyFamily(family, name, before);
    style = Normalise(style);
    return true;
  }
  // "ArialBold" gives 4 and the family "Arial". "Arial-Bold" also gives 4, but the hyphen before
  // the word keeps the full text as family and returns false, with weight 700 still in style.
  const std::uint32_t n = ParseStyleSuffix(name, length, style);
  style = Normalise(style);
  // A name of style words only, or one whose style words follow a hyphen,
  // keeps its whole text as the family.
  if (n == 0 || n >= length || name[length - n - 1] == '-') {
    CopyFamily(family, name, length);
    return false;
  }
  CopyFamily(family, name, length - n);
  return true;
}

std::int32_t GetStdFontSubstitute(const char* name, std::uint32_t length,
                                  const CPDFFontDescriptor* descriptor, bool* byName) {
  if (byName) *byName = true;
  // With no descriptor, this one adds no weight, flags or name, so the style comes from the name
  // alone.
  const CPDFFontDescriptor empty;
  const CPDFFontDescriptor& desc = descriptor ? *descriptor : empty;
  if (name && length > 0 && name[0] == '/') {
    ++name;
    --length;
  }
  char family[kFamilyMax + 1] = {};
  std::uint32_t style = 0;
  const bool styled = desc.ParseFontName(name, length, family, style);
  std::int32_t index = -1;
  if (styled) {
    const auto familyLength = static_cast<std::uint32_t>(std::strlen(family));
    const std::size_t count = sizeof(kSubstituteAliases) / sizeof(kSubstituteAliases[0]);
    // Searches from both ends towards the middle; the thirteen entries meet at index 6.
    for (std::size_t i = 0, j = count - 1; i <= j && index < 0; ++i, --j) {
      if (SameLoose(family, familyLength, kSubstituteAliases[i].Name))
        index = kSubstituteAliases[i].Index;
      else if (SameLoose(family, familyLength, kSubstituteAliases[j].Name))
        index = kSubstituteAliases[j].Index;
      // j is unsigned, so decrementing it from zero would wrap and keep the loop running past the
      // table.
      if (j == 0) break;
    }
    if (index >= 12) return index;
  } else if (name) {
    // An exact standard name already identifies its face, so it returns at once without the style
    // offset below.
    for (std::int32_t i = 0; i < 14; ++i) {
      const char* std = GetStdFontName(i);
      if (std::strlen(std) == length && std::memcmp(std, name, length) == 0) return i;
    }
    // A family name alone ("Arial", "ArialMT"): its style comes from the
    // descriptor.
    for (const TAlias& alias : kSubstituteAliases) {
      if (!SameLoose(name, length, alias.Name)) continue;
      if (alias.Index >= 12) return alias.Index;
      index = alias.Index;
      break;
    }
  }
  if (index < 0) {
    // Fixed pitch is tested before serif, so a font with both flags gets the family at 0.
    index = (desc.Flags & fdFixedPitch) ? 0 : ((desc.Flags & fdSerif) ? 8 : 4);
    if (byName) *byName = false;
  }
  // Medium (500) counts as regular and 600 as bold. "Arial,BoldItalic" starts at 4 and, with 700
  // and the italic bit, ends at 7.
  const bool bold = (style >> 20) > 500;
  const bool italic = (style & 1u) != 0;
  if (bold && italic)
    index += 3;
  else if (bold)
    index += 1;
  else if (italic)
    index += 2;
  return index;
}

}  // namespace Tarvoni
