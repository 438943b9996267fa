// Field properties and values: flags, names, tool tips, colours, borders,
// alignment, text values, check states and export values.
#include <functional>
#include <cmath>
#include <cstring>

#include "tarvoni/api/cpdf_fields.h"
#include "tarvoni/api/cpdf_navigation.h"

namespace Tarvoni {

namespace {
// A string member as the getters return it: pointer, length and UTF-16 flag.
std::int32_t Expose(const DOCDRV::CString& text, const void** value, std::int32_t* unicode) {
  // Both output pointers are optional. The text is handed out by pointer, without a copy made
  // here, so it is good only as long as the field's string is unchanged. The returned length
  // counts characters as stored: bytes, or 16-bit units when the flag is 1.
  if (value) *value = text.IsEmpty() ? nullptr : text.Data();
  if (unicode) *unicode = text.IsUnicode() ? 1 : 0;
  return static_cast<std::int32_t>(text.Length());
}

// Gives null for fields of another class. Success does not prove that FieldType is ftCheckBox,
// which is why GetCheckBoxDefState tests the type as well.
CPDFCheckBox* AsCheckBox(CPDFBaseField& field) { return dynamic_cast<CPDFCheckBox*>(&field); }
} // namespace

// ---------------------------------------------------------------- form

std::int32_t CPDF::GetFieldCount() { return m_Doc && m_Doc->Form ? m_Doc->Form->FieldCount() : 0; }

std::int32_t CPDF::GetNeedAppearance() { return m_Doc && m_Doc->Form && m_Doc->Form->NeedAppearances ? 1 : 0; }

std::int32_t CPDF::SetNeedAppearance(bool value) {
  return FieldCall("SetNeedAppearance", [&]() {
    Form().SetNeedAppearance(value);
    return 0;
  });
}

// ---------------------------------------------------------------- defaults of new fields

std::uint32_t CPDF::GetFieldBackColor() { return m_FieldBackColor; }
std::uint32_t CPDF::GetFieldBorderColor() { return m_FieldBorderColor; }
std::uint32_t CPDF::GetFieldTextColor() { return m_FieldTextColor; }

// The value is read in the colour space current at the time of this call, and that space is stored
// with it, so a later change of colour space does not alter what the stored colour means.
std::int32_t CPDF::SetFieldBackColor(std::uint32_t color) {
  const std::uint32_t space = static_cast<std::uint32_t>(GetColorSpace());
  // The cast to unsigned makes a negative space fail this test too: -1 becomes 4294967295. The
  // return comes before both assignments, so a refused colour leaves the old value and space as a
  // matching pair.
  if (space > 2) return SetError(FieldErr::kBadColorSpace, "SetFieldBackColor");
  m_FieldBackColor = color;
  m_FieldBackSpace = static_cast<std::int32_t>(space);
  return 0;
}

std::int32_t CPDF::SetFieldBorderColor(std::uint32_t color) {
  // The border follows the space of the stroke colour, whereas the background and text setters ask
  // GetColorSpace.
  const std::uint32_t space = static_cast<std::uint32_t>(m_Writer.State().Stroke.Kind);
  if (space > 2) return SetError(FieldErr::kBadColorSpace, "SetFieldBorderColor");
  m_FieldBorderColor = color;
  m_FieldBorderSpace = static_cast<std::int32_t>(space);
  return 0;
}

std::int32_t CPDF::SetFieldTextColor(std::uint32_t color) {
  // Text needs a real colour. The background and border setters let the same marker through, where
  // it stands for no colour.
  if (color == kAnnotNoColor) return SetError(FieldErr::kTransparentText, "SetFieldTextColor");
  const std::uint32_t space = static_cast<std::uint32_t>(GetColorSpace());
  if (space > 2) return SetError(FieldErr::kBadColorSpace, "SetFieldTextColor");
  m_FieldTextColor = color;
  m_FieldTextSpace = static_cast<std::int32_t>(space);
  return 0;
}

// ---------------------------------------------------------------- getters

std::int32_t CPDF::GetFieldType(std::int32_t field) {
  return FieldCall("GetFieldType", [&]() { return CheckedField(field).FieldType; });
}

// GetFieldEx reports this value as FieldType and the field's own type as GroupType, so the two
// names are exchanged between the single getters and the full record.
std::int32_t CPDF::GetFieldGroupType(std::int32_t field) {
  return FieldCall("GetFieldGroupType", [&]() { return CheckedField(field).GroupType(); });
}

std::int32_t CPDF::GetFieldFlags(std::int32_t field) {
  return FieldCall("GetFieldFlags",
                   [&]() { return static_cast<std::int32_t>(CheckedField(field).GetFieldFlags()); });
}

std::int32_t CPDF::GetFieldBorderStyle(std::int32_t field) {
  return FieldCall("GetFieldBorderStyle", [&]() { return CheckedField(field).Border.Style; });
}

double CPDF::GetFieldBorderWidth(std::int32_t field) {
  CPDFBaseField* f = m_Doc && m_Doc->Form ? m_Doc->Form->At(field) : nullptr;
  // The lookup is done by hand because the result is a double; a bad handle returns the error code
  // converted to double.
  if (!f) return SetError(FieldErr::kInvalidHandle, "GetFieldBorderWidth");
  return static_cast<double>(f->Border.Width);
}

std::int32_t CPDF::GetFieldHighlightMode(std::int32_t field) {
  return FieldCall("GetFieldHighlightMode", [&]() { return CheckedField(field).HighlightMode; });
}

std::int32_t CPDF::GetFieldIndex(std::int32_t field) {
  return FieldCall("GetFieldIndex", [&]() { return CheckedField(field).Index; });
}

std::int32_t CPDF::GetFieldOrientation(std::int32_t field) {
  return FieldCall("GetFieldOrientation", [&]() {
    const CPDFBaseField& f = CheckedField(field);
    // Reads the entry that SetFieldOrientation writes, which it stores folded into 0 to 359. A
    // field without /MK counts as not turned.
    return f.MK ? f.MK->Rotation : 0;
  });
}

std::int32_t CPDF::GetFieldTextAlign(std::int32_t field) {
  return FieldCall("GetFieldTextAlign", [&]() {
    const std::int32_t align = CheckedField(field).GetTextAlign();
    // An alignment that was never set is reported as left, so the caller cannot tell the two
    // apart. The full record does the same.
    return align == taNotSet ? taLeft : align;
  });
}

std::int32_t CPDF::GetMaxFieldLen(std::int32_t txtField) {
  return FieldCall("GetMaxFieldLen", [&]() { return CheckedField(txtField).GetMaxLen(); });
}

// The count bounds the value index of GetFieldExpValueEx and GetFieldChoiceValue: 0 to count minus
// 1.
std::int32_t CPDF::GetFieldExpValCount(std::int32_t field) {
  return FieldCall("GetFieldExpValCount", [&]() -> std::int32_t {
    CPDFBaseField& f = CheckedField(field);
    if (auto* choice = dynamic_cast<CPDFChoiceField*>(&f)) {
      const CPDFChoiceValues* list = choice->OptionList();
      return list ? static_cast<std::int32_t>(list->Entries.size()) : 0;
    }
    // A box without kids counts as one value, its own on state; a group has one value for each
    // kid. The full record differs here, as it reports the bare number of kids, 0 for a single
    // box.
    if (AsCheckBox(f)) return f.Kids.empty() ? 1 : static_cast<std::int32_t>(f.Kids.size());
    return 0;
  });
}

std::int32_t CPDF::GetFieldName(std::int32_t field, const char** name) {
  return FieldCall("GetFieldName", [&]() {
    const CPDFBaseField& f = CheckedField(field);
    if (name) *name = f.FieldName.IsEmpty() ? nullptr : static_cast<const char*>(f.FieldName.Data());
    return static_cast<std::int32_t>(f.FieldName.Length());
  });
}

std::int32_t CPDF::GetFieldToolTip(std::int32_t field, const void** value, std::int32_t* unicode) {
  return FieldCall("GetFieldToolTip", [&]() { return Expose(CheckedField(field).ToolTip, value, unicode); });
}

std::int32_t CPDF::GetFieldMapName(std::int32_t field, const void** value, std::int32_t* unicode) {
  return FieldCall("GetFieldMapName", [&]() { return Expose(CheckedField(field).MapName, value, unicode); });
}

std::int32_t CPDF::GetFieldColor(std::int32_t field, std::int32_t colorType, std::int32_t* colorSpace,
                                 std::uint32_t* colorValue) {
  return FieldCall("GetFieldColor", [&]() {
    CPDFBaseField& f = CheckedField(field);
    // This start value, 0 in gray, is black. It is what a text colour query returns when neither
    // the field nor the form supplies a default appearance.
    TAnnotColor color{0, 2};
    switch (colorType) {
      case fcBackColor: color = f.MK ? f.MK->BackColor : TAnnotColor{kAnnotNoColor, 0}; break;
      case fcBorderColor: color = f.MK ? f.MK->BorderColor : TAnnotColor{kAnnotNoColor, 0}; break;
      case fcTextColor:
        if (const CPDFDefaultAppearance* da = f.GetEffectiveDARecord()) color = da->TextColor;
        break;
      default:
        // The outputs are filled before the throw so that a caller who ignores the error still
        // reads a defined colour.
        if (colorSpace) *colorSpace = 2;
        if (colorValue) *colorValue = 0;
        throw DOCDRV::CDrvException(FieldErr::kEnumUndefined);
    }
    if (colorSpace) *colorSpace = color.Space;
    if (colorValue) *colorValue = color.Value;
    return 0;
  });
}

std::int32_t CPDF::GetCheckBoxCharEx(std::int32_t field) {
  return FieldCall("GetCheckBoxCharEx", [&]() {
    CPDFCheckBox* box = AsCheckBox(CheckedField(field));
    if (!box) throw DOCDRV::CDrvException(FieldErr::kWrongFieldType);
    // The mask keeps the code within 0 to 255: a character held as -40 comes back as 216 and
    // cannot be mistaken for a negative error code.
    return box->GetCheckChar() & 0xFF;
  });
}

std::int32_t CPDF::GetCheckBoxDefState(std::int32_t field) {
  return FieldCall("GetCheckBoxDefState", [&]() {
    CPDFBaseField& f = CheckedField(field);
    CPDFCheckBox* box = AsCheckBox(f);
    if (!box || f.FieldType != ftCheckBox) throw DOCDRV::CDrvException(FieldErr::kWrongFieldType);
    return box->GetDefaultState() == cbChecked ? 1 : 0;
  });
}

std::int32_t CPDF::GetFieldExpValue(std::int32_t field, const char** value) {
  return FieldCall("GetFieldExpValue", [&]() -> std::int32_t {
    CPDFBaseField& f = CheckedField(field);
    // The returned pointer refers to this member, so it is good until the next call of this
    // method, for whatever field. Clearing it first keeps an earlier value from showing when a
    // choice field has no text.
    m_FieldExpValue.clear();
    if (CPDFCheckBox* box = AsCheckBox(f)) {
      m_FieldExpValue = box->ExportValue();
    } else if (auto* choice = dynamic_cast<CPDFChoiceField*>(&f)) {
      const DOCDRV::CString* text = nullptr;
      if (choice->ValueText(text) && text) {
        char buf[512];
        // One byte of the buffer is held back, so at most 511 bytes are converted. The returned
        // count, not a terminating zero, sets the length of the string.
        const std::uint32_t n = text->ToAnsiBuffer(buf, sizeof(buf) - 1);
        m_FieldExpValue.assign(buf, n);
      }
    } else {
      // Fields with no export value give a null pointer, while a choice field with nothing
      // selected gives a pointer to an empty string; both return 0.
      if (value) *value = nullptr;
      return 0;
    }
    // The conversion above already limits choice values. This cut applies the same limit of 511
    // bytes to the export value of a check box.
    if (m_FieldExpValue.size() > 511) m_FieldExpValue.resize(511);
    if (value) *value = m_FieldExpValue.c_str();
    return static_cast<std::int32_t>(m_FieldExpValue.size());
  });
}

// ---------------------------------------------------------------- setters

std::int32_t CPDF::SetFieldFlags(std::int32_t field, std::int32_t flags, bool reset) {
  return FieldCall("SetFieldFlags", [&]() {
    CheckNoXFA();
    CPDFBaseField& f = CheckedField(field);
    // The exclusive or leaves the sort bit set only if it differs between the given and the
    // current flags; then the drawn appearance is dropped. The test has to come before
    // SetFieldFlags, which changes the flags it compares with.
    if ((static_cast<std::uint32_t>(flags) ^ f.GetFieldFlags()) & ffSorted) f.DeleteAppearance();
    f.SetFieldFlags(static_cast<std::uint32_t>(flags), reset);
    return 0;
  });
}

// Sets the partial name, one segment of the full name. Siblings are not compared here;
// CheckFieldNames finds those that share a name.
std::int32_t CPDF::SetFieldNameA(std::int32_t field, const char* newName) {
  return FieldCall("SetFieldName", [&]() {
    CheckNoXFA();
    if (!newName || !*newName) throw DOCDRV::CDrvException(FieldErr::kNullString);
    StoreFieldText(CheckedField(field).FieldName, newName, nullptr, true);
    return 0;
  });
}

std::int32_t CPDF::SetFieldNameW(std::int32_t field, const std::uint16_t* newName) {
  return FieldCall("SetFieldName", [&]() {
    CheckNoXFA();
    if (!newName || !*newName) throw DOCDRV::CDrvException(FieldErr::kNullString);
    StoreFieldText(CheckedField(field).FieldName, nullptr, newName, true);
    return 0;
  });
}

std::int32_t CPDF::SetFieldToolTipA(std::int32_t field, const char* value) {
  return FieldCall("SetFieldToolTip", [&]() {
    CheckNoXFA();
    // Unlike a field name, a null or empty tool tip is not refused here but handed on to
    // StoreFieldText. The map name setters work the same way.
    StoreFieldText(CheckedField(field).ToolTip, value, nullptr, true);
    return 0;
  });
}

std::int32_t CPDF::SetFieldToolTipW(std::int32_t field, const std::uint16_t* value) {
  return FieldCall("SetFieldToolTip", [&]() {
    CheckNoXFA();
    StoreFieldText(CheckedField(field).ToolTip, nullptr, value, true);
    return 0;
  });
}

std::int32_t CPDF::SetFieldMapNameA(std::int32_t field, const char* name) {
  return FieldCall("SetFieldMapName", [&]() {
    CheckNoXFA();
    StoreFieldText(CheckedField(field).MapName, name, nullptr, true);
    return 0;
  });
}

std::int32_t CPDF::SetFieldMapNameW(std::int32_t field, const std::uint16_t* name) {
  return FieldCall("SetFieldMapName", [&]() {
    CheckNoXFA();
    StoreFieldText(CheckedField(field).MapName, nullptr, name, true);
    return 0;
  });
}

std::int32_t CPDF::SetFieldBorderStyle(std::int32_t field, std::int32_t style) {
  return FieldCall("SetFieldBorderStyle", [&]() {
    CheckNoXFA();
    CheckedField(field).SetBorderStyle(style);
    return 0;
  });
}

std::int32_t CPDF::SetFieldBorderWidth(std::int32_t field, double lineWidth) {
  return FieldCall("SetFieldBorderWidth", [&]() {
    CheckNoXFA();
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // together with negative widths. The second test catches infinity.
    if (!(lineWidth >= 0) || !std::isfinite(lineWidth)) throw DOCDRV::CDrvException(FieldErr::kInvalidValue);
    CheckedField(field).SetBorderWidth(static_cast<float>(lineWidth));
    return 0;
  });
}

std::int32_t CPDF::SetFieldHighlightMode(std::int32_t field, std::int32_t mode) {
  return FieldCall("SetFieldHighlightMode", [&]() {
    CheckNoXFA();
    // The field itself decides whether it can take the mode; its refusal is reported as a wrong
    // field type.
    if (!CheckedField(field).SetHighlightMode(mode)) throw DOCDRV::CDrvException(FieldErr::kWrongFieldType);
    return 0;
  });
}

std::int32_t CPDF::SetFieldIndex(std::int32_t field, std::int32_t index) {
  return FieldCall("SetFieldIndex", [&]() {
    CheckNoXFA();
    // Stores the number and nothing more. The annotations of the page are not rearranged until
    // SortFieldsByIndex is called.
    CheckedField(field).Index = index;
    return 0;
  });
}

std::int32_t CPDF::SetFieldTextAlign(std::int32_t field, std::int32_t align) {
  return FieldCall("SetFieldTextAlign", [&]() {
    CheckNoXFA();
    CPDFBaseField& f = CheckedField(field);
    // The mask keeps the low three bits, so 9 is taken as 1. The appearance is dropped afterwards
    // because it was drawn with the old alignment.
    f.SetTextAlign(align & 7);
    f.DeleteAppearance();
    return 0;
  });
}

std::int32_t CPDF::SetFieldOrientation(std::int32_t field, std::int32_t value) {
  return FieldCall("SetFieldOrientation", [&]() {
    // Negative angles and angles beyond a full turn pass as long as they are multiples of 90: -90
    // and 450 are accepted, 45 is not.
    if (value % 90 != 0) throw DOCDRV::CDrvException(FieldErr::kInvalidValue);
    // This branch comes before the XFA check because it deals with an annotation of the page and
    // not with a form field.
    if (field & PDF_ANNOT_INDEX) {
      // An annotation handle: carets are the annotations this turns.
      CPDFBaseAnnot& annot = CheckedAnnot(field & 0x0FFFFFFF);
      if (annot.Type != atCaret) throw DOCDRV::CDrvException(FieldErr::kInvalidHandle);
      RotateAnnot(annot, value);
      return 0;
    }
    CheckNoXFA();
    // A group turns the fields beneath it; a parent of widgets keeps the
    // turn in its own /MK, and its widgets keep theirs.
    const std::int32_t degrees = ((value % 360) + 360) % 360;
    // A std::function is used because the lambda calls itself for the kids of a group. The angle
    // it stores is folded into 0 to 359: -90 gives -90 + 360 = 270, and 450 gives 90 + 360 = 450,
    // which leaves 90.
    const std::function<void(CPDFBaseField&)> turn = [&](CPDFBaseField& f) {
      if (f.FieldType == ftGroup) {
        for (CPDFBaseField* kid : f.Kids) turn(*kid);
        return;
      }
      if (f.IsNode()) {
        // A missing /MK is treated as different even for 0 degrees, so the parent ends up with an
        // explicit rotation entry.
        if (!f.MK || f.MK->Rotation != degrees) f.GetMK().Rotation = degrees;
        return;
      }
      // The turn a widget shows is its /MK rotation: imported fields carry no other.
      if (f.MK) f.Rotate = f.MK->Rotation;
      if (f.Rotate == value) return;
      RotateAnnot(f, value);
      // The rotation has to be recorded here, since GetFieldOrientation reads it and the next call
      // reloads Rotate from it.
      f.GetMK().Rotation = degrees;
      f.DeleteAppearance();
    };
    turn(CheckedField(field));
    return 0;
  });
}

std::int32_t CPDF::SetFieldColor(std::int32_t field, std::int32_t colorType, std::int32_t colorSpace,
                                 std::uint32_t colorValue) {
  return FieldCall("SetFieldColor", [&]() {
    CheckNoXFA();
    CPDFBaseField& f = CheckedField(field);
    // A colour space other than RGB (0) or CMYK (1) is read as gray.
    switch (colorType) {
      // The field's setters take the value before the space, the reverse of this method's
      // parameters. Both are integers, so exchanging them would still compile.
      case fcBackColor: f.SetBackColor(colorValue, colorSpace); break;
      case fcBorderColor: f.SetBorderColor(colorValue, colorSpace); break;
      case fcTextColor: f.SetTextColor(colorValue, colorSpace); break;
      default: throw DOCDRV::CDrvException(FieldErr::kEnumUndefined);
    }
    return 0;
  });
}

std::int32_t CPDF::SetFieldFontSize(std::int32_t field, double fontSize) {
  return FieldCall("SetFieldFontSize", [&]() {
    CheckNoXFA();
    CPDFBaseField& f = CheckedField(field);
    if (!(fontSize >= 0) || !std::isfinite(fontSize)) throw DOCDRV::CDrvException(FieldErr::kInvalidValue);
    // In a PDF default appearance, size 0 asks the viewer to fit the text to the field. Sizes
    // below 1.01 are mapped to it: 0.5 and 1.0 become 0, while 1.5 is kept.
    f.SetFontSize(fontSize < 1.01 ? 0.0f : static_cast<float>(fontSize));
    return 0;
  });
}

std::int32_t CPDF::SetMaxFieldLen(std::int32_t txtField, std::int32_t maxLen) {
  return FieldCall("SetMaxFieldLen", [&]() {
    CPDFBaseField& f = CheckedField(txtField);
    if (f.FieldType != ftText) throw DOCDRV::CDrvException(FieldErr::kNotTextField);
    // The length is read from a text parent, so it is set there.
    f.ValueHolder().SetMaxLen(maxLen);
    f.DeleteAppearance();
    return 0;
  });
}

std::int32_t CPDF::SetCheckBoxState(std::int32_t field, bool checked) {
  return FieldCall("SetCheckBoxState", [&]() {
    CheckNoXFA();
    CPDFBaseField& f = CheckedField(field);
    // Any other kind of field is left as it is and the call still returns 0, whereas
    // SetFieldExpValueEx throws for it.
    if (CPDFCheckBox* box = AsCheckBox(f)) {
      // A group with several buttons has no on state of its own to match
      // its buttons against: run over them by the group's name, checking it
      // would leave every button off and unchecking it would leave the
      // checked one on. Checking a group checks its first button (and the
      // buttons that switch with it); unchecking it turns every button off.
      if (f.Kids.empty()) {
        box->SetState(checked ? cbChecked : cbUnChecked);
      } else if (!checked) {
        for (CPDFBaseField* kid : f.Kids)
          if (CPDFCheckBox* k = AsCheckBox(*kid)) k->SetState(cbUnChecked);
      } else if (CPDFCheckBox* first = AsCheckBox(*f.Kids.front())) {
        first->SetState(cbChecked);
      }
    }
    return 0;
  });
}

std::int32_t CPDF::SetCheckBoxDefState(std::int32_t field, bool checked) {
  return FieldCall("SetCheckBoxDefState", [&]() {
    CheckNoXFA();
    // As with SetCheckBoxState, a field of another kind is ignored without an error.
    if (CPDFCheckBox* box = AsCheckBox(CheckedField(field))) box->SetDefaultState(checked ? cbChecked : cbUnChecked);
    return 0;
  });
}

std::int32_t CPDF::SetFieldExpValueA(std::int32_t field, std::int32_t valIndex, const char* value,
                                     const char* expValue, bool selected) {
  return FieldCall("SetFieldExpValue", [&]() {
    CheckNoXFA();
    CPDFBaseField& f = CheckedField(field);
    DOCDRV::CString display, exp;
    StoreFieldText(display, value, nullptr, true);
    StoreFieldText(exp, expValue, nullptr, false);
    if (CPDFCheckBox* box = AsCheckBox(f)) {
      // For a check box the export value becomes the name of its on state, and a button cannot
      // have an empty one. Choice fields pass this point without the test.
      if (exp.IsEmpty()) throw DOCDRV::CDrvException(FieldErr::kEmptyExpValue);
      CPDFCheckBox* target = box;
      // When the box is a button of a group, the index counts the kids of its parent, so the
      // button renamed can be a sibling of the field passed in. Without such a parent the index is
      // not looked at.
      if (box->SameKindParent()) {
        CPDFBaseField* parent = box->SameKindParent();
        if (valIndex < 0 || static_cast<std::size_t>(valIndex) >= parent->Kids.size())
          throw DOCDRV::CDrvException(FieldErr::kValueIndex);
        target = AsCheckBox(*parent->Kids[static_cast<std::size_t>(valIndex)]);
        if (!target) throw DOCDRV::CDrvException(FieldErr::kValueIndex);
      }
      target->OnStateName.assign(exp.Bytes(), exp.Length());
      // The state is written from the check state now, not as imported.
      target->AS.clear();
      target->DeleteAppearance();
      box->SetState(selected ? cbChecked : cbUnChecked);
      return 0;
    }
    auto* choice = dynamic_cast<CPDFChoiceField*>(&f);
    if (!choice) throw DOCDRV::CDrvException(FieldErr::kWrongFieldType);
    // The index goes on as given; no range is tested here for choice fields, unlike for the
    // buttons above.
    choice->ChangeValue(valIndex, display, exp, selected);
    return 0;
  });
}

std::int32_t CPDF::SetFieldExpValueW(std::int32_t field, std::int32_t valIndex, const std::uint16_t* value,
                                     const char* expValue, bool selected) {
  return FieldCall("SetFieldExpValue", [&]() {
    CheckNoXFA();
    CPDFBaseField& f = CheckedField(field);
    // Export values are 8-bit in both variants, so a check box can go through the other method
    // entirely and the rules for on state names exist once.
    if (AsCheckBox(f)) {
      // Check boxes use no display text.
      return SetFieldExpValueA(field, valIndex, nullptr, expValue, selected);
    }
    auto* choice = dynamic_cast<CPDFChoiceField*>(&f);
    if (!choice) throw DOCDRV::CDrvException(FieldErr::kWrongFieldType);
    DOCDRV::CString display, exp;
    StoreFieldText(display, nullptr, value, true);
    StoreFieldText(exp, expValue, nullptr, false);
    choice->ChangeValue(valIndex, display, exp, selected);
    return 0;
  });
}

std::int32_t CPDF::SetFieldExpValueEx(std::int32_t field, std::int32_t valIndex, bool selected, bool defSelected) {
  return FieldCall("SetFieldExpValueEx", [&]() {
    CheckNoXFA();
    CPDFBaseField& f = CheckedField(field);
    if (auto* choice = dynamic_cast<CPDFChoiceField*>(&f)) {
      choice->SelectValue(valIndex, selected, defSelected);
      return 0;
    }
    CPDFCheckBox* box = AsCheckBox(f);
    if (!box) throw DOCDRV::CDrvException(FieldErr::kWrongFieldType);
    const std::int32_t state = selected ? cbChecked : cbUnChecked, def = defSelected ? cbChecked : cbUnChecked;
    // A single box ignores the index. A button inside a group is refused and has to be addressed
    // through its group: for a group of three, pass the group's handle with index 0, 1 or 2.
    if (f.Kids.empty()) {
      if (box->SameKindParent()) throw DOCDRV::CDrvException(FieldErr::kValueIndex);
      box->SetState(state);
      box->DefaultState = def;
      return 0;
    }
    if (valIndex < 0 || static_cast<std::size_t>(valIndex) >= f.Kids.size())
      throw DOCDRV::CDrvException(FieldErr::kValueIndex);
    CPDFCheckBox* kid = AsCheckBox(*f.Kids[static_cast<std::size_t>(valIndex)]);
    if (!kid) throw DOCDRV::CDrvException(FieldErr::kValueIndex);
    // Through the state setter: selecting one button of a radio group turns
    // the others off, as checking it does.
    kid->SetState(state);
    kid->DefaultState = def;
    return 0;
  });
}

// ---------------------------------------------------------------- text values

std::int32_t CPDF::SetTextValue(const char* operation, std::int32_t field, const char* value8,
                                const std::uint16_t* value16, const char* def8, const std::uint16_t* def16,
                                bool withDefault, std::int32_t align) {
  std::int32_t rc = FieldCall(operation, [&]() {
    CheckNoXFA();
    CPDFBaseField& f = CheckedField(field);
    if (f.FieldType != ftText) throw DOCDRV::CDrvException(FieldErr::kNotTextField);
    // Value, default and maximum length are taken from the field that holds them, which can be a
    // parent. The cast relies on the holder of a text field being a text field too, so the type
    // test above must stay in front of it.
    auto& holder = static_cast<CPDFTextField&>(f.ValueHolder());
    const std::int32_t n = holder.GetMaxLen();
    holder.DeleteAppearance();
    // StoreFieldText is given both the 8-bit and the 16-bit pointer; the public variants fill in
    // one and pass null for the other.
    StoreFieldText(holder.V.Value, value8, value16, true);
    if (withDefault) {
      StoreFieldText(holder.DV, def8, def16, true);
      // A maximum length above 0 cuts value and default alike: with 5, "Hello World" is stored as
      // "Hello". Zero or less sets no limit.
      if (n > 0) {
        if (holder.V.Value.Length() > static_cast<std::uint32_t>(n)) holder.V.Value.Truncate(static_cast<std::uint32_t>(n));
        if (holder.DV.Length() > static_cast<std::uint32_t>(n)) holder.DV.Truncate(static_cast<std::uint32_t>(n));
      }
    }
    return 0;
  });
  // The call above yields 0 on success, so a negative result is an error and is passed on. The Ex
  // variants also end here, which keeps the field's alignment.
  if (rc < 0 || !withDefault) return rc;
  // This runs outside FieldCall, but the same handle has already passed CheckedField above. The
  // alignment is set on the field that was asked for, not on the holder of its value.
  CheckedField(field).SetTextAlign(align & 7);
  return 0;
}

std::int32_t CPDF::SetTextFieldValueA(std::int32_t field, const char* value, const char* defValue, std::int32_t align) {
  return SetTextValue("SetTextFieldValue", field, value, nullptr, defValue, nullptr, true, align);
}

std::int32_t CPDF::SetTextFieldValueW(std::int32_t field, const std::uint16_t* value, const std::uint16_t* defValue,
                                      std::int32_t align) {
  return SetTextValue("SetTextFieldValue", field, nullptr, value, nullptr, defValue, true, align);
}

// Replaces the value alone. The default value stays, and the 0 passed for the alignment is not
// used.
std::int32_t CPDF::SetTextFieldValueExA(std::int32_t field, const char* value) {
  return SetTextValue("SetTextFieldValueEx", field, value, nullptr, nullptr, nullptr, false, 0);
}

std::int32_t CPDF::SetTextFieldValueExW(std::int32_t field, const std::uint16_t* value) {
  return SetTextValue("SetTextFieldValueEx", field, nullptr, value, nullptr, nullptr, false, 0);
}

} // namespace Tarvoni
