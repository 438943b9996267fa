// Combo and list boxes: the option list, selections and default
// selections, and their dictionary keys.
#include "tarvoni/forms/pdf_field_kinds.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/forms/pdf_field_errors.h"

namespace Tarvoni {

// Linear search that returns the lowest matching index, or -1. UpdateList relies on it to keep
// keys unique, and WriteClassKeys to tell which options are selected.
std::int32_t FindString(const CStringList& list, const DOCDRV::CString& value) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i]->Compare(value) == 0) return static_cast<std::int32_t>(i);
  return -1;
}

// An empty source frees the target, so the old text never survives. A failed copy throws.
void CopyString(const DOCDRV::CString& source, DOCDRV::CString& target) {
  if (source.IsEmpty()) {
    target.Free();
    return;
  }
  if (source.CopyTo(target) < 0) throw DOCDRV::CDrvException(FieldErr::kOutOfMemory);
}

// Compares the option's text, not its export value. If a text occurs twice, the result need not be
// the lowest index: with five entries and matches at 1 and 4, the first round tests 0 and then 4,
// and returns 4.
std::int32_t CPDFChoiceValues::Find(const DOCDRV::CString& value) const {
  // From both ends at once: the nearer match to either end wins.
  const std::int32_t n = static_cast<std::int32_t>(Entries.size());
  for (std::int32_t i = 0, j = n - 1; i <= j; ++i, --j) {
    if (Entries[static_cast<std::size_t>(i)]->Value.Compare(value) == 0) return i;
    if (Entries[static_cast<std::size_t>(j)]->Value.Compare(value) == 0) return j;
  }
  return -1;
}

// An option with an export value is written as a nested pair, export value first, any other as a
// single string. `number` is the object the strings end up in: the list's own when it stands
// alone, else the field's.
void CPDFChoiceValues::WriteInline(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  Put(out, "[");
  for (const std::unique_ptr<CPDFChoiceVal>& entry : Entries) {
    if (!entry->ExpValue.IsEmpty()) {
      Put(out, "[");
      pdf.WriteStringKey(out, nullptr, entry->ExpValue, number);
      pdf.WriteStringKey(out, nullptr, entry->Value, number);
      Put(out, "]");
    } else {
      pdf.WriteStringKey(out, nullptr, entry->Value, number);
    }
  }
  Put(out, "]");
}

void CPDFChoiceValues::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // Several fields may share one list, and each asks for it to be written; the written mark lets
  // only the first call through. A list without a number is written inline by WriteClassKeys
  // instead.
  if (IsWritten() || GetObjNum() <= 0) return;
  SetWritten();
  pdf.WriteObjNumber(out, GetObjNum(), 0);
  WriteInline(pdf, out, GetObjNum());
  WriteObjEnd(out);
}

// Sorts the list in effect, so a call on a widget under a same-kind parent sorts the parent's
// options. Options with equal keys keep their order.
void CPDFChoiceField::SortValues() {
  CPDFChoiceValues* options = OptionList();
  if (!options || options->Entries.size() < 2) return;
  // Texts of any encoding are ordered by their Unicode characters, up to a
  // first zero as string comparison does. The keys are made before anything
  // moves, so the list stays whole whatever happens.
  using TKeyed = std::pair<std::u16string, std::unique_ptr<CPDFChoiceVal>>;
  std::vector<TKeyed> keyed;
  keyed.reserve(options->Entries.size());
  for (const std::unique_ptr<CPDFChoiceVal>& entry : options->Entries) {
    std::u16string key(entry->Value.Length(), u'\0');
    if (!key.empty()) key.resize(entry->Value.ToUTF16Buffer(reinterpret_cast<std::uint16_t*>(&key[0]), entry->Value.Length()));
    // Without a zero, find gives npos and the minimum keeps the whole key.
    key.resize(std::min(key.size(), key.find(u'\0')));
    keyed.emplace_back(std::move(key), nullptr);
  }
  for (std::size_t i = 0; i < keyed.size(); ++i) keyed[i].second = std::move(options->Entries[i]);
  // Selections are kept by key, not by index: they follow the options.
  std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) options->Entries[i] = std::move(keyed[i].second);
}

CPDFChoiceField::CPDFChoiceField(CPDFAcroForm* form, std::int32_t type, std::int32_t handle, CPDFTemplate* page)
    : CPDFBaseField(form, type, handle, page) {}

CPDFChoiceField::~CPDFChoiceField() = default;

// Under a same-kind parent only the parent's list counts, even when it is null; there is no
// fallback to the widget's own.
CPDFChoiceValues* CPDFChoiceField::OptionList() const {
  if (const auto* parent = dynamic_cast<const CPDFChoiceField*>(SameKindParent())) return parent->Options;
  return Options;
}

