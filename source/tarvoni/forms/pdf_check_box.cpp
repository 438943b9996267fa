// Check boxes and radio groups: states, on-state names, export values and
// their dictionary keys.
#include "tarvoni/forms/pdf_field_kinds.h"
#include "tarvoni/forms/pdf_sig_dicts.h"

#include <cstdio>
#include <set>

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

namespace {
void WriteStateName(DOCDRV::CStream& out, const char* key, const std::string& name) {
  PutText(out, key);
  PutName(out, name.data(), static_cast<std::uint32_t>(name.size()));
}
} // namespace

CPDFCheckBox::CPDFCheckBox(CPDFAcroForm* form, std::int32_t handle, CPDFTemplate* page)
    : CPDFBaseField(form, ftCheckBox, handle, page) {}

CPDFCheckBox::~CPDFCheckBox() = default;

bool CPDFCheckBox::IsRadioButton() const {
  return FieldType == ftRadioBtn || (Parent && Parent->FieldType == ftRadioBtn);
}

std::int32_t CPDFCheckBox::CheckState() const { return State; }

void CPDFCheckBox::SetOwnState(std::int32_t state) {
  // A group object has no widget to show a state: it takes no name.
  if (state == cbChecked && OnStateName.empty() && !IsNode()) NameOnState();
  // The appearance is left as it is: it draws both states already, and
  // the one shown follows the state (/AS).
  State = state;
  // A set state replaces the value the group was imported with.
  ImportedValue.reset();
  if (auto* group = dynamic_cast<CPDFCheckBox*>(Parent)) group->ImportedValue.reset();
}

// Calls `follow(other, next)` for each other button of this box's family
// with the value it takes when this one takes `state`. One button of a
// radio group is on at a time. Radios in unison and the widgets of one
// check box switch together by on-state name: the buttons named like this
// one follow it, the others go off when it goes on. `current` reads the
// value (state or default state) of a button.
template <class Current, class Follow>
void CPDFCheckBox::ForEachFollower(std::int32_t state, Current current, Follow follow) {
  auto* family = dynamic_cast<CPDFCheckBox*>(Parent);
  if (!family) return;
  const bool exclusive = family->FieldType == ftRadioBtn && !(family->OwnFf & ffRadioIsUnion);
  if (exclusive && state != cbChecked) return;
  for (CPDFBaseField* kid : family->Kids) {
    auto* other = dynamic_cast<CPDFCheckBox*>(kid);
    if (!other || other == this) continue;
    const bool sameName = !exclusive && other->OnStateName == OnStateName;
    std::int32_t next = current(*other);
    if (state == cbChecked) next = sameName ? cbChecked : cbUnChecked;
    else if (sameName) next = cbUnChecked;
    if (next != current(*other)) follow(*other, next);
  }
}

void CPDFCheckBox::SetState(std::int32_t state) {
  SetOwnState(state);
  ForEachFollower(
      state, [](const CPDFCheckBox& b) { return b.State; }, [](CPDFCheckBox& b, std::int32_t next) { b.State = next; });
}

void CPDFCheckBox::SetDefaultState(std::int32_t state) {
  DefaultState = state;
  ForEachFollower(
      state, [](const CPDFCheckBox& b) { return b.DefaultState; },
      [](CPDFCheckBox& b, std::int32_t next) { b.DefaultState = next; });
}

void CPDFCheckBox::NameOnState() {
  auto* group = dynamic_cast<CPDFCheckBox*>(Parent);
  auto taken = [&](const std::string& name) {
    if (name.empty() || name == "Off") return true;
    if (!group) return false;
    for (const CPDFBaseField* kid : group->Kids) {
      const auto* box = dynamic_cast<const CPDFCheckBox*>(kid);
      if (box && box != this && box->OnStateName == name) return true;
    }
    return false;
  };
  std::string name;
  for (const std::string& candidate : {group ? group->ImportedValue.value_or(std::string()) : std::string(), ImportedValue.value_or(std::string()),
                                       std::string("Yes")})
    if (name.empty() && !taken(candidate)) name = candidate;
  for (std::size_t i = 0; name.empty(); ++i)
    if (!taken(std::to_string(i))) name = std::to_string(i);
  OnStateName = name;
  AS.clear();
  // An appearance without the new state could not show it: it is built anew.
  if (AP()) DeleteAppearance();
}

std::int32_t CPDFCheckBox::GetDefaultState() const {
  if (Parent && Parent->FieldType != ftGroup && Parent->GetFieldKind() == FieldType)
    if (const auto* parent = dynamic_cast<const CPDFCheckBox*>(Parent)) return parent->DefaultState;
  return DefaultState;
}

std::int32_t CPDFCheckBox::GetCheckChar() const {
  if (MK && !MK->Caption.IsEmpty()) {
    const char* a = nullptr;
    const std::uint16_t* w = nullptr;
    const_cast<DOCDRV::CString&>(MK->Caption).GetBuffer(a, w);
    return a ? static_cast<unsigned char>(a[0]) : (w ? w[0] & 0xFF : 52);
  }
  if (KeptCheckChar > 0) return KeptCheckChar;
  return IsRadioButton() ? 108 : 52;
}

std::string CPDFCheckBox::ExportValue() const { return State == cbChecked ? OnStateName : std::string("Off"); }

bool CPDFCheckBox::IsRadioKid() const {
  return Parent && Parent->FieldType != ftGroup && Parent->GetFieldKind() == ftCheckBox;
}

