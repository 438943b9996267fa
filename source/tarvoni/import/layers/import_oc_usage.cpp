// What a layer says about its use: the /Usage dictionary of a group with
// its eight sub-dictionaries, the /Intent of groups and configurations and
// the /Category of usage-application dictionaries.
#include <cstring>
#include <memory>
#include <string>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

// Pairs a name, spelled with the slash AsName leaves on it, with the flag it stands for.
struct TNameFlag {
  const char* Name;
  std::int32_t Flag;
};
constexpr TNameFlag kIntents[] = {{"/All", oiAll}, {"/Design", oiDesign}, {"/View", oiView}};
constexpr TNameFlag kCategories[] = {{"/Export", oucExport}, {"/Language", oucLanguage}, {"/Print", oucPrint},
                                     {"/User", oucUser},     {"/View", oucView},         {"/Zoom", oucZoom}};
// The position is the value stored in PageElement, /BG giving 0 and /L giving 3, so the order must
// stay, and the loop bound in ImportOCUsage must match the length.
constexpr const char* kPageElements[] = {"/BG", "/FG", "/HF", "/L"};
// Indexed the same way for the user type: /Ind is 0, /Org is 1, /Ttl is 2.
constexpr const char* kUserTypes[] = {"/Ind", "/Org", "/Ttl"};

// Gives 0 for a null or unknown name, so callers can combine the result with OR and lose nothing.
template <std::size_t N>
std::int32_t FlagOf(const TNameFlag (&table)[N], const char* name) {
  if (!name) return 0;
  for (const TNameFlag& entry : table)
    if (std::strcmp(entry.Name, name) == 0) return entry.Flag;
  return 0;
}

// 1 for the name /ON, 0 for any other value.
std::int32_t OnOff(CPDFParsedObj* value) { return NameIs(value, "/ON") ? 1 : 0; }

} // namespace

// Adds to the bits already in intent and does not reset them; a caller that wants this entry's
// bits alone passes in zero, as ImportOCGroup does.
void CPDFFile::ReadOCIntent(std::int32_t& intent, CPDFParsedObj* node) {
  CPDFParsedObj* value = Target(node, false);
  if (CPDFParsedArray* array = AsArray(value)) {
    for (CPDFParsedObj* e = array->First; e; e = e->Next) intent |= FlagOf(kIntents, AsName(e));
  } else {
    intent |= FlagOf(kIntents, AsName(value));
  }
}

// Replaces the categories where ReadOCIntent adds to them. [/Print /View] gives both flags; an
// array without a known name gives 0, for which ImportOCAppUsageArray drops the entry. A lone
// unknown name leaves the old value.
void CPDFFile::ReadOCCategory(std::int32_t& categories, CPDFParsedObj* node) {
  CPDFParsedObj* value = Target(node, false);
  if (CPDFParsedArray* array = AsArray(value)) {
    std::int32_t flags = 0;
    for (CPDFParsedObj* e = array->First; e; e = e->Next) flags |= FlagOf(kCategories, AsName(Target(e, false)));
    categories = flags;
  } else if (const std::int32_t flag = FlagOf(kCategories, AsName(value))) {
    categories = flag;
  }
}

