// Attaching actions to the objects that trigger them, enumerating and
// detaching them: actions (their /Next chains), bookmarks, the catalog (open
// action and document events), pages, fields and link annotations.
#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "tarvoni/annotations/media/pdf_media_annots.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/api/cpdf_navigation.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/forms/pdf_base_field.h"
#include "tarvoni/navigation/pdf_outline.h"

namespace Tarvoni {

namespace {

// The annotation of a handle, null when there is none.
CPDFBaseAnnot* AnnotAt(CPDFDocument& doc, std::int32_t handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= doc.Annots.size()) return nullptr;
  return doc.Annots[static_cast<std::size_t>(handle)].get();
}

// The action slot (/A) and list (/AA) of an annotation that takes actions:
// links and screen annotations; other kinds have neither.
struct TAnnotActions {
  CPDFActionChain* Head = nullptr;
  CPDFActionList* List = nullptr;
};
TAnnotActions AnnotActions(CPDFBaseAnnot* annot) {
  if (auto* link = dynamic_cast<CPDFLinkAnnot*>(annot)) return {&link->Action, &link->AA};
  if (auto* screen = dynamic_cast<CPDFScreenAnnot*>(annot)) return {&screen->Action, &screen->AA};
  return {};
}

// The annotations whose actions the link object type counts and detaches:
// links to pages, files and web addresses.
bool IsLinkKind(const CPDFBaseAnnot* annot) {
  return annot && (annot->Type == atFileLink || annot->Type == atPageLink || annot->Type == atWebLink);
}

} // namespace

template <class Chain, class List>
void CPDF::ForEachActionOwner(Chain&& chain, List&& list) {
  CPDFDocument& doc = Doc();
  CPDFNavigation& nav = Navigation();
  chain(nav.OpenAction);
  list(nav.AdditionalActions);
  if (nav.Outlines)
    for (std::int32_t i = 0; i < nav.Outlines->Count(); ++i) chain(nav.Outlines->At(i)->Action);
  for (std::int32_t i = 0; i < doc.Pages.Count(); ++i)
    if (CPDFActionList* actions = doc.Pages[i]->AdditionalActions()) list(*actions);
  for (const std::unique_ptr<CPDFBaseAnnot>& annot : doc.Annots) {
    const TAnnotActions slots = AnnotActions(annot.get());
    if (slots.Head) chain(*slots.Head);
    if (slots.List) list(*slots.List);
    if (auto* link = dynamic_cast<CPDFLinkAnnot*>(annot.get())) chain(link->PA);
  }
  if (doc.Form)
    for (const std::unique_ptr<CPDFBaseField>& field : doc.Form->Fields) {
      chain(field->Action);
      list(field->AA);
    }
}

void CPDF::UnlinkAction(IAction* action) {
  if (!action || !HasDocument()) return;
  // The owners' own lists first: they take the action's followers from the
  // action's own chain, which the actions below no longer lead to once the
  // action is passed over.
  ForEachActionOwner([action](CPDFActionChain& chain) { chain.Unlink(action); },
                     [action](CPDFActionList& list) { list.UnlinkAction(action); });
  CPDFDocument& doc = Doc();
  for (std::int32_t i = 0; i < doc.Pages.Count(); ++i)
    if (CPDFActionList* list = doc.Pages[i]->AdditionalActions(); list && list->IsEmpty())
      doc.Pages[i]->DropAdditionalActions();
  for (const std::unique_ptr<IAction>& other : Navigation().Actions) other->SkipInChain(action);
}