std::string CPDFCheckBox::AppearanceState() const {
  if (OnStateName.empty()) return AS;
  if (IsRadioKid()) return State == cbUnChecked ? std::string("Off") : OnStateName;
  return State == cbChecked ? OnStateName : std::string("Off");
}

void CPDFCheckBox::AddClassFlags() {
  if (FieldType == ftRadioBtn) OwnFf |= kFfRadio;
}

void CPDFCheckBox::SettleRadioStates() {
  std::vector<CPDFCheckBox*> kids;
  for (CPDFBaseField* kid : Kids)
    if (auto* box = dynamic_cast<CPDFCheckBox*>(kid)) kids.push_back(box);
  auto rename = [](CPDFCheckBox& kid, const std::string& name) {
    if (kid.OnStateName == name) return;
    kid.OnStateName = name;
    kid.DeleteAppearance();
  };
  const bool unison = (OwnFf & ffRadioIsUnion) != 0;
  if (!ExpValues.empty()) {
    if (ExpValues.size() > kids.size()) ExpValues.resize(kids.size());
    if (unison) return;
    bool duplicates = false;
    for (std::size_t i = 0; i < ExpValues.size() && !duplicates; ++i)
      for (std::size_t j = i + 1; j < ExpValues.size(); ++j)
        if (ExpValues[i]->Compare(*ExpValues[j]) == 0) duplicates = true;
    if (duplicates) {
      for (std::size_t i = 0; i < ExpValues.size(); ++i) rename(*kids[i], std::to_string(i));
      return;
    }
    for (std::size_t i = 0; i < ExpValues.size(); ++i)
      if (!ExpValues[i]->IsUnicode()) rename(*kids[i], std::string(ExpValues[i]->Bytes(), ExpValues[i]->Length()));
    ExpValues.clear();
    return;
  }
  if (unison) return;
  // Two buttons on one page with one on-state name would switch together:
  // each gets its index as its name, the names become export values.
  bool clash = false;
  for (std::size_t i = 0; i < kids.size() && !clash; ++i)
    for (std::size_t j = i + 1; j < kids.size(); ++j)
      if (kids[i]->Page == kids[j]->Page && kids[i]->OnStateName == kids[j]->OnStateName) clash = true;
  if (!clash) return;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    ExpValues.push_back(std::make_unique<DOCDRV::CString>());
    const std::string& name = kids[i]->OnStateName;
    if (!name.empty() && ExpValues.back()->SetValue(name.data(), static_cast<std::uint32_t>(name.size()),
                                                    DOCDRV::CString::kWinAnsi) < 0)
      throw DOCDRV::CDrvException(DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 113));
    rename(*kids[i], std::to_string(i));
  }
}

void CPDFCheckBox::WriteClassKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (FieldType == ftRadioBtn) {
    SettleRadioStates();
    const CPDFCheckBox* checked = nullptr;
    for (CPDFBaseField* kid : Kids) {
      const auto* box = dynamic_cast<const CPDFCheckBox*>(kid);
      if (box && box->IsUsed() && box->State == cbChecked) {
        checked = box;
        break;
      }
    }
    if (!ExpValues.empty()) WriteStringArray(pdf, out, "/Opt[", ExpValues, number);
    if (checked) {
      WriteStateName(out, "/DV", DefaultState <= cbChecked ? checked->OnStateName : std::string("Off"));
      WriteStateName(out, "/V", checked->OnStateName);
    } else {
      if (DefaultState == cbUnChecked) Put(out, "/DV/Off");
      if (ImportedValue) WriteStateName(out, "/V", *ImportedValue);
    }
    return;
  }
  if (IsNode()) {
    const CPDFCheckBox* checked = nullptr;
    for (CPDFBaseField* kid : Kids) {
      const auto* box = dynamic_cast<const CPDFCheckBox*>(kid);
      if (box && box->State == cbChecked) {
        checked = box;
        break;
      }
    }
    if (checked) {
      WriteStateName(out, "/DV", DefaultState < cbUnChecked ? checked->OnStateName : std::string("Off"));
      WriteStateName(out, "/V", checked->OnStateName);
    } else {
      if (DefaultState == cbUnChecked) Put(out, "/DV/Off");
      if (ImportedValue) WriteStateName(out, "/V", *ImportedValue);
    }
    return;
  }
  if (IsRadioKid()) {
    if (!OnStateName.empty()) WriteStateName(out, "/AS", AppearanceState());
    return;
  }
  if (DefaultState == cbChecked) WriteStateName(out, "/DV", OnStateName);
  else if (DefaultState == cbUnChecked) Put(out, "/DV/Off");
  if (!OnStateName.empty()) {
    if (State == cbChecked) {
      WriteStateName(out, "/AS", AppearanceState());
      WriteStateName(out, "/V", OnStateName);
    } else if (ImportedValue) {
      // A value no state of the box draws: the box is off and keeps it.
      Put(out, "/AS/Off");
      WriteStateName(out, "/V", *ImportedValue);
    } else if (State == cbUnChecked) {
      Put(out, "/AS/Off/V/Off");
    } else {
      Put(out, "/AS/Off");
    }
  } else if (ImportedValue) {
    WriteStateName(out, "/V", *ImportedValue);
  } else if (State == cbUnChecked) {
    // A box without appearance states that is off says so.
    Put(out, "/V/Off");
  }
  if (!ExpValues.empty()) WriteStringArray(pdf, out, "/Opt[", ExpValues, number);
}

} // namespace Tarvoni
