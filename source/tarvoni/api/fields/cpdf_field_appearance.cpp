// Appearance streams of form fields: the pass over the form before a
// document is written, the templates a field draws into, the automatic font
// size, the field text (single line, comb cells, wrapped lines) and the
// builders of text fields, combo boxes and list boxes.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "tarvoni/api/cpdf_fields.h"
#include "tarvoni/forms/pdf_field_frame.h"
#include "tarvoni/forms/pdf_sig_dicts.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/text/formatted/ftext_flags.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;  // graphics flag gfAnsiStringIsUTF8
constexpr std::uint32_t kSelectedRow = 0x00DAC199u;  // RGB packed: r 153, g 193, b 218
// Upper limit for the automatic size of multiline text, and also for list boxes in
// ComputeFieldFontSize.
constexpr double kMaxMultilineStart = 12;
// A default appearance may give any horizontal scaling (an imported /DA with
// 0 Tz); the appearance is drawn at 100 percent where it cannot be drawn
// with the scaling given.
double DrawnTextScaling(const CPDFDefaultAppearance& da) { return da.TextScaling > 0 ? da.TextScaling : 100.0; }
}  // namespace

// ---------------------------------------------------------------- helpers

std::u16string FieldTextUnits(const DOCDRV::CString& text) {
  // Sized for the largest case; the count that the conversion returns then cuts off the unused
  // units.
  std::u16string units(text.Length(), u'\0');
  if (units.empty()) return units;
  const std::uint32_t n = text.ToUTF16Buffer(reinterpret_cast<std::uint16_t*>(&units[0]), text.Length());
  units.resize(n);
  return units;
}

// Gives the size of the box as the field is drawn, before the template matrix turns it. Swapped
// rectangle corners do no harm. A rectangle 10, 20, 110, 50 gives 100 x 30, and 30 x 100 when the
// rotation is 90; a rotation of -90 counts as 270.
void FieldBoxSize(const CPDFBaseField& field, double& width, double& height) {
  width = std::fabs(static_cast<double>(field.Rect[2]) - field.Rect[0]);
  height = std::fabs(static_cast<double>(field.Rect[3]) - field.Rect[1]);
  // The turn the appearance template is drawn with (/MK /R): imported
  // fields carry it there only.
  const std::int32_t r = field.MK ? ((field.MK->Rotation % 360) + 360) % 360 : 0;
  if (r == 90 || r == 270) std::swap(width, height);
}

// ---------------------------------------------------------------- the pass

void CPDF::BuildFieldAppearances() {
  if (!m_Doc || !m_Doc->Form) return;
  CPDFAcroForm& form = *m_Doc->Form;
  // A form that asks viewers to build appearances gets them built anew here
  // too, so that every viewer shows the values.
  if (form.NeedAppearances)
    for (const std::unique_ptr<CPDFBaseField>& field : form.Fields)
      if (field->FieldType >= ftCheckBox && field->FieldType <= ftText && !field->IsNode()) field->DropAppearance();
  // Radio buttons get their final on-state names before they are drawn.
  for (const std::unique_ptr<CPDFBaseField>& field : form.Fields)
    if (field->IsUsed() && field->FieldType == ftRadioBtn)
      if (auto* group = dynamic_cast<CPDFCheckBox*>(field.get())) group->SettleRadioStates();
  // Building may not add fields, but the list is read by index all the same.
  for (std::size_t i = 0; i < form.Fields.size(); ++i) {
    CPDFBaseField& field = *form.Fields[i];
    if (!field.IsUsed() || field.IsNode()) continue;
    // A field without an appearance is built even if nothing changed. A change in any ancestor
    // counts too, because the field may take its value or settings from there.
    bool changed = field.IsChanged() || !field.AP();
    for (const CPDFBaseField* p = field.Parent; p && !changed; p = p->Parent) changed = p->IsChanged();
    if (changed) BuildFieldAppearance(field);
  }
  // Cleared only now: the loop above reads these marks through Parent, and clearing them earlier
  // would leave later children with their old appearance.
  for (const std::unique_ptr<CPDFBaseField>& field : form.Fields)
    if (field->IsNode()) field->ClearChanged();
}

