// Actions of import files that name form fields (hide, reset-form,
// submit-form), play media (movie, rendition, sound), follow article
// threads or change the page with a transition; the links from actions to
// objects imported after them.
#include <cstring>
#include <string>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/forms/pdf_base_field.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/pdf_3d_view_action.h"
#include "tarvoni/navigation/pdf_media_actions.h"
#include "tarvoni/navigation/pdf_navigation.h"
#include "tarvoni/navigation/pdf_rich_media_action.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

// Field names are built up to this many levels of /Parent; bead chains
// are followed this far.
constexpr int kMaxNameDepth = 32;
constexpr int kMaxBeadWalk = 100000;

} // namespace

IAction* CPDFFile::ImportFormOrMediaAction(CPDFParsedRef* ref, CPDFParsedDict* dict, const char* type,
                                           const char* const*& own) {
  CPDFNavigation& nav = m_Engine.Doc().Navigation;
  auto find = [dict](const char* key) { return FindKey(dict->First, key, static_cast<std::uint32_t>(std::strlen(key))); };
  auto value = [&](const char* key) { return Target(find(key), false); };
  auto number = [&](const char* key, float fallback) {
    CPDFParsedObj* v = value(key);
    return IsNumber(v) ? static_cast<float>(AsNumber(v)) : fallback;
  };
  auto name = [&](const char* key, std::string& out) { ReadNameText(value(key), out); };

  if (std::strcmp(type, "/Hide") == 0) {
    auto& a = nav.AddAction<CPDFHideAction>();
    if (ref) SetRefObject(ref, &a);
    a.Hide = AsBool(value("/H"), true);
    ReadActionFields(find("/T"), a);
    static const char* const keys[] = {"/H", "/T", nullptr};
    own = keys;
    return &a;
  }
  if (std::strcmp(type, "/ResetForm") == 0) {
    auto& a = nav.AddAction<CPDFResetFormAction>();
    if (ref) SetRefObject(ref, &a);
    if (CPDFParsedObj* flags = find("/Flags")) a.Flags = GetIntValue(flags, true);
    ReadActionFields(find("/Fields"), a);
    static const char* const keys[] = {"/Fields", "/Flags", nullptr};
    own = keys;
    return &a;
  }
  if (std::strcmp(type, "/SubmitForm") == 0) {
    auto& a = nav.AddAction<CPDFSubmitFormAction>();
    if (ref) SetRefObject(ref, &a);
    a.Flags = AsInt(value("/Flags"));
    ReadText(find("/CharSet"), a.CharSet);
    a.URL = ImportFileSpec(find("/F"));
    ReadActionFields(find("/Fields"), a);
    static const char* const keys[] = {"/CharSet", "/F", "/Fields", "/Flags", nullptr};
    own = keys;
    return &a;
  }
  if (std::strcmp(type, "/Movie") == 0) {
    auto& a = nav.AddAction<CPDFMovieAction>();
    if (ref) SetRefObject(ref, &a);
    // A movie named by its annotation needs it; one named by its title does not.
    // A reference to a null object (or to an object that is no
    // annotation at all) names no target: the movie is imported without one.
    CPDFParsedObj* annot = find("/Annotation");
    if (annot && annot->Type() == potReference && AsDict(Target(annot, false))) ImportActionTarget(annot, a, true);
    ReadText(find("/T"), a.Title);
    name("/Operation", a.Operation);
    name("/Mode", a.Mode);
    float position[2];
    if (ReadNumbers(value("/FWPosition"), position, 2) == 2) {
      a.HasFWPosition = true;
      a.FWPosition[0] = position[0];
      a.FWPosition[1] = position[1];
    }
    float scale[3];
    if (ReadNumbers(value("/FWScale"), scale, 3) == 2) {
      a.HasFWScale = true;
      a.FWScale[0] = static_cast<std::int32_t>(scale[0]);
      a.FWScale[1] = static_cast<std::int32_t>(scale[1]);
    }
    a.Rate = number("/Rate", 1.0f);
    a.Volume = number("/Volume", 1.0f);
    a.ShowControls = AsBool(value("/ShowControls"), false);
    a.Synchronous = AsBool(value("/Synchronous"), false);
    static const char* const keys[] = {"/Annotation", "/T", "/Operation", "/Mode", "/FWPosition", "/FWScale",
                                       "/Rate", "/Volume", "/ShowControls", "/Synchronous", nullptr};
    own = keys;
    return &a;
  }
  if (std::strcmp(type, "/Rendition") == 0) {
    auto& a = nav.AddAction<CPDFRenditionAction>();
    if (ref) SetRefObject(ref, &a);
    ReadScript(find("/JS"), a.Script);
    if (CPDFParsedObj* op = find("/OP")) a.Operation = GetIntValue(op, true);
    // Without a script the rendition needs its screen annotation, and waits
    // for it; a reference to a null object names none, and the rendition
    // stays without a target.
    CPDFParsedObj* screen = find("/AN");
    if (AsDict(Target(screen, false))) ImportActionTarget(screen, a, a.Script.IsEmpty());
    static const char* const keys[] = {"/AN", "/JS", "/OP", nullptr};
    own = keys;
    return &a;
  }
  if (std::strcmp(type, "/Sound") == 0) {
    auto& a = nav.AddAction<CPDFSoundAction>();
    if (ref) SetRefObject(ref, &a);
    // The sound comes along when the entry names a sound stream; without
    // one the action is kept, as the file has it, without a sound.
    CPDFParsedObj* sound = find("/Sound");
    CPDFParsedObj* soundValue = sound && sound->Type() == potReference ? Target(sound, false) : nullptr;
    if (soundValue && soundValue->Type() == potStream)
      a.Sound = ImportReferenced(static_cast<CPDFParsedRef*>(sound), DOCDRV::otUnknownObj, 0);
    a.Mix = AsBool(value("/Mix"), false);
    a.Repeat = AsBool(value("/Repeat"), false);
    a.Synchronous = AsBool(value("/Synchronous"), false);
    a.Volume = number("/Volume", 1.0f);
    static const char* const keys[] = {"/Sound", "/Mix", "/Repeat", "/Synchronous", "/Volume", nullptr};
    own = keys;
    return &a;
  }
  if (std::strcmp(type, "/Thread") == 0) {
    auto& a = nav.AddAction<CPDFThreadAction>();
    if (ref) SetRefObject(ref, &a);
    a.FileSpec = ImportFileSpec(find("/F"));
    CPDFParsedObj* d = find("/D");
    CPDFParsedObj* dv = Target(d, false);
    if (dv && dv->Type() == potString) {
      ReadText(dv, a.ThreadTitle);
    } else if (IsNumber(dv)) {
      a.ThreadIndex = AsInt(dv);
    } else if (d && d->Type() == potReference && AsDict(dv) && !a.FileSpec) {
      // A thread of this file by its position in /Threads, which the
      // imported threads keep; the engine's threads and beads can be
      // deleted with their pages, so the action does not point to them.
      const std::uint32_t num = static_cast<CPDFParsedRef*>(d)->ObjNum;
      CPDFParsedArray* threads = m_Catalog ? AsArray(Target(FindKey(m_Catalog->First, "/Threads", 8), false)) : nullptr;
      std::int32_t index = 0;
      for (CPDFParsedObj* t = threads ? threads->First : nullptr; t; t = t->Next, ++index)
        if (t->Type() == potReference && static_cast<CPDFParsedRef*>(t)->ObjNum == num) a.ThreadIndex = index;
    }
    CPDFParsedObj* b = find("/B");
    CPDFParsedObj* bv = Target(b, false);
    if (IsNumber(bv)) {
      a.BeadIndex = AsInt(bv);
    } else if (b && b->Type() == potReference && AsDict(bv) && !a.FileSpec) {
      // The bead by its position in its thread.
      const std::uint32_t num = static_cast<CPDFParsedRef*>(b)->ObjNum;
      CPDFParsedDict* thread = AsDict(Target(FindKey(AsDict(bv)->First, "/T", 2), false));
      CPDFParsedObj* first = thread ? FindKey(thread->First, "/F", 2) : nullptr;
      CPDFParsedObj* bead = first;
      for (std::int32_t i = 0; bead && bead->Type() == potReference && i < kMaxBeadWalk; ++i) {
        if (static_cast<CPDFParsedRef*>(bead)->ObjNum == num) {
          a.BeadIndex = i;
          break;
        }
        CPDFParsedDict* next = AsDict(Target(bead, false));
        bead = next ? FindKey(next->First, "/N", 2) : nullptr;
        if (bead && bead->Type() == potReference && first->Type() == potReference &&
            static_cast<CPDFParsedRef*>(bead)->ObjNum == static_cast<CPDFParsedRef*>(first)->ObjNum)
          break;  // the ring closed
      }
    }
    static const char* const keys[] = {"/B", "/D", "/F", nullptr};
    own = keys;
    return &a;
  }
  if (std::strcmp(type, "/Trans") == 0) {
    auto& a = nav.AddAction<CPDFTransitionAction>();
    if (ref) SetRefObject(ref, &a);
    ImportTransition(find("/Trans"), a.Transition);
    static const char* const keys[] = {"/Trans", nullptr};
    own = keys;
    return &a;
  }
  // An action of an unknown type is no action; it is left out quietly, as
  // other unreadable values are.
  return nullptr;
}