bool CPDF::FollowerWouldRepeat(const IAction* action, const IAction* follower) {
  // The actions whose own chains run the action: the action itself and,
  // upwards, every action that one of them follows. Only their chains, and
  // owners' chains that start at one of them or have lists of their own,
  // can run it; walking every chain of the document for each addition
  // would make building many chains quadratic.
  std::unordered_set<const IAction*> runsIt{action};
  std::vector<const IAction*> todo{action};
  while (!todo.empty()) {
    const IAction* a = todo.back();
    todo.pop_back();
    for (const std::unique_ptr<IAction>& leader : Navigation().Actions) {
      const std::vector<IAction*>& next = leader->Followers();
      if (std::find(next.begin(), next.end(), a) != next.end() && runsIt.insert(leader.get()).second)
        todo.push_back(leader.get());
    }
  }
  std::vector<IAction*> followerChain;
  follower->CollectChain(followerChain);
  const std::unordered_set<const IAction*> added(followerChain.begin(), followerChain.end());
  // A chain running the action that holds an action of the follower's chain
  // would run that one twice, or in a cycle.
  auto repeats = [&](const std::vector<IAction*>& running) {
    return std::find(running.begin(), running.end(), action) != running.end() &&
           std::any_of(running.begin(), running.end(), [&](const IAction* a) { return added.count(a) != 0; });
  };
  bool found = false;
  std::vector<IAction*> running;
  for (const IAction* a : runsIt) {
    running.clear();
    a->CollectChain(running);
    found = found || repeats(running);
  }
  auto checkOwned = [&](const CPDFActionChain& chain) {
    if (found || !chain.First() || (!chain.HasOwnFollowers() && !runsIt.count(chain.First()))) return;
    running.clear();
    chain.Collect(running);
    found = repeats(running);
  };
  ForEachActionOwner(checkOwned, [&](CPDFActionList& list) {
    for (const CPDFActionList::TNode& node : list.Nodes()) checkOwned(node.Action);
  });
  return found;
}

std::int32_t CPDF::AppendToOwner(CPDFActionChain& chain, IAction* action) {
  IAction* first = chain.First();
  // Without actions the action becomes the first one; the first action
  // itself changes nothing. An owner that already runs followers of its
  // own (the first action of an imported /Next array was taken out) adds
  // to them.
  if (!first || action == first || chain.HasOwnFollowers())
    return chain.Append(action) ? 0 : NavErr::kActionInChain;
  // Actions are shared: the action follows the last one of the first
  // action's chain, for every object that runs that chain. An action some
  // of those chains run already would run twice there, or in a cycle.
  std::vector<IAction*> running;
  first->CollectChain(running);
  IAction* last = running.back();
  if (FollowerWouldRepeat(last, action) || !last->AddNext(action)) return NavErr::kActionInChain;
  return 0;
}

std::int32_t CPDF::AppendToEvent(CPDFActionList& list, std::int32_t event, IAction* action) {
  if (CPDFActionChain* chain = list.ChainOf(event)) return AppendToOwner(*chain, action);
  return list.AddAction(event, action) ? 0 : NavErr::kActionInChain;
}

CPDFBaseField* CPDF::FieldAt(std::int32_t handle) {
  return HasDocument() && Doc().Form ? Doc().Form->At(handle) : nullptr;
}

