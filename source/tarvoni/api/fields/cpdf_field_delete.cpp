// Deleting fields (marked not in use, unlinked from the tree), the XFA data
// of a form and the whole form.
#include "tarvoni/api/cpdf_fields.h"

#include <algorithm>

namespace Tarvoni {

void CPDF::DeleteFieldObject(CPDFBaseField& field) {
  CPDFAcroForm& form = Form();
  if (!field.IsUsed()) {
    if (field.FieldType == ftSignature) field.DeleteAppearance();
    return;
  }
  field.ClearUsed();
  DropStructureTree();
  if (field.FieldType == ftSignature) form.RecomputeSigField();
  if (CPDFBaseField* parent = field.Parent) {
    auto& kids = parent->Kids;
    kids.erase(std::find(kids.begin(), kids.end(), &field));
    // A parent left without kids has nothing to show.
    if (kids.empty()) parent->ClearUsed();
    field.Parent = nullptr;
  }
  for (CPDFBaseField* kid : field.Kids) {
    kid->Parent = nullptr;
    kid->ClearUsed();
  }
  field.Kids.clear();
}

std::int32_t CPDF::DeleteField(std::int32_t field) {
  return FieldCall("DeleteField", [&]() {
    DeleteFieldObject(CheckedField(field));
    return 0;
  });
}

std::int32_t CPDF::DeleteFieldEx(const char* name) {
  // A failed lookup was reported by FindField; a missing name is reported here.
  const std::int32_t handle = FindFieldA(name);
  if (handle == -1) return SetError(handle, "DeleteFieldEx");
  if (handle < 0) return handle;
  return FieldCall("DeleteFieldEx", [&]() {
    DropStructureTree();
    DeleteFieldObject(CheckedField(handle));
    return 0;
  });
}

void CPDF::DeleteXFAForm() {
  if (!m_Doc || !m_Doc->Form) return;
  CPDFAcroForm& form = *m_Doc->Form;
  for (const std::unique_ptr<CPDFBaseField>& field : form.Fields)
    if (field->FieldType == ftCheckBox) field->DropAppearance();
  form.HasXFA = false;
}

void CPDF::DeleteAcroForm() {
  if (!m_Doc || !m_Doc->Form) return;
  CPDFDocument& doc = *m_Doc;
  auto dropWidgets = [](CPDFTemplate& page) {
    const std::vector<CPDFBaseAnnot*> annots = page.Annots();
    for (CPDFBaseAnnot* annot : annots)
      if (annot->IsFormField()) page.RemoveAnnot(annot);
  };
  for (std::int32_t i = 0; i < doc.Pages.Count(); ++i) dropWidgets(*doc.Pages[i]);
  for (std::int32_t i = 0; i < doc.PageTemplates.Count(); ++i) dropWidgets(*doc.PageTemplates[i]);
  for (std::int32_t i = 0; i < doc.Templates.Count(); ++i) dropWidgets(*doc.Templates[i]);
  ForgetFieldsInActions();
  doc.Form->Clear();
}

} // namespace Tarvoni
