// Actions that name form fields: hide actions, and the field lists of
// reset-form and submit-form actions, built and read back.
#include <algorithm>

#include "tarvoni/api/cpdf_fields.h"
#include "tarvoni/api/cpdf_navigation.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "tarvoni/api/pdf_form_action_types.h"
#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_file_spec.h"
#include "tarvoni/navigation/pdf_navigation.h"

namespace Tarvoni {

namespace {
// "Action must be a handle of a submit or reset form action!"
constexpr std::int32_t kNotFormAction = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 248);
// Bit of the Flags of reset and submit actions: when set, the list names the fields to leave out;
// when clear, the fields to include.
constexpr std::int32_t kExcludeFlag = 1;
} // namespace

std::int32_t CPDF::CreateHideAction(std::int32_t field, bool hide) {
  return FieldCall("CreateHideAction", [&]() {
    // Resolved before the action is added, so that a bad field handle leaves no half-built action
    // behind.
    CPDFBaseField& f = CheckedField(field);
    CPDFHideAction& action = Navigation().AddAction<CPDFHideAction>();
    action.Hide = hide;
    action.Fields.push_back(&f);
    return action.Handle;
  });
}

// Both handles and the action's type are checked before the list or the flags change, so a refused
// call leaves the action as it was. A field added twice is listed twice, unlike in
// AddFieldToHideAction.
std::int32_t CPDF::AddFieldToFormAction(std::int32_t action, std::int32_t field, bool include) {
  return FieldCall("AddFieldToFormAction", [&]() {
    CPDFBaseField* f = m_Doc && m_Doc->Form ? m_Doc->Form->At(field) : nullptr;
    if (!f) throw DOCDRV::CDrvException(FieldErr::kInvalidFieldHandle);
    IAction* a = Navigation().ActionAt(action);
    if (!a) throw DOCDRV::CDrvException(NavErr::kInvalidActionHandle);
    // Points at the Flags member of whichever of the two classes matches, so that the code below
    // can serve both.
    std::int32_t* flags = nullptr;
    if (auto* reset = dynamic_cast<CPDFResetFormAction*>(a)) flags = &reset->Flags;
    else if (auto* submit = dynamic_cast<CPDFSubmitFormAction*>(a)) flags = &submit->Flags;
    else throw DOCDRV::CDrvException(kNotFormAction);
    static_cast<CPDFFieldListAction*>(a)->Fields.push_back(f);
    // One bit for the whole list: the last call decides it.
    if (include) *flags &= ~kExcludeFlag;
    else *flags |= kExcludeFlag;
    return 0;
  });
}

std::int32_t CPDF::AddFieldToHideAction(std::int32_t hideAct, std::int32_t field) {
  return FieldCall("AddFieldToHideAction", [&]() {
    CPDFBaseField* f = m_Doc && m_Doc->Form ? m_Doc->Form->At(field) : nullptr;
    if (!f) throw DOCDRV::CDrvException(FieldErr::kInvalidFieldHandle);
    auto* hide = dynamic_cast<CPDFHideAction*>(Navigation().ActionAt(hideAct));
    if (!hide) throw DOCDRV::CDrvException(NavErr::kInvalidActionHandle);
    // A field that is already listed is not added again; the call still succeeds.
    if (std::find(hide->Fields.begin(), hide->Fields.end(), f) == hide->Fields.end()) hide->Fields.push_back(f);
    return 0;
  });
}