// Runs draw with the field settings and puts the caller's coordinates and flags back, whether draw
// returns or throws.
void CPDF::WithFieldDrawingState(const std::function<void()>& draw) {
  // Fields draw bottom-up in their own box, with 8-bit text as it is.
  const std::int32_t savedCoords = m_PageCoords;
  const std::uint32_t savedFlags = m_GStateFlags;
  m_PageCoords = 0;
  m_TopDown = false;
  m_GStateFlags &= ~gfAnsiStringIsUTF8;
  // Remembers how many drawing targets were open. If draw throws between BeginFieldTemplate and
  // EndFieldTemplate, the targets above this depth are closed, so that later output does not land
  // in an abandoned template.
  const std::size_t depth = m_ParentFrames.size();
  auto restore = [&]() {
    m_GStateFlags = savedFlags;
    m_PageCoords = savedCoords;
    m_TopDown = savedCoords == 1;
    ApplyPageCoords(m_PageCoords);
  };
  try {
    draw();
  } catch (...) {
    while (m_ParentFrames.size() > depth) PopTarget("CreateAppearance");
    restore();
    throw;
  }
  restore();
}

// Same drawing state as in the pass, but run through FieldCall under the name of the given
// operation.
std::int32_t CPDF::RunFieldDrawing(const char* operation, const std::function<void()>& draw) {
  return FieldCall(operation, [&]() {
    WithFieldDrawingState(draw);
    return 0;
  });
}

// Draws one field with the builder for its type. The casts rely on FieldType agreeing with the
// object's class. If a builder throws, the field keeps its changed mark and the next pass tries
// again.
void CPDF::BuildFieldAppearance(CPDFBaseField& field) {
  double width, height;
  FieldBoxSize(field, width, height);
  // Hidden signature fields and widgets without area have nothing to show.
  if (!(width > 0) || !(height > 0)) {
    // An existing appearance is left as it is; only the changed mark goes.
    field.ClearChanged();
    return;
  }
  WithFieldDrawingState([&]() {
    switch (field.FieldType) {
      case ftText: BuildTextFieldAppearance(static_cast<CPDFTextField&>(field), width, height); break;
      case ftComboBox:
      case ftListBox: BuildChoiceFieldAppearance(static_cast<CPDFChoiceField&>(field), width, height); break;
      case ftCheckBox:
      case ftRadioBtn: BuildCheckBoxAppearance(static_cast<CPDFCheckBox&>(field), width, height); break;
      case ftButton: BuildButtonAppearance(static_cast<CPDFButton&>(field), width, height); break;
      case ftSignature: BuildSigFieldAppearance(static_cast<CPDFSigField&>(field), width, height); break;
      default: break;
    }
  });
  // Asked for after the drawing, because the builders attach the appearance and the dictionary may
  // not exist before.
  if (CPDFAPDict* ap = field.AP()) ap->BuiltByEngine = true;
  field.ClearChanged();
}

// ---------------------------------------------------------------- templates

CPDFTemplate* CPDF::BeginFieldTemplate(const CPDFBaseField& field, double width, double height) {
  // Everything drawn from here to the matching EndFieldTemplate goes into this template. Width and
  // height are those of FieldBoxSize, already swapped for a quarter turn, so the builders can draw
  // as if the field were upright.
  CPDFTemplate* tpl = NewTemplate();
  tpl->SetBoundingBox(TPDFRect{0, 0, static_cast<float>(width), static_cast<float>(height)});
  const std::int32_t r = field.MK ? ((field.MK->Rotation % 360) + 360) % 360 : 0;
  if (r == 90 || r == 180 || r == 270) {
    // The box turned by the rotation and moved back into the positive quadrant.
    const double m90[6] = {0, 1, -1, 0, height, 0};
    const double m180[6] = {-1, 0, 0, -1, width, height};
    const double m270[6] = {0, -1, 1, 0, 0, width};
    // With width 30, height 100 and r 90, the corner (0, 0) goes to (100, 0) and (30, 100) goes to
    // (0, 30): the box becomes 100 x 30, the shape of the field on the page. Angles that are no
    // multiple of 90 get no matrix.
    tpl->SetMatrix(r == 90 ? m90 : r == 180 ? m180 : m270);
  }
  PushTarget(tpl, false);
  DrawingTarget();
  tpl->SetUsed();
  return tpl;
}

void CPDF::EndFieldTemplate() {
  // The text object has to end in the stream it began in, so this comes before the target is
  // popped.
  m_TextWriter.EndText();
  FieldCheck(PopTarget("CreateAppearance"));
}