void CPDFFile::ImportTransition(CPDFParsedObj* node, CPDFTransition& transition) {
  CPDFParsedDict* dict = AsDict(Target(node, false));
  for (CPDFParsedObj* e = dict ? dict->First : nullptr; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/Type")) continue;
    CPDFParsedObj* v = Target(e, false);
    // The transition's own keys with a value of another type are left out,
    // not copied: a reader would take the copy for the transition's value.
    if (KeyIs(e, "/B")) {
      transition.OpaqueFlyArea = AsBool(v, false);
    } else if (KeyIs(e, "/D")) {
      if (IsNumber(v)) transition.Duration = static_cast<float>(AsNumber(v));
    } else if (KeyIs(e, "/SS")) {
      if (IsNumber(v)) transition.Scale = static_cast<float>(AsNumber(v));
    } else if (KeyIs(e, "/Di")) {
      if (IsNumber(v)) transition.Direction = static_cast<float>(AsNumber(v));
      else if (AsName(v)) ReadNameText(v, transition.DirectionName);
    } else if (KeyIs(e, "/Dm")) {
      if (AsName(v)) ReadNameText(v, transition.Dimension);
    } else if (KeyIs(e, "/M")) {
      if (AsName(v)) ReadNameText(v, transition.Motion);
    } else if (KeyIs(e, "/S")) {
      if (AsName(v)) ReadNameText(v, transition.Style);
    } else {
      AddExtraEntry(e, transition);
    }
  }
}

