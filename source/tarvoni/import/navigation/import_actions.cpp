// Actions of import files: the types the engine has classes for, their
// /Next chains and the additional-actions dictionaries of their owners.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/pdf_file_spec.h"
#include "tarvoni/navigation/pdf_navigation.h"
#include "tarvoni/navigation/pdf_3d_view_action.h"
#include "tarvoni/navigation/pdf_rich_media_action.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

// /Next chains nest actions in actions; a hostile file can nest them
// without end, so the import stops at this depth.
constexpr int kMaxActionDepth = 64;
// Every action added to a chain is checked against the whole chain, so a
// /Next array of tens of thousands of actions would take minutes: the
// import keeps at most this many actions in one chain, far more than any
// viewer is asked to run.
constexpr std::size_t kMaxChainActions = 256;

struct TEventKey {
  const char* Key;
  std::int32_t Event;
};
constexpr TEventKey kAnnotEvents[] = {
    {"/U", oeOnMouseUp},      {"/E", oeOnMouseEnter},      {"/X", oeOnMouseExit}, {"/D", oeOnMouseDown},
    {"/Fo", oeOnFocus},       {"/Bl", oeOnBlur},           {"/PV", oeOnPageVisible},
    {"/PI", oeOnPageInVisible}, {"/PO", oeOnPageOpen},     {"/PC", oeOnPageClose},
};
constexpr TEventKey kFieldEvents[] = {{"/K", oeOnKeyStroke}, {"/F", oeOnFormat}, {"/C", oeOnCalc}, {"/V", oeOnValidate}};
constexpr TEventKey kCatalogEvents[] = {{"/WC", oeOnBeforeClosing}, {"/WS", oeOnBeforeSaving}, {"/DS", oeOnAfterSaving},
                                        {"/WP", oeOnBeforePrinting}, {"/DP", oeOnAfterPrinting}};
constexpr TEventKey kPageEvents[] = {{"/O", oeOnOpen}, {"/C", oeOnClose}};

template <std::size_t N>
std::int32_t FindEvent(const TEventKey (&table)[N], const CPDFParsedObj* entry) {
  for (const TEventKey& k : table)
    if (KeyIs(entry, k.Key)) return k.Event;
  return oeNoEvent;
}

// Named actions the engine writes, in the order of their codes.
constexpr const char* kNamedActions[] = {"/FirstPage",   "/LastPage",   "/NextPage",  "/PrevPage",     "/GoBack",
                                         "/Open",        "/Print",      "/GeneralInfo", "/FontsInfo",  "/SaveAs",
                                         "/SecurityInfo", "/FitPage",   "/FullScreen", "/DeletePages", "/Quit"};

// Relationship names of associated files as the writer takes them.
constexpr const char* kRelationships[] = {"Source", "Data", "Alternative", "Supplement", "EncryptedPayload",
                                          "FormData", "Schema", "Unspecified"};

} // namespace

bool CPDFFile::ReadText(CPDFParsedObj* node, DOCDRV::CString& out) {
  CPDFParsedObj* value = Target(node, false);
  if (!value || value->Type() != potString) return false;
  auto* s = static_cast<CPDFParsedString*>(value);
  SetTextBytes(s->Data, s->Data ? s->Length : 0, out);
  return true;
}

void CPDFFile::SetTextBytes(const std::uint8_t* data, std::uint32_t n, DOCDRV::CString& out) {
  // UTF-16 only with an even number of bytes: read as UTF-16, an odd text
  // would lose its last byte; as 8-bit text it keeps every byte.
  const bool utf16 =
      n >= 2 && n % 2 == 0 && ((data[0] == 0xFE && data[1] == 0xFF) || (data[0] == 0xFF && data[1] == 0xFE));
  if (!utf16 && m_TextDecoder && n > 0) {
    std::uint16_t* units = nullptr;
    std::uint32_t capacity = 0;
    const std::int32_t count = m_TextDecoder(data, n, &units, &capacity);
    const std::int32_t rc = count < 0 ? count : out.SetUnicode(units, static_cast<std::uint32_t>(count));
    std::free(units);
    if (rc < 0) Raise(ERR_OUT_OF_MEMORY);
    return;
  }
  const std::int32_t rc = out.SetValue(data, n, utf16 ? DOCDRV::CString::kUnicode : DOCDRV::CString::kPDFDoc);
  if (rc < 0) Raise(ERR_OUT_OF_MEMORY);
}