void CPDF::WriteFieldOperators(const std::string& operators) {
  if (operators.empty()) return;
  // Path and marked-content operators are written outside a text object; painting a path inside
  // one is not valid PDF.
  m_TextWriter.EndText();
  CContentWriter* writer = DrawingTarget();
  if (!writer) throw DOCDRV::CDrvException(EngineErr::kNoOpenPage);
  writer->WriteRaw(operators.data(), operators.size());
  // The raw operators may have changed colours or line width without the writer noticing.
  // Forgetting its state makes it write the next settings out instead of taking them for current.
  writer->ForgetWrittenState();
}

TFieldFrame CPDF::FieldFrame(const CPDFBaseField& field, double width, double height, bool down) const {
  TFieldFrame frame;
  frame.Style = field.Border.Style;
  frame.OwnStyle = field.Border.Style;
  frame.Width = width;
  frame.Height = height;
  frame.BorderWidth = field.Border.Width;
  // Without an /MK dictionary both colours keep the defaults of TFieldFrame.
  if (field.MK) {
    frame.Back = field.MK->BackColor;
    frame.Border = field.MK->BorderColor;
  }
  frame.Down = down;
  frame.CheckBox = field.GetFieldKind() == ftCheckBox;
  return frame;
}

// ---------------------------------------------------------------- fonts

CPDFDefaultAppearance& CPDF::FieldDA(CPDFBaseField& field) {
  // The field's own record comes first, then the one shared by the form, created when missing. A
  // caller that writes to the result may therefore change the default for every field without a
  // record of its own.
  if (const CPDFDefaultAppearance* own = field.GetOwnDARecord()) return const_cast<CPDFDefaultAppearance&>(*own);
  CPDFAcroForm& form = Form();
  if (!form.DA) form.DA = std::make_unique<CPDFDefaultAppearance>();
  return *form.DA;
}

void CPDF::SelectFieldFont(const CPDFDefaultAppearance& da, double size) {
  // A font chosen for fields draws with the very font object /DR lists; a
  // name /DR does not list (a default appearance of an input file) gets the
  // form font it stands for, listed under that name.
  DRV_FONT::IFont* font = m_Doc->Form ? m_Doc->Form->FindFieldFont(da.FontName) : nullptr;
  // Helv and ZaDb are left out here because they stand for standard fonts, which are chosen
  // further down.
  if (!font && !da.FontName.empty() && da.FontName != "Helv" && da.FontName != "ZaDb")
    font = FormFontForResource(da.FontName);
  if (font) {
    font->SetFontSize(std::max(size, 1.0));
    m_FontManager.SetCurrentFont(font);
    m_ActiveFont = font;
    FieldCheck(ActivateFont(font->GetStyle(), font->HasFontFile()));
    return;
  }
  // The form's resource names stand for the standard fonts they name.
  const bool dingbats = da.FontName == "ZaDb";
  const std::string name = dingbats ? "ZapfDingbats" : da.FontName == "Helv" ? "Helvetica" : da.FontName;
  std::int32_t rc = SetFontA(name.c_str(), 0, std::max(size, 1.0), false, dingbats ? DRV_FONT::fcpSymbol : DRV_FONT::fcp1252);
  // A text font that cannot be set is replaced by Helvetica. For dingbats there is no such way
  // out, since Helvetica would draw letters in place of the marks.
  if (rc < 0 && !dingbats) rc = SetFontA("Helvetica", 0, std::max(size, 1.0), false, DRV_FONT::fcp1252);
  if (rc < 0) throw DOCDRV::CDrvException(FieldErr::kOutOfMemory);
}

// The lower limit matters because fitting text to a very narrow box can give a size near or below
// zero.
void CPDF::ApplyFieldFontSize(double size) { FieldCheck(ChangeFontSize(std::max(size, 0.1))); }