void CPDFFile::ReadActionFields(CPDFParsedObj* node, CPDFFieldListAction& action) {
  CPDFParsedObj* value = Target(node, false);
  if (!value) return;
  CPDFParsedArray* array = AsArray(value);
  // One field may stand alone instead of an array of one.
  for (CPDFParsedObj* e = array ? array->First : node; e; e = array ? e->Next : nullptr) {
    CPDFParsedObj* v = Target(e, false);
    if (!v) continue;
    if (v->Type() == potString) {
      auto text = std::make_unique<DOCDRV::CString>();
      if (ReadText(v, *text) && !text->IsEmpty()) action.FieldNames.push_back(std::move(text));
      continue;
    }
    if (e->Type() != potReference || !AsDict(v)) continue;
    if (DOCDRV::CBaseObject* known = GetRefObject(e)) {
      if (dynamic_cast<CPDFBaseField*>(known)) action.Fields.push_back(known);
      continue;
    }
    // Until the field is imported (and when its page never is), its name
    // stands for it.
    auto text = std::make_unique<DOCDRV::CString>();
    if (!QualifiedFieldName(AsDict(v), *text)) continue;
    action.FieldNames.push_back(std::move(text));
    m_PendingActionTargets.push_back({&action, static_cast<CPDFParsedRef*>(e)->ObjNum, action.FieldNames.size() - 1});
  }
}

bool CPDFFile::QualifiedFieldName(CPDFParsedDict* field, DOCDRV::CString& out) {
  std::string name;
  for (int depth = 0; field && depth < kMaxNameDepth; ++depth) {
    auto* part = static_cast<CPDFParsedString*>(Target(FindKey(field->First, "/T", 2), false));
    if (part && part->Type() == potString && part->Data) {
      if (part->Length >= 2 && ((part->Data[0] == 0xFE && part->Data[1] == 0xFF) ||
                                (part->Data[0] == 0xFF && part->Data[1] == 0xFE)))
        return false;  // names in UTF-16 are not joined here
      std::string text(reinterpret_cast<const char*>(part->Data), part->Length);
      name = name.empty() ? text : text + "." + name;
    }
    field = AsDict(Target(FindKey(field->First, "/Parent", 7), false));
  }
  if (name.empty()) return false;
  if (out.SetValue(name.data(), static_cast<std::uint32_t>(name.size()), DOCDRV::CString::kPDFDoc) < 0)
    Raise(ERR_OUT_OF_MEMORY);
  return true;
}

bool CPDFFile::SetActionTarget(IAction& action, DOCDRV::CBaseObject* object, std::size_t nameIndex) {
  if (!object) return false;
  if (auto* list = dynamic_cast<CPDFFieldListAction*>(&action)) {
    if (!dynamic_cast<CPDFBaseField*>(object)) return false;
    list->Fields.push_back(object);
    if (nameIndex < list->FieldNames.size()) list->FieldNames[nameIndex].reset();
    return true;
  }
  auto* annot = dynamic_cast<CPDFBaseAnnot*>(object);
  if (!annot) return false;
  if (auto* run = dynamic_cast<CPDFRichMediaExecAction*>(&action)) run->Annot = annot;
  else if (auto* view = dynamic_cast<CPDFGoTo3DViewAction*>(&action)) view->Annot = annot;
  else if (auto* movie = dynamic_cast<CPDFMovieAction*>(&action)) movie->Annot = annot;
  else if (auto* rendition = dynamic_cast<CPDFRenditionAction*>(&action)) rendition->Annot = annot;
  else return false;
  action.SetUsed();
  return true;
}

void CPDFFile::ResolveActionTargets() {
  auto pending = m_PendingActionTargets.begin();
  while (pending != m_PendingActionTargets.end()) {
    DOCDRV::CBaseObject* object =
        pending->ObjNum < m_Entries.size() ? static_cast<DOCDRV::CBaseObject*>(m_Entries[pending->ObjNum].Imported)
                                           : nullptr;
    if (!object || !SetActionTarget(*pending->Action, object, pending->NameIndex)) {
      ++pending;
      continue;
    }
    pending = m_PendingActionTargets.erase(pending);
  }
}

} // namespace Tarvoni
