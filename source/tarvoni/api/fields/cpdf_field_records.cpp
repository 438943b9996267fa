// The full field record, the fields of the open page as full records, and
// the value queries: export values, choice values and text values.
#include <cstring>
#include <vector>

#include "tarvoni/api/record_text_pointers.h"
#include "tarvoni/api/cpdf_fields.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/forms/pdf_sig_dicts.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineFlags::kPageIndexBit;

CPDFCheckBox* CheckBoxOf(CPDFBaseField& field) { return dynamic_cast<CPDFCheckBox*>(&field); }

// The full name: the partial names from the top down, joined by periods.
std::u16string FullName(const CPDFBaseField& field) {
  std::vector<const CPDFBaseField*> chain;
  for (const CPDFBaseField* f = &field; f && chain.size() <= static_cast<std::size_t>(kMaxFieldDepth); f = f->Parent)
    chain.push_back(f);
  std::u16string name;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->FieldName.IsEmpty()) continue;
    if (!name.empty()) name += u'.';
    name += FieldTextUnits((*it)->FieldName);
  }
  return name;
}

// The 8-bit form of a text for the records that only take 8-bit text.
std::string AnsiText(const DOCDRV::CString& text) {
  if (text.IsEmpty()) return std::string();
  std::string out(text.Length() + 1, '\0');
  const std::uint32_t n = text.ToAnsiBuffer(&out[0], static_cast<std::uint32_t>(out.size() - 1));
  out.resize(n);
  return out;
}

// The option of a choice field at the index; throws for an index outside the list.
const CPDFChoiceVal& ChoiceOption(const CPDFChoiceField& field, std::int32_t index) {
  const CPDFChoiceValues* list = field.OptionList();
  if (!list || index < 0 || index >= static_cast<std::int32_t>(list->Entries.size()))
    throw DOCDRV::CDrvException(FieldErr::kValueIndex);
  return *list->Entries[static_cast<std::size_t>(index)];
}

bool ChoiceSelected(const CPDFChoiceField& field, const CPDFChoiceVal& option) {
  const auto* parent = dynamic_cast<const CPDFChoiceField*>(field.SameKindParent());
  return FindString(parent ? parent->V : field.V, option.Key()) >= 0;
}

// The button of a check box or radio group a value index names: a kid of
// a group, else the field itself (index 0 only).
CPDFCheckBox& CheckBoxAt(CPDFCheckBox& box, std::int32_t index) {
  if (box.Kids.empty()) {
    if (index != 0) throw DOCDRV::CDrvException(FieldErr::kValueIndex);
    return box;
  }
  if (index < 0 || index >= static_cast<std::int32_t>(box.Kids.size()))
    throw DOCDRV::CDrvException(FieldErr::kValueIndex);
  auto* kid = dynamic_cast<CPDFCheckBox*>(box.Kids[static_cast<std::size_t>(index)]);
  if (!kid) throw DOCDRV::CDrvException(FieldErr::kValueIndex);
  return *kid;
}
} // namespace

const char* CheckStateText(const CPDFCheckBox& box, std::int32_t state) {
  return state == cbChecked ? box.OnStateName.c_str() : "Off";
}

std::string FieldRecordFontName(const CPDFBaseField& field, DRV_FONT::IFont*& font) {
  font = nullptr;
  if (dynamic_cast<const CPDFCheckBox*>(&field)) return "ZapfDingbats";
  // The field's own or inherited default appearance, else the form's.
  const CPDFDefaultAppearance* da = field.GetOwnDARecord();
  if ((!da || da->FontName.empty()) && field.Form && field.Form->DA) da = field.Form->DA.get();
  if (!da || da->FontName.empty()) return "Helvetica";
  // A field font of the form by its object, the form's standard fonts by
  // their names.
  font = field.Form ? field.Form->FindFieldFont(da->FontName) : nullptr;
  if (font) return std::string(font->GetBaseFontName(), font->GetBaseFontNameLength());
  return da->FontName == "ZaDb" ? "ZapfDingbats" : "Helvetica";
}

// ---------------------------------------------------------------- full records

