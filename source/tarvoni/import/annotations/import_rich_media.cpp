// The objects below a rich-media annotation of an import file: its content
// (assets, configurations with their instances and parameters, views) and
// its settings (activation with animation, presentation, window and
// scripts; deactivation), read into the engine's rich-media objects.
// Configurations and instances shared by several owners are imported once.
// Keys the objects have no member for are kept as their extra entries; a
// key they have a member for whose value is of another type gives nothing.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_object_types.h"
#include "tarvoni/annotations/media/pdf_3d_view.h"
#include "tarvoni/annotations/media/pdf_rich_media.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/pdf_file_spec.h"
#include "tarvoni/navigation/pdf_name_tree.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

// A dictionary with entries, or null.
CPDFParsedDict* RichMediaDict(CPDFParsedObj* value) {
  CPDFParsedDict* dict = AsDict(value);
  return dict && dict->First ? dict : nullptr;
}

// A name without its slash; false when the value is no name.
bool ReadRichMediaName(CPDFParsedObj* value, std::string& out) {
  const char* name = AsName(value);
  if (!name || !name[1]) return false;
  out = name + 1;
  return true;
}

} // namespace

void CPDFFile::ImportRichMediaContent(CPDFParsedObj* node, CPDFRichMediaContent& content) {
  CPDFParsedDict* dict = RichMediaDict(Target(node, false));
  if (!dict) return;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/Type")) continue;
    if (KeyIs(e, "/Assets")) {
      if (content.Assets || !AsDict(Target(e, false))) continue;
      // The files the instances play, by name; a name given twice keeps
      // its first file.
      auto assets = std::make_unique<CPDFNameTree>(ntEmbeddedFiles);
      WalkNameTree(e, [&](const DOCDRV::CString& key, CPDFParsedObj* valueNode) {
        if (assets->IndexOf(key) >= 0) return;
        IPDFFileSpec* spec = ImportFileSpec(valueNode);
        if (!spec) return;
        CPDFNameTree::TEntry& entry = assets->Append(spec);
        if (key.IsUnicode()) assets->SetKeyW(entry, key.Units(), key.Length());
        else assets->SetKey(entry, key.Bytes(), key.Length(), key.Class());
      });
      content.Assets = std::move(assets);
    } else if (KeyIs(e, "/Configurations")) {
      // A list only from an array.
      CPDFParsedArray* list = AsArray(Target(e, false));
      if (content.Configurations || !list) continue;
      content.Configurations = std::make_unique<std::vector<CPDFRichMediaConfig*>>();
      for (CPDFParsedObj* k = list->First; k; k = k->Next)
        if (CPDFRichMediaConfig* config = ImportRichMediaConfig(k)) content.Configurations->push_back(config);
    } else if (KeyIs(e, "/Views")) {
      CPDFParsedArray* list = AsArray(Target(e, false));
      if (content.Views || !list) continue;
      content.Views = std::make_unique<std::vector<CPDF3DView*>>();
      for (CPDFParsedObj* k = list->First; k; k = k->Next)
        if (CPDF3DView* view = Import3DView(k)) content.Views->push_back(view);
    } else {
      AddExtraEntry(e, content);
    }
  }
}

CPDFRichMediaConfig* CPDFFile::ImportRichMediaConfig(CPDFParsedObj* node) {
  CPDFParsedRef* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  // An object read before as another kind (an instance) is read again as
  // a configuration, and then found as one.
  if (auto* known = dynamic_cast<CPDFRichMediaConfig*>(GetRefObject(ref))) return known;
  CPDFParsedDict* dict = RichMediaDict(Target(node, false));
  if (!dict) return nullptr;
  auto* config = new CPDFRichMediaConfig();
  m_Engine.AdoptObject(config);
  config->SetUsed();
  if (ref) SetRefObject(ref, config);
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/Type")) continue;
    CPDFParsedObj* value = Target(e, false);
    if (KeyIs(e, "/Instances")) {
      if (!AsArray(value)) continue;
      if (!config->Instances) config->Instances = std::make_unique<std::vector<CPDFRichMediaInstance*>>();
      for (CPDFParsedObj* k = AsArray(value)->First; k; k = k->Next)
        if (CPDFRichMediaInstance* instance = ImportRichMediaInstance(k)) config->Instances->push_back(instance);
    } else if (KeyIs(e, "/Name")) {
      if (!value || value->Type() != potString) continue;
      config->Name = std::make_unique<DOCDRV::CString>();
      ReadText(value, *config->Name);
    } else if (KeyIs(e, "/Subtype")) {
      ReadRichMediaName(value, config->Subtype);
    } else {
      AddExtraEntry(e, *config);
    }
  }
  return config;
}

