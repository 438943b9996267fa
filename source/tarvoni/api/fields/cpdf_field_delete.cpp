// Deleting fields (marked not in use, unlinked from the tree), the XFA data
// of a form and the whole form.
#include "tarvoni/api/cpdf_fields.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tarvoni/navigation/pdf_name_tree.h"
#include "tarvoni/navigation/pdf_navigation.h"

namespace Tarvoni {

void CPDF::DeleteFieldObject(CPDFBaseField& field) {
  CPDFAcroForm& form = Form();
  if (!field.IsUsed()) {
    if (field.FieldType == ftSignature) field.DeleteAppearance();
    return;
  }
  field.ClearUsed();
  // The tree lets the field's widgets go and stays: a tagged document keeps
  // its tags when a field is deleted.
  UntagAnnot(field);
  for (CPDFBaseField* kid : field.Kids) UntagAnnot(*kid);
  if (field.FieldType == ftSignature) form.RecomputeSigField();
  if (CPDFBaseField* parent = field.Parent) {
    auto& kids = parent->Kids;
    kids.erase(std::find(kids.begin(), kids.end(), &field));
    // A parent left without kids has nothing to show.
    if (kids.empty()) parent->ClearUsed();
    field.Parent = nullptr;
  }
  // The kids leave the tree but stay listed: the deleted field's record
  // still counts them. Actions keep naming them (a deleted field is not
  // written, so their lists shrink in the file); only the deleted field
  // itself is taken out of the actions.
  for (CPDFBaseField* kid : field.Kids) {
    kid->Parent = nullptr;
    kid->ClearUsed();
  }
  // The actions the field ran belong to the document: where the caller
  // attached them elsewhere too (the open action, a bookmark, a page, an
  // action chain) they keep running there.
  ForgetFieldInActions(field);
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
    DeleteFieldObject(CheckedField(handle));
    return 0;
  });
}

void CPDF::DeleteXFAForm() {
  if (!m_Doc) return;
  // The scripts an XFA form brings to check the viewer's version go with it.
  if (CPDFNameTree* scripts = Navigation().NameTrees.Find(ntJavaScript)) {
    static const char* const kVersionChecks[] = {"!ADBE::0100_VersChkStrings", "!ADBE::0100_VersChkVars",
                                                 "!ADBE::0200_VersChkCode_XFACheck"};
    for (const char* name : kVersionChecks) {
      DOCDRV::CString key;
      if (key.SetValue(name, static_cast<std::uint32_t>(std::strlen(name)), DOCDRV::CString::kWinAnsi) < 0) continue;
      for (std::int32_t at = scripts->IndexOf(key); at >= 0; at = scripts->IndexOf(key)) scripts->RemoveAt(at);
    }
    if (scripts->Count() == 0) Navigation().NameTrees.Delete(scripts);
  }
  if (!m_Doc->Form) return;
  CPDFAcroForm& form = *m_Doc->Form;
  for (const std::unique_ptr<CPDFBaseField>& field : form.Fields)
    if (field->FieldType == ftCheckBox) field->DropAppearance();
  form.XFAPackets.clear();  // the streams stay with the document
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
  // The widgets are freed with the form: the structure tree lets them go.
  for (const std::unique_ptr<CPDFBaseField>& field : doc.Form->Fields) UntagAnnot(*field);
  // The form's fonts stay with the document (an annotation's default
  // appearance may still name one), as fonts of its own list.
  m_FontManager.MoveFormFontsToDocument();
  doc.Form->Clear();
}

} // namespace Tarvoni
