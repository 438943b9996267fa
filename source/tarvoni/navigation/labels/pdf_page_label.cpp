// Page labels and the document's label list.
#include "tarvoni/navigation/labels/pdf_page_label.h"

#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

void CPDFPageLabel::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  pdf.WriteExtraKeys(this, out, number);
  static const char* const kStyles[] = {"/S/D", "/S/R", "/S/r", "/S/A", "/S/a"};
  // The bounds keep the index inside the five-entry table: 2 picks /S/r, while plfNone (5) is
  // already outside.
  if (Style >= plfDecimalArabic && Style < plfNone) PutText(out, kStyles[Style]);
  // Both 0 and -1 leave /St out, and PDF readers then count from 1.
  if (Start > 0) PutF(out, "/St %d", Start);
  if (Prefix && !Prefix->IsEmpty()) pdf.WriteStringKey(out, "/P", *Prefix, number);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
}

// The index is the label's place in creation order, not its place in the tree, which the layout
// may re-sort.
CPDFPageLabel* CPDFPageLabelList::At(std::int32_t index) const noexcept {
  if (index < 0 || index >= Count()) return nullptr;
  return m_Labels[static_cast<std::size_t>(index)].get();
}

std::int32_t CPDFPageLabelList::StartPageOf(const CPDFPageLabel* label) const noexcept {
  const std::int32_t index = m_Tree.FindObject(label);
  return index < 0 ? -1 : m_Tree.Entry(index).Key;
}

// The reserve comes first so that push_back cannot fail once the tree holds the raw pointer; a
// failure there would free the label and leave the tree pointing at it. If AddEntry throws, the
// label is freed and neither list has changed.
CPDFPageLabel& CPDFPageLabelList::Append(std::int32_t firstPage, std::int32_t style, std::int32_t start) {
  m_Labels.reserve(m_Labels.size() + 1);
  std::unique_ptr<CPDFPageLabel> label(new CPDFPageLabel(Count(), style, start));
  m_Tree.AddEntry(firstPage, label.get());
  m_Labels.push_back(std::move(label));
  return *m_Labels.back();
}

CPDFPageLabel& CPDFPageLabelList::Set(std::int32_t firstPage, std::int32_t style, std::int32_t start) {
  // Pages before the first range would otherwise have no label at all.
  if (firstPage != 0 && !m_Tree.FindEntry(firstPage) && !m_Tree.FindEntry(0)) Append(0, plfDecimalArabic, -1);
  return SetRangeOnly(firstPage, style, start);
}

CPDFPageLabel& CPDFPageLabelList::SetRangeOnly(std::int32_t firstPage, std::int32_t style, std::int32_t start) {
  // The existing object is reused, so its Index and pointers to it stay valid. The cast relies on
  // this tree holding nothing but page labels.
  if (CPDFNumberTreeValue* found = m_Tree.FindEntry(firstPage)) {
    auto* label = static_cast<CPDFPageLabel*>(found);
    label->Style = style;
    label->Start = start;
    label->Prefix.reset();
    return *label;
  }
  return Append(firstPage, style, start);
}

// The values tested are those Set gives the label it adds for page 0, so that label alone does not
// count. An explicit start of 1 does count.
bool CPDFPageLabelList::AnyLabelSet() const noexcept {
  for (const auto& label : m_Labels)
    if (label->Start != -1 || label->Style != plfDecimalArabic || (label->Prefix && !label->Prefix->IsEmpty()) ||
        label->GetExtraKeys())
      return true;
  return false;
}

} // namespace Tarvoni