void CPDF::SetFieldFillColor(const TAnnotColor& c) {
  std::int32_t rc;
  // Space 1 is CMYK with C in the top byte, so 0xFF000000 gives 255, 0, 0, 0.
  if (c.Space == 1) {
    const std::uint8_t cmyk[4] = {static_cast<std::uint8_t>(c.Value >> 24), static_cast<std::uint8_t>(c.Value >> 16),
                                  static_cast<std::uint8_t>(c.Value >> 8), static_cast<std::uint8_t>(c.Value)};
    rc = SetFillColorSpace(1);
    if (rc >= 0) rc = SetFillColorEx(cmyk, 4);
  } else {
    rc = SetFillColorSpace(0);
    // For gray, the low byte is repeated in all three channels: 192 becomes 0xC0C0C0.
    const std::uint32_t gray = c.Value & 0xFF;
    if (rc >= 0) rc = SetFillColor(c.Space == 0 ? (c.Value & 0xFFFFFF) : (gray | gray << 8 | gray << 16));
  }
  FieldCheck(rc);
}

// Measures with the active font at its current size, so callers apply the size before they ask.
double CPDF::FieldTextWidth(const std::u16string& text) {
  if (text.empty()) return 0;
  return GetTextWidthW(reinterpret_cast<const std::uint16_t*>(text.c_str()), static_cast<std::uint32_t>(text.size()));
}

void CPDF::WriteFieldText(double x, double y, const std::u16string& text) {
  FieldCheck(WriteTextW(x, y, reinterpret_cast<const std::uint16_t*>(text.c_str()), static_cast<std::uint32_t>(text.size())));
}

