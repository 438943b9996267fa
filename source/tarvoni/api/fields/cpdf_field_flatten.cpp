// Fields drawn into their pages (FlattenForm) and the widget rectangle
// (SetFieldBBox).
#include <cmath>

#include "tarvoni/api/cpdf_fields.h"

namespace Tarvoni {

namespace {
constexpr std::int32_t kNoBoundingBox = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 154);  // "Bounding box does not exist!"
}  // namespace

std::int32_t CPDF::SetFieldBBox(std::int32_t handle, TPDFBoxRect* bbox) {
  return FieldCall("SetFieldBBox", [&]() {
    CheckNoXFA();
    CPDFBaseField& field = CheckedField(handle);
    if (!bbox) throw DOCDRV::CDrvException(FieldErr::kNullPointer);
    float saved[4];
    std::copy(field.Rect, field.Rect + 4, saved);
    field.Rect[0] = static_cast<float>(bbox->Left);
    field.Rect[1] = static_cast<float>(bbox->Bottom);
    field.Rect[2] = static_cast<float>(bbox->Right);
    field.Rect[3] = static_cast<float>(bbox->Top);
    const float w = field.Rect[2] - field.Rect[0], h = field.Rect[3] - field.Rect[1];
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) {
      std::copy(saved, saved + 4, field.Rect);
      throw DOCDRV::CDrvException(kNoBoundingBox);
    }
    field.DeleteAppearance();
    return 0;
  });
}

std::int32_t CPDF::FlattenForm() {
  if (!m_Doc) return SetError(EngineErr::kNoPDFInMemory, "FlattenForm");
  if (!m_Doc->Form || m_Doc->Form->Fields.empty()) return 0;
  if (m_OpenPage) return SetError(EngineErr::kOpenPage, "FlattenForm");
  try {
    CPDFDocument& doc = *m_Doc;
    CPDFAcroForm& form = *doc.Form;
    BuildAnnotAppearances();
    BuildFieldAppearances();
    form.NeedAppearances = false;
    FinishPageCompression();
    bool keptSignature = false;
    for (std::int32_t i = doc.PagesFlushed; i < doc.Pages.Count(); ++i) {
      CPDFPage* page = doc.Pages[i];
      const std::vector<CPDFBaseAnnot*> annots = page->Annots();
      DOCDRV::CStreamObj* content = nullptr;
      for (CPDFBaseAnnot* annot : annots) {
        if (!annot->IsFormField()) continue;
        auto& field = static_cast<CPDFBaseField&>(*annot);
        // The page keeps what it prints: a widget that would not be printed
        // (hidden, without the print flag or in a layer that is off) goes.
        if (!field.IsUsed() || field.IsHidden(2)) {
          page->RemoveAnnot(annot);
          field.ClearUsed();
          continue;
        }
        // A signature field stays a field: signing it later must still work.
        if (field.FieldType == ftSignature) {
          keptSignature = true;
          continue;
        }
        DrawAppearanceOnPage(*page, field, content);
        page->RemoveAnnot(annot);
        field.ClearUsed();
      }
    }
    // Page templates spawn fields, document scripts serve them: neither
    // has anything left to act on.
    CPDFNameTrees& trees = doc.Navigation.NameTrees;
    for (const std::int32_t type : {ntTemplates, ntJavaScript})
      if (CPDFNameTree* tree = trees.Find(type)) trees.Delete(tree);
    if (keptSignature) {
      for (const std::unique_ptr<CPDFBaseField>& field : form.Fields) {
        if (field->FieldType == ftSignature) continue;
        field->ClearUsed();
      }
      form.CalcOrder.clear();
    } else {
      ForgetFieldsInActions();
      form.Clear();
    }
    DropStructureTree();
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    // A half-flattened document must not be written as if nothing happened.
    return SetError(EngineErr::MadeFatal(e.Code() < 0 ? e.Code() : EngineErr::kUnknown), "FlattenForm");
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "FlattenForm");
  }
}

} // namespace Tarvoni