bool CPDFFile::ReadScript(CPDFParsedObj* node, DOCDRV::CString& out) {
  CPDFParsedObj* js = Target(node, false);
  if (!js || js->Type() != potStream || node->Type() != potReference) return ReadText(js, out);
  std::vector<std::uint8_t> data;
  const auto* jsRef = static_cast<CPDFParsedRef*>(node);
  const TObjIdent ident{jsRef->ObjNum, jsRef->Gen & 0xFFFFu};
  const std::int64_t size = GetStreamData(ident, static_cast<CPDFParsedDict*>(js), data);
  if (size == ERR_OUT_OF_MEMORY) Raise(ERR_OUT_OF_MEMORY);
  if (size > 0) SetTextBytes(data.data(), static_cast<std::uint32_t>(data.size()), out);
  return size > 0;
}

void CPDFFile::WarnOnce(std::uint32_t bit, int line, const char* message, std::int64_t objNum) {
  if (m_WarnedOnce & bit) return;
  m_WarnedOnce |= bit;
  Warn(line, message, objNum);
}

void CPDFFile::AddExtraEntry(CPDFParsedObj* entry, DOCDRV::CBaseObject& object) {
  CopyValue(entry, &object, nullptr, entry->Key, entry->KeyLength(), 1);
}

IAction* CPDFFile::ImportAction(CPDFParsedObj* node, int depth) {
  if (!node) return nullptr;
  if (depth > kMaxActionDepth) {
    WarnOnce(0x1, __LINE__, "Actions are nested too deeply, the deeper ones are not imported!", -1);
    return nullptr;
  }
  CPDFParsedRef* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (ref) {
    if (DOCDRV::CBaseObject* known = GetRefObject(ref))
      return known->GetTypeCode() == DOCDRV::otAction ? static_cast<IAction*>(known) : nullptr;
  }
  CPDFParsedDict* dict = AsDict(Target(node, false));
  if (!dict || !dict->First) return nullptr;
  const char* type = AsName(Target(FindKey(dict->First, "/S", 2), false));
  if (!type) return nullptr;
  return ImportActionOfType(ref, dict, type, depth);
}