// Finds the size to draw with in three steps: y, the largest size the height allows; s, the size
// of the default appearance or y in its place; then a fit to the width w that depends on the field
// type. It can also change the field's own font size and alignment, and it leaves the font at
// whatever size was measured last, so callers must apply the result.
double CPDF::ComputeFieldFontSize(CPDFBaseField& field, const CPDFDefaultAppearance& da, double inset, double W,
                                  double H, const std::u16string* text, bool multiline, std::int32_t checkChar) {
  const double s0 = da.FontSize;
  const double bw = field.Border.Width;
  const std::int32_t type = field.FieldType;
  double y = H, z = H;
  // A size of 0 asks for an automatic one; a fixed size keeps y = z = H as its limit.
  if (s0 <= 0) {
    if (type == ftButton) {
      y = z = H - 3 * inset;
    } else if (static_cast<std::int32_t>(bw) == 0) {
      // A border thinner than 1 counts as none here. With H 20 and inset 2 this gives 20 - 14 / 3,
      // about 15.3.
      y = z = H - (H - 2 * inset - 2) / 3;
    } else {
      z = H - 2 * inset + 2;
      const double trial = z > 0 ? z : 1;
      ApplyFieldFontSize(trial);
      // With a border, the limit is the height of the capitals at the trial size. The descent is
      // negative, so subtracting it for fixed-pitch fonts adds the part below the baseline.
      y = m_ActiveFont->GetCapHeight();
      if (m_ActiveFont->IsFixedPitch()) y -= m_ActiveFont->GetDescent();
      if (y <= 0) y = 0.7 * trial;
    }
  }
  if (y <= 0) y = 1;
  // Looks for the size at which the ascent just fills z. An ascent of 750 at size 1000 and z 18
  // give 1000 * 18 / 750 = 24.
  if (y > z) {
    ApplyFieldFontSize(1000);
    const double ascent = m_ActiveFont->GetAscent();
    if (ascent > 0) y = 1000 * z / ascent;
  }
  CPDFDefaultAppearance* own = field.DA.get();
  double s;
  // A fixed size that is too tall is cut to a whole number: 14 with y 12.7 becomes 12. This branch
  // also catches a negative y, which ends as size 1.
  if (s0 > y) {
    s = std::max(1.0, std::floor(y));
    // Only a size above 0 is overwritten. A stored 0 stays automatic, so the field is fitted anew
    // next time, and the form's shared record is not touched.
    if (own && own->FontSize > 0) own->FontSize = static_cast<float>(s);
  } else if (s0 < 1) {
    s = y;
    if (own && own->FontSize > 0) own->FontSize = static_cast<float>(y);
  } else {
    s = s0;
  }
  // The room for text between the insets; a border takes another 2 units.
  double w = W - 2 * inset;
  if (w <= 0) w = 1;
  if (bw > 0) w -= 2;
  if (multiline) {
    FieldCheck(SetLeading(0));
    // Spacing and scaling decide where lines break, so they are set before the height is measured.
    FieldCheck(SetCharacterSpacing(da.CharSpacing));
    FieldCheck(SetTextScaling(DrawnTextScaling(da)));
    FieldCheck(SetWordSpacing(da.WordSpacing));
    if (s > kMaxMultilineStart && !(own && own->FontSize >= 0.01)) s = kMaxMultilineStart;
    // Only an automatic size with text to measure goes through the loop; otherwise s stands.
    if (!text || text->empty() || s0 >= 0.01) return s;
    // Measured as it is written: a backslash of the value is text, not a tag.
    const std::int32_t align = field.GetTextAlign() | kFTextNoTags;
    const std::uint16_t* units = reinterpret_cast<const std::uint16_t*>(text->c_str());
    for (int guard = 0; guard < 1000; ++guard) {
      ApplyFieldFontSize(s);
      const double height = GetFTextHeightExW(w, align, units);
      if (!(height > y)) break;
      // The step grows with the overshoot. With y 40, a height of 100 at size 12 leads to 10, then
      // a height of 70 to 9.5, then a height of 50 to 9.25. The loop ends when the text fits or
      // the next size would fall below 1.
      double next = s - 0.25;
      if (height > 2 * y && s > 2) next = s - 2;
      else if (height > 1.5 * y) next = s - 0.5;
      if (next < 1) break;
      s = next;
    }
    return s;
  }
  switch (type) {
    case ftCheckBox:
    case ftRadioBtn: {
      const bool radio = field.IsRadioButton();
      // Share of the size that each mark gets: at size 20, an 'l' is drawn at 13 in a radio button
      // and at 18 in a check box, an 'n' at 15, and marks not named here at 20.
      double f = 1;
      if (checkChar == '4' || checkChar == '5') f = 0.9;
      else if (checkChar == 'l') f = radio ? 0.65 : 0.9;
      else if (checkChar == 'n') f = 0.75;
      s *= f;
      // In a box narrower than its height limit the width decides. The mark is measured at s and,
      // if it is wider than w, scaled by w / width and by f once more.
      if (w < y) {
        if (radio && checkChar == 'l' && s0 <= 0) s = w;
        ApplyFieldFontSize(s);
        const char mark = static_cast<char>(checkChar);
        const double width = GetTextWidthA(&mark, 1);
        if (width > 0 && width > w) s = s * w / width * f;
      }
      return s;
    }
    case ftButton: {
      if (field.MK && !field.MK->Caption.IsEmpty()) {
        ApplyFieldFontSize(s);
        const double width = FieldTextWidth(FieldTextUnits(field.MK->Caption));
        // Applies to fixed sizes as well as automatic ones; the small deduction keeps the caption
        // just under w.
        if (width > 0 && width > w) return s * w / width - 0.001;
      }
      return s;
    }
    case ftListBox: {
      const auto& list = static_cast<CPDFChoiceField&>(field);
      const CPDFChoiceValues* options = list.OptionList();
      // Scales the size so that the widest option fills w. If that option measures 4 at size 1 and
      // w is 100, the first round returns 25. Another round follows only when the options measured
      // wider than w, with eight rounds at most.
      if (s0 == 0 && options && !options->Entries.empty()) {
        ApplyFieldFontSize(1);
        double size = 1;
        for (int round = 0; round < 8; ++round) {
          double widest = 0;
          for (const auto& entry : options->Entries) widest = std::max(widest, FieldTextWidth(FieldTextUnits(entry->Value)));
          // Options without any visible width cannot be scaled, and dividing by widest would fail.
          if (!(widest > 0)) return std::min(s, kMaxMultilineStart);
          const double next = size * w / widest;
          ApplyFieldFontSize(next);
          if (widest <= w + 0.1 || round == 7) return next;
          size = next;
        }
      }
      return std::min(s, kMaxMultilineStart);
    }
    case ftText: {
      if (!text || text->empty()) return s;
      ApplyFieldFontSize(s);
      const double width = FieldTextWidth(*text);
      if (s0 >= 0.01) {
        // A fixed size is kept even if the text is too wide; left alignment then makes sure that
        // its beginning shows.
        if (width > w) field.Align = taLeft;
        return s;
      }
      if (width > w) {
        // Size 15 with a width of 200 and w 100 becomes 7.5. Below 4 the shrinking stops, and the
        // text is aligned left and may run over.
        s = s * w / width;
        if (s < 4) {
          s = 4;
          field.Align = taLeft;
        }
      }
      return s;
    }
    default: return s;
  }
}