CPDFRichMediaInstance* CPDFFile::ImportRichMediaInstance(CPDFParsedObj* node) {
  CPDFParsedRef* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  // An object read before as another kind (a configuration that lists
  // itself as its instance) is read again as an instance.
  if (auto* known = dynamic_cast<CPDFRichMediaInstance*>(GetRefObject(ref))) return known;
  CPDFParsedDict* dict = RichMediaDict(Target(node, false));
  if (!dict) return nullptr;
  auto* instance = new CPDFRichMediaInstance();
  m_Engine.AdoptObject(instance);
  instance->SetUsed();
  if (ref) SetRefObject(ref, instance);
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/Type")) continue;
    CPDFParsedObj* value = Target(e, false);
    if (KeyIs(e, "/Asset")) {
      // The instance writes /Asset itself (null when it has none).
      instance->Asset = ImportFileSpec(e);
    } else if (KeyIs(e, "/Params")) {
      if (RichMediaDict(value) && !instance->Params) instance->Params = ImportRichMediaParams(RichMediaDict(value));
    } else if (KeyIs(e, "/Subtype")) {
      ReadRichMediaName(value, instance->Subtype);
    } else {
      AddExtraEntry(e, *instance);
    }
  }
  return instance;
}

std::unique_ptr<CPDFRichMediaParams> CPDFFile::ImportRichMediaParams(CPDFParsedDict* dict) {
  auto params = std::make_unique<CPDFRichMediaParams>();
  params->SetUsed();
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/Type")) continue;
    CPDFParsedObj* value = Target(e, false);
    const bool text = value && value->Type() == potString;
    if (KeyIs(e, "/Binding") && ReadRichMediaName(value, params->Binding)) {
      continue;
    } else if (KeyIs(e, "/BindingMaterialName") && text) {
      params->BindingMaterialName = std::make_unique<DOCDRV::CString>();
      ReadText(value, *params->BindingMaterialName);
    } else if (KeyIs(e, "/FlashVars") && text) {
      params->FlashVars = std::make_unique<CPDFStringObj>();
      ReadText(value, *params->FlashVars);
    } else if (KeyIs(e, "/Settings") && (text || (value && value->Type() == potStream)) && !params->Settings) {
      // Long settings come as a stream; the engine writes them as a string.
      params->Settings = std::make_unique<CPDFStringObj>();
      if (!ReadScript(e, *params->Settings) && !text) {
        // A stream that cannot be decoded stays as it was read.
        params->Settings.reset();
        AddExtraEntry(e, *params);
      }
    } else if (KeyIs(e, "/CuePoints") && AsArray(value) && params->CuePoints.empty()) {
      for (CPDFParsedObj* k = AsArray(value)->First; k; k = k->Next) {
        CPDFParsedDict* cueDict = RichMediaDict(Target(k, false));
        if (!cueDict) continue;
        auto cue = std::make_unique<CPDFCuePoint>();
        cue->SetUsed();
        for (CPDFParsedObj* c = cueDict->First; c; c = c->Next) {
          if (!c->Key || KeyIs(c, "/Type")) continue;
          CPDFParsedObj* v = Target(c, false);
          if (KeyIs(c, "/A") && !cue->Action && (cue->Action = ImportAction(c, 0)) != nullptr) continue;
          if (KeyIs(c, "/Name") && v && v->Type() == potString) ReadText(v, cue->Name);
          else if (KeyIs(c, "/Subtype") && ReadRichMediaName(v, cue->Subtype)) continue;
          // A time of 0 stays as read rather than becoming the member: the
          // member of 0 writes no /Time, and a cue point without its time is
          // not a valid one.
          else if (KeyIs(c, "/Time") && IsNumber(v) && AsNumber(v) != 0) cue->Time = static_cast<float>(AsNumber(v));
          else AddExtraEntry(c, *cue);
        }
        params->CuePoints.push_back(std::move(cue));
      }
    } else {
      AddExtraEntry(e, *params);
    }
  }
  return params;
}