IAction* CPDFFile::ImportActionOfType(CPDFParsedRef* ref, CPDFParsedDict* dict, const char* type, int depth) {
  CPDFNavigation& nav = m_Engine.Doc().Navigation;
  const std::int64_t objNum = ref ? static_cast<std::int64_t>(ref->ObjNum) : -1;
  auto find = [dict](const char* key) { return FindKey(dict->First, key, static_cast<std::uint32_t>(std::strlen(key))); };
  IAction* action = nullptr;
  // Keys the class writes itself; every other key but /S, /Type and /Next
  // is kept as an extra entry.
  const char* const* own = nullptr;
  if (std::strcmp(type, "/GoTo") == 0) {
    // A link to a page that was not imported leads nowhere: the action is
    // left out rather than written with a dangling page.
    const std::uint32_t leftOut = m_DestsLeftOut;
    IDestination* dest = ImportDest(find("/D"), false);
    if (!dest) {
      // One without any destination is dropped quietly.
      if (m_DestsLeftOut != leftOut)
        Warn(__LINE__, "A go-to action leads to a page that was not imported, it is dropped!", objNum);
      return nullptr;
    }
    auto& a = nav.AddAction<CPDFGoToAction>();
    a.Dest = dest;
    static const char* const keys[] = {"/D", "/SD", nullptr};
    own = keys;
    action = &a;
  } else if (std::strcmp(type, "/GoToR") == 0) {
    auto& a = nav.AddAction<CPDFGoToRAction>();
    a.Dest = ImportDest(find("/D"), true);
    a.FileSpec = ImportFileSpec(find("/F"));
    if (CPDFParsedObj* w = Target(find("/NewWindow"), false)) a.NewWindow = AsBool(w, false) ? 1 : 0;
    static const char* const keys[] = {"/D", "/F", "/NewWindow", "/SD", nullptr};
    own = keys;
    action = &a;
  } else if (std::strcmp(type, "/GoToE") == 0) {
    auto& a = nav.AddAction<CPDFGoToEAction>();
    a.Dest = ImportDest(find("/D"), true);
    a.FileSpec = ImportFileSpec(find("/F"));
    if (CPDFParsedObj* w = Target(find("/NewWindow"), false)) a.NewWindow = AsBool(w, false) ? 1 : 0;
    ImportGoToETarget(find("/T"), a.Target);
    static const char* const keys[] = {"/D", "/F", "/NewWindow", "/T", nullptr};
    own = keys;
    action = &a;
  } else if (std::strcmp(type, "/URI") == 0) {
    auto* uri = static_cast<CPDFParsedString*>(Target(find("/URI"), false));
    if (!uri || uri->Type() != potString) return nullptr;
    auto& a = nav.AddAction<CPDFURIAction>();
    if (a.URI.SetValue(uri->Data, uri->Data ? uri->Length : 0, DOCDRV::CString::kRawBytes) < 0) Raise(ERR_OUT_OF_MEMORY);
    a.IsMap = AsBool(Target(find("/IsMap"), false), false);
    static const char* const keys[] = {"/URI", "/IsMap", nullptr};
    own = keys;
    action = &a;
  } else if (std::strcmp(type, "/Named") == 0) {
    auto& a = nav.AddAction<CPDFNamedAction>();
    CPDFParsedObj* n = Target(find("/N"), false);
    std::string name = AsName(n) ? AsName(n) : "";
    // Some writers give the name as a string: it is read as the name it
    // spells rather than left to the action's first code, which would send
    // the reader to the first page where the file asked for another step.
    if (n && n->Type() == potString) {
      const auto* s = static_cast<const CPDFParsedString*>(n);
      if (s->Data) name = "/" + std::string(reinterpret_cast<const char*>(s->Data), s->Length);
    }
    // Any other value leaves the action as it was made.
    if (name.size() > 1) {
      std::int32_t code = naUserDefined;
      for (std::int32_t i = 0; i <= naQuit; ++i)
        if (name == kNamedActions[i]) code = i;
      a.Code = code;
      // A viewer's own name is kept as it is.
      if (code == naUserDefined) a.Name = name.substr(1);
    }
    static const char* const keys[] = {"/N", nullptr};
    own = keys;
    action = &a;
  } else if (std::strcmp(type, "/JavaScript") == 0) {
    // Scripts come along only when the caller asks for them.
    if (!(ImportFlags & ifJSActions)) return nullptr;
    auto& a = nav.AddAction<CPDFJavaScriptAction>();
    ReadScript(find("/JS"), a.Script);
    static const char* const keys[] = {"/JS", nullptr};
    own = keys;
    action = &a;
  } else if (std::strcmp(type, "/Launch") == 0) {
    auto& a = nav.AddAction<CPDFLaunchAction>();
    a.FileSpec = ImportFileSpec(find("/F"));
    if (CPDFParsedObj* w = Target(find("/NewWindow"), false)) a.NewWindow = AsBool(w, false) ? 1 : 0;
    if (CPDFParsedDict* win = AsDict(Target(find("/Win"), false))) {
      if (win->First) {
        a.Win = new TWinLaunchParams();
        ReadText(FindKey(win->First, "/F", 2), a.Win->File);
        ReadText(FindKey(win->First, "/D", 2), a.Win->Directory);
        ReadText(FindKey(win->First, "/O", 2), a.Win->Operation);
        ReadText(FindKey(win->First, "/P", 2), a.Win->Params);
      }
    }
    static const char* const keys[] = {"/F", "/NewWindow", "/Win", nullptr};
    own = keys;
    action = &a;
  } else if (std::strcmp(type, "/ImportData") == 0) {
    auto& a = nav.AddAction<CPDFImportDataAction>();
    a.FileSpec = ImportFileSpec(find("/F"));
    static const char* const keys[] = {"/F", nullptr};
    own = keys;
    action = &a;
  } else if (std::strcmp(type, "/SetOCGState") == 0) {
    auto& a = nav.AddAction<CPDFSetOCGStateAction>();
    ImportOCGStates(find("/State"), a.States);
    if (CPDFParsedObj* p = Target(find("/PreserveRB"), false)) a.PreserveRB = AsBool(p, true);
    static const char* const keys[] = {"/State", "/PreserveRB", nullptr};
    own = keys;
    action = &a;
  } else if (std::strcmp(type, "/GoTo3DView") == 0) {
    // The view change goes to a 3D annotation; one that names none would
    // do nothing and make the file invalid.
    CPDFParsedObj* ta = find("/TA");
    CPDFParsedDict* target = ta && ta->Type() == potReference ? AsDict(Target(ta, false)) : nullptr;
    if (!target || !NameIs(Target(FindKey(target->First, "/Subtype", 8), false), "/3D")) {
      Warn(__LINE__, "A 3D view change names no 3D annotation, it is not imported!", objNum);
      return nullptr;
    }
    auto& a = nav.AddAction<CPDFGoTo3DViewAction>();
    ImportActionTarget(ta, a);
    CPDFParsedObj* v = Target(find("/V"), false);
    if (AsDict(v)) {
      a.View = Import3DView(find("/V"));
      if (!a.View) a.NamedView = "D";
    } else if (AsName(v) && AsName(v)[1]) {
      a.NamedView = AsName(v) + 1;
    } else if (v && v->Type() == potString) {
      ReadText(v, a.ViewText);
    } else if (v && v->Type() == potInteger && AsInt(v) >= 0) {
      a.ViewIndex = AsInt(v);
    } else {
      // No view, or one that names none: the default view.
      a.NamedView = "D";
    }
    static const char* const keys[] = {"/TA", "/V", nullptr};
    own = keys;
    action = &a;
  } else if (std::strcmp(type, "/RichMediaExecute") == 0) {
    // The command goes to a rich-media annotation; one that names none
    // would do nothing and make the file invalid.
    CPDFParsedObj* ta = find("/TA");
    CPDFParsedDict* target = ta && ta->Type() == potReference ? AsDict(Target(ta, false)) : nullptr;
    if (!target || !NameIs(Target(FindKey(target->First, "/Subtype", 8), false), "/RichMedia")) {
      Warn(__LINE__, "A rich-media command names no rich-media annotation, it is not imported!", objNum);
      return nullptr;
    }
    auto& a = nav.AddAction<CPDFRichMediaExecAction>();
    ImportActionTarget(ta, a);
    // The instance: one object with the instance of the annotation's
    // content, whichever is read first; a value that is no instance stays
    // a copy.
    if (CPDFParsedObj* ti = find("/TI"); ti && ti->Type() == potReference) {
      a.Instance = ImportRichMediaInstance(ti);
      if (!a.Instance) a.Instance = GetRefObject(ti);
      if (!a.Instance) a.Instance = ImportReferenced(static_cast<CPDFParsedRef*>(ti), DOCDRV::otUnknownObj, 0);
    }
    if (CPDFParsedDict* cmd = AsDict(Target(find("/CMD"), false))) {
      for (CPDFParsedObj* k = cmd->First; k; k = k->Next) {
        if (!k->Key || KeyIs(k, "/Type")) continue;
        if (KeyIs(k, "/C")) ReadText(k, a.Command.Command);
        else AddExtraEntry(k, a.Command);
      }
    }
    static const char* const keys[] = {"/TA", "/TI", "/CMD", nullptr};
    own = keys;
    action = &a;
  } else {
    action = ImportFormOrMediaAction(ref, dict, type, own);
    if (!action) return nullptr;
  }
  // Recorded before the chain is read: a /Next that leads back here finds
  // this action and ends the chain.
  if (ref) SetRefObject(ref, action);
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/S") || KeyIs(e, "/Type")) continue;
    if (KeyIs(e, "/Next")) {
      ImportNextActions(e, *action, depth + 1);
      continue;
    }
    bool handled = false;
    for (const char* const* k = own; k && *k && !handled; ++k) handled = KeyIs(e, *k);
    if (!handled) AddExtraEntry(e, *action);
  }
  return action;
}