// ---------------------------------------------------------------- field text

void CPDF::DrawFieldText(CPDFBaseField& field, const std::u16string& source, std::int32_t maxLen, double dx, double dy,
                         double W, double H, bool multiline, bool comb) {
  // Kept as a pointer because the switch to a fallback font can give the field another record,
  // which is then fetched again.
  CPDFDefaultAppearance* record = &FieldDA(field);
  // An empty field gets its font selected too, since the return for empty text comes after this.
  // The 10 is provisional; an automatic size is worked out below.
  SelectFieldFont(*record, record->FontSize > 0 ? record->FontSize : 10);
  if (source.empty()) return;
  std::u16string text = source;
  if (field.FieldType == ftText && (field.GetFieldFlags() & ffPassword)) {
    // A password never reaches the file in the clear: the appearance
    // shows one mark per character, as viewers do while it is typed.
    text.assign(text.size(), u'*');
  }
  // Comes after the masking, so that the font is checked against the marks that are drawn, not the
  // hidden password.
  if (UseFieldFallbackFont(field, text, record->FontSize > 0 ? record->FontSize : 10)) record = &FieldDA(field);
  CPDFDefaultAppearance& da = *record;
  // Without a text colour the text is drawn in black, gray value 0.
  SetFieldFillColor(da.TextColor.IsNone() ? TAnnotColor{0, 2} : da.TextColor);
  const double bw = field.Border.Width;
  const double o = FieldTextInset(field.FieldType == ftText, field.Border.Style, bw);
  const double size = ComputeFieldFontSize(field, da, o, W, H, &text, multiline, 0);
  // Needed even for a fixed size, because ComputeFieldFontSize may have left the font at a size
  // used for measuring.
  ApplyFieldFontSize(size);
  FieldCheck(SetCharacterSpacing(da.CharSpacing));
  FieldCheck(SetWordSpacing(da.WordSpacing));
  FieldCheck(SetTextScaling(DrawnTextScaling(da)));
  // Read only after the size is known: ComputeFieldFontSize switches text that is too wide to left
  // alignment.
  const std::int32_t align = field.GetTextAlign();
  if (maxLen > 0 && comb) {
    // With W 100 and maxLen 5 a cell is 20 wide. Three characters start at 0, at 20 when centred
    // and at 40 when aligned right; characters beyond maxLen are dropped.
    const double cell = W / maxLen;
    const std::size_t k = std::min(static_cast<std::size_t>(maxLen), text.size());
    double start = 0;
    if (align == taCenter) start = cell * static_cast<double>(static_cast<std::size_t>(maxLen) - k) / 2;
    else if (align == taRight) start = cell * static_cast<double>(static_cast<std::size_t>(maxLen) - k);
    const double y = dy + (H - m_ActiveFont->GetCapHeight()) / 2;
    FieldCheck(SetLeading(0));
    for (std::size_t i = 0; i < k; ++i) {
      const std::u16string one(1, text[i]);
      const double wi = FieldTextWidth(one);
      // Each character is centred in its cell by its own width.
      WriteFieldText(start + static_cast<double>(i) * cell + (cell - wi) / 2, y, one);
    }
    return;
  }
  if (multiline) {
    // The descent is negative, so this is the full height of a line.
    FieldCheck(SetLeading(m_ActiveFont->GetAscent() - m_ActiveFont->GetDescent()));
    // A field value is plain text: its backslashes are no formatting tags.
    FieldCheck(WriteFTextExW(dx + o, H - o - dy, W - 2 * o, -1, align | kFTextNoTags,
                             reinterpret_cast<const std::uint16_t*>(text.c_str())));
    return;
  }
  // A maxLen of 0 sets no limit.
  if (maxLen > 0 && static_cast<std::size_t>(maxLen) < text.size()) text.resize(static_cast<std::size_t>(maxLen));
  double x = dx + o + (bw > 1 ? 1 : 0);
  const double ascent = m_ActiveFont->GetAscent();
  // Centres the line by its ascent; fonts that are not standard ones also count the descent. With
  // H 20, ascent 14 and descent -4 the baseline lies at 3 for a standard font and at 5 for others.
  const double y = m_ActiveFont->IsStandardFont() ? dy + (H - ascent) / 2 : dy + (H - ascent - m_ActiveFont->GetDescent()) / 2;
  FieldCheck(SetLeading(0));
  const double width = FieldTextWidth(text);
  if (align == taCenter) x += ((W - 2 * o) - width) / 2;
  else if (align == taRight) x += (W - 2 * o) - width;
  WriteFieldText(x, y, text);
}