// Gives only the first selected value, from the same-kind parent if there is one. With no
// selection the text is null, yet the result is still true because the kind has a text value.
bool CPDFChoiceField::ValueText(const DOCDRV::CString*& text) const {
  const auto* parent = dynamic_cast<const CPDFChoiceField*>(SameKindParent());
  const CStringList& values = parent ? parent->V : V;
  text = values.empty() ? nullptr : values.front().get();
  return true;
}

// The parent must be a choice field, as the cast is unchecked. Only the pointer to the options
// changes hands, since the form owns the lists. Everything moved is emptied here, so the widget no
// longer writes these keys itself.
void CPDFChoiceField::MoveFieldDataToParent(CPDFBaseField& parent) {
  CPDFBaseField::MoveFieldDataToParent(parent);
  auto& node = static_cast<CPDFChoiceField&>(parent);
  node.DV = std::move(DV);
  DV.clear();
  DS.MoveTo(node.DS);
  node.Options = Options;
  Options = nullptr;
  RV.Value.MoveTo(node.RV.Value);
  node.TopIndex = TopIndex;
  TopIndex = 0;
  node.V = std::move(V);
  V.clear();
}

// Adds or removes one key without ever creating a duplicate; removing an absent key does nothing.
// In a combo box holding "A", selecting "B" overwrites that entry; a multi-selection list box ends
// with both.
void CPDFChoiceField::UpdateList(CStringList& list, const DOCDRV::CString& key, bool selected) {
  const std::int32_t at = FindString(list, key);
  if (!selected) {
    if (at >= 0) list.erase(list.begin() + at);
    return;
  }
  if (at >= 0) return;
  // A multi-selection list box adds; every other choice field holds one value.
  const bool multi = FieldType == ftListBox && (OwnFf & ffMultiSelect);
  if (multi || list.empty()) list.push_back(std::make_unique<DOCDRV::CString>());
  CopyString(key, multi ? *list.back() : *list.front());
}

// A text that is already an option updates that option instead of adding a second one. `selected`
// sets both the value and the default value, so false deselects the option in both.
void CPDFChoiceField::AddValue(const DOCDRV::CString& expValue, const DOCDRV::CString& value, bool selected) {
  if (auto* parent = dynamic_cast<CPDFChoiceField*>(SameKindParent())) {
    parent->AddValue(expValue, value, selected);
    return;
  }
  std::int32_t at = Options ? Options->Find(value) : -1;
  if (at < 0) {
    if (!Options) {
      Form->OptionLists.push_back(std::make_unique<CPDFChoiceValues>());
      Options = Form->OptionLists.back().get();
    }
    Options->Entries.push_back(std::make_unique<CPDFChoiceVal>());
    CopyString(value, Options->Entries.back()->Value);
    at = static_cast<std::int32_t>(Options->Entries.size()) - 1;
  }
  CPDFChoiceVal& entry = *Options->Entries[static_cast<std::size_t>(at)];
  // A new export value renames the option: its old key leaves the
  // selections, which would otherwise name no option.
  UpdateList(V, entry.Key(), false);
  UpdateList(DV, entry.Key(), false);
  CopyString(expValue, entry.ExpValue);
  UpdateList(DV, entry.Key(), selected);
  UpdateList(V, entry.Key(), selected);
  DeleteAppearance();
}

// The value and the default value are set independently, and false removes the key. A bad index
// throws before anything changes.
void CPDFChoiceField::SelectValue(std::int32_t index, bool selected, bool defSelected) {
  if (auto* parent = dynamic_cast<CPDFChoiceField*>(SameKindParent())) {
    parent->SelectValue(index, selected, defSelected);
    return;
  }
  if (!Options || index < 0 || static_cast<std::size_t>(index) >= Options->Entries.size())
    throw DOCDRV::CDrvException(FieldErr::kValueIndex);
  const CPDFChoiceVal& entry = *Options->Entries[static_cast<std::size_t>(index)];
  UpdateList(V, entry.Key(), selected);
  UpdateList(DV, entry.Key(), defSelected);
  DeleteAppearance();
}