std::int32_t CPDF::GetResetAction(std::int32_t handle, TPDFResetFormAction* action) {
  return FieldCall("GetResetAction", [&]() {
    IAction* a = Navigation().ActionAt(handle);
    if (!a) throw DOCDRV::CDrvException(FieldErr::kInvalidHandle);
    if (!action) throw DOCDRV::CDrvException(FieldErr::kNullPointer);
    // The caller fills in StructSize beforehand. A smaller record is refused, because the
    // assignments below would write past its end.
    if (action->StructSize < static_cast<std::int32_t>(sizeof(TPDFResetFormAction)))
      throw DOCDRV::CDrvException(kErrStructSize);
    auto* reset = dynamic_cast<CPDFResetFormAction*>(a);
    if (!reset) throw DOCDRV::CDrvException(FieldErr::kInvalidHandle);
    // The caller gets a pointer into the action's own list, not a copy: adding or removing a field
    // can make it stale. An empty list gives null.
    action->Fields = reset->Fields.empty() ? nullptr : reinterpret_cast<const void* const*>(reset->Fields.data());
    action->FieldsCount = static_cast<std::int32_t>(reset->Fields.size());
    // The bit says exclude and the record says include, so the value is turned round: Flags 0
    // gives 1, Flags 1 gives 0.
    action->Include = (reset->Flags & kExcludeFlag) ? 0 : 1;
    return 0;
  });
}

std::int32_t CPDF::GetSubmitAction(std::int32_t handle, TPDFSubmitFormAction* action) {
  return FieldCall("GetSubmitAction", [&]() {
    IAction* a = Navigation().ActionAt(handle);
    if (!a) throw DOCDRV::CDrvException(FieldErr::kInvalidHandle);
    if (!action) throw DOCDRV::CDrvException(FieldErr::kNullPointer);
    if (action->StructSize < static_cast<std::int32_t>(sizeof(TPDFSubmitFormAction)))
      throw DOCDRV::CDrvException(kErrStructSize);
    auto* submit = dynamic_cast<CPDFSubmitFormAction*>(a);
    if (!submit) throw DOCDRV::CDrvException(FieldErr::kInvalidHandle);
    // The record can carry 8-bit text only; an empty or UTF-16 character set is reported as null.
    // The pointer refers to the action's own string.
    action->CharSet = submit->CharSet.IsEmpty() || submit->CharSet.IsUnicode() ? nullptr : submit->CharSet.Bytes();
    action->Fields =
        submit->Fields.empty() ? nullptr : reinterpret_cast<const void* const*>(submit->Fields.data());
    action->FieldsCount = static_cast<std::int32_t>(submit->Fields.size());
    // Passed on whole, so the caller reads the exclude bit itself; there is no separate Include
    // member as for reset actions.
    action->Flags = submit->Flags;
    action->URL = submit->URL && !submit->URL->FileName.IsEmpty() && !submit->URL->FileName.IsUnicode()
                      ? submit->URL->FileName.Bytes()
                      : nullptr;
    return 0;
  });
}

// Takes one field out of the hide, reset and submit lists, so that none of them keeps a pointer to
// it.
void CPDF::ForgetFieldInActions(const CPDFBaseField& field) {
  if (!m_Doc) return;
  // Collected first and unlinked after the loop, so that UnlinkAction cannot disturb the walk over
  // Actions.
  std::vector<IAction*> emptied;
  for (const std::unique_ptr<IAction>& action : Navigation().Actions) {
    auto* list = dynamic_cast<CPDFFieldListAction*>(action.get());
    if (!list) continue;
    auto& fields = list->Fields;
    const auto end = std::remove(fields.begin(), fields.end(), &field);
    if (end == fields.end()) continue;
    fields.erase(end, fields.end());
    // A hide action without fields or names has nothing left to act on. Reset and submit actions
    // stay, since an empty list there is still meaningful: it stands for the whole form.
    if (list->Type == atHide && fields.empty() && list->FieldNames.empty()) emptied.push_back(action.get());
  }
  for (IAction* action : emptied) UnlinkAction(action);
}

void CPDF::ForgetFieldsInActions() {
  // Actions outlive the form: a list naming fields that are gone would
  // point at freed objects.
  if (!m_Doc) return;
  // Only the pointers go; field names kept as text in FieldNames stay.
  for (const std::unique_ptr<IAction>& action : Navigation().Actions)
    if (auto* list = dynamic_cast<CPDFFieldListAction*>(action.get())) list->Fields.clear();
}

} // namespace Tarvoni