// The first non-empty /Usage wins. Most parts follow the same rule inside it, while the plain
// states and the page element take the last usable value.
void CPDFFile::ImportOCUsage(CPDFOCGroup& group, CPDFParsedObj* node) {
  if (group.Usage) return;
  CPDFParsedDict* dict = AsDict(Target(node, false));
  if (!dict || !dict->First) return;
  // Not recorded for its reference: two groups sharing one usage
  // dictionary get a usage each, as the engine's layers keep them.
  CPDFOCContUsage& usage = *m_Engine.Doc().OptionalContent.AddUsage(group);
  usage.SetUsed();
  auto sub = [this](CPDFParsedObj* e) { return AsDict(Target(e, false)); };
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/CreatorInfo")) {
      CPDFParsedDict* d = sub(e);
      if (!d || !d->First || usage.CreatorInfo) continue;
      usage.CreatorInfo.reset(new CPDFOCContUsage::TCreatorInfo());
      // The number given to FindKey is the length of the key with its slash: 8 for /Creator, 5 for
      // /Lang.
      ReadText(FindKey(d->First, "/Creator", 8), usage.CreatorInfo->Creator);
      CPDFParsedObj* subtype = Target(FindKey(d->First, "/Subtype", 8), false);
      // The subtype is accepted as a name, stored without its slash, or as a string, copied by its
      // length because the data need not end in a zero.
      if (const char* name = AsName(subtype)) {
        usage.CreatorInfo->Subtype = name + 1;
      } else if (subtype && subtype->Type() == potString) {
        auto* s = static_cast<CPDFParsedString*>(subtype);
        if (s->Data) usage.CreatorInfo->Subtype.assign(reinterpret_cast<const char*>(s->Data), s->Length);
      }
      if (usage.CreatorInfo->Subtype.empty()) {
        Warn(__LINE__, "Missing Subtype key in OC CreatorInfo dictionary!", -1);
        usage.CreatorInfo->Subtype = "Artwork";
      }
    } else if (KeyIs(e, "/Export")) {
      // The state is touched when the key is present: any value but /ON then means off, while a
      // missing key leaves the state as it was.
      if (CPDFParsedDict* d = sub(e))
        if (CPDFParsedObj* state = FindKey(d->First, "/ExportState", 12)) usage.ExportState = OnOff(Target(state, false));
    } else if (KeyIs(e, "/View")) {
      if (CPDFParsedDict* d = sub(e))
        if (CPDFParsedObj* state = FindKey(d->First, "/ViewState", 10)) usage.ViewState = OnOff(Target(state, false));
    } else if (KeyIs(e, "/Language")) {
      CPDFParsedDict* d = sub(e);
      if (!d || !d->First || usage.Language) continue;
      // Built apart and attached when /Lang gave text. A dictionary with /Preferred alone is
      // dropped, and a later /Language entry can still fill the place.
      auto language = std::make_unique<CPDFOCContUsage::TLanguage>();
      ReadText(FindKey(d->First, "/Lang", 5), language->Lang);
      if (CPDFParsedObj* preferred = FindKey(d->First, "/Preferred", 10)) language->Preferred = OnOff(Target(preferred, false));
      if (!language->Lang.IsEmpty()) usage.Language = std::move(language);
    } else if (KeyIs(e, "/PageElement")) {
      CPDFParsedDict* d = sub(e);
      if (!d) continue;
      CPDFParsedObj* subtype = FindKey(d->First, "/Subtype", 8);
      // The spelling with a capital T is tried when the usual one is missing.
      if (!subtype) subtype = FindKey(d->First, "/SubType", 8);
      const char* name = AsName(Target(subtype, false));
      for (std::int32_t i = 0; name && i < 4; ++i)
        if (std::strcmp(name, kPageElements[i]) == 0) usage.PageElement = i;
    } else if (KeyIs(e, "/Print")) {
      CPDFParsedDict* d = sub(e);
      if (!d || !d->First || usage.Print) continue;
      auto print = std::make_unique<CPDFOCContUsage::TPrint>();
      if (const char* name = AsName(Target(FindKey(d->First, "/Subtype", 8), false))) print->Subtype = name + 1;
      if (CPDFParsedObj* state = FindKey(d->First, "/PrintState", 11)) print->PrintState = OnOff(Target(state, false));
      // An empty print entry is not attached: it needs a subtype or a state that was set.
      if (!print->Subtype.empty() || print->PrintState != kOCStateNotSet) usage.Print = std::move(print);
    } else if (KeyIs(e, "/User")) {
      CPDFParsedDict* d = sub(e);
      if (!d || !d->First || usage.User) continue;
      auto user = std::make_unique<CPDFOCContUsage::TUser>();
      CPDFParsedObj* names = Target(FindKey(d->First, "/Name", 5), false);
      // Shared by the array and the single value; a name that ReadText refuses is skipped.
      auto addName = [&](CPDFParsedObj* v) {
        auto text = std::make_unique<DOCDRV::CString>();
        if (ReadText(v, *text)) user->Names.push_back(std::move(text));
      };
      if (CPDFParsedArray* list = AsArray(names)) {
        for (CPDFParsedObj* n = list->First; n; n = n->Next) addName(n);
      } else if (names) {
        addName(names);
      }
      // 0 is a real type, so -1 stands for none or unknown, and the test below is for zero or
      // more.
      std::int32_t type = -1;
      const char* typeName = AsName(Target(FindKey(d->First, "/Type", 5), false));
      for (std::int32_t i = 0; typeName && i < 3; ++i)
        if (std::strcmp(typeName, kUserTypes[i]) == 0) type = i;
      // A user entry needs both a name and a type to mean anything.
      if (type >= 0 && !user->Names.empty()) {
        user->Type = type;
        usage.User = std::move(user);
      }
    } else if (KeyIs(e, "/Zoom")) {
      CPDFParsedDict* d = sub(e);
      if (!d || !d->First || usage.Zoom) continue;
      usage.Zoom.reset(new CPDFOCContUsage::TZoom());
      CPDFParsedObj* max = Target(FindKey(d->First, "/max", 4), false);
      CPDFParsedObj* min = Target(FindKey(d->First, "/min", 4), false);
      // The limits are taken separately: with /min alone, Max keeps the value the new object
      // started with.
      if (IsNumber(max)) usage.Zoom->Max = static_cast<float>(AsNumber(max));
      if (IsNumber(min)) usage.Zoom->Min = static_cast<float>(AsNumber(min));
    } else {
      // Reached by unknown keys alone; a known key whose dictionary was refused above is not kept
      // here.
      AddExtraEntry(e, usage);
    }
  }
}

} // namespace Tarvoni