void CPDF::FillFieldExRecord(CPDFBaseField& field, TPDFFieldEx& record, std::int32_t version) {
  const std::size_t size = FieldExVersionSize(version);
  TPDFFieldEx r{};
  r.StructSize = record.StructSize;
  r.Deleted = field.IsUsed() ? 0 : 1;
  for (int i = 0; i < 4; ++i) r.BBox[i] = field.Rect[i];
  // A field without a widget of its own reports itself as a group; its own
  // class stays visible as the group type.
  r.FieldType = field.GroupType();
  r.GroupType = field.FieldType;
  r.Handle = field.Handle;
  const TAnnotColor back = field.MK ? field.MK->BackColor : TAnnotColor{kAnnotNoColor, 0};
  const TAnnotColor border = field.MK ? field.MK->BorderColor : TAnnotColor{kAnnotNoColor, 0};
  r.BackColor = static_cast<std::int32_t>(back.Value);
  r.BackColorSP = back.Space;
  r.BorderColor = static_cast<std::int32_t>(border.Value);
  r.BorderColorSP = border.Space;
  r.BorderStyle = field.Border.Style;
  r.BorderWidth = field.Border.Width;
  // The record the field draws with: its own or inherited one, else the form's.
  const CPDFDefaultAppearance* da = field.GetEffectiveDARecord();
  r.CharSpacing = da ? da->CharSpacing : 0;
  r.WordSpacing = da ? da->WordSpacing : 0;
  r.TextScaling = da ? da->TextScaling : 100;
  r.TextColor = da ? static_cast<std::int32_t>(da->TextColor.Value) : 0;
  r.TextColorSP = da ? da->TextColor.Space : 2;
  r.FontSize = da ? da->FontSize : 0;
  r.Checked = field.CheckState() == cbChecked ? 1 : 0;
  CPDFBaseField::TRecordData& data = field.RecordData;
  data.ExpValue.clear();
  if (CPDFCheckBox* box = CheckBoxOf(field)) {
    r.CheckBoxChar = box->GetCheckChar() & 0xFF;
    r.DefState = box->GetDefaultState();
    // The export value is the on state, whatever the state; value and
    // default value name the state the box is in or starts in.
    data.ExpValue = box->OnStateName;
    r.ExpValCount = static_cast<std::int32_t>(box->Kids.size());
    r.ValueA = CheckStateText(*box, box->CheckState());
    r.DefValueA = CheckStateText(*box, r.DefState);
  } else if (auto* choice = dynamic_cast<CPDFChoiceField*>(&field)) {
    const CPDFChoiceValues* list = choice->OptionList();
    r.ExpValCount = list ? static_cast<std::int32_t>(list->Entries.size()) : 0;
    const DOCDRV::CString* value = nullptr;
    if (choice->ValueText(value) && value) data.ExpValue = AnsiText(*value);
    const auto* holder = static_cast<const CPDFChoiceField*>(&choice->ValueHolder());
    if (!holder->DV.empty()) TextPointers(*holder->DV.front(), r.DefValueA, r.DefValueW);
  } else if (auto* text = dynamic_cast<CPDFTextField*>(&field)) {
    const auto& holder = static_cast<const CPDFTextField&>(text->ValueHolder());
    TextPointers(holder.DV, r.DefValueA, r.DefValueW);
  }
  if (!data.ExpValue.empty()) r.ExpValueA = data.ExpValue.c_str();
  r.FieldFlags = static_cast<std::int32_t>(field.GetFieldFlags());
  DRV_FONT::IFont* font = nullptr;
  data.FontName = FieldRecordFontName(field, font);
  r.IFieldFont = font;
  r.FieldFont = data.FontName.c_str();
  r.IEditFont = font;
  r.EditFont = data.FontName.c_str();
  TextPointers(field.FieldName, r.FieldNameA, r.FieldNameW);
  r.HighlightMode = field.HighlightMode;
  if (field.Form)
    for (const CPDFBaseField* calc : field.Form->CalcOrder)
      if (calc == &field) r.IsCalcField = 1;
  TextPointers(field.MapName, r.MapNameA, r.MapNameW);
  r.MaxLen = field.GetMaxLen();
  // Field handles in records are the fields' object pointers, as the field
  // lists of form actions hold them.
  data.Kids.clear();
  for (const CPDFBaseField* kid : field.Kids) data.Kids.push_back(static_cast<const DOCDRV::CBaseObject*>(kid));
  r.Kids = data.Kids.empty() ? nullptr : data.Kids.data();
  r.KidCount = static_cast<std::int32_t>(data.Kids.size());
  r.IParent = field.Parent ? static_cast<const DOCDRV::CBaseObject*>(field.Parent) : nullptr;
  r.PageNum = field.IsNode() || !field.Page ? -1 : PageNumberIn(field.Form ? field.Form->Document : nullptr, field);
  r.Rotate = field.MK ? field.MK->Rotation : 0;
  r.TextAlign = field.GetTextAlign();
  if (r.TextAlign == taNotSet) r.TextAlign = taLeft;
  TextPointers(field.ToolTip, r.ToolTipA, r.ToolTipW);
  data.UniqueName = FullName(field);
  r.UniqueNameW = data.UniqueName.empty() ? nullptr : reinterpret_cast<const std::uint16_t*>(data.UniqueName.c_str());
  const DOCDRV::CString* value = nullptr;
  if (!CheckBoxOf(field) && field.ValueText(value) && value) TextPointers(*value, r.ValueA, r.ValueW);
  r.PageIndex = field.Page ? field.Page->Handle() : 0;
  // version 2
  if (auto* text = dynamic_cast<CPDFTextField*>(&field); text && text->PMD) r.IBarcode = static_cast<const DOCDRV::CBaseObject*>(&field);
  if (field.FieldType == ftSignature) r.ISignature = static_cast<const DOCDRV::CBaseObject*>(&field);
  // version 3
  r.ModDate = field.ModDate.IsEmpty() || field.ModDate.IsUnicode() ? nullptr : field.ModDate.Bytes();
  r.CaptionPos = field.MK ? field.MK->CaptionPosition : 0;
  // version 4
  if (field.MK) {
    TextPointers(field.MK->DownCaption, r.DownCaptionA, r.DownCaptionW);
    TextPointers(field.MK->RolloverCaption, r.RollCaptionA, r.RollCaptionW);
    TextPointers(field.MK->Caption, r.UpCaptionA, r.UpCaptionW);
  }
  r.DownImage = r.RollImage = r.UpImage = -1;
  r.OC = -1;
  if (auto* group = dynamic_cast<const CPDFOCGroup*>(field.OC)) r.OC = group->Index;
  else if (auto* md = dynamic_cast<const CPDFOCMD*>(field.OC)) r.OC = md->Index | 0x40000000;
  // The caller owns the size of its version and nothing beyond it.
  std::memcpy(&record, &r, size);
}