// Does one of three things: a valid index with a text replaces the option, a valid index with an
// empty text deletes it, and an index outside the list sets free text in a combo box.
void CPDFChoiceField::ChangeValue(std::int32_t index, const DOCDRV::CString& value, const DOCDRV::CString& expValue,
                                  bool selected) {
  if (auto* parent = dynamic_cast<CPDFChoiceField*>(SameKindParent())) {
    parent->ChangeValue(index, value, expValue, selected);
    return;
  }
  const std::int32_t count = Options ? static_cast<std::int32_t>(Options->Entries.size()) : 0;
  // An index equal to the count is not free text: with three options, -1 and 4 take this branch,
  // while 3 goes on to the range check below and throws.
  if (FieldType == ftComboBox && (index < 0 || index > count)) {
    // Free text of an editable combo box.
    if (value.IsEmpty()) {
      V.clear();
    } else {
      // Tested before the value is cleared, so a refused text leaves the old value in place.
      if (!(GetFieldFlags() & ffEdit)) throw DOCDRV::CDrvException(FieldErr::kComboNotEditable);
      V.clear();
      const std::int32_t at = Options ? Options->Find(value) : -1;
      // A text that matches an option is stored by that option's key, which lets WriteClassKeys
      // find its index for /I.
      if (at >= 0) UpdateList(V, Options->Entries[static_cast<std::size_t>(at)]->Key(), true);
      else {
        V.push_back(std::make_unique<DOCDRV::CString>());
        CopyString(value, *V.back());
      }
      DV.clear();
      DV.push_back(std::make_unique<DOCDRV::CString>());
      CopyString(value, *DV.back());
    }
    DeleteAppearance();
    return;
  }
  if (index < 0 || index >= count) throw DOCDRV::CDrvException(FieldErr::kValueIndex);
  CPDFChoiceVal& entry = *Options->Entries[static_cast<std::size_t>(index)];
  if (!value.IsEmpty()) {
    const std::int32_t other = Options->Find(value);
    // Finding the same index is allowed, so an option can keep its text and change only its export
    // value.
    if (other >= 0 && other != index) throw DOCDRV::CDrvException(FieldErr::kDuplicateValue);
    // The old key leaves the selections before the option changes: kept,
    // it would be a value that names no option.
    UpdateList(V, entry.Key(), false);
    UpdateList(DV, entry.Key(), false);
    CopyString(value, entry.Value);
    CopyString(expValue, entry.ExpValue);
    UpdateList(DV, entry.Key(), selected);
    UpdateList(V, entry.Key(), selected);
  } else {
    // The keys must go first, because the erase destroys `entry`. Later options move down by one,
    // which the selections don't notice as they hold keys.
    UpdateList(DV, entry.Key(), false);
    UpdateList(V, entry.Key(), false);
    Options->Entries.erase(Options->Entries.begin() + index);
  }
  DeleteAppearance();
}

// Under a combo box parent the flag is left to the parent.
void CPDFChoiceField::AddClassFlags() {
  if (FieldType == ftComboBox && !(Parent && Parent->FieldType == ftComboBox)) OwnFf |= kFfCombo;
}

namespace {
// Writes nothing for an empty list, a plain string for one value and an array for more. `arrayKey`
// already contains the opening bracket.
void WriteValueList(IObjectWriter& pdf, DOCDRV::CStream& out, const char* key, const char* arrayKey,
                    const CStringList& list, std::int32_t number) {
  if (list.empty()) return;
  if (list.size() == 1) {
    pdf.WriteStringKey(out, key, *list.front(), number);
    return;
  }
  PutText(out, arrayKey);
  for (const std::unique_ptr<DOCDRV::CString>& value : list) pdf.WriteStringKey(out, nullptr, *value, number);
  Put(out, "]");
}
} // namespace

void CPDFChoiceField::WriteClassKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (!DS.IsEmpty()) pdf.WriteStringKey(out, "/DS", DS, number);
  WriteValueList(pdf, out, "/DV", "/DV[", DV, number);
  if (Options && !Options->Entries.empty()) {
    if (!V.empty()) {
      bool first = true;
      for (std::size_t i = 0; i < Options->Entries.size(); ++i) {
        // Indices come out in option order, whatever the order of selection: options A, B, C, D
        // with D and B selected give /I[1 3]. Free text matches no option, so `first` stays true
        // and neither bracket is written.
        if (FindString(V, Options->Entries[i]->Key()) < 0) continue;
        PutF(out, first ? "/I[%d" : " %d", static_cast<std::int32_t>(i));
        first = false;
      }
      if (!first) Put(out, "]");
    }
    // Only a list numbered by NumberClassObjects has a number here, so numbering must come before
    // writing.
    if (Options->GetObjNum() > 0) {
      PutF(out, "/Opt %R", Options->GetObjNum(), 0);
    } else {
      Put(out, "/Opt");
      Options->WriteInline(pdf, out, number);
    }
  }
  if (Align != taNotSet) PutF(out, "/Q %d", Align);
  RV.WriteKey(pdf, out, "/RV", number);
  if (TopIndex != 0) PutF(out, "/TI %d", TopIndex);
  WriteValueList(pdf, out, "/V", "/V[", V, number);
}

void CPDFChoiceField::WriteClassObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (Options && !Options->Entries.empty()) Options->WriteObject(pdf, out);
}

// A list with one user keeps no number and is written inline. An empty list gets none either, in
// line with WriteClassKeys and WriteClassObjects, which both skip it.
std::int32_t CPDFChoiceField::NumberClassObjects(std::int32_t next, bool mark, bool numberPass) {
  // Only a shared list becomes an object of its own.
  if (Options && !Options->Entries.empty() && Options->RefCount > 1)
    next = Options->AssignObjNumbers(next, mark, numberPass);
  return next;
}

} // namespace Tarvoni