std::int32_t CPDF::AddActionToObj(std::int32_t objType, std::int32_t event, std::int32_t actHandle,
                                  std::int32_t objHandle) {
  const char* op = "AddActionToObj";
  if (event == oeNoEvent) return SetError(NavErr::kEventUndefined, op);
  CPDFNavigation* nav = HasDocument() ? &Navigation() : nullptr;
  IAction* action = nav ? nav->ActionAt(actHandle) : nullptr;
  if (!action) return SetError(NavErr::kInvalidActionHandle, op);
  if (static_cast<std::uint32_t>(objType) > otPageLinkObj) return SetError(NavErr::kInvalidObjectType, op);
  std::int32_t rc = 0;
  switch (objType) {
    case otActionObj: {
      // The roles are reversed: the object is appended to the chain that
      // starts at the action, which runs wherever the action runs.
      IAction* follower = nav->ActionAt(objHandle);
      if (!follower) return SetError(NavErr::kInvalidObjectHandle, op);
      CPDFActionChain chain(action);
      rc = AppendToOwner(chain, follower);
      break;
    }
    case otAnnotationObj:
      // Annotations are named as link annotations; this object type takes
      // no actions.
      return SetError(NavErr::kInvalidObjectType, op);
    case otPageLinkObj: {
      // Links and screen annotations take their click as /A (further
      // actions are chained); named as a link, an annotation takes no other
      // event, a screen annotation's additional events included. Other
      // kinds take no actions.
      CPDFBaseAnnot* annot = AnnotAt(Doc(), objHandle);
      if (!annot) return SetError(NavErr::kInvalidObjectHandle, op);
      if (event != oeOnMouseUp) return SetError(NavErr::kEventUndefined, op);
      const TAnnotActions slots = AnnotActions(annot);
      if (!slots.Head) return SetError(NavErr::kInvalidObjectHandle, op);
      // A link with a destination and no action takes the action as its
      // own; the link is then written with the action, which runs in
      // place of the destination.
      rc = AppendToOwner(*slots.Head, action);
      break;
    }
    case otBookmarkObj: {
      CPDFBookmark* bookmark = nav->Outlines ? nav->Outlines->At(objHandle) : nullptr;
      if (!bookmark) return SetError(NavErr::kInvalidObjectHandle, op);
      if (event != oeOnMouseUp) return SetError(NavErr::kEventUndefined, op);
      rc = AppendToOwner(bookmark->Action, action);
      break;
    }
    case otCatalogObj:
      if (event == oeOnOpen) rc = AppendToOwner(nav->OpenAction, action);
      else if (event <= oeOnPageClose) return SetError(NavErr::kEventUndefined, op);
      else if (event > oeOnAfterPrinting) return SetError(NavErr::kEventUndefined, op);
      else rc = AppendToEvent(nav->AdditionalActions, event, action);
      break;
    case otFieldObj: {
      CPDFBaseField* field = FieldAt(objHandle);
      if (!field) return SetError(NavErr::kInvalidFieldHandle, op);
      // Fields take the mouse, focus, keystroke, format, calculation and
      // validation events; a group field, which shows nothing, takes none.
      if (event < oeOnMouseUp || event > oeOnValidate) return SetError(NavErr::kEventUndefined, op);
      if (field->FieldType == ftGroup) return SetError(NavErr::kInvalidObjectType, op);
      // A widget below a field of its own kind acts for that field; the
      // buttons of a check-box group keep their own actions.
      for (std::int32_t depth = 0; field->FieldType != ftCheckBox && depth < kMaxFieldDepth; ++depth) {
        CPDFBaseField* parent = field->SameKindParent();
        if (!parent) break;
        field = parent;
      }
      // The click is the field's own action; the other events are
      // additional actions.
      if (event == oeOnMouseUp) rc = AppendToOwner(field->Action, action);
      else rc = AppendToEvent(field->AA, event, action);
      // A field is calculated once, however many actions it runs for that.
      std::vector<CPDFBaseField*>& order = Doc().Form->CalcOrder;
      if (rc == 0 && event == oeOnCalc && std::find(order.begin(), order.end(), field) == order.end())
        order.push_back(field);
      break;
    }
    case otPageObj: {
      CPDFPage* page = objHandle >= 1 ? PageAt(objHandle - 1) : nullptr;
      if (!page || page->GetTypeCode() != DOCDRV::otPage) return SetError(NavErr::kInvalidObjectHandle, op);
      // A page runs actions only when it opens and closes; another event
      // names no page object that takes it.
      if (event != oeOnOpen && event != oeOnClose) return SetError(NavErr::kInvalidObjectHandle, op);
      rc = AppendToEvent(page->GetAdditionalActions(), event, action);
      break;
    }
    default:
      return SetError(NavErr::kInvalidObjectType, op);
  }
  return rc < 0 ? SetError(rc, op) : 0;
}

namespace {
// The chain an object owns; null for an action (whose chain is its own
// followers) and for objects without a chain (pages).
CPDFActionChain* OwnedChain(CPDFNavigation& nav, CPDFDocument& doc, CPDFBaseField* field, std::int32_t objType,
                            std::int32_t objHandle) {
  switch (objType) {
    case otBookmarkObj: {
      CPDFBookmark* bookmark = nav.Outlines ? nav.Outlines->At(objHandle) : nullptr;
      return bookmark ? &bookmark->Action : nullptr;
    }
    case otCatalogObj:
      return &nav.OpenAction;
    case otFieldObj:
      return field ? &field->Action : nullptr;
    case otPageLinkObj:
      return AnnotActions(AnnotAt(doc, objHandle)).Head;
    default:
      return nullptr;
  }
}
} // namespace