std::int32_t CPDF::GetFieldEx(std::int32_t field, TPDFFieldEx* record) {
  return FieldCall("GetFieldEx", [&]() {
    CPDFBaseField& f = CheckedField(field);
    if (!record) throw DOCDRV::CDrvException(FieldErr::kNullPointer);
    const std::int32_t version = FieldExVersion(record);
    if (version <= 0) throw DOCDRV::CDrvException(kErrStructSize);
    FillFieldExRecord(f, *record, version);
    return 0;
  });
}

CPDFBaseField* CPDF::PageFieldAt(std::int32_t index) {
  const std::vector<CPDFBaseAnnot*>& annots = AnnotPage().Annots();
  if (index & kPageIndexBit) {
    const std::int32_t at = index & 0x0FFFFFFF;
    if (at >= static_cast<std::int32_t>(annots.size())) throw DOCDRV::CDrvException(FieldErr::kInvalidHandle);
    CPDFBaseAnnot* annot = annots[static_cast<std::size_t>(at)];
    return annot->IsFormField() ? static_cast<CPDFBaseField*>(annot) : nullptr;
  }
  std::int32_t n = 0;
  for (CPDFBaseAnnot* annot : annots)
    if (annot->IsFormField() && n++ == index) return static_cast<CPDFBaseField*>(annot);
  throw DOCDRV::CDrvException(FieldErr::kInvalidHandle);
}

std::int32_t CPDF::GetPageFieldEx(std::int32_t index, TPDFFieldEx* record) {
  return FieldCall("GetPageFieldEx", [&]() {
    AnnotPage();
    if (!record) throw DOCDRV::CDrvException(FieldErr::kNullPointer);
    const std::int32_t version = FieldExVersion(record);
    if (version <= 0) throw DOCDRV::CDrvException(kErrStructSize);
    CPDFBaseField* field = PageFieldAt(index);
    if (!field) return -1;
    FillFieldExRecord(*field, *record, version);
    return 0;
  });
}

// ---------------------------------------------------------------- values

