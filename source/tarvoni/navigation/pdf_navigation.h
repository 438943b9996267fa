#pragma once

// The navigation objects of a document: its actions, destinations and the
// file specifications they use, the outline, the name trees, the open
// action and the document's additional actions. The catalog writes their
// keys; the close step numbers and writes their objects.

#include <cstdint>
#include <memory>
#include <vector>

#include "tarvoni/navigation/pdf_action.h"
#include "tarvoni/navigation/pdf_action_list.h"
#include "tarvoni/navigation/pdf_destination.h"
#include "tarvoni/navigation/pdf_dests.h"
#include "tarvoni/navigation/pdf_embedded_file.h"
#include "tarvoni/navigation/pdf_file_spec.h"
#include "tarvoni/navigation/pdf_name_tree.h"
#include "tarvoni/navigation/pdf_outline.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;

class CPDFNavigation {
 public:
  // Owned objects; an action's handle is its index.
  std::vector<std::unique_ptr<IAction>> Actions;
  std::vector<std::unique_ptr<IDestination>> Destinations;
  std::vector<std::unique_ptr<IPDFFileSpec>> FileSpecs;
  std::vector<std::unique_ptr<CPDFEmbFile>> EmbeddedFiles;
  // The catalog's associated files (/AF).
  std::vector<IPDFFileSpec*> CatalogFiles;
  std::unique_ptr<CPDFOutlines> Outlines;
  CPDFNameTrees NameTrees;
  // The catalog's /Dests dictionary an imported file brought, or null.
  std::unique_ptr<CPDFDests> Dests;
  CPDFActionChain OpenAction;
  CPDFActionList AdditionalActions;  // of the catalog

  IAction* ActionAt(std::int32_t handle) const noexcept {
    return handle >= 0 && handle < static_cast<std::int32_t>(Actions.size())
               ? Actions[static_cast<std::size_t>(handle)].get()
               : nullptr;
  }
  // Takes ownership and gives the action the next handle.
  template <class T>
  T& AddAction() {
    auto action = std::make_unique<T>(static_cast<std::int32_t>(Actions.size()));
    T& result = *action;
    Actions.push_back(std::move(action));
    return result;
  }
  template <class T>
  T& AddDestination() {
    auto dest = std::make_unique<T>();
    T& result = *dest;
    Destinations.push_back(std::move(dest));
    return result;
  }
  IPDFFileSpec& AddFileSpec(bool plain);
  // Deletes a destination the caller made and no object refers to yet.
  void DropDestination(const IDestination* dest) noexcept;
  CPDFOutlines& GetOutlines();
  CPDFNameTree* DestTree() const noexcept { return NameTrees.Find(ntDests); }
  CPDFNameTree* EmbeddedFileTree() const noexcept { return NameTrees.Find(ntEmbeddedFiles); }
  // The explicit destination a destination, or the destination of an
  // action, stands for in this document, or null.
  CPDFDest* Resolve(IDestination* dest) const { return dest ? dest->Resolve(&NameTrees, Dests.get()) : nullptr; }
  CPDFDest* ResolveValue(DOCDRV::CBaseObject* value) const {
    return ResolveDestValue(value, &NameTrees, Dests.get(), 0);
  }
  bool IsNameDefined(const IDestination* dest) const { return !dest || dest->IsNameDefined(&NameTrees, Dests.get()); }
  CPDFEmbFile& AddEmbeddedFile();

  // Destinations of this document follow their pages: exchanged pages swap
  // the indices; destinations of a deleted page and of the pages after it
  // move one page down, those of a deleted first page stay on the first.
  void SwapPages(std::int32_t first, std::int32_t second) noexcept;
  void PageDeleted(std::int32_t index) noexcept;

  // Numbers the name trees with their values and the outline.
  std::int32_t AssignObjNumbers(std::int32_t next);
  // Objects the catalog refers to, numbered after the catalog: its
  // associated files, the document actions and the open action.
  std::int32_t NumberFileObjects(std::int32_t next);
  std::int32_t NumberActionObjects(std::int32_t next);
  std::int32_t NumberOpenAction(std::int32_t next);
  // Catalog entries, each written at its place in the catalog: /AA, /AF,
  // /Dests, /Names, /OpenAction and /Outlines.
  void WriteActionsKey(DOCDRV::CStream& out) const;
  void WriteFilesKey(DOCDRV::CStream& out) const;
  void WriteDestsKey(DOCDRV::CStream& out) const;
  void WriteNamesKey(DOCDRV::CStream& out) const;
  void WriteOpenActionKey(DOCDRV::CStream& out) const;
  void WriteOutlinesKey(DOCDRV::CStream& out) const;
  // The /Dests dictionary, the name trees with their values, and the
  // outline: written with the other document objects before the page tree
  // and the catalog.
  void WriteNameTreeObjects(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteOutlineObjects(IObjectWriter& pdf, DOCDRV::CStream& out);
  // Objects the catalog refers to, written after it.
  void WriteActionObjects(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteFileObjects(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteOpenActionObjects(IObjectWriter& pdf, DOCDRV::CStream& out);
};

} // namespace Tarvoni