void CPDFFile::ImportActionTarget(CPDFParsedObj* node, IAction& action, bool needed) {
  if (!node || node->Type() != potReference) return;
  // The annotation is imported with its page; an action read before it
  // gets it once the page's annotations are in, and one that needs it is
  // not written until then: without its target it would be invalid.
  if (DOCDRV::CBaseObject* known = GetRefObject(node)) {
    if (!SetActionTarget(action, known, kNoName) && needed) action.ClearUsed();
    return;
  }
  m_PendingActionTargets.push_back({&action, static_cast<CPDFParsedRef*>(node)->ObjNum, kNoName});
  if (needed) action.ClearUsed();
}

void CPDFFile::ImportNextActions(CPDFParsedObj* node, IAction& owner, int depth) {
  CPDFParsedObj* value = Target(node, false);
  if (!value) return;
  // The actions whose chains are being read: a /Next that leads back to
  // one of them closes a loop, which is cut where it closes.
  m_OpenActions.push_back(&owner);
  struct TPop {
    std::vector<IAction*>& List;
    ~TPop() { List.pop_back(); }
  } pop{m_OpenActions};
  std::vector<IAction*> chain;
  owner.CollectChain(chain);
  std::size_t length = chain.size();
  bool cut = false;
  auto append = [&](CPDFParsedObj* element) {
    const std::int32_t objNum = element->Type() == potReference ? static_cast<CPDFParsedRef*>(element)->ObjNum : -1;
    IAction* next = ImportAction(element, depth);
    if (!next) return;
    bool open = false;
    for (const IAction* a : m_OpenActions) open = open || a == next;
    chain.clear();
    if (!open) next->CollectChain(chain);
    if (!open && length + chain.size() > kMaxChainActions) {
      if (!cut) Warn(__LINE__, "An action chain holds too many actions, it is cut!", objNum);
      cut = true;
      return;
    }
    if (open || !owner.AddNext(next))
      Warn(__LINE__, "An action chain leads back to an action of the chain, the loop is cut!", objNum);
    else
      length += chain.size();
  };
  if (CPDFParsedArray* array = AsArray(value)) {
    for (CPDFParsedObj* e = array->First; e && !cut; e = e->Next) append(e);
  } else if (AsDict(value)) {
    append(node);
  }
}

