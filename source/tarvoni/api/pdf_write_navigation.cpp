// Page labels, form, name trees, outline, article threads and the structure
// tree in the close step, and what deleting a page means for them.
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/navigation/pdf_navigation.h"

namespace Tarvoni {

std::int32_t CPDF::NumberNavigation(std::int32_t next) {
  CPDFDocument& doc = Doc();
  // What would be written empty is dropped first.
  if (doc.PageLabels && !doc.PageLabels->AnyLabelSet()) doc.PageLabels.reset();
  if (doc.Threads && !doc.Threads->RemoveEmptyThreads()) doc.Threads.reset();
  // The current thread may have been one of the empty ones.
  if (doc.CurrentThread && !(doc.Threads && doc.Threads->IndexOf(doc.CurrentThread) >= 0))
    doc.CurrentThread = nullptr;
  // A tree that never received tagged content is dropped, and tagging with it.
  if (doc.StructTree && !doc.StructTree->HasTaggedContent()) DropStructureTree();

  if (doc.PageLabels) {
    next = doc.PageLabels->Tree().AssignTreeNumbers(next);
    next = doc.PageLabels->Tree().NumberValues(next);
  }
  if (doc.Threads) next = doc.Threads->AssignObjNumbers(next, false, true);
  if (doc.Collection) next = doc.Collection->AssignObjNumbers(next, false, true);
  CPDFStructTreeRoot* root = CurrentStructTree();
  if (root) next = root->AssignObjNumbers(next, false, true);

  doc.Catalog.SetPageLabels(doc.PageLabels ? &doc.PageLabels->Tree() : nullptr);
  doc.Catalog.SetThreads(doc.Threads.get());
  doc.Catalog.SetCollection(doc.Collection.get());
  doc.Catalog.SetStructTreeRoot(root, root ? &root->MarkInfo : nullptr);
  return next;
}

void CPDF::WriteNavigation(DOCDRV::CStream& out) {
  CPDFDocument& doc = Doc();
  if (doc.PageLabels) doc.PageLabels->Tree().WriteAll(*this, out);
  if (doc.Form) doc.Form->WriteObject(*this, out);
  doc.Navigation.WriteNameTreeObjects(*this, out);
  if (doc.Collection) doc.Collection->WriteObject(*this, out);
  doc.Navigation.WriteOutlineObjects(*this, out);
  if (doc.Threads) doc.Threads->Write(*this, out);
  if (CPDFStructTreeRoot* root = CurrentStructTree()) root->Write(*this, out);
}

void CPDF::ForgetPageNavigation(CPDFPage* page) {
  if (!m_Doc) return;
  if (m_Doc->Threads) m_Doc->Threads->RemoveBeadsOfPage(page);
  // Only the deleted page's elements go; the tags of the other pages stay.
  // Dropping the whole structure tree would leave every other page of a
  // tagged document untagged: its structure would be lost, not repaired.
  UntagContent(*page);
  // A named page that is gone names nothing.
  CPDFNameTrees& trees = m_Doc->Navigation.NameTrees;
  if (CPDFNameTree* named = trees.Find(ntPages)) {
    named->RemoveObject(page);
    if (named->Count() == 0) trees.Delete(named);
  }
}

} // namespace Tarvoni