std::int32_t CPDF::FindObjectActions(const char* operation, std::int32_t objType, std::int32_t objHandle,
                                     std::vector<IAction*>& chain, CPDFActionList*& list, bool needList) {
  chain.clear();
  list = nullptr;
  CPDFNavigation& nav = Navigation();
  switch (objType) {
    case otActionObj: {
      IAction* action = nav.ActionAt(objHandle);
      if (!action) return SetError(NavErr::kInvalidObjectHandle, operation);
      action->CollectChain(chain);
      return 0;
    }
    case otBookmarkObj: {
      CPDFBookmark* bookmark = nav.Outlines ? nav.Outlines->At(objHandle) : nullptr;
      if (!bookmark) return SetError(NavErr::kInvalidObjectHandle, operation);
      bookmark->Action.Collect(chain);
      return 0;
    }
    case otCatalogObj:
      nav.OpenAction.Collect(chain);
      list = &nav.AdditionalActions;
      return 0;
    case otFieldObj: {
      CPDFBaseField* field = FieldAt(objHandle);
      if (!field) return SetError(NavErr::kInvalidFieldHandle, operation);
      field->Action.Collect(chain);
      list = &field->AA;
      return 0;
    }
    case otPageObj: {
      CPDFPage* page = objHandle >= 1 ? PageAt(objHandle - 1) : nullptr;
      if (!page) return SetError(NavErr::kInvalidObjectHandle, operation);
      list = page->AdditionalActions();
      if (!list && needList) return SetError(NavErr::kInvalidObjectHandle, operation);
      return 0;
    }
    case otPageLinkObj: {
      CPDFBaseAnnot* annot = AnnotAt(Doc(), objHandle);
      if (!IsLinkKind(annot)) return SetError(NavErr::kInvalidObjectHandle, operation);
      const TAnnotActions slots = AnnotActions(annot);
      if (slots.Head) slots.Head->Collect(chain);
      list = slots.List;
      return 0;
    }
    default:
      return SetError(NavErr::kInvalidActionIndex, operation);
  }
}

std::int32_t CPDF::GetObjActionCount(std::int32_t objType, std::int32_t objHandle) {
  // Annotations are counted as links; this object type has no actions.
  if (static_cast<std::uint32_t>(objType) > otPageLinkObj || objType == otAnnotationObj || !HasDocument()) return 0;
  std::vector<IAction*> chain;
  CPDFActionList* list;
  const std::int32_t rc = FindObjectActions("GetObjActionCount", objType, objHandle, chain, list, false);
  if (rc < 0) return rc;
  std::int32_t count = static_cast<std::int32_t>(chain.size());
  if (list) count += list->CountWritable();
  return count;
}

namespace {
// The action at a position of an object's enumeration, or null.
IAction* ActionAtPosition(const std::vector<IAction*>& chain, const CPDFActionList* list, std::int32_t index) {
  if (index < 0) return nullptr;
  if (index < static_cast<std::int32_t>(chain.size())) return chain[static_cast<std::size_t>(index)];
  index -= static_cast<std::int32_t>(chain.size());
  if (list && index < static_cast<std::int32_t>(list->Nodes().size()))
    return list->Nodes()[static_cast<std::size_t>(index)].Action;
  return nullptr;
}

// Single actions are read from links to pages only: any other annotation
// named as a link is a bad object here.
bool NamesOtherThanPageLink(CPDFDocument& doc, std::int32_t objType, std::int32_t objHandle) {
  if (objType != otPageLinkObj) return false;
  const CPDFBaseAnnot* annot = AnnotAt(doc, objHandle);
  return annot && annot->Type != atPageLink;
}
} // namespace

std::int32_t CPDF::GetActionHandle(std::int32_t objType, std::int32_t objHandle, std::int32_t actIndex) {
  if (static_cast<std::uint32_t>(objType) > otPageLinkObj || !HasDocument())
    return SetError(NavErr::kInvalidActionIndex, "GetActionHandle");
  std::vector<IAction*> chain;
  CPDFActionList* list;
  if (NamesOtherThanPageLink(Doc(), objType, objHandle))
    return SetError(NavErr::kInvalidObjectHandle, "GetActionHandle");
  const std::int32_t rc = FindObjectActions("GetActionHandle", objType, objHandle, chain, list, true);
  if (rc < 0) return rc;
  IAction* action = ActionAtPosition(chain, list, actIndex);
  return action ? action->Handle : SetError(NavErr::kInvalidActionIndex, "GetActionHandle");
}

std::int32_t CPDF::GetActionTypeEx(std::int32_t objType, std::int32_t objHandle, std::int32_t actIndex) {
  if (static_cast<std::uint32_t>(objType) > otPageLinkObj || !HasDocument())
    return SetError(NavErr::kInvalidActionIndex, "GetActionTypeEx");
  std::vector<IAction*> chain;
  CPDFActionList* list;
  if (NamesOtherThanPageLink(Doc(), objType, objHandle))
    return SetError(NavErr::kInvalidObjectHandle, "GetActionTypeEx");
  const std::int32_t rc = FindObjectActions("GetActionTypeEx", objType, objHandle, chain, list, true);
  if (rc < 0) return rc;
  IAction* action = ActionAtPosition(chain, list, actIndex);
  return action ? action->Type : SetError(NavErr::kInvalidActionIndex, "GetActionTypeEx");
}