void CPDFFile::ImportTriggerEvents(CPDFParsedObj* node, std::int32_t ownerType, CPDFActionList& list) {
  if (!list.IsEmpty()) return;
  CPDFParsedDict* dict = AsDict(Target(node, false));
  if (!dict) return;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    std::int32_t event = oeNoEvent;
    switch (ownerType) {
      case DOCDRV::otAnnotation: event = FindEvent(kAnnotEvents, e); break;
      case DOCDRV::otCatalog: event = FindEvent(kCatalogEvents, e); break;
      case DOCDRV::otPage: event = FindEvent(kPageEvents, e); break;
      default:
        event = FindEvent(kFieldEvents, e);
        if (event == oeNoEvent) event = FindEvent(kAnnotEvents, e);
        break;
    }
    if (event == oeNoEvent) {
      Warn(__LINE__, "Unknown trigger event!", -1);
      continue;
    }
    if (IAction* action = ImportAction(e, 0)) list.AddAction(event, action);
  }
}

bool CPDFFile::IsFileIdentifier(CPDFParsedObj* node) {
  // The two strings of the referenced file's own /ID: what is shorter than
  // such an identifier, or not a pair, identifies no file.
  constexpr std::uint32_t kMinIdentifierBytes = 16;
  CPDFParsedArray* pair = AsArray(Target(node, false));
  CPDFParsedObj* first = pair ? pair->First : nullptr;
  if (!first || !first->Next || first->Next->Next) return false;
  for (CPDFParsedObj* part : {first, first->Next}) {
    CPDFParsedObj* value = Target(part, false);
    if (!value || value->Type() != potString || static_cast<CPDFParsedString*>(value)->Length < kMinIdentifierBytes)
      return false;
  }
  return true;
}

