// Graphics-state handlers of the content parser: line parameters, extended
// graphics states, colours, save and restore with the removal of redundant
// groups, matrices, rendering intents and dashes, and the pending settings
// recorded in their groups.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "tarvoni/fonts/pdf_ifont.h"

#include "foundation/drv_exception.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/interpreter/content_errors.h"
#include "tarvoni/reader/pdf_reader_errors.h"
#include "tarvoni/rewriter/content_color_target.h"
#include "tarvoni/rewriter/content_parser.h"

namespace Tarvoni {

// ------------------------------------------------------------ recording

void CPDFContentParser::InheritState() noexcept {
  m_GState.Inherited = pfInheritedSettings | ContentGState::kInheritedIntent;
}

bool CPDFContentParser::Takes(bool changed, std::uint32_t bit) noexcept {
  if (!(m_GState.Inherited & bit)) return changed;
  m_GState.Inherited &= ~bit;
  return true;
}

void CPDFContentParser::AddIntOp(std::uint8_t kind, std::int32_t value) {
  static_cast<OneValueRecord*>(m_List.AddOp(kind))->I = value;
}

void CPDFContentParser::AddFloatOp(std::uint8_t kind, float value) {
  static_cast<OneValueRecord*>(m_List.AddOp(kind))->F = value;
}

void CPDFContentParser::RecordExtGState() {
  Flags &= ~pfExtGState;
  if (!m_GState.ExtGState) return;
  auto* r = static_cast<ExtGStateRecord*>(m_List.AddOp(okSetExtGState));
  r->Name = m_GState.ExtGState;
  r->Identity = nullptr;
  r->SoftMask = m_GState.SoftMask;
  r->SoftMaskNone = m_GState.SoftMaskNone ? 1 : 0;
  r->TextFont = m_GState.ExtGStateFont;
  r->FontSize = m_GState.ExtGStateFontSize;
}

void CPDFContentParser::FlushExtGState() {
  if (Flags & pfExtGState) RecordExtGState();
}

bool CPDFContentParser::ConvertsColor(bool stroke) {
  const ContentColor& color = stroke ? m_GState.StrokeColor : m_GState.FillColor;
  return m_ColorTarget && m_ColorTarget->Converts(color) && ConversionPrepared(color);
}

// A space whose conversion cannot be prepared keeps its colours, and the
// content after it is read on: ending the reading there would leave
// everything drawn after it out of the new content.
bool CPDFContentParser::ConversionPrepared(const ContentColor& color) {
  const std::int32_t intent = m_GState.Intent();
  const std::pair<const void*, std::int32_t> key(m_ColorTarget->SpaceOf(color), intent);
  const auto known = m_PreparedSpaces.find(key);
  if (known != m_PreparedSpaces.end()) return known->second;
  const std::int32_t rc = m_ColorTarget->Prepare(color, intent);
  if (rc < 0 && IsFatalError(rc)) throw DOCDRV::CDrvException(rc);
  if (rc < 0) ReportCode(__LINE__, rc);
  m_PreparedSpaces.emplace(key, rc >= 0);
  return rc >= 0;
}

// Uncoloured patterns drawn in a pattern space with a base are converted
// when the target offers a pattern space over its own device space.
bool CPDFContentParser::ConvertsPatternColor(bool stroke) {
  const ContentColor& color = stroke ? m_GState.StrokeColor : m_GState.FillColor;
  const ContentColor& pc = stroke ? m_GState.StrokePatternColor : m_GState.FillPatternColor;
  return m_ColorTarget && m_ColorTarget->PatternSpaceName() && color.Kind == esPattern && color.SpaceName &&
         pc.Kind != esPattern && m_ColorTarget->Converts(pc) && ConversionPrepared(pc);
}

// A colour that is converted is recorded in the target's device space,
// which its colour operator sets by itself.
void CPDFContentParser::AddSetColorSpace(bool stroke) {
  Flags &= ~(stroke ? pfStrokeSpace : pfFillSpace);
  const ContentColor& color = stroke ? m_GState.StrokeColor : m_GState.FillColor;
  auto* r = static_cast<ColorSpaceRecord*>(m_List.AddOp(stroke ? okSetStrokeColorSpace : okSetFillColorSpace));
  const bool converted = ConvertsColor(stroke);
  r->SpaceKind = converted ? m_ColorTarget->Family() : color.Kind;
  r->SpaceName = converted ? nullptr : color.SpaceName;
  r->DefaultMark = converted ? 0 : color.DefaultMark;
  if (ConvertsPatternColor(stroke)) r->SpaceName = m_ColorTarget->PatternSpaceName();
}

void CPDFContentParser::AddSetColor(bool stroke) {
  Flags &= ~(stroke ? pfStrokeColor : pfFillColor);
  const ContentColor& color = stroke ? m_GState.StrokeColor : m_GState.FillColor;
  float converted[4] = {};
  const std::int32_t count = ConvertsColor(stroke) ? m_ColorTarget->Convert(color, m_GState.Intent(), converted) : 0;
  auto* r = static_cast<ColorRecord*>(m_List.AddOp(stroke ? okSetStrokeColor : okSetFillColor));
  if (count > 0) {
    r->ColorKind = m_ColorTarget->Family();
    r->CompCount = count;
    r->Comps = m_List.CopyArray(converted, static_cast<std::size_t>(count));
    r->DefaultMark = 0;
    return;
  }
  r->DefaultMark = color.DefaultMark;
  r->ColorKind = color.Kind;
  r->CompCount = color.Count;
  r->Comps = m_List.CopyArray(color.Comps, static_cast<std::size_t>(color.Count));
}

void CPDFContentParser::AddSetPattern(bool stroke) {
  Flags &= ~(stroke ? pfStrokePattern : pfFillPattern);
  const char* name = stroke ? m_GState.StrokePattern : m_GState.FillPattern;
  if (!name) return;
  const ContentColor& pc = stroke ? m_GState.StrokePatternColor : m_GState.FillPatternColor;
  const std::int32_t type = stroke ? m_GState.StrokePatternType : m_GState.FillPatternType;
  auto* r = static_cast<PatternRecord*>(m_List.AddOp(stroke ? okSetStrokePattern : okSetFillPattern));
  r->PatName = name;
  r->PatternType = type;
  r->PatCompCount = type == 1 ? pc.Count : 0;
  r->PatComps = r->PatCompCount ? m_List.CopyArray(pc.Comps, static_cast<std::size_t>(pc.Count)) : nullptr;
  r->PatColorKind = r->PatCompCount && pc.Kind != esPattern ? pc.Kind : -1;
  r->PatColorSpace = r->PatColorKind >= 0 ? pc.Space : nullptr;
  r->Pattern = stroke ? m_GState.StrokePatternInfo : m_GState.FillPatternInfo;
  r->DrawsNothing = 0;
  if (r->PatCompCount && ConvertsPatternColor(stroke)) {
    float converted[4] = {};
    r->PatCompCount = m_ColorTarget->Convert(pc, m_GState.Intent(), converted);
    r->PatComps = m_List.CopyArray(converted, static_cast<std::size_t>(r->PatCompCount));
    r->PatColorKind = m_ColorTarget->Family();
    r->PatColorSpace = nullptr;
  }
}

void CPDFContentParser::AddSetDash() {
  Flags &= ~pfDash;
  auto* r = static_cast<DashRecord*>(m_List.AddOp(okSetDash));
  r->Count = static_cast<std::int32_t>(m_GState.DashArray.size());
  r->Items = m_List.CopyArray(m_GState.DashArray.data(), m_GState.DashArray.size());
  r->Phase = r->Count ? m_GState.DashPhase : 0.0f;
}

void CPDFContentParser::FlushFillState() {
  // A named space sets its initial colour itself; converted, the colour
  // must be written as a device colour.
  if ((Flags & pfFillSpace) && ConvertsColor(false)) Flags |= pfFillColor;
  if (Flags & pfFillSpace) AddSetColorSpace(false);
  if (Flags & pfFillColor) AddSetColor(false);
  if (Flags & pfFillPattern) AddSetPattern(false);
}

void CPDFContentParser::FlushStrokeState() {
  if ((Flags & pfStrokeSpace) && ConvertsColor(true)) Flags |= pfStrokeColor;
  if (Flags & pfStrokeSpace) AddSetColorSpace(true);
  if (Flags & pfStrokeColor) AddSetColor(true);
  if (Flags & pfStrokePattern) AddSetPattern(true);
  if (Flags & pfLineCap) Flags &= ~pfLineCap, AddIntOp(okSetLineCap, m_GState.LineCap() & 3);
  if (Flags & pfLineJoin) Flags &= ~pfLineJoin, AddIntOp(okSetLineJoin, m_GState.LineJoin() & 3);
  if (Flags & pfMiterLimit) Flags &= ~pfMiterLimit, AddFloatOp(okSetMiterLimit, m_GState.MiterLimit);
  if (Flags & pfLineWidth) Flags &= ~pfLineWidth, AddFloatOp(okSetLineWidth, m_GState.LineWidth);
  if (Flags & pfDash) AddSetDash();
}

void CPDFContentParser::FlushTextState() {
  FlushExtGState();
  if (Flags & pfFont) AddSetFont();
  if (Flags & pfTextRender) Flags &= ~pfTextRender, AddIntOp(okSetTextRender, m_GState.TextMode());
  if (Flags & pfHorzScaling) Flags &= ~pfHorzScaling, AddFloatOp(okSetHorzScaling, m_GState.HorzScaling);
  if (Flags & pfCharSpacing) Flags &= ~pfCharSpacing, AddFloatOp(okSetCharSpacing, m_GState.CharSpacing);
  if (Flags & pfWordSpacing) Flags &= ~pfWordSpacing, AddFloatOp(okSetWordSpacing, m_GState.WordSpacing);
}

void CPDFContentParser::AddSetFont() {
  Flags &= ~pfFont;
  if (!m_GState.Font || !m_GState.FontName) return;
  auto* r = static_cast<FontRecord*>(m_List.AddOp(okSetFont));
  r->Size = m_GState.FontSize;
  r->RecFont = m_GState.Font;
  r->ResName = m_GState.FontName;
}

// ------------------------------------------------------------ line parameters

void CPDFContentParser::OpLineWidth() {
  ++m_Cur;
  SkipSpaces();
  if (!CheckOperandCount(1) || !CheckRange(m_Operands[0], 0, 32767)) return EmptyOperands();
  if (Takes(m_Operands[0] != m_GState.LineWidth, pfLineWidth)) m_GState.LineWidth = m_Operands[0], Flags |= pfLineWidth;
  EmptyOperands();
}

void CPDFContentParser::OpLineParam(bool join) {
  ++m_Cur;
  SkipSpaces();
  int value = 0;
  if (!CheckOperandCount(1) || !CheckIntRange(m_Operands[0], 0, 2, value)) return EmptyOperands();
  const int index = join ? 1 : 0;
  if (Takes(((m_GState.LineStyle >> (8 * index)) & 0xFF) != static_cast<std::uint32_t>(value),
            join ? pfLineJoin : pfLineCap)) {
    m_GState.SetStyleByte(index, static_cast<std::uint32_t>(value));
    Flags |= join ? pfLineJoin : pfLineCap;
  }
  EmptyOperands();
}

void CPDFContentParser::OpM() {
  ++m_Cur;
  if (!AtEnd() && *m_Cur == 'P') {
    ++m_Cur;
    SkipSpaces();
    AddMarkPoint();
    return;
  }
  if (!NextIsDelimiterOrEnd()) {
    --m_Cur;
    return SkipUnknownOperator();
  }
  SkipSpaces();
  if (!CheckOperandCount(1) || !CheckRange(m_Operands[0], 1.1920929e-7f, 32767)) return EmptyOperands();
  if (Takes(m_Operands[0] != m_GState.MiterLimit, pfMiterLimit)) m_GState.MiterLimit = m_Operands[0], Flags |= pfMiterLimit;
  EmptyOperands();
}

void CPDFContentParser::OpGs() {
  // cursor after "gs"
  SkipSpaces();
  if (!CheckName()) return;
  const std::string name(m_Name.begin(), m_Name.end());
  TContentExtGState gs;
  if (!m_Resources || !m_Resources->ExtGState(name.c_str(), gs)) {
    Report(__LINE__, "Extended graphics state resource not found!");
    DiscardOperands();
    return;
  }
  m_Name.clear();
  m_Name2.clear();
  EmptyOperands();
  // A /Font entry sets the font as Tf would. Where the resources can list
  // the font, the new content selects it with Tf under that name; else the
  // state, written again, sets it in the output. The text after it is
  // shown with it.
  const bool setsFont = gs.Font && (gs.Font != m_GState.Font || gs.FontSize != m_GState.FontSize);
  if (m_GState.ExtGState && name == m_GState.ExtGState && !setsFont) return;
  if (gs.HasSoftMask) {
    if (Flags & pfStrokeGroup) FlushStrokeState();
    if (Flags & pfFillGroup) FlushFillState();
    if (Flags & (pfTextGroup & ~pfExtGState)) FlushTextState();
  }
  FlushExtGState();
  const char* listed = nullptr;
  if (setsFont) {
    // A Tf still pending would be written after the state and undo it.
    Flags &= ~pfFont;
    m_GState.Inherited &= ~pfFont;
    m_GState.Font = gs.Font;
    m_GState.FontSize = gs.FontSize;
    m_GState.FontName = nullptr;
    gs.Font->SetFontSize(gs.FontSize);
    listed = m_Resources->ListStateFont(name.c_str(), gs.Font);
    if (listed) {
      m_GState.FontName = m_List.CopyString(listed, std::strlen(listed));
      Flags |= pfFont;
      if (std::find(m_StateFonts.begin(), m_StateFonts.end(), name) == m_StateFonts.end()) m_StateFonts.push_back(name);
    }
  }
  m_GState.ExtGStateFont = listed ? nullptr : gs.Font;
  m_GState.ExtGStateFontSize = gs.FontSize;
  m_GState.ExtGState = m_List.CopyString(name.data(), name.size());
  m_GState.ExtGStateSoftMask = gs.HasSoftMask;
  m_GState.SoftMask = gs.HasSoftMask ? SoftMaskOf(gs) : nullptr;
  m_GState.SoftMaskNone = gs.SoftMaskNone;
  // Overprint as the state leaves it: bit 0 fill, bit 1 stroke, bit 2 mode 1.
  if (gs.Overprint != 0x7FFFFFFF) {
    std::uint32_t v = gs.Overprint ? (gs.FillOverprint == 0 ? 2u : 3u) : (gs.FillOverprint == 1 ? 1u : 0u);
    if (v && gs.OverprintMode == 1) v |= 4;
    m_GState.Overprint = v;
  } else if (m_GState.Overprint && gs.OverprintMode != 0x7FFFFFFF) {
    m_GState.Overprint = gs.OverprintMode == 1 ? (m_GState.Overprint | 4) : (m_GState.Overprint & ~4u);
  }
  // Line parameters set by the state are now what the output has.
  if (gs.LineWidth >= 0) m_GState.Inherited &= ~pfLineWidth;
  if (gs.LineCap >= 0 && gs.LineCap <= 2) m_GState.Inherited &= ~pfLineCap;
  if (gs.LineJoin >= 0 && gs.LineJoin <= 2) m_GState.Inherited &= ~pfLineJoin;
  if (gs.MiterLimit > 0) m_GState.Inherited &= ~pfMiterLimit;
  if (gs.LineWidth >= 0) m_GState.LineWidth = gs.LineWidth, Flags &= ~pfLineWidth;
  if (gs.LineCap >= 0 && gs.LineCap <= 2) m_GState.SetStyleByte(0, static_cast<std::uint32_t>(gs.LineCap)), Flags &= ~pfLineCap;
  if (gs.LineJoin >= 0 && gs.LineJoin <= 2) m_GState.SetStyleByte(1, static_cast<std::uint32_t>(gs.LineJoin)), Flags &= ~pfLineJoin;
  if (gs.MiterLimit > 0) m_GState.MiterLimit = gs.MiterLimit, Flags &= ~pfMiterLimit;
  Flags |= pfExtGState;
}

// ------------------------------------------------------------ colours

namespace {
const char* const kDefaultSpaceNames[3] = {"/DefaultRGB", "/DefaultCMYK", "/DefaultGray"};
} // namespace

bool StandsInForDeviceSpace(const char* defaultName, const TContentColorSpace& space) noexcept {
  static const std::int32_t kComponents[3] = {3, 4, 1};
  if (!defaultName) return false;
  for (int i = 0; i < 3; ++i) {
    if (std::strcmp(defaultName, kDefaultSpaceNames[i]) != 0) continue;
    return space.Components == kComponents[i] && space.Kind != esPattern && space.Kind != esIndexed &&
           !IsDeviceColorKind(space.Kind);
  }
  return false;
}

void CPDFContentParser::ReadDefaultSpaces() {
  m_DefaultsRead = true;
  static const std::int32_t kMarks[3] = {dmDefaultRGB, dmDefaultCMYK, dmDefaultGray};
  for (int i = 0; i < 3; ++i) {
    TContentColorSpace cs;
    if (!m_Resources || !m_Resources->ColorSpace(kDefaultSpaceNames[i], cs)) continue;
    if (!StandsInForDeviceSpace(kDefaultSpaceNames[i], cs)) continue;
    m_Defaults[i].Space = cs.Space;
    m_Defaults[i].Mark = kMarks[i];
  }
}

void CPDFContentParser::SetColorSpace(bool stroke, std::int32_t kind, std::int32_t count, const char* name,
                                      IPDFColorSpace* space, bool resetsColour) {
  ContentColor& color = stroke ? m_GState.StrokeColor : m_GState.FillColor;
  // A named pattern is no colour of any space: setting a space, also the
  // current one, ends it, and the space and its colour must be written.
  const char*& pattern = stroke ? m_GState.StrokePattern : m_GState.FillPattern;
  const bool same = !pattern && color.Kind == kind &&
                    ((!color.SpaceName && !name) || (color.SpaceName && name && std::strcmp(color.SpaceName, name) == 0));
  // A device space stands for the default space of its family, also the
  // initial one, which no operator set.
  color.Default = nullptr;
  color.DefaultMark = 0;
  if (IsDeviceColorKind(kind)) {
    if (!m_DefaultsRead) ReadDefaultSpaces();
    color.Default = m_Defaults[kind].Space;
    color.DefaultMark = m_Defaults[kind].Mark;
  }
  // The initial colour of the space: black for the device spaces, full tint
  // for spot colours, zero otherwise.
  const float init = (kind == esSeparation || kind == esDeviceN || kind == esNChannel) ? 1.0f : 0.0f;
  auto initial = [&](int i) { return kind == esDeviceCMYK && i == 3 ? 1.0f : init; };
  if (!Takes(!same, stroke ? pfStrokeSpace : pfFillSpace)) {
    // cs or CS of the current space still sets its initial colour; a colour
    // set before would otherwise stay in effect in the written content.
    if (!resetsColour || kind == esPattern) return;
    bool changed = false;
    for (int i = 0; i < color.Count && i < 32; ++i) {
      if (color.Comps[i] != initial(i)) color.Comps[i] = initial(i), changed = true;
    }
    if (Takes(changed, stroke ? pfStrokeColor : pfFillColor)) Flags |= stroke ? pfStrokeColor : pfFillColor;
    return;
  }
  // The space sets its initial colour: that colour is known now.
  m_GState.Inherited &= ~(stroke ? pfStrokeColor : pfFillColor);
  color.Kind = kind;
  color.SpaceName = name;
  color.Space = name ? space : nullptr;
  color.Count = count < 1 ? 1 : (count > 32 ? 32 : count);
  for (int i = 0; i < 32; ++i) color.Comps[i] = initial(i);
  Flags |= stroke ? pfStrokeSpace : pfFillSpace;
  // A device space is written through its colour operator alone, so its
  // initial colour must be written too; a named space sets it itself.
  if (IsDeviceColorKind(kind)) Flags |= stroke ? pfStrokeColor : pfFillColor;
  else Flags &= ~(stroke ? pfStrokeColor : pfFillColor);
  // The initial colour of any space is no pattern, so a pattern named
  // after this is written again.
  pattern = nullptr;
  if (kind == esPattern) {
    // No base known until the resource tells it.
    ContentColor& pc = stroke ? m_GState.StrokePatternColor : m_GState.FillPatternColor;
    pc.Kind = esPattern;
    pc.Space = nullptr;
  }
  Flags &= ~(stroke ? pfStrokePattern : pfFillPattern);
}

void CPDFContentParser::SetComponents(bool stroke, int count) {
  ContentColor& color = stroke ? m_GState.StrokeColor : m_GState.FillColor;
  if (color.Kind == esPattern) return;  // a pattern space takes colours only with a pattern name
  bool changed = false;
  // Components set outside a Pattern space end a pattern named there
  // without one; the colour must then be written even if it is unchanged.
  const char*& pattern = stroke ? m_GState.StrokePattern : m_GState.FillPattern;
  if (pattern) {
    pattern = nullptr;
    Flags &= ~(stroke ? pfStrokePattern : pfFillPattern);
    changed = true;
  }
  const int n = count < color.Count ? count : color.Count;
  for (int i = 0; i < n; ++i) {
    if (color.Comps[i] != m_Operands[i]) color.Comps[i] = m_Operands[i], changed = true;
  }
  if (Takes(changed, stroke ? pfStrokeColor : pfFillColor) || (Flags & (stroke ? pfStrokeSpace : pfFillSpace)))
    Flags |= stroke ? pfStrokeColor : pfFillColor;
}

void CPDFContentParser::OpDeviceColor(int family, bool stroke) {
  SkipSpaces();
  const int count = family == 1 ? 1 : family;
  if (!CheckOperandCount(count)) return EmptyOperands();
  if (Flags & pfUncoloured) return EmptyOperands();
  SetColorSpace(stroke, family == 1 ? esDeviceGray : (family == 3 ? esDeviceRGB : esDeviceCMYK), count, nullptr);
  SetComponents(stroke, count);
  EmptyOperands();
}

void CPDFContentParser::OpColorSpace(bool stroke) {
  SkipSpaces();
  if (!CheckName()) return;
  if (Flags & pfUncoloured) {
    m_Name.clear();
    return EmptyOperands();
  }
  const std::string name(m_Name.begin(), m_Name.end());
  m_Name.clear();
  if (name == "/DeviceGray" || name == "/G") SetColorSpace(stroke, esDeviceGray, 1, nullptr, nullptr, true);
  else if (name == "/DeviceRGB" || name == "/RGB") SetColorSpace(stroke, esDeviceRGB, 3, nullptr, nullptr, true);
  else if (name == "/DeviceCMYK" || name == "/CMYK") SetColorSpace(stroke, esDeviceCMYK, 4, nullptr, nullptr, true);
  else if (name == "/Pattern") SetColorSpace(stroke, esPattern, 1, nullptr);
  else {
    TContentColorSpace cs;
    if (!m_Resources || !m_Resources->ColorSpace(name.c_str(), cs)) {
      Report(__LINE__, "Color space resource not found!");
      DiscardOperands();
      return;
    }
    if (IsDeviceColorKind(cs.Kind)) {
      SetColorSpace(stroke, cs.Kind, cs.Components, nullptr, nullptr, true);
    } else {
      SetColorSpace(stroke, cs.Kind, cs.Kind == esPattern ? 1 : cs.Components, m_List.CopyString(name.data(), name.size()),
                    cs.Space, true);
      if (cs.Kind == esPattern) {
        ContentColor& pc = stroke ? m_GState.StrokePatternColor : m_GState.FillPatternColor;
        pc.Count = cs.BaseComponents > 0 && cs.BaseComponents <= 32 ? cs.BaseComponents : 1;
        // The base the components of uncoloured patterns are colours of.
        pc.Kind = cs.BaseKind >= 0 && cs.BaseComponents > 0 ? cs.BaseKind : esPattern;
        pc.Space = cs.BaseSpace;
      }
    }
  }
  if (m_OperandCount) SetComponents(stroke, m_OperandCount);
  EmptyOperands();
}

void CPDFContentParser::OpSetColor(bool stroke, bool named) {
  SkipSpaces();
  if (named && !m_Name.empty()) {
    const std::string name(m_Name.begin(), m_Name.end());
    m_Name.clear();
    m_Name2.clear();
    TNestedContent content;
    const std::int32_t type = m_Resources ? m_Resources->Pattern(name.c_str(), content) : 0;
    if (!type) {
      Report(__LINE__, "Pattern resource not found!");
      DiscardOperands();
      return;
    }
    ContentColor& pc = stroke ? m_GState.StrokePatternColor : m_GState.FillPatternColor;
    bool changed = false;
    // Components belong to uncoloured patterns; a coloured one has none.
    const int n = m_OperandCount < 32 ? m_OperandCount : 32;
    if (pc.Count != n) changed = true;
    pc.Count = n;
    for (int i = 0; i < n; ++i)
      if (pc.Comps[i] != m_Operands[i]) pc.Comps[i] = m_Operands[i], changed = true;
    const char*& current = stroke ? m_GState.StrokePattern : m_GState.FillPattern;
    // The pattern is written as the content names it: a content that names
    // one outside a Pattern space gets no space of its own making.
    if (!current || name != current || changed) {
      current = m_List.CopyString(name.data(), name.size());
      (stroke ? m_GState.StrokePatternType : m_GState.FillPatternType) = type;
      auto* info = static_cast<PatternInfo*>(m_List.Alloc(sizeof(PatternInfo)));
      info->Identity = content.Identity;
      info->Resource = content.Resource;
      info->PaintType = type == 1 ? (content.PaintType == 2 ? 2 : 1) : 0;
      for (int i = 0; i < 6; ++i) info->Matrix[i] = static_cast<float>(content.Matrix[i]);
      (stroke ? m_GState.StrokePatternInfo : m_GState.FillPatternInfo) = info;
      Flags |= stroke ? pfStrokePattern : pfFillPattern;
    }
    Flags &= ~(stroke ? pfStrokeColor : pfFillColor);
    return EmptyOperands();
  }
  m_Name.clear();
  if (!(Flags & pfUncoloured)) SetComponents(stroke, m_OperandCount);
  EmptyOperands();
}

void CPDFContentParser::OpSh() {
  SkipSpaces();
  if (!CheckName()) return;
  const std::string name(m_Name.begin(), m_Name.end());
  m_Name.clear();
  EmptyOperands();
  if (!m_Resources || !m_Resources->Shading(name.c_str())) {
    Report(__LINE__, "Shading resource not found!");
    DiscardOperands();
    return;
  }
  FlushExtGState();
  if (!m_Visible && (m_Options & kRemoveOptionalContent)) return;
  auto* r = static_cast<ShadingRecord*>(m_List.AddOp(okPaintShading));
  r->Name = m_List.CopyString(name.data(), name.size());
  r->Shading = m_Resources->ShadingObject(name.c_str());
  r->Identity = r->Shading;
  TContentShading info;
  r->ShadingType = m_Resources->ShadingInfo(name.c_str(), info) ? info.ShadingType : 0;
}

// ------------------------------------------------------------ operator families

void CPDFContentParser::OpG(bool stroke) {
  ++m_Cur;
  if (!NextIsDelimiterOrEnd()) {
    if (!stroke && *m_Cur == 's') {
      ++m_Cur;
      if (NextIsDelimiterOrEnd()) return OpGs();
      --m_Cur;
    }
    --m_Cur;
    return SkipUnknownOperator();
  }
  OpDeviceColor(1, stroke);
}

void CPDFContentParser::OpK(bool stroke) {
  ++m_Cur;
  if (!NextIsDelimiterOrEnd()) {
    --m_Cur;
    return SkipUnknownOperator();
  }
  OpDeviceColor(4, stroke);
}

void CPDFContentParser::OpR(bool lower) {
  ++m_Cur;
  if (AtEnd()) {
    // An r that ends the content cannot be completed; one that ends a
    // stream and is not completed by the next is taken as rg, as below.
    if (!lower) {
      --m_Cur;
      return SkipUnknownOperator();
    }
    if (!ContentLeft()) throw DOCDRV::CDrvException(kErrUndefinedOperator);
    return OpDeviceColor(3, false);
  }
  const std::uint8_t c = *m_Cur;
  if (c == 'G' && !lower) {
    ++m_Cur;
    return OpDeviceColor(3, true);
  }
  if (lower && c == 'g') {
    ++m_Cur;
    return OpDeviceColor(3, false);
  }
  if (lower && c == 'e') {
    ++m_Cur;
    return OpRect();
  }
  if (lower && c == 'i') {
    ++m_Cur;
    return SetIntent();
  }
  // r followed by anything else is a short rg: the byte after it is read as
  // the next token.
  if (lower) return OpDeviceColor(3, false);
  --m_Cur;
  SkipUnknownOperator();
}

void CPDFContentParser::OpS(bool upper) {
  ++m_Cur;
  if (NextIsDelimiterOrEnd()) {
    SkipSpaces();
    return Paint(upper ? ptStroke : ptCloseStroke);
  }
  const std::uint8_t c = *m_Cur;
  if (c == (upper ? 'C' : 'c')) {
    ++m_Cur;
    const bool named = !AtEnd() && *m_Cur == (upper ? 'N' : 'n');
    if (named) ++m_Cur;
    if (NextIsDelimiterOrEnd()) return OpSetColor(upper, named);
  } else if (!upper && c == 'h') {
    ++m_Cur;
    if (NextIsDelimiterOrEnd()) return OpSh();
  }
  // Anything else after S is read as the stroke and the next token.
  while (m_Cur > m_Start && m_Cur[-1] != (upper ? 'S' : 's')) --m_Cur;
  SkipSpaces();
  Paint(upper ? ptStroke : ptCloseStroke);
}

void CPDFContentParser::OpC(bool upper) {
  ++m_Cur;
  if (!AtEnd() && *m_Cur == (upper ? 'S' : 's')) {
    ++m_Cur;
    if (NextIsDelimiterOrEnd()) return OpColorSpace(upper);
    m_Cur -= 2;
    return SkipUnknownOperator();
  }
  if (upper) {
    --m_Cur;
    return SkipUnknownOperator();
  }
  if (!AtEnd() && *m_Cur == 'm') {
    ++m_Cur;
    SkipSpaces();
    if (!CheckOperandCount(6)) return EmptyOperands();
    FlushExtGState();
    return ConcatMatrix();
  }
  --m_Cur;
  OpPathSegment(pcCurve, 6, 1);
}

void CPDFContentParser::OpSave() {
  ++m_Cur;
  SkipSpaces();
  if (!AtEnd() && *m_Cur == 'Q' && (m_Cur + 1 >= m_End || IsDelimiter(m_Cur[1]))) {
    ++m_Cur;
    SkipSpaces();
    return EmptyOperands();
  }
  FlushExtGState();
  if (Flags & pfStrokeGroup) FlushStrokeState();
  if (Flags & pfFillGroup) FlushFillState();
  if (Flags & (pfTextGroup & ~pfExtGState)) FlushTextState();
  m_GStateStack.push_back(m_GState);
  m_LastSaveIndex = m_List.Count();
  m_List.AddOp(okSaveGState);
  ++m_SaveCount;
  EmptyOperands();
}

// ------------------------------------------------------------ save and restore

void CPDFContentParser::RestoreGState(bool fromContent) {
  if (fromContent) {
    ++m_Cur;
    SkipSpaces();
  }
  EmptyOperands();
  if (m_GStateStack.empty()) {
    Report(__LINE__, "Invalid restore graphics state operator!");
    return;
  }
  Flags &= pfKeptByRestore;
  int result = 1;
  if (m_LastSaveIndex >= 0) result = CheckSaveRestoreGroup(m_LastSaveIndex);
  if (result == 1) m_List.AddOp(okRestoreGState);
  m_GState = m_GStateStack.back();
  m_GStateStack.pop_back();
  if (m_GState.Font) m_GState.Font->SetFontSize(m_GState.FontSize);
  m_LastSaveIndex = -1;
}

int CPDFContentParser::CheckSaveRestoreGroup(std::int32_t index) {
  std::uint8_t* kinds = m_List.Kinds();
  void** records = m_List.Records();
  const std::int32_t count = m_List.Count();
  enum { kClip = 1, kDrawn = 2, kMatrix = 4, kSetting = 8 };
  int bits = 0, marked = -1, lowest = -1, compat = 0, compatLowest = 0;
  for (std::int32_t i = index + 1; i < count; ++i) {
    const std::uint8_t k = kinds[i];
    if (k == okBeginMarkedContent) ++marked;
    else if (k == okEndMarkedContent) lowest = std::min(lowest, --marked);
    else if (k == okBeginCompat) ++compat;
    else if (k == okEndCompat) compatLowest = std::min(compatLowest, --compat);
    else if (k == okClipPaintPath) {
      if (static_cast<PathRecord*>(records[i])->Paint != ptNoPaint) return 1;
      bits |= kClip;
    } else if ((k >= okDrawImage && k <= okDrawGroupForm) || (k >= okSetCharWidth && k <= okMarkPoint) ||
               k == okShowText || k == okBeginText || k == okEndText) {
      if (bits & (kClip | kMatrix | kSetting)) return 1;
      bits |= kDrawn;
    } else if (k == okConcatMatrix) {
      bits |= kMatrix;
    } else if (k >= okSetCharSpacing && k <= okSetWordSpacing) {
      bits |= kSetting;
    }
  }
  // A sequence begun in the group and still open keeps the group whole:
  // its end comes after the Q.
  if (marked >= 0) {
    Report(__LINE__, "Marked content sequences must not span save/restore graphics state operators!");
    return 1;
  }
  // So does a compatibility section begun in the group and still open
  // (BX and EX may span q and Q): removing its BX would leave its EX
  // unpaired, which the content read again reports.
  if (compat > 0) return 1;
  if (bits & kDrawn) {
    // Drawing came first, in the state saved by q: what follows it (clips,
    // matrices, settings) changes nothing that is drawn, so the q and all of
    // that fall away. Marked-content brackets stay, they carry structure.
    kinds[index] = okDeleted;
    for (std::int32_t i = index + 1; i < count; ++i) {
      const std::uint8_t k = kinds[i];
      if (k == okClipPaintPath || k == okConcatMatrix || k == okSaveGState || k == okRestoreGState ||
          (k >= okSetCharSpacing && k <= okSetWordSpacing))
        kinds[i] = okDeleted;
    }
    return 0;
  }
  // Nothing was drawn: the whole group falls away, but for the brackets
  // when one of them ends a sequence (or compatibility section) begun
  // before the q (removing that end would leave the begin without its
  // partner).
  m_PathPoints.clear();
  m_PathOps.clear();
  const bool keepBrackets = lowest < -1;
  const bool keepCompat = compatLowest < 0;
  for (std::int32_t i = index; i < count; ++i) {
    const std::uint8_t k = kinds[i];
    if (keepBrackets && (k == okBeginMarkedContent || k == okEndMarkedContent)) continue;
    if (keepCompat && (k == okBeginCompat || k == okEndCompat)) continue;
    kinds[i] = okDeleted;
  }
  return 0;
}

void CPDFContentParser::ConcatMatrix() {
  float* o = m_Operands;
  if (o[0] == 1 && o[1] == 0 && o[2] == 0 && o[3] == 1 && o[4] == 0 && o[5] == 0) return EmptyOperands();
  auto* r = static_cast<MatrixRecord*>(m_List.AddOp(okConcatMatrix));
  for (int i = 0; i < 6; ++i) r->M[i] = o[i];
  if (o[0] == 0 && o[1] == 0 && o[2] == 0 && o[3] == 0) {
    r->M[0] = 0.00001f, r->M[1] = 0, r->M[2] = 0, r->M[3] = 0.00001f;
    Report(__LINE__, "Invalid tranformation matrix");
  }
  const double m[6] = {r->M[0], r->M[1], r->M[2], r->M[3], r->M[4], r->M[5]};
  ConcatInto(m, m_GState.CTM);
  EmptyOperands();
}

void CPDFContentParser::SetIntent() {
  SkipSpaces();
  static const char* const kIntents[4] = {"/AbsoluteColorimetric", "/Perceptual", "/RelativeColorimetric", "/Saturation"};
  const std::string name(m_Name.begin(), m_Name.end());
  m_Name.clear();
  EmptyOperands();
  for (std::uint32_t i = 0; i < 4; ++i) {
    if (name == kIntents[i]) {
      if (Takes(m_GState.Intent() != i, ContentGState::kInheritedIntent)) {
        m_GState.SetStyleByte(2, i);
        AddIntOp(okSetIntent, static_cast<std::int32_t>(i));
      }
      return;
    }
  }
  Note(__LINE__, "Unknown rendering intent!");
}

void CPDFContentParser::ParseD() {
  ++m_Cur;
  if (NextIsDelimiterOrEnd()) {
    if ((Flags & pfArrayClosed) && m_OperandCount >= 1) return SetDash();
    --m_Cur;
    return SkipUnknownOperator();
  }
  const std::uint8_t digit = *m_Cur;
  if ((digit == '0' || digit == '1') && (m_Cur + 1 >= m_End || IsDelimiter(m_Cur[1]))) {
    // Glyph metrics after other operators are reported and, as readers
    // reject them there, not written; the width is still taken.
    const bool late = m_List.Count() > 0 || (Flags & pfPathOpen) || (Flags & 0x0FCFFE00u);
    if (late) Report(__LINE__, "d0 or d1 must be the first operator in a Type3 glyph!");
    if (late && ((digit == '0' && m_OperandCount == 2) || (digit == '1' && m_OperandCount == 6))) {
      if (digit == '1') Flags |= pfUncoloured;
    } else if (digit == '0' && m_OperandCount == 2) {
      auto* r = static_cast<GlyphMetricRecord*>(m_List.AddOp(okSetCharWidth));
      r->V[0] = m_Operands[0], r->V[1] = m_Operands[1];
    } else if (digit == '1' && m_OperandCount == 6) {
      auto* r = static_cast<GlyphMetricRecord*>(m_List.AddOp(okSetCacheDevice));
      r->V[0] = m_Operands[2], r->V[1] = m_Operands[3], r->V[2] = m_Operands[4], r->V[3] = m_Operands[5];
      r->V[4] = m_Operands[0], r->V[5] = m_Operands[1];
      Flags |= pfUncoloured;
    } else {
      throw DOCDRV::CDrvException(kErrUndefinedOperator);
    }
    Type3Width = m_Operands[0];
    ++m_Cur;
    SkipSpaces();
    return EmptyOperands();
  }
  throw DOCDRV::CDrvException(kErrUndefinedOperator);
}

void CPDFContentParser::SetDash() {
  SkipSpaces();
  const int n = m_OperandCount;
  if (n == 1) {
    if (Takes(!m_GState.DashArray.empty(), pfDash)) {
      m_GState.DashArray.clear();
      m_GState.DashPhase = 0;
      Flags |= pfDash;
    }
  } else {
    m_GState.Inherited &= ~pfDash;
    m_GState.DashArray.assign(m_Operands, m_Operands + n - 1);
    m_GState.DashPhase = m_Operands[n - 1];
    Flags |= pfDash;
  }
  Flags &= ~pfArrayClosed;
  EmptyOperands();
}

// ------------------------------------------------------------ marked content

MarkedContentRecord* CPDFContentParser::AddMarkedContentOp(std::int32_t type, std::int32_t value, bool props) {
  auto* r = static_cast<MarkedContentRecord*>(m_List.AddOp(okBeginMarkedContent));
  r->Value = value;
  r->VisibleAtBegin = m_Visible ? 1 : 0;
  r->Type = type;
  r->HasProps = props;
  r->Tag = m_List.CopyString(m_Name.data(), m_Name.size());
  if (!m_Carry.empty()) {
    r->Dict = m_List.CopyString(m_Carry.data(), m_Carry.size());
    r->DictLen = static_cast<std::int32_t>(m_Carry.size());
    m_Carry.clear();
  } else if (!m_Name2.empty()) {
    r->PropsName = m_List.CopyString(m_Name2.data(), m_Name2.size());
  }
  m_Name.clear();
  return r;
}

void CPDFContentParser::BeginMarkedContent(bool optional) {
  EmptyOperands();
  if (m_MCDepth + 1 >= kMaxMarkedContent) {
    Report(__LINE__, "Too many nested marked content operators!");
    ++m_SkippedBMC;
    m_Name.clear(), m_Name2.clear(), m_Carry.clear();
    return;
  }
  MCEntry& entry = m_MCStack[++m_MCDepth];
  entry.WasVisible = m_Visible;
  entry.BeginRecord = nullptr;
  if (!optional && m_Name2.empty()) {
    entry.VisFlags = m_Visible ? 2 : 0;
    entry.BeginRecord = (Flags & pfHaveMCID) ? AddMarkedContentOp(3, MaxMCID, false) : AddMarkedContentOp(2, -1, false);
  } else if (!m_Name2.empty()) {
    const std::string props(m_Name2.begin(), m_Name2.end());
    bool found = false;
    const bool visible = m_Resources ? m_Resources->OptionalContentVisible(props.c_str(), found) : true;
    // A layer hides content only under the tag /OC: readers show what
    // another tag marks with a layer's properties, so it is kept as a
    // plain property list (removing it with the hidden layers would lose
    // what they show).
    if (found && optional) {
      if (m_Visible && visible) entry.VisFlags = 3;
      else entry.VisFlags = 1, m_Visible = false;
      if ((m_Options & kRemoveOptionalContent)) {
        Flags |= pfError;
        m_Name.clear(), m_Name2.clear();
      } else {
        entry.BeginRecord = AddMarkedContentOp(0, -1, true);
      }
    } else {
      // A name that no property list carries is written back as it came,
      // without the resource.
      const bool listed = found || (m_Resources && m_Resources->PropertyList(props.c_str()));
      if (!listed) Report(__LINE__, "Missing marked content resource!");
      entry.VisFlags = m_Visible ? 2 : 0;
      entry.BeginRecord = AddMarkedContentOp(2, -1, listed);
    }
    m_Name2.clear();
  } else {
    entry.VisFlags = m_Visible ? 2 : 0;
    entry.BeginRecord = AddMarkedContentOp(2, -1, false);
  }
  entry.OpIndex = m_List.Count();
}

void CPDFContentParser::EndMarkedContent() {
  if (m_MCDepth < 0) {
    Flags |= pfError;
    return;
  }
  MCEntry& entry = m_MCStack[m_MCDepth--];
  m_Visible = entry.WasVisible;
  if (entry.BeginRecord) {
    entry.BeginRecord->InnerCount = m_List.Count() - entry.OpIndex;
    m_List.AddOp(okEndMarkedContent);
  }
}

void CPDFContentParser::AddMarkPoint() {
  EmptyOperands();
  if (m_Name.empty()) {
    m_Name2.clear(), m_Carry.clear();
    Report(__LINE__, "Number of parameters do not match with operator!");
    return;
  }
  if (!m_Name2.empty()) {
    const std::string props(m_Name2.begin(), m_Name2.end());
    bool found = false;
    if (m_Resources) m_Resources->OptionalContentVisible(props.c_str(), found);
    if (found) {
      m_Name.clear(), m_Name2.clear();
      return;
    }
    // A point that names no property list keeps its tag alone.
    if (!m_Resources || !m_Resources->PropertyList(props.c_str())) {
      m_Name2.clear();
      Report(__LINE__, "Missing marked content resource!");
    }
  }
  auto* r = static_cast<MarkPointRecord*>(m_List.AddOp(okMarkPoint));
  r->Tag = m_List.CopyString(m_Name.data(), m_Name.size());
  if (!m_Carry.empty()) {
    r->Dict = m_List.CopyString(m_Carry.data(), m_Carry.size());
    r->DictLen = static_cast<std::int32_t>(m_Carry.size());
    m_Carry.clear();
  } else if (!m_Name2.empty()) {
    r->PropsName = m_List.CopyString(m_Name2.data(), m_Name2.size());
  }
  m_Name.clear(), m_Name2.clear();
}

void CPDFContentParser::ParseE() {
  ++m_Cur;
  const std::uint8_t c = PeekContinued();
  if (c == 'T') {
    ++m_Cur;
    SkipSpaces();
    m_Name.clear();
    EmptyOperands();
    if (Flags & pfInText) {
      Flags &= ~(pfInText | pfTextDrawn);
      m_List.AddOp(okEndText);
    } else {
      Note(__LINE__, "ET operator without preceding BT operator!");
    }
    return;
  }
  if (c == 'X') {
    ++m_Cur;
    SkipSpaces();
    EmptyOperands();
    if (m_CompatDepth > 0) {
      m_List.AddOp(okEndCompat);
      --m_CompatDepth;
    } else {
      Note(__LINE__, "Unpaired EX operator!");
    }
    return;
  }
  if (c == 'M' && m_Cur + 1 < m_End && m_Cur[1] == 'C') {
    m_Cur += 2;
    SkipSpaces();
    EmptyOperands();
    if (m_SkippedBMC > 0) --m_SkippedBMC;
    else EndMarkedContent();
    return;
  }
  // The E may have ended the previous stream: the token is skipped from here.
  SkipUnknownOperator();
}

} // namespace Tarvoni