// ---------------------------------------------------------------- text fields

void CPDF::BuildTextFieldAppearance(CPDFTextField& field, double W, double H) {
  // Widgets under a parent of the same kind show the parent's value, while the box, border and
  // flags are asked of the widget itself.
  const auto* parent = dynamic_cast<const CPDFTextField*>(field.SameKindParent());
  const CPDFTextField& values = parent ? *parent : field;
  CPDFTemplate* tpl = BeginFieldTemplate(field, W, H);
  if (field.PMD || values.PMD) {
    // A barcode is drawn by the viewer's barcode support over a gray box.
    field.Border.Style = bsSolid;
    // This changes the field itself, not just the drawing, and must precede FieldFrame, which
    // reads these members.
    field.Border.Width = 0;
    field.GetMK().BackColor = TAnnotColor{192, 2};
    WriteFieldOperators(FieldFrameOperators(FieldFrame(field, W, H, false)));
    EndFieldTemplate();
    field.GetAP().SetAppearance(tpl, CPDFAPDict::kNormal);
    return;
  }
  // The default value stands in when there is no current one.
  const DOCDRV::CString& value = !values.V.Value.IsEmpty() ? values.V.Value : values.DV;
  const std::u16string text = FieldTextUnits(value);
  const std::uint32_t flags = field.GetFieldFlags();
  const std::int32_t maxLen = field.GetMaxLen();
  TFieldFrame frame = FieldFrame(field, W, H, false);
  if ((flags & ffComb) && maxLen > 1) frame.CombCells = maxLen;
  std::string ops = FieldFrameOperators(frame);
  // Viewers replace what lies between /Tx BMC and EMC when the value is edited. The EMC below is
  // written under the same condition, so the pair stays balanced.
  if (!text.empty()) ops += "/Tx BMC\n";
  WriteFieldOperators(ops);
  DrawFieldText(field, text, maxLen, 0, 0, W, H, (flags & ffMultiline) != 0, (flags & ffComb) != 0);
  if (!text.empty()) WriteFieldOperators("EMC\n");
  EndFieldTemplate();
  field.GetAP().SetAppearance(tpl, CPDFAPDict::kNormal);
}

// ---------------------------------------------------------------- choice fields

void CPDF::BuildChoiceFieldAppearance(CPDFChoiceField& field, double W, double H) {
  // The selection comes from a parent of the same kind if there is one, so that its widgets agree.
  auto* parent = dynamic_cast<CPDFChoiceField*>(field.SameKindParent());
  const CStringList& selected = parent ? parent->V : field.V;
  CPDFChoiceValues* options = field.OptionList();
  CPDFTemplate* tpl = BeginFieldTemplate(field, W, H);
  std::string ops = FieldFrameOperators(FieldFrame(field, W, H, false));
  // Decides both the opening BMC and the closing EMC, so it is fixed once, before anything is
  // drawn.
  const bool variable = !selected.empty();
  if (variable) ops += "/Tx BMC\n";
  WriteFieldOperators(ops);
  CPDFDefaultAppearance& da = FieldDA(field);
  if (!options || options->Entries.empty()) {
    // With nothing to draw, the font is still selected.
    SelectFieldFont(da, da.FontSize > 0 ? da.FontSize : 10);
  } else {
    // A sorted field shows (and stores) its options in the order of their texts.
    if (field.GetFieldFlags() & ffSorted) field.SortValues();
    if (field.FieldType == ftComboBox) {
      if (!selected.empty()) {
        const DOCDRV::CString& v = *selected.front();
        const DOCDRV::CString* shown = &v;
        for (const auto& entry : options->Entries) {
          // The stored value is the export value where an option has one. With the text Germany
          // and the export value DE, a stored DE is shown as Germany; a value that matches no
          // option is shown as it is.
          const bool match = entry->ExpValue.IsEmpty() ? entry->Value.Compare(v) == 0 : entry->ExpValue.Compare(v) == 0;
          if (match) {
            shown = &entry->Value;
            break;
          }
        }
        DrawFieldText(field, FieldTextUnits(*shown), 0, 0, 0, W, H, false, false);
      } else {
        SelectFieldFont(da, da.FontSize > 0 ? da.FontSize : 10);
      }
    } else {
      DrawListRows(field, *options, selected, W, H);
    }
  }
  if (variable) WriteFieldOperators("EMC\n");
  if (field.FieldType == ftListBox && field.Border.Width > 0 && field.MK && !field.MK->BorderColor.IsNone()) {
    // The rows may have painted over the border: it is drawn again on top.
    const double bw = field.Border.Width, hw = bw / 2;
    // Moved in by half the line width, so that the stroke stays inside the box: bw 2 in a box of
    // 100 x 50 gives 1 1 98 48 re.
    WriteFieldOperators(ContentNumber(bw) + " w\n" + ColorOperator(field.MK->BorderColor, true) + "\n" +
                        ContentNumber(hw) + " " + ContentNumber(hw) + " " + ContentNumber(W - bw) + " " +
                        ContentNumber(H - bw) + " re\ns\n");
  }
  EndFieldTemplate();
  field.GetAP().SetAppearance(tpl, CPDFAPDict::kNormal);
}