void CPDFFile::ImportRichMediaSettings(CPDFParsedObj* node, std::unique_ptr<CPDFRichMediaSettings>& slot) {
  CPDFParsedDict* dict = RichMediaDict(Target(node, false));
  if (!dict || slot) return;
  slot = std::make_unique<CPDFRichMediaSettings>();
  CPDFRichMediaSettings& settings = *slot;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/Type")) continue;
    CPDFParsedDict* value = RichMediaDict(Target(e, false));
    if (KeyIs(e, "/Activation")) {
      if (value && !settings.Activation) settings.Activation = ImportRichMediaActivation(value);
    } else if (KeyIs(e, "/Deactivation")) {
      if (!value || settings.Deactivation) continue;
      settings.Deactivation = std::make_unique<CPDFRichMediaDeActivate>();
      for (CPDFParsedObj* k = value->First; k; k = k->Next) {
        if (!k->Key || KeyIs(k, "/Type")) continue;
        if (!KeyIs(k, "/Condition") || !ReadRichMediaName(Target(k, false), settings.Deactivation->Condition))
          AddExtraEntry(k, *settings.Deactivation);
      }
    } else {
      AddExtraEntry(e, settings);
    }
  }
}

std::unique_ptr<CPDFRichMediaActivate> CPDFFile::ImportRichMediaActivation(CPDFParsedDict* dict) {
  auto activation = std::make_unique<CPDFRichMediaActivate>();
  activation->SetUsed();
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/Type")) continue;
    CPDFParsedObj* value = Target(e, false);
    if (KeyIs(e, "/Animation")) {
      if (!RichMediaDict(value) || activation->Animation) continue;
      auto animation = std::make_unique<CPDFRichMediaAnimation>();
      for (CPDFParsedObj* k = RichMediaDict(value)->First; k; k = k->Next) {
        if (!k->Key || KeyIs(k, "/Type")) continue;
        CPDFParsedObj* v = Target(k, false);
        // A play count that is no number fails the import, as any
        // integer of the wrong type does.
        if (KeyIs(k, "/PlayCount")) animation->PlayCount = GetIntValue(k, true);
        else if (KeyIs(k, "/Speed") && IsNumber(v)) animation->Speed = static_cast<float>(AsNumber(v));
        else if (KeyIs(k, "/Subtype") && ReadRichMediaName(v, animation->Subtype)) continue;
        else AddExtraEntry(k, *animation);
      }
      activation->Animation = std::move(animation);
    } else if (KeyIs(e, "/Condition")) {
      ReadRichMediaName(value, activation->Condition);
    } else if (KeyIs(e, "/Configuration")) {
      if (!activation->Configuration) activation->Configuration = ImportRichMediaConfig(e);
    } else if (KeyIs(e, "/Presentation")) {
      if (RichMediaDict(value) && !activation->Presentation)
        activation->Presentation = ImportRichMediaPresentation(RichMediaDict(value));
    } else if (KeyIs(e, "/Scripts")) {
      if (!AsArray(value) || activation->Scripts) continue;
      activation->Scripts = std::make_unique<std::vector<IPDFFileSpec*>>();
      for (CPDFParsedObj* k = AsArray(value)->First; k; k = k->Next)
        if (IPDFFileSpec* script = ImportFileSpec(k)) activation->Scripts->push_back(script);
    } else if (KeyIs(e, "/View")) {
      if (!activation->View) activation->View = Import3DView(e);
    } else {
      AddExtraEntry(e, *activation);
    }
  }
  return activation;
}

