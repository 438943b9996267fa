/*
 * Holds a document's navigation objects, keeps explicit destinations in step with page changes,
 * and numbers and writes the objects for output. Numbering has to come first, because the key
 * methods emit references only to objects that have a number by then. AssignObjNumbers also drops
 * an empty outline and an empty destination dictionary, so the later write steps pass over them.
 */
#include "tarvoni/navigation/pdf_navigation.h"

#include <algorithm>

#include "tarvoni/document/pdf_output.h"

namespace Tarvoni {

// The list holds pointers, so the returned reference stays valid when more file specifications are
// added.
IPDFFileSpec& CPDFNavigation::AddFileSpec(bool plain) {
  FileSpecs.push_back(std::make_unique<IPDFFileSpec>(plain));
  return *FileSpecs.back();
}

CPDFEmbFile& CPDFNavigation::AddEmbeddedFile() {
  EmbeddedFiles.push_back(std::make_unique<CPDFEmbFile>());
  return *EmbeddedFiles.back();
}

// Matches by address, not by content; a pointer that is not in the list leaves it unchanged.
void CPDFNavigation::DropDestination(const IDestination* dest) noexcept {
  auto it = std::find_if(Destinations.begin(), Destinations.end(),
                         [dest](const std::unique_ptr<IDestination>& d) { return d.get() == dest; });
  if (it != Destinations.end()) Destinations.erase(it);
}

// Created on first use. An outline that is still empty when AssignObjNumbers runs is deleted
// there, which ends the reference returned here.
CPDFOutlines& CPDFNavigation::GetOutlines() {
  if (!Outlines) Outlines = std::make_unique<CPDFOutlines>();
  return *Outlines;
}

void CPDFNavigation::SwapPages(std::int32_t first, std::int32_t second) noexcept {
  for (auto& dest : Destinations) {
    // The cast below holds only for explicit destinations of this document, so named and remote
    // ones must be passed over first.
    if (dest->IsNamed() || dest->IsRemote()) continue;
    auto* explicitDest = static_cast<CPDFDest*>(dest.get());
    // The second test must be an else: swapping 2 and 5 turns a 2 into 5, and a separate test
    // would turn it straight back.
    if (explicitDest->Page == first) explicitDest->Page = second;
    else if (explicitDest->Page == second) explicitDest->Page = first;
  }
}

// Deleting page 3 moves destinations on 3 to 2 and those on 5 to 4, while those on 2 stay.
// Deleting page 0 leaves destinations on 0 alone and moves those on 1 to 0.
void CPDFNavigation::PageDeleted(std::int32_t index) noexcept {
  for (auto& dest : Destinations) {
    if (dest->IsNamed() || dest->IsRemote()) continue;
    auto* explicitDest = static_cast<CPDFDest*>(dest.get());
    // The first page has no page before it: its destinations lead to the
    // page that takes its place.
    if (explicitDest->Page >= index && explicitDest->Page > 0) --explicitDest->Page;
  }
}

std::int32_t CPDFNavigation::AssignObjNumbers(std::int32_t next) {
  // An outline without bookmarks is not written.
  if (Outlines && Outlines->Count() == 0) Outlines.reset();
  // An imported /Dests dictionary that kept no entry is not written.
  if (Dests && Dests->Count() == 0) Dests.reset();
  if (Dests) next = Dests->AssignObjNumbers(next, false, true);
  // Values of all trees are numbered before any tree, so the trees and their nodes follow them in
  // the object numbers.
  next = NameTrees.NumberValues(next);
  next = NameTrees.AssignTreeNumbers(next);
  if (Outlines) next = Outlines->AssignObjNumbers(next, false, true);
  return next;
}

std::int32_t CPDFNavigation::NumberFileObjects(std::int32_t next) {
  for (IPDFFileSpec* spec : CatalogFiles) next = spec->AssignObjNumbers(next, false, true);
  return next;
}

std::int32_t CPDFNavigation::NumberActionObjects(std::int32_t next) { return AdditionalActions.AssignObjNumbers(next); }

std::int32_t CPDFNavigation::NumberOpenAction(std::int32_t next) { return OpenAction.AssignObjNumbers(next, false, true); }

void CPDFNavigation::WriteActionsKey(DOCDRV::CStream& out) const { AdditionalActions.WriteAA(out); }

void CPDFNavigation::WriteFilesKey(DOCDRV::CStream& out) const {
  if (CatalogFiles.empty()) return;
  Put(out, "/AF[");
  // References need a separator: "9 0 R11 0 R" would not read back.
  bool first = true;
  // The flag changes only once a reference is written, so skipped files at the start leave no
  // stray space.
  for (const IPDFFileSpec* file : CatalogFiles) {
    if (file->GetObjNum() <= 0) continue;
    PutF(out, first ? "%R" : " %R", file->GetObjNum(), 0);
    first = false;
  }
  Put(out, "]");
}

void CPDFNavigation::WriteDestsKey(DOCDRV::CStream& out) const {
  if (Dests && Dests->GetObjNum() > 0) PutF(out, "/Dests %R", Dests->GetObjNum(), 0);
}

void CPDFNavigation::WriteNamesKey(DOCDRV::CStream& out) const { NameTrees.WriteNamesDict(out); }

void CPDFNavigation::WriteOpenActionKey(DOCDRV::CStream& out) const {
  if (OpenAction.ObjNum() > 0) PutF(out, "/OpenAction %R", OpenAction.ObjNum(), 0);
}

void CPDFNavigation::WriteOutlinesKey(DOCDRV::CStream& out) const {
  if (Outlines && Outlines->GetObjNum() > 0) PutF(out, "/Outlines %R", Outlines->GetObjNum(), 0);
}

// The objects must already be numbered, since each tree writes null for a value without a number.
void CPDFNavigation::WriteNameTreeObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (Dests) Dests->WriteObject(pdf, out);
  NameTrees.WriteValues(pdf, out);
  NameTrees.WriteTrees(pdf, out);
}

void CPDFNavigation::WriteOutlineObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (Outlines) Outlines->WriteObject(pdf, out);
}

void CPDFNavigation::WriteActionObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  AdditionalActions.WriteActions(pdf, out);
}

void CPDFNavigation::WriteFileObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  for (IPDFFileSpec* spec : CatalogFiles) spec->WriteObject(pdf, out);
}

void CPDFNavigation::WriteOpenActionObjects(IObjectWriter& pdf, DOCDRV::CStream& out) {
  OpenAction.WriteObjects(pdf, out);
}

} // namespace Tarvoni