std::vector<IPDFFileSpec*> CPDFFile::ReadFileSpecList(CPDFParsedObj* node, const char* unreadable) {
  std::vector<IPDFFileSpec*> specs;
  CPDFParsedArray* array = AsArray(Target(node, false));
  for (CPDFParsedObj* file = array ? array->First : nullptr; file; file = file->Next) {
    try {
      // A file named twice is listed once.
      IPDFFileSpec* spec = ImportFileSpec(file);
      if (spec && std::find(specs.begin(), specs.end(), spec) == specs.end()) specs.push_back(spec);
    } catch (const DOCDRV::CDrvException& e) {
      if (IsFatalError(e.Code())) throw;
      Warn(__LINE__, unreadable, -1);
    }
  }
  return specs;
}

IPDFFileSpec* CPDFFile::ImportFileSpec(CPDFParsedObj* node) {
  if (!node) return nullptr;
  CPDFParsedRef* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (ref) {
    if (DOCDRV::CBaseObject* known = GetRefObject(ref))
      return known->GetTypeCode() == DOCDRV::otFileSpec ? static_cast<IPDFFileSpec*>(known) : nullptr;
  }
  CPDFParsedObj* value = Target(node, false);
  if (!value) return nullptr;
  CPDFNavigation& nav = m_Engine.Doc().Navigation;
  if (value->Type() == potString) {
    IPDFFileSpec& spec = nav.AddFileSpec(true);
    ReadText(value, spec.FileName);
    return &spec;
  }
  CPDFParsedDict* dict = AsDict(value);
  if (!dict || !dict->First) return nullptr;
  IPDFFileSpec& spec = nav.AddFileSpec(false);
  if (ref) SetRefObject(ref, &spec);
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/Type")) continue;
    if (KeyIs(e, "/F")) {
      ReadText(e, spec.FileName);
    } else if (KeyIs(e, "/UF")) {
      ReadText(e, spec.UnicodeName);
    } else if (KeyIs(e, "/Desc")) {
      ReadText(e, spec.Description);
    } else if (KeyIs(e, "/FS")) {
      spec.IsURL = NameIs(Target(e, false), "/URL");
      if (!spec.IsURL) AddExtraEntry(e, spec);
    } else if (KeyIs(e, "/AFRelationship")) {
      const char* name = AsName(Target(e, false));
      for (const char* r : kRelationships)
        if (name && std::strcmp(name + 1, r) == 0) spec.Relationship = r;
    } else if (KeyIs(e, "/DOS") || KeyIs(e, "/Mac") || KeyIs(e, "/Unix")) {
      std::unique_ptr<DOCDRV::CString>& name = KeyIs(e, "/DOS") ? spec.DOS : KeyIs(e, "/Mac") ? spec.Mac : spec.Unix;
      name = std::make_unique<DOCDRV::CString>();
      ReadText(e, *name);
    } else if (KeyIs(e, "/V")) {
      CPDFParsedObj* v = Target(e, false);
      if (v && v->Type() == potBool) spec.Volatile = AsBool(v, false);
      else AddExtraEntry(e, spec);
    } else if (KeyIs(e, "/EF")) {
      ImportEmbeddedFiles(e, spec);
    } else if (KeyIs(e, "/RF")) {
      ImportRelatedFiles(e, spec);
    } else if (KeyIs(e, "/CI")) {
      // The values of a portable collection's columns for this file.
      if (!spec.CI) spec.CI = ImportColItem(e);
    } else if (KeyIs(e, "/Thumb")) {
      // The file's thumbnail is an image of the document like any other;
      // one that cannot be read leaves the description without it.
      try {
        if (!spec.Thumb) spec.Thumb = ImportImage(e, 0);
      } catch (const DOCDRV::CDrvException& ex) {
        if (IsFatalError(ex.Code())) throw;
        Warn(__LINE__, "The thumbnail of a file specification cannot be imported, it is left out!", -1);
      }
    } else if (KeyIs(e, "/ID")) {
      if (IsFileIdentifier(e)) AddExtraEntry(e, spec);
    } else {
      AddExtraEntry(e, spec);
    }
  }
  // The writer needs a file name; a file entry with only /UF takes it.
  if (spec.FileName.IsEmpty() && !spec.UnicodeName.IsEmpty() && spec.UnicodeName.CopyTo(spec.FileName) < 0)
    Raise(ERR_OUT_OF_MEMORY);
  return &spec;
}