std::int32_t CPDF::DeleteActionFromObjEx(std::int32_t objType, std::int32_t objHandle, std::int32_t actIndex) {
  const char* op = "DeleteActionFromObjEx";
  if (static_cast<std::uint32_t>(objType) > otPageLinkObj || !HasDocument())
    return SetError(NavErr::kInvalidActionIndex, op);
  std::vector<IAction*> chain;
  CPDFActionList* list;
  std::int32_t rc = FindObjectActions(op, objType, objHandle, chain, list, objType == otPageObj);
  if (rc < 0) return rc;
  const std::int32_t inChain = static_cast<std::int32_t>(chain.size());
  const std::int32_t listed = list ? static_cast<std::int32_t>(list->Nodes().size()) : 0;
  // A link without actions has nothing to take out, whatever the position.
  if (objType == otPageLinkObj && inChain + listed == 0) return 0;
  if (actIndex < 0 || actIndex >= inChain + listed) return SetError(NavErr::kInvalidActionIndex, op);
  if (actIndex < inChain) {
    IAction* action = chain[static_cast<std::size_t>(actIndex)];
    if (objType == otActionObj) {
      if (actIndex > 0) chain.front()->RemoveNext(action);  // an action cannot leave its own chain
    } else if (CPDFActionChain* owned = OwnedChain(Navigation(), Doc(), FieldAt(objHandle), objType, objHandle)) {
      owned->Remove(action);
    }
    return 0;
  }
  list->RemoveAt(actIndex - inChain);
  if (objType == otPageObj && list->IsEmpty()) PageAt(objHandle - 1)->DropAdditionalActions();
  return 0;
}

std::int32_t CPDF::DeleteActionFromObj(std::int32_t objType, std::int32_t actHandle, std::int32_t objHandle) {
  const char* op = "DeleteActionFromObj";
  CPDFNavigation* nav = HasDocument() ? &Navigation() : nullptr;
  IAction* action = nav ? nav->ActionAt(actHandle) : nullptr;
  if (!action) return SetError(NavErr::kInvalidActionHandle, op);
  // Annotations are named as links; other object types have no actions.
  if (static_cast<std::uint32_t>(objType) > otPageLinkObj || objType == otAnnotationObj) return -1;
  switch (objType) {
    case otActionObj: {
      IAction* follower = nav->ActionAt(objHandle);
      if (!follower) return SetError(NavErr::kInvalidObjectHandle, op);
      if (follower == action) return -1;
      action->RemoveNext(follower);
      return 0;
    }
    case otBookmarkObj: {
      CPDFBookmark* bookmark = nav->Outlines ? nav->Outlines->At(objHandle) : nullptr;
      if (!bookmark) return SetError(NavErr::kInvalidObjectHandle, op);
      bookmark->Action.Remove(action);
      return 0;
    }
    case otCatalogObj:
      nav->OpenAction.Remove(action);
      nav->AdditionalActions.RemoveAction(action);
      return 0;
    case otFieldObj: {
      CPDFBaseField* field = FieldAt(objHandle);
      if (!field) return SetError(NavErr::kInvalidFieldHandle, op);
      const bool calculated = field->AA.FindAction(oeOnCalc) != nullptr;
      field->Action.Remove(action);
      field->AA.RemoveAction(action);
      // A field that no longer calculates leaves the calculation order.
      if (calculated && !field->AA.FindAction(oeOnCalc)) {
        std::vector<CPDFBaseField*>& order = Doc().Form->CalcOrder;
        order.erase(std::remove(order.begin(), order.end(), field), order.end());
      }
      return 0;
    }
    case otPageObj: {
      CPDFPage* page = objHandle >= 1 ? PageAt(objHandle - 1) : nullptr;
      if (!page) return SetError(NavErr::kInvalidObjectHandle, op);
      if (CPDFActionList* list = page->AdditionalActions()) {
        list->RemoveAction(action);
        if (list->IsEmpty()) page->DropAdditionalActions();
      }
      return 0;
    }
    case otPageLinkObj: {
      CPDFBaseAnnot* annot = AnnotAt(Doc(), objHandle);
      if (!annot) return SetError(NavErr::kInvalidObjectHandle, op);
      if (!IsLinkKind(annot)) return -1;  // not a link: nothing to detach, nothing to report
      const TAnnotActions slots = AnnotActions(annot);
      if (slots.Head) slots.Head->Remove(action);
      if (slots.List) slots.List->RemoveAction(action);
      return 0;
    }
    default:
      return SetError(NavErr::kInvalidObjectHandle, op);
  }
}

} // namespace Tarvoni
