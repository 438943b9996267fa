// Document-level JavaScript after it was added: renaming and changing the
// scripts of the JavaScript name tree, reading them back (also the script
// of any JavaScript action an object triggers) and stripping scripts.
#include <cstdint>
#include <memory>

#include "tarvoni/annotations/media/pdf_media_annots.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/api/cpdf_navigation.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/forms/pdf_base_field.h"

namespace Tarvoni {

namespace {

// Hands out a stored text: 8-bit text that is not UTF-16 is narrowed to the
// 8-bit code page first, so the caller sees one of the two forms only.
const void* TextOut(DOCDRV::CString& text, bool narrow, std::int32_t* length, std::int32_t* unicode) {
  if (narrow && !text.IsUnicode()) text.ToAnsi();
  const char* ansi = nullptr;
  const std::uint16_t* wide = nullptr;
  const std::uint32_t count = text.GetBuffer(ansi, wide);
  if (length) *length = static_cast<std::int32_t>(count);
  if (unicode) *unicode = text.IsUnicode() ? 1 : 0;
  if (text.IsUnicode()) return wide;
  return ansi ? static_cast<const void*>(ansi) : static_cast<const void*>("");
}

CPDFJavaScriptAction* AsScript(IAction* action) noexcept {
  return action && action->Type == atJavaScript ? static_cast<CPDFJavaScriptAction*>(action) : nullptr;
}

} // namespace

CPDFNameTree* CPDF::ScriptTree(const char* operation, std::int32_t handle) {
  CPDFNameTree* tree = HasDocument() ? Navigation().NameTrees.Find(ntJavaScript) : nullptr;
  if (!tree || static_cast<std::uint32_t>(handle) >= static_cast<std::uint32_t>(tree->Count())) {
    SetError(EngineErr::kInvalidHandle, operation);
    return nullptr;
  }
  return tree;
}

// ------------------------------------------------------------- changes

std::int32_t CPDF::ChangeJavaScriptNameA(std::int32_t handle, const char* name) {
  const char* op = "ChangeJavaScriptName";
  if (!name || !*name) return SetError(NavErr::kNullString, op);
  CPDFNameTree* tree = ScriptTree(op, handle);
  if (!tree) return EngineErr::kInvalidHandle;
  return NavCall(op, [&]() {
    DOCDRV::CString key;
    StoreNavText(key, name, nullptr);
    CPDFNameTree::TEntry& entry = tree->At(handle);
    if (key.IsUnicode()) tree->SetKeyW(entry, key.Units(), key.Length());
    else tree->SetKey(entry, key.Bytes(), key.Length(), key.Class());
    return 0;
  });
}

std::int32_t CPDF::ChangeJavaScriptNameW(std::int32_t handle, const std::uint16_t* name) {
  const char* op = "ChangeJavaScriptName";
  if (!name || !*name) return SetError(NavErr::kNullString, op);
  CPDFNameTree* tree = ScriptTree(op, handle);
  if (!tree) return EngineErr::kInvalidHandle;
  return NavCall(op, [&]() {
    tree->SetKeyW(tree->At(handle), name, NavTextLength(name));
    return 0;
  });
}

std::int32_t CPDF::ChangeJavaScriptA(std::int32_t handle, const char* script) {
  const char* op = "ChangeJavaScript";
  CPDFNameTree* tree = ScriptTree(op, handle);
  if (!tree) return EngineErr::kInvalidHandle;
  CPDFJavaScriptAction* action = AsScript(static_cast<IAction*>(tree->At(handle).Value));
  if (!action) return SetError(NavErr::kNotJavaScript, op);
  // An empty script keeps the old one: an action without script is invalid.
  if (!script || !*script) return 0;
  return NavCall(op, [&]() {
    StoreNavText(action->Script, script, nullptr);
    return 0;
  });
}

std::int32_t CPDF::ChangeJavaScriptW(std::int32_t handle, const std::uint16_t* script) {
  const char* op = "ChangeJavaScript";
  CPDFNameTree* tree = ScriptTree(op, handle);
  if (!tree) return EngineErr::kInvalidHandle;
  CPDFJavaScriptAction* action = AsScript(static_cast<IAction*>(tree->At(handle).Value));
  if (!action) return SetError(NavErr::kNotJavaScript, op);
  return NavCall(op, [&]() {
    NavCheck(action->Script.SetUnicode(script, script ? NavTextLength(script) : 0));
    return 0;
  });
}

// ------------------------------------------------------------- reading

const void* CPDF::GetJavaScriptName(std::int32_t handle, std::int32_t* length, std::int32_t* unicode) {
  CPDFNameTree* tree = ScriptTree("GetJavaScriptName", handle);
  if (!tree) return nullptr;
  return TextOut(tree->At(handle).Key, false, length, unicode);
}

const void* CPDF::GetJavaScript(std::int32_t handle, std::int32_t* length, std::int32_t* unicode) {
  CPDFNameTree* tree = ScriptTree("GetJavaScript", handle);
  if (!tree) return nullptr;
  CPDFJavaScriptAction* action = AsScript(static_cast<IAction*>(tree->At(handle).Value));
  if (!action) {
    SetError(NavErr::kNotJavaScript, "GetJavaScript");
    return nullptr;
  }
  return TextOut(action->Script, true, length, unicode);
}

const void* CPDF::GetJavaScriptEx(const char* name, std::int32_t* length, std::int32_t* unicode) {
  const char* op = "GetJavaScriptEx";
  if (!name || !*name) {
    SetError(NavErr::kNullString, op);
    return nullptr;
  }
  if (length) *length = 0;
  CPDFNameTree* tree = HasDocument() ? Navigation().NameTrees.Find(ntJavaScript) : nullptr;
  if (!tree) return nullptr;
  // The name is read like the names of added scripts (UTF-8 when the
  // graphics-state flag says so); keys compare by their characters.
  DOCDRV::CString key;
  const std::int32_t rc = NavCall(op, [&]() {
    StoreNavText(key, name, nullptr);
    return 0;
  });
  if (rc < 0) return nullptr;
  const std::int32_t index = tree->IndexOf(key);
  CPDFJavaScriptAction* action = index >= 0 ? AsScript(static_cast<IAction*>(tree->At(index).Value)) : nullptr;
  return action ? TextOut(action->Script, true, length, unicode) : nullptr;
}

const void* CPDF::GetJavaScriptAction(std::int32_t handle, std::int32_t* length, std::int32_t* unicode) {
  IAction* action = HasDocument() ? Navigation().ActionAt(handle) : nullptr;
  if (!action) {
    SetError(EngineErr::kInvalidHandle, "GetJavaScriptAction");
    return nullptr;
  }
  if (length) *length = 0;
  if (unicode) *unicode = 0;
  CPDFJavaScriptAction* script = AsScript(action);
  if (!script) {
    SetError(NavErr::kNotJavaScript, "GetJavaScriptAction");
    return nullptr;
  }
  return TextOut(script->Script, true, length, unicode);
}

const void* CPDF::GetJavaScriptAction2(std::int32_t objType, std::int32_t objHandle, std::int32_t actIndex,
                                       std::int32_t* length, std::int32_t* unicode, std::int32_t* objEvent) {
  const char* op = "GetJavaScriptAction2";
  if (length) *length = 0;
  if (unicode) *unicode = 0;
  if (objEvent) *objEvent = oeOnMouseUp;
  if (objType == otAnnotationObj || static_cast<std::uint32_t>(objType) > otPageLinkObj) {
    SetError(NavErr::kInvalidActionIndex, op);
    return nullptr;
  }
  if (!HasDocument()) {
    SetError(NavErr::kInvalidObjectHandle, op);
    return nullptr;
  }
  std::vector<IAction*> chain;
  CPDFActionList* list = nullptr;
  // Pages are selected only when they have additional actions.
  if (FindObjectActions(op, objType, objHandle, chain, list, objType == otPageObj) < 0) return nullptr;
  std::int32_t index = actIndex;
  IAction* found = nullptr;
  std::int32_t event = oeOnMouseUp;
  if (index >= 0) {
    if (index < static_cast<std::int32_t>(chain.size())) found = chain[static_cast<std::size_t>(index)];
    index -= static_cast<std::int32_t>(chain.size());
    if (!found && list && index < static_cast<std::int32_t>(list->Nodes().size())) {
      const CPDFActionList::TNode& node = list->Nodes()[static_cast<std::size_t>(index)];
      found = node.Action;
      event = node.Event;
    }
  }
  if (!found) {
    SetError(NavErr::kInvalidActionIndex, op);
    return nullptr;
  }
  CPDFJavaScriptAction* script = AsScript(found);
  if (!script) {
    SetError(NavErr::kNotJavaScript, op);
    return nullptr;
  }
  if (objEvent) *objEvent = event;
  return TextOut(script->Script, true, length, unicode);
}

// ------------------------------------------------------------ stripping

void CPDF::DeleteJavaScripts(bool delJavaScriptActions) {
  if (!HasDocument()) return;
  CPDFNavigation& nav = Navigation();
  if (CPDFNameTree* tree = nav.NameTrees.Find(ntJavaScript)) nav.NameTrees.Delete(tree);
  if (!delJavaScriptActions) return;
  // Only the head of a chain is tested; the actions stay in the action list
  // so that their handles keep their meaning.
  nav.AdditionalActions = CPDFActionList{};
  if (AsScript(nav.OpenAction)) nav.OpenAction = nullptr;
  for (std::int32_t i = 0; i < PageCount(); ++i)
    if (CPDFPage* page = PageAt(i)) page->DropAdditionalActions();
  if (nav.Outlines)
    for (std::int32_t i = 0; i < nav.Outlines->Count(); ++i) {
      CPDFBookmark* bookmark = nav.Outlines->At(i);
      if (AsScript(bookmark->Action)) bookmark->Action = nullptr;
    }
  CPDFDocument& doc = Doc();
  // Links lose a script they run on a click; screen annotations and form
  // fields also their whole additional-actions lists.
  for (const std::unique_ptr<CPDFBaseAnnot>& annot : doc.Annots) {
    if (auto* link = dynamic_cast<CPDFLinkAnnot*>(annot.get())) {
      if (AsScript(link->Action)) link->Action = nullptr;
    } else if (auto* screen = dynamic_cast<CPDFScreenAnnot*>(annot.get())) {
      if (AsScript(screen->Action)) screen->Action = nullptr;
      screen->AA = CPDFActionList{};
    }
  }
  if (doc.Form) {
    for (const std::unique_ptr<CPDFBaseField>& field : doc.Form->Fields) {
      if (AsScript(field->Action)) field->Action = nullptr;
      field->AA = CPDFActionList{};
    }
    // The calculation order stays: it is written only for fields that
    // still calculate, and a calculate action given again finds its place.
  }
}

} // namespace Tarvoni