std::int32_t CPDF::GetFieldExpValueEx(std::int32_t field, std::int32_t valIndex, const char** value,
                                      const char** expValue, bool* selected) {
  return FieldCall("GetFieldExpValueEx", [&]() {
    CPDFBaseField& f = CheckedField(field);
    if (auto* choice = dynamic_cast<CPDFChoiceField*>(&f)) {
      const CPDFChoiceVal& option = ChoiceOption(*choice, valIndex);
      m_FieldExValue = AnsiText(option.Value);
      m_FieldExExpValue = AnsiText(option.Key());
      if (selected) *selected = ChoiceSelected(*choice, option);
    } else if (CPDFCheckBox* box = CheckBoxOf(f)) {
      // A box without kids has one value, whatever the index asks for.
      CPDFCheckBox& button = box->Kids.empty() ? *box : CheckBoxAt(*box, valIndex);
      // A group's /Opt keeps the export values where the state names had
      // to be made distinct.
      m_FieldExExpValue = button.OnStateName;
      if (!box->Kids.empty() && valIndex < static_cast<std::int32_t>(box->ExpValues.size()))
        m_FieldExExpValue = AnsiText(*box->ExpValues[static_cast<std::size_t>(valIndex)]);
      // The value is the state the button shows: its on state, or "Off".
      // The flag is set for a checked button only; the caller's is left
      // as it was for an unchecked one.
      const bool checked = button.CheckState() == cbChecked;
      m_FieldExValue = checked ? m_FieldExExpValue : std::string("Off");
      if (selected && checked) *selected = true;
    } else {
      return 0;
    }
    if (value) *value = m_FieldExValue.c_str();
    if (expValue) *expValue = m_FieldExExpValue.c_str();
    return 0;
  });
}

std::int32_t CPDF::GetFieldChoiceValue(std::int32_t field, std::int32_t valIndex, TPDFChoiceValue* value) {
  return FieldCall("GetFieldChoiceValue", [&]() {
    CPDFBaseField& f = CheckedField(field);
    if (!value) throw DOCDRV::CDrvException(FieldErr::kNullPointer);
    if (value->StructSize < static_cast<std::int32_t>(sizeof(TPDFChoiceValue)))
      throw DOCDRV::CDrvException(kErrStructSize);
    const std::int32_t size = value->StructSize;
    *value = TPDFChoiceValue{};
    value->StructSize = size;
    if (CPDFCheckBox* box = CheckBoxOf(f)) {
      // A check box answers its on-state name; the buttons of a group answer
      // by index, with the group's export value where /Opt holds one.
      CPDFCheckBox& button = CheckBoxAt(*box, valIndex);
      m_FieldExExpValue = button.OnStateName;
      if (!box->Kids.empty() && valIndex < static_cast<std::int32_t>(box->ExpValues.size()))
        m_FieldExExpValue = AnsiText(*box->ExpValues[static_cast<std::size_t>(valIndex)]);
      m_FieldExValue = m_FieldExExpValue;
      value->ExpValueA = m_FieldExExpValue.c_str();
      value->ExpValueLen = static_cast<std::int32_t>(m_FieldExExpValue.size());
      value->ValueA = m_FieldExValue.c_str();
      value->ValueLen = static_cast<std::int32_t>(m_FieldExValue.size());
      value->Selected = button.CheckState() == cbChecked ? 1 : 0;
      return 0;
    }
    auto* choice = dynamic_cast<CPDFChoiceField*>(&f);
    if (!choice) return 0;
    const CPDFChoiceVal& option = ChoiceOption(*choice, valIndex);
    const DOCDRV::CString& exp = option.Key();
    if (exp.IsUnicode()) value->ExpValueW = exp.Units();
    else value->ExpValueA = exp.Bytes();
    value->ExpValueLen = static_cast<std::int32_t>(exp.Length());
    if (option.Value.IsUnicode()) value->ValueW = option.Value.Units();
    else value->ValueA = option.Value.Bytes();
    value->ValueLen = static_cast<std::int32_t>(option.Value.Length());
    value->Selected = ChoiceSelected(*choice, option) ? 1 : 0;
    return 0;
  });
}

std::int32_t CPDF::GetTextFieldValue(std::int32_t field, const void** value, std::int32_t* valueUnicode,
                                     const void** defValue, std::int32_t* defValueUnicode) {
  return FieldCall("GetTextFieldValue", [&]() {
    CPDFBaseField& f = CheckedField(field);
    if (f.FieldType != ftText) throw DOCDRV::CDrvException(FieldErr::kNotTextField);
    const auto& holder = static_cast<const CPDFTextField&>(f.ValueHolder());
    auto expose = [](const DOCDRV::CString& text, const void** out, std::int32_t* unicode) {
      if (out) *out = text.IsEmpty() ? nullptr : text.Data();
      if (unicode) *unicode = !text.IsEmpty() && text.IsUnicode() ? 1 : 0;
    };
    expose(holder.V.Value, value, valueUnicode);
    expose(holder.DV, defValue, defValueUnicode);
    return 0;
  });
}

} // namespace Tarvoni