void CPDFFile::ImportEmbeddedFiles(CPDFParsedObj* node, IPDFFileSpec& spec) {
  CPDFParsedDict* ef = AsDict(Target(node, false));
  if (!ef) return;
  for (CPDFParsedObj* k = ef->First; k; k = k->Next) {
    if (!k->Key || KeyIs(k, "/Type")) continue;
    CPDFEmbFile* file = ImportEmbeddedFile(k);
    if (!file) continue;
    if (KeyIs(k, "/F") && !spec.EmbeddedFile) spec.EmbeddedFile = file;
    else spec.MoreFiles.push_back({std::string(k->Key + 1, k->KeyLength() - 1), file});
  }
  // Without a stream under /F the first one stands for the file (what
  // the engine hands out of it), written back under its own key.
  if (!spec.EmbeddedFile && !spec.MoreFiles.empty()) {
    spec.EmbeddedFile = spec.MoreFiles.front().File;
    spec.EmbeddedFileKey = spec.MoreFiles.front().Key;
    spec.MoreFiles.erase(spec.MoreFiles.begin());
  }
}

void CPDFFile::ImportRelatedFiles(CPDFParsedObj* node, IPDFFileSpec& spec) {
  CPDFParsedDict* rf = AsDict(Target(node, false));
  if (!rf) return;
  for (CPDFParsedObj* k = rf->First; k; k = k->Next) {
    if (!k->Key) continue;
    TRelatedFiles& group = spec.RelatedFiles.emplace_back();
    group.Key.assign(k->Key + 1, k->KeyLength() - 1);
    CPDFParsedArray* pairs = AsArray(Target(k, false));
    // Pairs of a file name and its stream; an incomplete last pair or one
    // whose stream cannot be read ends the list.
    for (CPDFParsedObj* name = pairs ? pairs->First : nullptr; name && name->Next; name = name->Next->Next) {
      CPDFEmbFile* file = ImportEmbeddedFile(name->Next);
      if (!file) break;
      TRelatedFiles::TEntry& entry = group.Files.emplace_back();
      ReadText(name, entry.Name);
      entry.File = file;
    }
  }
}

void CPDFFile::ImportGoToETarget(CPDFParsedObj* node, CPDFGoToETarged& target) {
  CPDFGoToETarged* step = &target;
  std::unordered_set<const CPDFParsedObj*> seen;
  for (int depth = 0; step; ++depth) {
    CPDFParsedDict* t = AsDict(Target(node, false));
    if (!t) return;
    seen.insert(t);
    step->SetUsed();
    CPDFParsedObj* next = nullptr;
    for (CPDFParsedObj* e = t->First; e; e = e->Next) {
      CPDFParsedObj* value = Target(e, false);
      const bool index = value && value->Type() == potInteger;
      const bool text = value && value->Type() == potString;
      // The target's own keys with a value of another type mean nothing
      // and are left out, not copied: a copy would name a wrong target.
      if (KeyIs(e, "/R")) {
        if (AsName(value)) step->IsChild = NameIs(value, "/C");
      } else if (KeyIs(e, "/N")) {
        if (text) ReadText(e, step->N);
      } else if (KeyIs(e, "/P")) {
        if (index) step->PIndex = AsInt(value);
        else if (text) ReadText(e, step->PName);
      } else if (KeyIs(e, "/A")) {
        if (index) step->AIndex = AsInt(value);
        else if (text) ReadText(e, step->AName);
      } else if (KeyIs(e, "/T")) {
        // A target that leads back to one of the path is a loop: it ends there.
        if (!AsDict(value)) continue;
        if (seen.count(AsDict(value))) Warn(__LINE__, "Embedded go-to targets form a loop, it is cut!", -1);
        else next = e;
      } else {
        AddExtraEntry(e, *step);
      }
    }
    if (!next) return;
    if (depth + 1 >= CPDFGoToETarged::kMaxDepth) {
      Warn(__LINE__, "An embedded go-to target is nested too deeply, the deeper steps are left out!", -1);
      return;
    }
    step->T = std::make_unique<CPDFGoToETarged>();
    step = step->T.get();
    node = next;
  }
}

} // namespace Tarvoni
