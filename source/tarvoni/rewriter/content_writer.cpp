// The re-emit layout of the writer table and the replay loop that walks a
// recorded operation list, dropping empty brackets and save/restore pairs,
// merging runs of matrices and joining runs of stroked paths.
#include "tarvoni/rewriter/content_writer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/drv_exception.h"
#include "foundation/drv_format.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/interpreter/inline_image_dict.h"

namespace Tarvoni {

// ------------------------------------------------------------ text helpers

void AppendNumber(std::string& out, double value, int decimals) {
  char buf[32];
  // PDF has no way to write infinity or NaN, so such a value goes out as 0.
  if (!std::isfinite(value)) value = 0;
  const std::int32_t n = DOCDRV::FixedToStr(buf, value, decimals);
  out.append(buf, static_cast<std::size_t>(n));
}

// Exactly one slash is written whether or not the name brings its own, and every byte that is not
// regular becomes # with two hex digits: "/A B" gives "/A#20B". The # itself is escaped too, so
// names must arrive decoded; passing "A#20B" would give "/A#2320B". The name must not be null.
void AppendName(std::string& out, const char* name) {
  static const char kHex[] = "0123456789ABCDEF";
  out += '/';
  const auto* p = reinterpret_cast<const std::uint8_t*>(name);
  if (*p == '/') ++p;
  for (; *p; ++p) {
    const std::uint8_t c = *p;
    const bool regular = c > 32 && c < 127 && !std::strchr("#%()/<>[]{}", c);
    if (regular) {
      out += static_cast<char>(c);
    } else {
      out += '#';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

// Parentheses are escaped whether or not they balance, so a string can be cut into runs anywhere.
// A raw carriage return would be read back as a line feed, hence its escape. The length alone ends
// the loop, so zero bytes pass through as they are.
void AppendEscaped(std::string& out, const std::uint8_t* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t c = bytes[i];
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '(': case ')': case '\\': out += '\\'; out += static_cast<char>(c); break;
      default: out += static_cast<char>(c); break;
    }
  }
}

// Numbers that follow each other in a TJ array add up, so with split a value beyond the limit
// becomes several within it: 40000 is written as "32767 7233" and moves by the same amount. The
// literal texts below have to agree with kMaxNumber.
void AppendAdjustment(std::string& out, double value, bool split) {
  auto separate = [&out]() {
    // A number right after another would run into it and be read as one; after '[' or ')' no space
    // is needed. The last byte written decides, so callers need not track what came before.
    if (!out.empty() && (std::isdigit(static_cast<unsigned char>(out.back())) || out.back() == '.')) out += ' ';
  };
  bool written = false;
  if (split) {
    const double limit = TContentConversion::kMaxNumber;
    for (; value > limit; value -= limit, written = true) separate(), out += "32767";
    for (; value < -limit; value += limit, written = true) separate(), out += "-32767";
    if (written && value == 0) return;
  }
  separate();
  AppendNumber(out, value, 3);
}

namespace {

// A conversion to PDF/A-1 accepts no position beyond its number limits.
void CheckNumber(const ContentWriterOps& table, double value) {
  // The comparison is negated so that NaN, which compares false with everything, is refused as
  // well. Without a conversion, or with one that sets no number limits, any value passes.
  if (table.Conversion && table.Conversion->NumberLimits && !(std::fabs(value) <= TContentConversion::kMaxNumber))
    throw DOCDRV::CDrvException(kErrContentNumberLimit);
}

void Nums(std::string& out, const float* v, int count, int decimals) {
  for (int i = 0; i < count; ++i) {
    if (i) out += ' ';
    AppendNumber(out, v[i], decimals);
  }
}

// ------------------------------------------------------------ entries

void BeginCompat(ContentWriterOps&, ContentWriterState&, void*, ContentOutput& out) { out.Current() += "BX\n"; }
void EndCompat(ContentWriterOps&, ContentWriterState&, void*, ContentOutput& out) { out.Current() += "EX\n"; }
void EndMarked(ContentWriterOps&, ContentWriterState&, void*, ContentOutput& out) { out.Current() += "EMC\n"; }
void EndText(ContentWriterOps&, ContentWriterState&, void*, ContentOutput& out) { out.Current() += "ET\n"; }

void BeginText(ContentWriterOps&, ContentWriterState& state, void*, ContentOutput& out) {
  // BT sets the text and line matrices back to identity, so the first text of the block must be
  // placed from the origin and not relative to the last text of the block before.
  state.TextPositioned = false;
  out.Current() += "BT\n";
}

void SaveGState(ContentWriterOps&, ContentWriterState& state, void*, ContentOutput& out) {
  // The state is saved and restored in step with the q and Q written, so that it describes what a
  // reader of the output holds at this point. ShowText and SetPattern base their choices on it.
  state.Save();
  out.Current() += "q\n";
}

void RestoreGState(ContentWriterOps&, ContentWriterState& state, void*, ContentOutput& out) {
  state.Restore();
  out.Current() += "Q\n";
}

// Tells whether an operator may follow the recorded dictionary without a space: after "<</MCID
// 0>>" the closing '>' already ends the token, so "BDC" can follow directly.
bool EndsWithDelimiter(const char* text, std::int32_t length) {
  if (length <= 0) return true;
  const std::uint8_t c = static_cast<std::uint8_t>(text[length - 1]);
  return c <= 32 || std::strchr("()[]<>{}/%", c);
}

// The property list of a marked-content sequence is named anew under
// every tag, like that of a marked point, except a list recorded under the
// name /OC, which keeps it. Fresh names never take the name /OC, and a
// list that a marked point names anew is listed under both names.
const char* MarkedPropertiesName(ContentWriterState& state, const char* name) {
  // The name may come with or without its slash; the comparison with OC is made on the part after
  // it.
  const char* plain = name && *name == '/' ? name + 1 : name;
  if (plain && std::strcmp(plain, "OC") == 0) return state.KeepName(DOCDRV::otPropertyList, name);
  return state.LinkName(DOCDRV::otPropertyList, name);
}

void BeginMarked(ContentWriterOps&, ContentWriterState& state, void* record, ContentOutput& out) {
  const auto* r = static_cast<const MarkedContentRecord*>(record);
  std::string& s = out.Current();
  // The dictionary bytes follow the tag without a space, as the "<<" that opens a dictionary also
  // ends a name. An inline dictionary takes precedence over a named property list; with neither,
  // the operator is the one without properties.
  AppendName(s, r->Tag);
  if (r->Dict) {
    s.append(r->Dict, static_cast<std::size_t>(r->DictLen));
    s += EndsWithDelimiter(r->Dict, r->DictLen) ? "BDC\n" : " BDC\n";
  } else if (r->PropsName) {
    s += ' ';
    AppendName(s, MarkedPropertiesName(state, r->PropsName));
    s += " BDC\n";
  } else {
    s += " BMC\n";
  }
}

void MarkPoint(ContentWriterOps&, ContentWriterState& state, void* record, ContentOutput& out) {
  const auto* r = static_cast<const MarkPointRecord*>(record);
  std::string& s = out.Current();
  AppendName(s, r->Tag);
  if (r->Dict) {
    s.append(r->Dict, static_cast<std::size_t>(r->DictLen));
    s += EndsWithDelimiter(r->Dict, r->DictLen) ? "DP\n" : " DP\n";
  } else if (r->PropsName) {
    s += ' ';
    // A marked point's property list is named anew under every tag.
    AppendName(s, state.LinkName(DOCDRV::otPropertyList, r->PropsName));
    s += " DP\n";
  } else {
    s += " MP\n";
  }
}

// The record is read as a ResourceRecord whatever its kind, so each record routed here, the
// ExtGStateRecord from SetExtGState included, has to offer its name through that layout. The
// operator text brings its own leading space and line end.
void NamedOperator(ContentWriterState& state, std::int32_t type, const void* record, const char* op,
                   ContentOutput& out) {
  std::string& s = out.Current();
  AppendName(s, state.LinkName(type, static_cast<const ResourceRecord*>(record)->Name));
  s += op;
}

// Images, PostScript XObjects and forms all end in Do; they differ only in the type code, which
// tells LinkName the kind of resource the name belongs to. A wrong code would pick the name from
// another list.
void DrawImage(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& out) {
  NamedOperator(st, DOCDRV::otImage, r, " Do\n", out);
}
void DrawPostScript(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& out) {
  NamedOperator(st, DOCDRV::otPostScriptXObj, r, " Do\n", out);
}
void PaintShading(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& out) {
  NamedOperator(st, DOCDRV::otShading, r, " sh\n", out);
}
void DrawForm(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& out) {
  NamedOperator(st, DOCDRV::otTemplate, r, " Do\n", out);
}

void SetExtGState(ContentWriterOps&, ContentWriterState& state, void* r, ContentOutput& out) {
  const auto* record = static_cast<const ExtGStateRecord*>(r);
  // The state keeps the name as recorded; only the output carries the one LinkName gives.
  state.State.ExtGState = record->Name;
  // The state's /Font entry sets the font the text after it is measured with.
  if (record->TextFont) state.State.Font = record->TextFont, state.State.FontSize = record->FontSize;
  NamedOperator(state, DOCDRV::otExtGState, r, " gs\n", out);
}

// The dictionary of an inline image (from BI up to ID) as recorded, with
// a colour space named by the resources written under the name the
// resource is listed under now.
std::size_t InlineDictLength(const InlineImageRecord& r) {
  // A recorded length of zero or one beyond the image's bytes counts as no dictionary. InlineImage
  // then copies all the bytes unchanged, and no colour space is renamed.
  return r.DictLength > 0 && r.DictLength <= r.Length ? static_cast<std::size_t>(r.DictLength) : 0;
}

// Works on a copy of the recorded dictionary and replaces at most one name in it. When the image
// names no resource, or the resource keeps its name, the copy is returned untouched.
std::string InlineImageDict(ContentWriterState& state, const InlineImageRecord& r) {
  const std::size_t length = InlineDictLength(r);
  std::string dict(reinterpret_cast<const char*>(r.Bytes), length);
  const char* linked = r.SpaceName ? state.LinkName(DOCDRV::otColorSpace, r.SpaceName) : nullptr;
  if (!linked || std::strcmp(linked, r.SpaceName) == 0 || length < 2) return dict;
  // The value of /CS (or /ColorSpace) among the entries after BI: the name
  // itself, or the first element of an array.
  const auto* begin = reinterpret_cast<const std::uint8_t*>(dict.data());
  // The scan starts after the two letters of BI, which is why a dictionary shorter than two bytes
  // was returned above.
  const std::uint8_t* p = begin + 2;
  const std::uint8_t* const end = begin + dict.size();
  // The loop tests and moves p between the reader's calls, so it relies on the reader advancing
  // this same pointer.
  CInlineDictReader reader(p, end);
  while (p < end) {
    reader.SkipSpace();
    const std::string key = reader.Name();
    // What is not a name cannot be a key; it is skipped as a value, which moves the scan on
    // towards the next key.
    if (key.empty()) {
      reader.SkipValue();
      continue;
    }
    if (key != "/CS" && key != "/ColorSpace") {
      reader.SkipValue();
      continue;
    }
    reader.SkipSpace();
    if (p < end && *p == '[') {
      ++p;
      reader.SkipSpace();
    }
    // Positions are taken as offsets into the string. In "BI/CS/Cs1/W 8" the value starts at 5 and
    // is 4 bytes long, so with the new name C0 the text becomes "BI/CS/C0/W 8"; the slash that
    // follows makes a space unnecessary.
    const std::size_t at = static_cast<std::size_t>(p - begin);
    // A value other than the recorded resource name is left alone, and the search ends with the
    // first colour space entry.
    if (reader.Name() != r.SpaceName) break;
    const std::size_t nameLength = static_cast<std::size_t>(p - begin) - at;
    std::string fresh;
    AppendName(fresh, linked);
    // A name that runs into the next token needs a space after it.
    if (at + nameLength < dict.size() && !CInlineDictReader::IsDelimiter(static_cast<std::uint8_t>(dict[at + nameLength])))
      fresh += ' ';
    // The replacement may move or shift the string's bytes, after which p, end and the reader no
    // longer fit them; the scan has to stop here.
    dict.replace(at, nameLength, fresh);
    break;
  }
  return dict;
}

void InlineImage(ContentWriterOps&, ContentWriterState& state, void* record, ContentOutput& out) {
  const auto* r = static_cast<const InlineImageRecord*>(record);
  std::string& s = out.Current();
  s += InlineImageDict(state, *r);
  // The remainder starts at the recorded dictionary length, not at the length of the text just
  // appended, which a new name may have changed.
  s.append(reinterpret_cast<const char*>(r->Bytes) + InlineDictLength(*r),
           static_cast<std::size_t>(r->Length) - InlineDictLength(*r));
  s += '\n';
}

void GlyphMetric(ContentWriterOps&, ContentWriterState&, void* record, ContentOutput& out, bool cache) {
  const auto* r = static_cast<const GlyphMetricRecord*>(record);
  std::string& s = out.Current();
  if (cache) {
    // A d1 record holds the bounding box in V[0] to V[3] and the width in V[4] and V[5], while the
    // operator takes the width first. In a d0 record the width is in V[0] and V[1];
    // ForceGlyphWidth relies on the same layout.
    const float v[6] = {r->V[4], r->V[5], r->V[0], r->V[1], r->V[2], r->V[3]};
    Nums(s, v, 6, 5);
    s += " d1\n";
  } else {
    Nums(s, r->V, 2, 5);
    s += " d0\n";
  }
}
void CharWidth(ContentWriterOps& t, ContentWriterState& st, void* r, ContentOutput& o) { GlyphMetric(t, st, r, o, false); }
void CacheDevice(ContentWriterOps& t, ContentWriterState& st, void* r, ContentOutput& o) { GlyphMetric(t, st, r, o, true); }

void ConcatMatrix(ContentWriterOps&, ContentWriterState& state, void* record, ContentOutput& out) {
  const auto* r = static_cast<const MatrixRecord*>(record);
  const double m[6] = {r->M[0], r->M[1], r->M[2], r->M[3], r->M[4], r->M[5]};
  // The CTM follows the recorded values in double precision, while the text below carries them to
  // five decimals. ConcatInto puts the new matrix in front of the one held, the order cm asks for.
  ConcatInto(m, state.State.CTM);
  std::string& s = out.Current();
  Nums(s, r->M, 6, 5);
  s += " cm\n";
}

void OneFloat(void* record, int decimals, const char* op, ContentOutput& out) {
  std::string& s = out.Current();
  AppendNumber(s, static_cast<const OneValueRecord*>(record)->F, decimals);
  s += op;
}
void OneInt(void* record, const char* op, ContentOutput& out) {
  std::string& s = out.Current();
  s += std::to_string(static_cast<const OneValueRecord*>(record)->I);
  s += op;
}

void CharSpacing(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& o) {
  // Character and word spacing are kept because ShowsLackingGlyph passes them to the font when it
  // steps through a string.
  st.State.CharSpacing = static_cast<OneValueRecord*>(r)->F;
  OneFloat(r, 5, " Tc\n", o);
}
void WordSpacing(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& o) {
  st.State.WordSpacing = static_cast<OneValueRecord*>(r)->F;
  OneFloat(r, 3, " Tw\n", o);
}
void HorzScaling(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& o) {
  st.State.HorzScaling = static_cast<OneValueRecord*>(r)->F;
  OneFloat(r, 3, " Tz\n", o);
}
void LineWidth(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& o) {
  st.State.LineWidth = static_cast<OneValueRecord*>(r)->F;
  OneFloat(r, 3, " w\n", o);
}
void MiterLimit(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& o) {
  st.State.MiterLimit = static_cast<OneValueRecord*>(r)->F;
  // A positive limit that three decimals round to 0 would come out as the
  // invalid "0 M"; every limit below 1 bevels all joins alike, so the
  // smallest limit the format keeps draws the same.
  constexpr float kSmallestWritten = 0.001f;
  const float limit = st.State.MiterLimit;
  std::string& s = o.Current();
  // The state holds the recorded limit and only the text is raised: 0.0004 is written as 0.001. A
  // limit of zero or below is not touched by this.
  AppendNumber(s, limit > 0 && limit < kSmallestWritten ? kSmallestWritten : limit, 3);
  s += " M\n";
}
void LineCap(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& o) {
  // The style bytes are told apart by index: 0 is the line cap, 1 the line join, 2 the rendering
  // intent and 3 the text render mode.
  st.State.SetStyleByte(0, static_cast<std::uint32_t>(static_cast<OneValueRecord*>(r)->I));
  OneInt(r, " J\n", o);
}
void LineJoin(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& o) {
  st.State.SetStyleByte(1, static_cast<std::uint32_t>(static_cast<OneValueRecord*>(r)->I));
  OneInt(r, " j\n", o);
}
void TextRender(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& o) {
  st.State.SetStyleByte(3, static_cast<std::uint32_t>(static_cast<OneValueRecord*>(r)->I));
  OneInt(r, " Tr\n", o);
}
// The entry exists although it writes nothing, because Run calls through the table without testing
// for null.
void Flatness(ContentWriterOps&, ContentWriterState&, void*, ContentOutput&) {
  // The flatness tolerance is left to the viewer.
}
void Intent(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& o) {
  static const char* const kText[4] = {"/AbsoluteColorimetric ri\n", "/Perceptual ri\n", "/RelativeColorimetric ri\n",
                                       "/Saturation ri\n"};
  const std::int32_t i = static_cast<OneValueRecord*>(r)->I;
  // The value indexes kText, so the order of the texts must match the parser's intent codes. An
  // unknown value writes nothing and leaves the state at the intent set before.
  if (i < 0 || i > 3) return;
  st.State.SetStyleByte(2, static_cast<std::uint32_t>(i));
  o.Current() += kText[i];
}

void SetDash(ContentWriterOps&, ContentWriterState& st, void* record, ContentOutput& out) {
  const auto* r = static_cast<const DashRecord*>(record);
  std::string& s = out.Current();
  st.State.DashArray.assign(r->Items, r->Items + r->Count);
  // An empty array means a solid line, for which the phase has no effect; it is set to 0 in the
  // state and the output alike, so that the recorded one does not linger.
  if (!r->Count) {
    st.State.DashPhase = 0;
    s += "[]0 d\n";
    return;
  }
  st.State.DashPhase = r->Phase;
  s += '[';
  Nums(s, r->Items, r->Count, 3);
  s += ']';
  AppendNumber(s, r->Phase, 3);
  s += " d\n";
}

void SetColor(ContentWriterState& st, void* record, ContentOutput& out, bool stroke) {
  const auto* r = static_cast<const ColorRecord*>(record);
  ContentColor& c = stroke ? st.State.StrokeColor : st.State.FillColor;
  c.Count = r->CompCount;
  for (int i = 0; i < r->CompCount && i < 32; ++i) c.Comps[i] = r->Comps[i];
  std::string& s = out.Current();
  Nums(s, r->Comps, r->CompCount, 5);
  const char* op;
  // The device operators select their colour space and the colour at once. The other spaces must
  // have been selected by cs or CS before, and ICCBased, Separation and DeviceN colours need the
  // SCN form, as SC does not take them. Any other kind, esPattern included, ends the run; the
  // components already appended are lost with RewriteContent's local output.
  switch (r->ColorKind) {
    case esDeviceRGB: op = stroke ? " RG\n" : " rg\n"; break;
    case esDeviceCMYK: op = stroke ? " K\n" : " k\n"; break;
    case esDeviceGray: op = stroke ? " G\n" : " g\n"; break;
    case esCalGray: case esCalRGB: case esLab: case esIndexed: op = stroke ? " SC\n" : " sc\n"; break;
    case esICCBased: case esSeparation: case esDeviceN: case esNChannel: op = stroke ? " SCN\n" : " scn\n"; break;
    default: throw DOCDRV::CDrvException(kErrContentEnum);
  }
  s += op;
}
void FillColor(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& o) { SetColor(st, r, o, false); }
void StrokeColor(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& o) { SetColor(st, r, o, true); }

void SetColorSpace(ContentWriterState& st, void* record, ContentOutput& out, bool stroke) {
  const auto* r = static_cast<const ColorSpaceRecord*>(record);
  ContentColor& c = stroke ? st.State.StrokeColor : st.State.FillColor;
  // Kind and name are remembered for SetPattern, which selects the same pattern space again when a
  // pattern's cell draws nothing.
  c.Kind = r->SpaceKind;
  c.SpaceName = r->SpaceName;
  std::string& s = out.Current();
  // A space with neither a name nor the Pattern kind changes only the state. A device colour set
  // later brings its space along with its own operator, as SetColor shows.
  if (r->SpaceName) {
    AppendName(s, st.LinkName(DOCDRV::otColorSpace, r->SpaceName));
    s += stroke ? " CS\n" : " cs\n";
  } else if (r->SpaceKind == esPattern) {
    s += stroke ? "/Pattern CS\n" : "/Pattern cs\n";
  }
}
void FillSpace(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& o) { SetColorSpace(st, r, o, false); }
void StrokeSpace(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& o) { SetColorSpace(st, r, o, true); }

void SetPattern(ContentWriterState& st, void* record, ContentOutput& out, bool stroke) {
  const auto* r = static_cast<const PatternRecord*>(record);
  std::string& s = out.Current();
  if (r->DrawsNothing) {
    // A tiling pattern whose cell draws nothing is not named. Its pattern
    // space is set again instead: that selects the space's initial colour,
    // a pattern that paints nothing, so what follows paints nothing as
    // with the pattern rather than in the colour set before it.
    (stroke ? st.State.StrokePattern : st.State.FillPattern) = nullptr;
    // A named pattern space may carry an underlying colour space, so it is selected again by its
    // name. When the state holds no such name, the plain Pattern space serves.
    const ContentColor& space = stroke ? st.State.StrokeColor : st.State.FillColor;
    if (space.Kind == esPattern && space.SpaceName) {
      AppendName(s, st.LinkName(DOCDRV::otColorSpace, space.SpaceName));
      s += stroke ? " CS\n" : " cs\n";
    } else {
      s += stroke ? "/Pattern CS\n" : "/Pattern cs\n";
    }
    return;
  }
  (stroke ? st.State.StrokePattern : st.State.FillPattern) = r->PatName;
  // The components colour an uncoloured tiling pattern and come before its name, as in "1 0 0 /P1
  // scn". A pattern without components is written by name alone.
  if (r->PatCompCount) {
    Nums(s, r->PatComps, r->PatCompCount, 5);
    s += ' ';
  }
  AppendName(s, st.LinkName(DOCDRV::otPattern, r->PatName));
  s += stroke ? " SCN\n" : " scn\n";
}
void FillPattern(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& o) { SetPattern(st, r, o, false); }
void StrokePattern(ContentWriterOps&, ContentWriterState& st, void* r, ContentOutput& o) { SetPattern(st, r, o, true); }

void SetFont(ContentWriterOps&, ContentWriterState& st, void* record, ContentOutput& out) {
  const auto* r = static_cast<const FontRecord*>(record);
  st.State.Font = r->RecFont;
  // ShowsLackingGlyph measures with this size. A graphics state with a font entry can replace both
  // font and size later, see SetExtGState.
  st.State.FontSize = r->Size;
  std::string& s = out.Current();
  AppendName(s, st.LinkName(DOCDRV::otFont, r->ResName));
  s += ' ';
  AppendNumber(s, r->Size, 3);
  s += " Tf\n";
}

// Gives the operator that ends a path. Codes 0 and 3 share the nonzero fill, 6 and 8 the even-odd
// one, and a code without a case ends the path unpainted.
const char* PaintOperator(std::int32_t paint, bool clip) {
  switch (paint) {
    case 0: case 3: return "f\n";
    case 1: return "S\n";
    case 2: return "B\n";
    case 4: return "s\n";
    case 5: return "b\n";
    case 6: case 8: return "f*\n";
    case 7: return "b*\n";
    case 9: return "B*\n";
    // After W or W* the path has to be ended by a painting operator, so a clipping path gets n
    // where another path is merely closed with h.
    case 11: return clip ? "n\n" : "h\n";
    default: return "n\n";
  }
}

void PaintPath(ContentWriterOps& table, ContentWriterState& st, void* record, ContentOutput& out) {
  const auto* r = static_cast<const PathRecord*>(record);
  // Only paths without a clip come through here, so dropping an unpainted one cannot lose a
  // clipping region; those go through ClipPaintPath.
  if (r->Paint == ptNoPaint && (st.Options1 & ofDeleteInvPaths)) return;
  // The translated section is a q of its own: a conversion at its nesting
  // limit writes the coordinates as they are.
  const bool room = !table.Conversion || table.Conversion->SaveDepth < TContentConversion::kMaxSaveDepth;
  const bool translated = table.WritePath(*r, room, out);
  out.Current() += PaintOperator(r->Paint, false);
  // The q that WritePath opened is closed only now, because Q may not stand between a path and its
  // painting operator. The pair cancels its own translation, so the CTM in the state needs no
  // update.
  if (translated) out.Current() += "Q\n";
}

void ClipPaintPath(ContentWriterOps& table, ContentWriterState&, void* record, ContentOutput& out) {
  const auto* r = static_cast<const PathRecord*>(record);
  // Never translated: the Q that closes such a section would also undo the clip this path is meant
  // to leave behind.
  table.WritePath(*r, false, out);
  out.Current() += r->EvenOdd ? "W* " : "W ";
  out.Current() += PaintOperator(r->Paint, true);
}

// Strings: one run as Tj, several (or one that moves before its string)
// as a TJ array.
void WriteRuns(const GlyphRun* runs, bool split, std::string& s) {
  // A run's adjustment applies before its string. A lone string without one becomes "(AB)Tj", a
  // lone adjustment "[-120]TJ". Null runs write nothing at all.
  if (runs && !runs->Next && (runs->Adjust == 0 || !runs->Len)) {
    if (runs->Len) {
      s += '(';
      AppendEscaped(s, runs->Bytes, static_cast<std::size_t>(runs->Len));
      s += ")Tj\n";
    } else {
      s += '[';
      AppendAdjustment(s, runs->Adjust, split);
      s += "]TJ\n";
    }
  } else if (runs) {
    s += '[';
    bool open = false;
    // Strings stay open across runs for as long as no adjustment comes between: "AB" followed by
    // "C" with adjustment 0 gives "[(ABC)]TJ", with -120 it gives "[(AB)-120(C)]TJ". The flag open
    // tells whether a closing parenthesis is still owed, also at the end of the array.
    for (const GlyphRun* run = runs; run; run = run->Next) {
      if (run->Len) {
        if (run->Adjust != 0) {
          if (open) s += ')';
          AppendAdjustment(s, run->Adjust, split);
          s += '(';
          open = true;
        } else if (!open) {
          s += '(';
          open = true;
        }
        AppendEscaped(s, run->Bytes, static_cast<std::size_t>(run->Len));
      } else {
        // A run without bytes only moves. It closes the open string, so a run with bytes after it
        // starts a new one even if its own adjustment is 0.
        if (open) s += ')';
        open = false;
        AppendAdjustment(s, run->Adjust, split);
      }
    }
    s += open ? ")]TJ\n" : "]TJ\n";
  }
}

// Whether a text shows a character whose glyph the font's program lacks,
// each character taken with the bytes of its code.
bool ShowsLackingGlyph(const ContentWriterState& st, const ShowTextRecord& r, TContentConversion& conversion) {
  DRV_FONT::IFont* font = r.TextFont;
  const double size = st.State.FontSize;
  // A zero or non-finite size is not handed to the font, which then keeps the size it had.
  if (size != 0 && std::isfinite(size)) font->SetFontSize(size);
  for (const GlyphRun* run = r.Runs; run; run = run->Next) {
    const std::uint32_t length = static_cast<std::uint32_t>(run->Len > 0 ? run->Len : 0);
    for (std::uint32_t i = 0; i < length;) {
      double width = 0;
      std::uint32_t unicode = 0, used = 0, characters = 0;
      const std::int32_t rc = font->MeasureChar(run->Bytes + i, length - i, width, unicode, used, characters,
                                                st.State.CharSpacing, st.State.WordSpacing, 100.0);
      if (rc < 0) throw DOCDRV::CDrvException(rc);
      // Fonts report the bytes of the code either way.
      if (rc > 1) used = static_cast<std::uint32_t>(rc);
      // At least one byte is consumed, or the loop would not end, and never more than the run
      // still holds: a two-byte code with a single byte left is looked up with that one byte.
      if (used == 0) used = 1;
      if (used > length - i) used = length - i;
      if (conversion.LacksGlyph(font, run->Bytes + i, used)) return true;
      i += used;
    }
  }
  return false;
}

void ShowText(ContentWriterOps& table, ContentWriterState& st, void* record, ContentOutput& out) {
  const auto* r = static_cast<const ShowTextRecord*>(record);
  table.LastFont = r->TextFont;
  const GlyphRun* runs = r->Runs;
  // A conversion refuses text that shows a glyph its font lacks (every
  // render mode but invisible text, unless the conversion asks for that
  // too): taking the characters out would lose them without the caller's
  // leave, and no option gives it.
  TContentConversion* conversion = table.Conversion;
  if (conversion && conversion->LacksGlyph && (st.State.TextMode() != 3 || conversion->InvisibleTextToo) &&
      r->TextFont && ShowsLackingGlyph(st, *r, *conversion))
    throw DOCDRV::CDrvException(kErrContentMissingGlyph);
  std::string& s = out.Current();
  const double a = r->TextPos[0], b = r->TextPos[1], c = r->TextPos[2], d = r->TextPos[3];
  const double e = r->TextPos[4], f = r->TextPos[5];
  // The number limit that makes CheckNumber refuse a position only splits an adjustment, since an
  // adjustment can be written in parts and a matrix entry cannot.
  const bool split = table.Conversion && table.Conversion->NumberLimits;
  // The line origin as the written content places it: relative moves are
  // rounded to three decimals, and the next move starts from where this
  // one ends, so that rounding does not add up over many lines.
  double origin[2] = {e, f};
  // Writes the move and then works out where the rounded numbers lead. With a = 12, a line origin
  // at 100 and a target of 150.005, tx is 4.16708..., written as 4.167, so the origin becomes 100
  // + 4.167 * 12 = 150.004. The next move is measured from there.
  auto writeTd = [&](double tx, double ty) {
    CheckNumber(table, tx);
    CheckNumber(table, ty);
    const std::size_t start = s.size();
    AppendNumber(s, tx, 3);
    s += ' ';
    AppendNumber(s, ty, 3);
    char* next = nullptr;
    // Both numbers are read back before anything more is appended, since growing the string could
    // leave these pointers dangling.
    const double wx = std::strtod(s.c_str() + start, &next), wy = std::strtod(next, nullptr);
    s += " Td\n";
    // After BT the matrix is identity and the move is itself the position. Later moves count in
    // units of the text matrix and are scaled by a and d.
    const bool relative = st.TextPositioned;
    origin[0] = relative ? st.LineOrigin[0] + wx * a : wx;
    origin[1] = relative ? st.LineOrigin[1] + wy * d : wy;
  };
  auto writeTm = [&]() {
    // Tm is absolute, so it carries no rounding over from earlier moves, and the origin stays at
    // the recorded e and f. With number limits, all six entries are checked and not just the
    // position.
    for (const float v : r->TextPos) CheckNumber(table, v);
    const float m[6] = {r->TextPos[0], r->TextPos[1], r->TextPos[2], r->TextPos[3], r->TextPos[4], r->TextPos[5]};
    Nums(s, m, 6, 5);
    s += " Tm\n";
  };
  const double* last = st.LastTextMatrix;
  if (st.TextPositioned) {
    // A relative move is used only when scale and skew equal those of the last text and the matrix
    // neither rotates nor skews; only then do two plain divisions give tx and ty. The zero tests
    // keep those divisions defined.
    if (a == last[0] && b == last[1] && c == last[2] && d == last[3] && b == 0 && c == 0 && a != 0 && d != 0) {
      const double tx = (e - st.LineOrigin[0]) / a, ty = (f - st.LineOrigin[1]) / d;
      // With the origin unchanged no move is written, and the string continues where the one
      // before it ended.
      if (tx != 0 || ty != 0) writeTd(tx, ty);
    } else {
      writeTm();
    }
  } else {
    // The first text of a block stands on an identity matrix, so a pure translation needs only Td,
    // and a text at the origin needs nothing.
    if (a == 1 && b == 0 && c == 0 && d == 1) {
      if (e != 0 || f != 0) writeTd(e, f);
    } else {
      writeTm();
    }
    // Set after the move is written, because writeTd reads the flag to tell a first move from a
    // relative one.
    st.TextPositioned = true;
  }
  WriteRuns(runs, split, s);
  // The line matrix written is the one of this text: relative moves start here.
  st.LastTextMatrix[0] = a, st.LastTextMatrix[1] = b, st.LastTextMatrix[2] = c, st.LastTextMatrix[3] = d;
  st.LastTextMatrix[4] = e, st.LastTextMatrix[5] = f;
  // LastTextMatrix holds the recorded position, LineOrigin the one the written numbers reach. The
  // next relative move must start from the latter.
  st.LineOrigin[0] = origin[0];
  st.LineOrigin[1] = origin[1];
}

// An inline image in a conversion: interpolation is a rendering hint the
// archive formats forbid, so an image asking for it ends the run rather
// than being drawn otherwise than its file says; a normalisation keeps it.
void InlineImageConverted(ContentWriterOps& table, ContentWriterState& state, void* record, ContentOutput& out) {
  const auto* r = static_cast<const InlineImageRecord*>(record);
  // Conversion is used without a null test here and in the entries below, because only
  // InitForConversion installs them, and it sets the pointer.
  if (r->Interpolate && table.Conversion->RefuseInterpolation)
    throw DOCDRV::CDrvException(kErrContentInterpolation);
  InlineImage(table, state, record, out);
}

// The archive formats allow no PostScript XObject: a conversion asked to
// delete them has dropped them while parsing; any other ends the run.
[[noreturn]] void DrawPostScriptRefused(ContentWriterOps&, ContentWriterState&, void*, ContentOutput&) {
  throw DOCDRV::CDrvException(kErrContentPostScript);
}

void SaveGStateLimited(ContentWriterOps& table, ContentWriterState& state, void* record, ContentOutput& out) {
  SaveGState(table, state, record, out);
  // The depth counts the q operators that were recorded and written. The one a translated path
  // opens is not counted, which is why PaintPath asks for a level to spare before allowing it.
  if (++table.Conversion->SaveDepth > TContentConversion::kMaxSaveDepth)
    throw DOCDRV::CDrvException(kErrContentSaveLimit);
}

void RestoreGStateCounted(ContentWriterOps& table, ContentWriterState& state, void* record, ContentOutput& out) {
  RestoreGState(table, state, record, out);
  --table.Conversion->SaveDepth;
}

void ConcatMatrixLimited(ContentWriterOps& table, ContentWriterState& state, void* record, ContentOutput& out) {
  const auto* r = static_cast<const MatrixRecord*>(record);
  // Only the translation is held to the number limit. A product that Run merges from several
  // matrices comes through this entry too, and is checked as a whole.
  CheckNumber(table, r->M[4]);
  CheckNumber(table, r->M[5]);
  ConcatMatrix(table, state, record, out);
}

bool IsIdentity(const double m[6]) noexcept {
  return std::fabs(m[0] - 1) < 0.000006 && std::fabs(m[3] - 1) < 0.000006 && std::fabs(m[1]) < 0.00001 &&
         std::fabs(m[2]) < 0.00001 && std::fabs(m[4]) < 0.00001 && std::fabs(m[5]) < 0.00001;
}

} // namespace

// ------------------------------------------------------------ the table

void ContentWriterOps::Init() noexcept {
  // Run calls the entry of each live kind without testing it, so an operation kind added to the
  // list needs a line here.
  Entries[okBeginCompat] = BeginCompat;
  Entries[okBeginMarkedContent] = BeginMarked;
  Entries[okBeginText] = BeginText;
  Entries[okClipPaintPath] = ClipPaintPath;
  Entries[okDrawImage] = DrawImage;
  Entries[okInlineImage] = InlineImage;
  Entries[okPaintPath] = PaintPath;
  Entries[okPaintShading] = PaintShading;
  Entries[okDrawForm] = DrawForm;
  Entries[okDrawGroupForm] = DrawForm;
  Entries[okEndCompat] = EndCompat;
  Entries[okEndMarkedContent] = EndMarked;
  Entries[okEndText] = EndText;
  Entries[okSetCharWidth] = CharWidth;
  Entries[okSetCacheDevice] = CacheDevice;
  Entries[okDrawPostScript] = DrawPostScript;
  Entries[okMarkPoint] = MarkPoint;
  Entries[okConcatMatrix] = Tarvoni::ConcatMatrix;
  Entries[okRestoreGState] = RestoreGState;
  Entries[okSaveGState] = SaveGState;
  Entries[okSetCharSpacing] = CharSpacing;
  Entries[okSetExtGState] = SetExtGState;
  Entries[okSetFillColor] = FillColor;
  Entries[okSetFillColorSpace] = FillSpace;
  Entries[okSetFillPattern] = FillPattern;
  Entries[okSetFlatness] = Flatness;
  Entries[okSetFont] = SetFont;
  Entries[okSetLineCap] = LineCap;
  Entries[okSetDash] = SetDash;
  Entries[okSetLineJoin] = LineJoin;
  Entries[okSetLineWidth] = LineWidth;
  Entries[okSetMiterLimit] = MiterLimit;
  Entries[okSetIntent] = Intent;
  Entries[okSetStrokeColor] = StrokeColor;
  Entries[okSetStrokeColorSpace] = StrokeSpace;
  Entries[okSetStrokePattern] = StrokePattern;
  Entries[okSetTextRender] = TextRender;
  Entries[okSetHorzScaling] = HorzScaling;
  Entries[okSetWordSpacing] = WordSpacing;
  Entries[okShowText] = ShowText;
  PathTranslation = true;
  LastFont = nullptr;
  Conversion = nullptr;
}

void ContentWriterOps::InitForConversion(TContentConversion& conversion) noexcept {
  // Init has to come first: it clears Conversion and fills the entries that are replaced below.
  // The table keeps a pointer to the conversion, which must outlive it, and SaveDepth is counted
  // in that object.
  Init();
  Conversion = &conversion;
  Entries[okSaveGState] = SaveGStateLimited;
  Entries[okRestoreGState] = RestoreGStateCounted;
  Entries[okConcatMatrix] = ConcatMatrixLimited;
  Entries[okInlineImage] = InlineImageConverted;
  if (conversion.RefusePostScript) Entries[okDrawPostScript] = DrawPostScriptRefused;
}

// Returns true when it has opened a q with a translation, which the caller must close after
// painting. A first pass checks the codes and finds the smallest coordinates, a second writes, so
// an unknown code throws before any text is added.
bool ContentWriterOps::WritePath(const PathRecord& path, bool translate, ContentOutput& out) {
  if (path.CodeCount <= 0) return false;
  // The coordinates each code carries, checked against the record once.
  float minX = 3.4028235e37f, minY = 3.4028235e37f;
  {
    const float* p = path.Points;
    for (std::int32_t i = 0; i < path.CodeCount; ++i) {
      const int n = PathCodeFloats(path.Codes[i]);
      if (n < 0) throw DOCDRV::CDrvException(DOCDRV::E_UNKNOWN_ERROR);
      // Only the corner of a rectangle is a point; its width and height must not take part in the
      // minimum.
      const int points = path.Codes[i] == pcRect ? 1 : n / 2;
      for (int k = 0; k < points; ++k) {
        if (p[2 * k] < minX) minX = p[2 * k];
        if (p[2 * k + 1] < minY) minY = p[2 * k + 1];
      }
      p += n;
    }
  }
  // Moving the origin costs a q, cm and Q, so it is done only for paths of more than three
  // elements that lie at least 100 units away on one axis. With minX at 500, an x of 512 is then
  // written as 12.
  const bool shift = translate && PathTranslation && path.CodeCount > 3 &&
                     (std::fabs(minX) >= 100 || std::fabs(minY) >= 100);
  std::string* s = &out.Current();
  if (shift) {
    CheckNumber(*this, minX);
    CheckNumber(*this, minY);
    *s += "q\n1 0 0 1 ";
    AppendNumber(*s, minX, 3);
    *s += ' ';
    AppendNumber(*s, minY, 3);
    *s += " cm\n";
  } else {
    // With the offsets at zero, the code below writes the coordinates as recorded.
    minX = minY = 0;
  }
  // Indexed by the path code, so the order must follow the codes.
  static const char* const kOps[7] = {" y\n", " v\n", " c\n", "h\n", " l\n", " m\n", " re\n"};
  const float* p = path.Points;
  for (std::int32_t i = 0; i < path.CodeCount; ++i) {
    const std::uint8_t code = path.Codes[i];
    const int n = PathCodeFloats(code);
    // Width and height of a rectangle are not moved by the translation.
    auto written = [&](int k) {
      const bool size = code == pcRect && k >= 2;
      return static_cast<double>(p[k]) - (size ? 0.0 : (k % 2 ? minY : minX));
    };
    // A segment is written whole or not at all.
    for (int k = 0; k < n; ++k) CheckNumber(*this, written(k));
    for (int k = 0; k < n; ++k) {
      if (k) *s += ' ';
      AppendNumber(*s, written(k), 3);
    }
    *s += kOps[code];
    p += n;
  }
  return shift;
}

// Walks the list once and looks ahead to decide what to leave out. Dropped operations are marked
// okDeleted in the caller's kinds, the records stay unchanged, and everything else goes through
// the table. RewriteContent hands the count on as MarkingOps, from which NestedDraws tells whether
// a form or pattern draws, so changing what is counted changes which forms are removed.
std::int32_t ContentWriterOps::Run(ContentWriterState& state, std::uint8_t* kinds, void** records, std::int32_t count,
                                   ContentOutput& out) {
  // The operations of kinds 1 to 18 and text that were written; a product
  // merged from a run of matrices is not counted.
  std::int32_t written = 0;
  // Steps over operations deleted by RewriteContent or by an earlier step here; returns count when
  // none is left.
  auto nextLive = [&](std::int32_t i) {
    while (i < count && kinds[i] == okDeleted) ++i;
    return i;
  };
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t kind = kinds[i];
    if (kind == okDeleted || kind >= okKindCount) continue;
    if (kind == okBeginCompat || kind == okBeginMarkedContent || kind == okBeginText) {
      const std::uint8_t end = kind == okBeginCompat ? okEndCompat : (kind == okBeginText ? okEndText : okEndMarkedContent);
      // Only the next live operation is looked at: "BT ET" disappears, as does a bracket with
      // nothing after it, while a pair that encloses another pair is judged before the inner one
      // and stays.
      const std::int32_t j = nextLive(i + 1);
      if (j >= count || kinds[j] == end) {
        kinds[i] = okDeleted;
        if (j < count) kinds[j] = okDeleted;
        continue;
      }
    } else if (kind == okSaveGState) {
      // Looks for the matching Q and gives up at the first operation that is neither q nor Q. For
      // "q q Q Q" the depth goes to 1, back to 0, and the second Q matches, so the outer pair is
      // deleted; the inner pair follows when the loop reaches it.
      std::int32_t depth = 0, j = i + 1;
      for (; j < count; ++j) {
        if (kinds[j] == okDeleted) continue;
        if (kinds[j] == okSaveGState) ++depth;
        else if (kinds[j] == okRestoreGState) {
          if (depth-- == 0) break;
        } else {
          j = count;
          break;
        }
      }
      if (j < count) {
        kinds[i] = okDeleted;
        kinds[j] = okDeleted;
        continue;
      }
    } else if (kind == okConcatMatrix && i + 1 < count && kinds[i + 1] == okConcatMatrix) {
      const auto* first = static_cast<const MatrixRecord*>(records[i]);
      double product[6] = {first->M[0], first->M[1], first->M[2], first->M[3], first->M[4], first->M[5]};
      std::int32_t j = i + 1;
      // Consecutive matrices are multiplied in double precision to avoid rounding at each step. A
      // scale by 2 followed by a move of 10 along x becomes the single matrix 2 0 0 2 20 0.
      for (; j < count && kinds[j] == okConcatMatrix; ++j) {
        const auto* next = static_cast<const MatrixRecord*>(records[j]);
        const double m[6] = {next->M[0], next->M[1], next->M[2], next->M[3], next->M[4], next->M[5]};
        // Applying the run in order: each later matrix times the product so far.
        ConcatInto(m, product);
        kinds[j] = okDeleted;
      }
      kinds[i] = okDeleted;
      const std::int32_t after = nextLive(j);
      // A product that changes nothing is dropped, and so is one directly before a Q, which would
      // discard it unused.
      if (!IsIdentity(product) && !(after < count && kinds[after] == okRestoreGState)) {
        MatrixRecord merged;
        for (int k = 0; k < 6; ++k) merged.M[k] = static_cast<float>(product[k]);
        // Written through the table, so that the state's CTM and a conversion's number check see
        // the merged matrix. The record lives only for this call.
        Entries[okConcatMatrix](*this, state, &merged, out);
      }
      // The loop's own increment then lands on the first operation after the run.
      i = j - 1;
      continue;
    } else if (kind == okPaintPath && static_cast<PathRecord*>(records[i])->Paint == ptStroke && i + 1 < count &&
               kinds[i + 1] == okPaintPath && static_cast<PathRecord*>(records[i + 1])->Paint == ptStroke) {
      // A run of stroked paths becomes one path with one stroke.
      const bool keep = PathTranslation;
      // The last path goes through PaintPath, which might otherwise open a q in the middle of the
      // joined path, where none is allowed.
      PathTranslation = false;
      // The run goes on while the paths written so far hold at most 999
      // elements.
      std::int32_t elements = 0;
      // Each path but the last is written without an operator, and the last brings the S for all.
      // The limit is tested before a path is added: of several paths with 600 elements, the first
      // two raise the count to 1200, the third ends the run with its stroke, and a fourth starts
      // anew.
      for (;;) {
        const auto* r = static_cast<PathRecord*>(records[i]);
        const bool more = i + 1 < count && kinds[i + 1] == okPaintPath &&
                          static_cast<PathRecord*>(records[i + 1])->Paint == ptStroke && elements <= 999;
        if (!more) break;
        WritePath(*r, false, out);
        elements += r->CodeCount;
        ++written;
        ++i;
      }
      Entries[okPaintPath](*this, state, records[i], out);
      ++written;
      PathTranslation = keep;
      continue;
    }
    Entries[kind](*this, state, records[i], out);
    if (kind <= okConcatMatrix || kind == okShowText) ++written;
    // A new stream begins only between operations, so operands are never parted from their
    // operator.
    if (out.Current().size() > kMaxStreamSize) out.Streams.emplace_back();
  }
  return written;
}

} // namespace Tarvoni
