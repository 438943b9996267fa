// Page-label operations of the engine object: ranges of pages with a
// numbering style, a prefix and a start value.
#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_document.h"

namespace Tarvoni {

// Stores the 1-based startRange as a 0-based page index, so 5 becomes 4, and returns the Index of
// the label that Set hands back. AddPageLabelA and AddPageLabelW both end here.
std::int32_t CPDF::AddPageLabel(std::uint32_t startRange, std::int32_t format, const char* prefix8,
                                const std::uint16_t* prefix16, std::int32_t firstPageNum) {
  // A range starts on a page: 0 is none, and larger numbers than an index
  // can hold cannot be one.
  if (startRange == 0 || startRange > static_cast<std::uint32_t>(INT32_MAX))
    return SetError(EngineErr::kPageNotFound, "AddPageLabel");
  try {
    CPDFDocument& doc = Doc();
    // The list is created with the first label, so a null PageLabels means that the document has
    // none.
    if (!doc.PageLabels) doc.PageLabels.reset(new CPDFPageLabelList());
    CPDFPageLabel& label =
        doc.PageLabels->Set(static_cast<std::int32_t>(startRange - 1), format, firstPageNum);
    const bool given = (prefix8 && *prefix8) || (prefix16 && *prefix16);
    if (given) {
      // The text is built in a local owner first: if StoreLayerText throws, the string is freed
      // and label.Prefix keeps its previous value.
      std::unique_ptr<DOCDRV::CString> prefix(new DOCDRV::CString());
      StoreLayerText(*prefix, prefix8, prefix16);
      label.Prefix = std::move(prefix);
    }
    return label.Index;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "AddPageLabel");
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "AddPageLabel");
  } catch (...) {
    return SetError(EngineErr::kUnknown, "AddPageLabel");
  }
}

std::int32_t CPDF::AddPageLabelA(std::uint32_t startRange, std::int32_t format, const char* prefix,
                                 std::int32_t firstPageNum) {
  // Null becomes an empty string, which AddPageLabel takes as no prefix.
  return AddPageLabel(startRange, format, prefix ? prefix : "", nullptr, firstPageNum);
}

std::int32_t CPDF::AddPageLabelW(std::uint32_t startRange, std::int32_t format, const std::uint16_t* prefix,
                                 std::int32_t firstPageNum) {
  return AddPageLabel(startRange, format, nullptr, prefix, firstPageNum);
}

void CPDF::DeletePageLabels() {
  // Dropping the whole list makes GetPageLabelCount read 0 again; the next AddPageLabel creates a
  // new one.
  if (HasDocument()) Doc().PageLabels.reset();
}

std::int32_t CPDF::GetPageLabelCount() {
  return HasDocument() && Doc().PageLabels ? Doc().PageLabels->Count() : 0;
}

std::int32_t CPDF::GetPageLabel(std::int32_t index, TPDFPageLabel* label) {
  const CPDFPageLabelList* list = HasDocument() ? Doc().PageLabels.get() : nullptr;
  // A missing document, a missing list and an index without a label all end as null here, so one
  // test reports them.
  CPDFPageLabel* found = list ? list->At(index) : nullptr;
  if (!found) return SetError(EngineErr::kInvalidHandle, "GetPageLabel");
  if (!label) return SetError(EngineErr::kNullPointer, "GetPageLabel");
  const std::int32_t start = list->StartPageOf(found);
  *label = TPDFPageLabel{};
  // Back to 1-based pages: a stored 4 reads as 5, and a negative start reads as page 1.
  label->StartRange = start < 0 ? 1 : start + 1;
  label->Format = found->Style;
  // A negative Start reads as 1, while 0 is passed on as it is.
  label->FirstPageNum = found->Start < 0 ? 1 : found->Start;
  if (found->Prefix && !found->Prefix->IsEmpty()) {
    // The caller gets the label's own text, not a copy, so it must not be used after
    // DeletePageLabels. PrefixUni tells whether to read it as 8-bit or UTF-16.
    label->Prefix = found->Prefix->Data();
    label->PrefixLen = static_cast<std::int32_t>(found->Prefix->Length());
    label->PrefixUni = found->Prefix->IsUnicode() ? 1 : 0;
  }
  return 0;
}

} // namespace Tarvoni
