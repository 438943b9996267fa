// Text fields and barcode fields: value, default value, maximum length and
// the barcode parameters.
#include "tarvoni/forms/pdf_field_kinds.h"
#include "tarvoni/forms/pdf_sig_dicts.h"

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

CPDFTextField::CPDFTextField(CPDFAcroForm* form, std::int32_t handle, CPDFTemplate* page)
    : CPDFBaseField(form, ftText, handle, page) {}

CPDFTextField::~CPDFTextField() = default;

std::int32_t CPDFTextField::GetMaxLen() const {
  if (const auto* parent = dynamic_cast<const CPDFTextField*>(SameKindParent())) return parent->MaxLen;
  return MaxLen;
}

// Stores the field's own length: a widget made under an existing parent must
// not overwrite the length the parent took over from the first widget.
void CPDFTextField::SetMaxLen(std::int32_t value) { MaxLen = value < 0 ? 0 : value; }

bool CPDFTextField::ValueText(const DOCDRV::CString*& text) const {
  const auto* parent = dynamic_cast<const CPDFTextField*>(SameKindParent());
  text = &(parent ? parent->V.Value : V.Value);
  return true;
}

void CPDFTextField::MoveFieldDataToParent(CPDFBaseField& parent) {
  CPDFBaseField::MoveFieldDataToParent(parent);
  auto& node = static_cast<CPDFTextField&>(parent);
  DV.MoveTo(node.DV);
  DS.MoveTo(node.DS);
  node.MaxLen = MaxLen;
  MaxLen = 0;
  RV.Value.MoveTo(node.RV.Value);
  V.Value.MoveTo(node.V.Value);
}

void CPDFTextField::ClearOwnValues() {
  SetChanged();
  DS.Free();
  RV.Value.Free();
  DV.Free();
  V.Value.Free();
}

void CPDFTextField::DropReplacedKeys() {
  CPDFBaseField::DropReplacedKeys();
  // A rich-text value imported as a stream stays an extra key until the
  // engine gives the field a value of its own; a second /V would be wrong.
  if (!V.Value.IsEmpty()) RemoveKey("/V", 2);
  if (!RV.Value.IsEmpty()) RemoveKey("/RV", 3);
  if (!DV.IsEmpty()) RemoveKey("/DV", 3);
  if (!DS.IsEmpty()) RemoveKey("/DS", 3);
  if (MaxLen != 0) RemoveKey("/MaxLen", 7);
  if (PMD) {
    RemoveKey("/DataPrep", 9);
    RemoveKey("/PMD", 4);
  } else if (Align != taNotSet) {
    RemoveKey("/Q", 2);
  }
}

void CPDFTextField::WriteClassKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (!DV.IsEmpty()) pdf.WriteStringKey(out, "/DV", DV, number);
  if (!DS.IsEmpty()) pdf.WriteStringKey(out, "/DS", DS, number);
  if (MaxLen != 0) PutF(out, "/MaxLen %d", MaxLen);
  if (PMD) {
    PutF(out, "/DataPrep %f", static_cast<double>(DataPrep));
    PMD->Write(pdf, out, number);
  } else if (Align != taNotSet) {
    PutF(out, "/Q %d", Align);
  }
  RV.WriteKey(pdf, out, "/RV", number);
  V.WriteKey(pdf, out, "/V", number);
}

void CPDFTextField::WriteClassObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (PMD) pdf.WriteReferencedObjects(out, PMD.get());
}

std::int32_t CPDFTextField::NumberClassObjects(std::int32_t next, bool mark, bool numberPass) {
  if (PMD) next = PMD->NumberExtraKeys(next, mark, numberPass);
  return next;
}

// ---------------------------------------------------------------- push buttons

CPDFButton::CPDFButton(CPDFAcroForm* form, std::int32_t handle, CPDFTemplate* page)
    : CPDFBaseField(form, ftButton, handle, page) {}

CPDFButton::~CPDFButton() = default;

void CPDFButton::AddClassFlags() {
  if (!Parent || Parent->FieldType != ftButton) OwnFf |= kFfPushbutton;
}

void CPDFButton::WriteClassKeys(IObjectWriter& pdf, DOCDRV::CStream& out, std::int32_t number) {
  if (!DS.IsEmpty()) pdf.WriteStringKey(out, "/DS", DS, number);
  RV.WriteKey(pdf, out, "/RV", number);
}


} // namespace Tarvoni