std::unique_ptr<CPDFRichMediaPresentation> CPDFFile::ImportRichMediaPresentation(CPDFParsedDict* dict) {
  auto presentation = std::make_unique<CPDFRichMediaPresentation>();
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/Type")) continue;
    CPDFParsedObj* value = Target(e, false);
    // The switches are booleans: a value of another type fails the import.
    if (KeyIs(e, "/NavigationPane")) presentation->NavigationPane = GetBool(e);
    else if (KeyIs(e, "/PassContextClick")) presentation->PassContextClick = GetBool(e);
    else if (KeyIs(e, "/Transparent")) presentation->Transparent = GetBool(e);
    else if (KeyIs(e, "/Toolbar")) presentation->Toolbar = GetBool(e) ? 1 : 0;
    else if (KeyIs(e, "/Style") && ReadRichMediaName(value, presentation->Style)) continue;
    else if (KeyIs(e, "/Window") && RichMediaDict(value) && !presentation->Window)
      presentation->Window = ImportRichMediaWindow(RichMediaDict(value));
    else AddExtraEntry(e, *presentation);
  }
  return presentation;
}

std::unique_ptr<CPDFRichMediaWindow> CPDFFile::ImportRichMediaWindow(CPDFParsedDict* dict) {
  auto window = std::make_unique<CPDFRichMediaWindow>();
  // A value of another form than the member's stays as read, in place of
  // the member; the size and position records have no room for other keys,
  // which are left out.
  auto readSize = [this](CPDFParsedDict* sizeDict, std::unique_ptr<TRichMediaSize> size) {
    size->SetUsed();
    for (CPDFParsedObj* k = sizeDict->First; k; k = k->Next) {
      if (!k->Key || KeyIs(k, "/Type")) continue;
      CPDFParsedObj* v = Target(k, false);
      float* member = KeyIs(k, "/Default") ? &size->Default
                      : KeyIs(k, "/Max")   ? &size->Max
                      : KeyIs(k, "/Min")   ? &size->Min
                                           : nullptr;
      if (!member) continue;
      if (IsNumber(v)) *member = static_cast<float>(AsNumber(v));
      else AddExtraEntry(k, *size);
    }
    return size;
  };
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/Type")) continue;
    CPDFParsedDict* value = RichMediaDict(Target(e, false));
    if (KeyIs(e, "/Width") && value && !window->Width) {
      window->Width = readSize(value, TRichMediaSize::WidthDefaults());
    } else if (KeyIs(e, "/Height") && value && !window->Height) {
      window->Height = readSize(value, TRichMediaSize::HeightDefaults());
    } else if (KeyIs(e, "/Position") && value && !window->Position) {
      window->Position = std::make_unique<TRichMediaPosition>();
      TRichMediaPosition& position = *window->Position;
      position.SetUsed();
      for (CPDFParsedObj* k = value->First; k; k = k->Next) {
        if (!k->Key || KeyIs(k, "/Type")) continue;
        CPDFParsedObj* v = Target(k, false);
        if (KeyIs(k, "/HAlign") && ReadRichMediaName(v, position.HAlign)) continue;
        if (KeyIs(k, "/VAlign") && ReadRichMediaName(v, position.VAlign)) continue;
        bool given = false;
        if (KeyIs(k, "/HOffset") && ReadGivenNumber(v, position.HOffset, given)) continue;
        if (KeyIs(k, "/VOffset") && ReadGivenNumber(v, position.VOffset, given)) continue;
        if (KeyIs(k, "/HAlign") || KeyIs(k, "/VAlign") || KeyIs(k, "/HOffset") || KeyIs(k, "/VOffset"))
          AddExtraEntry(k, position);
      }
    } else {
      AddExtraEntry(e, *window);
    }
  }
  return window;
}

} // namespace Tarvoni