// Draws the rows downwards from TopIndex, each one line high, until the options or the box end.
void CPDF::DrawListRows(CPDFChoiceField& field, const CPDFChoiceValues& options, const CStringList& selected, double W,
                        double H) {
  CPDFDefaultAppearance* record = &FieldDA(field);
  SelectFieldFont(*record, record->FontSize > 0 ? record->FontSize : 10);
  // One font draws every row: when the field's font lacks a character of
  // any option, the fallback font takes all of them.
  std::u16string rows;
  for (const auto& entry : options.Entries) rows += FieldTextUnits(entry->Value);
  if (UseFieldFallbackFont(field, rows, record->FontSize > 0 ? record->FontSize : 10)) record = &FieldDA(field);
  CPDFDefaultAppearance& da = *record;
  const double o = FieldBandInset(field.Border.Style, field.Border.Width);
  // No text is passed: for a list box the size is measured on the options themselves.
  const double size = ComputeFieldFontSize(field, da, o, W, H, nullptr, false, 0);
  ApplyFieldFontSize(size);
  FieldCheck(SetLeading(0));
  const double descent = m_ActiveFont->GetDescent();  // negative: below the baseline
  const double lh = m_ActiveFont->GetAscent() - descent;
  // Without a positive line height the rows would not move down the box.
  if (!(lh > 0)) return;
  const std::int32_t align = field.GetTextAlign();
  double top = H - o;
  // A negative index starts at the first option; one past the end draws no rows.
  const std::size_t first = static_cast<std::size_t>(std::max(field.TopIndex, 0));
  for (std::size_t i = first; i < options.Entries.size(); ++i, top -= lh) {
    const CPDFChoiceVal& entry = *options.Entries[i];
    // The bar is painted before the text, because later painting covers earlier. Options are
    // compared by their key, not by the text shown.
    if (FindString(selected, entry.Key()) >= 0) {
      WriteFieldOperators(ColorOperator(TAnnotColor{kSelectedRow, 0}, false) + "\n" + ContentNumber(o) + " " +
                          ContentNumber(top - lh) + " " + ContentNumber(W - 2 * o) + " " + ContentNumber(lh) +
                          " re\nf\n");
    }
    // Set again for each row, since the bar of a selected row changes the fill colour.
    SetFieldFillColor(da.TextColor.IsNone() ? TAnnotColor{0, 2} : da.TextColor);
    const std::u16string text = FieldTextUnits(entry.Value);
    const double s = FieldTextWidth(text);
    double x = o + 1;
    // A row too wide for the box starts at the left whatever the alignment, so that its beginning
    // can be read.
    if (s <= W - 2 * (o + 1)) {
      if (align == taCenter) x = (W - s) / 2;
      else if (align == taRight) x = W - o - 1 - s;
    }
    // With top 98, ascent 9 and descent -3 the line height is 12 and the baseline 98 - 12 + 3 =
    // 89, one ascent below the top.
    if (!text.empty()) WriteFieldText(x, top - lh - descent, text);
    // Tested after drawing, so the last row may be cut off by the lower edge of the box.
    if (top - lh <= 0) break;
  }
}

} // namespace Tarvoni
