// Document-level entries of the import file's catalog: taken over into the
// document being built, and the viewer preferences read as print settings.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_lock.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/document/pdf_catalog.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/document/pdf_output_intent.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/pdf_navigation.h"
#include "tarvoni/reader/pdf_reader_errors.h"

namespace Tarvoni {

namespace {

bool KeyIs(const CPDFParsedObj* entry, std::string_view key) {
  return entry->KeyLength() == key.size() && std::memcmp(entry->Key, key.data(), key.size()) == 0;
}

// Catalog keys that their own classes read, or that belong to the document
// written rather than to the file read: none of them is copied as it is.
constexpr std::string_view kKeysNotCopied[] = {
    "/AA",         "/AcroForm",      "/AF",         "/Collection", "/Dests",     "/Extensions",
    "/Lang",       "/Legal",         "/MarkInfo",   "/Metadata",   "/Names",     "/NeedsRendering",
    "/OCProperties", "/OpenAction",  "/Outlines",   "/OutputIntents", "/PageLabels", "/PageLayout",
    "/PageMode",   "/Pages",         "/Perms",      "/PieceInfo",  "/Requirements", "/SpiderInfo",
    "/StructTreeRoot", "/Threads",   "/Type",       "/URI",        "/Version",   "/ViewerPreferences",
};

bool IsCopiedKey(const CPDFParsedObj* entry) {
  if (!entry->Key || entry->KeyLength() < 2) return false;
  for (std::string_view key : kKeysNotCopied)
    if (KeyIs(entry, key)) return false;
  return true;
}

struct TFlagKey {
  std::string_view Key;
  std::uint32_t Flag;
};
constexpr TFlagKey kBoolPreferences[] = {
    {"/HideToolbar", vpHideToolBar},   {"/HideMenubar", vpHideMenuBar},   {"/HideWindowUI", vpHideWindowUI},
    {"/FitWindow", vpFitWindow},       {"/CenterWindow", vpCenterWindow}, {"/DisplayDocTitle", vpDisplayDocTitle},
};
constexpr TFlagKey kAreaPreferences[] = {
    {"/ViewArea", vpViewArea}, {"/ViewClip", vpViewClip}, {"/PrintArea", vpPrintArea}, {"/PrintClip", vpPrintClip},
};
constexpr TFlagKey kPageModes[] = {
    {"/UseNone", avNonFullScrUseNone},
    {"/UseOutlines", avNonFullScrUseOutlines},
    {"/UseThumbs", avNonFullScrUseThumbs},
    {"/UseOC", avNonFullScrUseOC},
};
constexpr TFlagKey kBoxes[] = {
    {"/ArtBox", avViewPrintArtBox},     {"/BleedBox", avViewPrintBleedBox}, {"/CropBox", avViewPrintCropBox},
    {"/MediaBox", avViewPrintMediaBox}, {"/TrimBox", avViewPrintTrimBox},
};
constexpr TFlagKey kDuplexModes[] = {
    {"/Simplex", dpmSimplex}, {"/DuplexFlipShortEdge", dpmFlipShortEdge}, {"/DuplexFlipLongEdge", dpmFlipLongEdge},
};

template <std::size_t N>
const TFlagKey* FindName(const TFlagKey (&table)[N], std::string_view name) {
  for (const TFlagKey& k : table)
    if (k.Key == name) return &k;
  return nullptr;
}

// The viewer preferences allow at most this many page ranges; a longer
// array is cut rather than copied without bound.
constexpr std::int32_t kMaxPrintRangeNumbers = 2 * 4096;

constexpr const char* kUnreadIntentProfile =
    "An output intent profile cannot be read as an engine object, it is kept as it is!";

} // namespace

std::string CPDFFile::ReadAsciiText(CPDFParsedObj* value) {
  CPDFParsedString* text = GetString(value, false);
  std::string out;
  if (!text || !text->Data) return out;
  const std::uint8_t* p = text->Data;
  const std::uint32_t n = text->Length;
  // A text string with a UTF-16 byte order mark: ASCII characters only.
  const bool utf16 = n >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE));
  if (utf16) {
    const bool big = p[0] == 0xFE;
    for (std::uint32_t i = 2; i + 1 < n; i += 2) {
      const std::uint32_t c = big ? (p[i] << 8 | p[i + 1]) : (p[i + 1] << 8 | p[i]);
      if (c > 0 && c < 0x80) out += static_cast<char>(c);
    }
    return out;
  }
  for (std::uint32_t i = 0; i < n; ++i)
    if (p[i] > 0 && p[i] < 0x80) out += static_cast<char>(p[i]);
  return out;
}

DOCDRV::CBaseObject* CPDFFile::ImportPassThrough(CPDFParsedObj* value, DOCDRV::CBaseObject* present) {
  if (present) return present;
  // /Requirements is an array of requirement dictionaries; the others are
  // dictionaries. A value of another type is damage and is left out.
  CPDFParsedObj* target = Target(value, false);
  if (!target || (target->Type() != potDictionary && target->Type() != potArray)) return nullptr;
  auto* object = new CPDFImportedObject(DOCDRV::otUnknownObj, CPDFImportedObject::kValue);
  m_Engine.AdoptObject(object);
  object->SetUsed();
  // One unkeyed value: the catalog writes it in place under its key; a name
  // tree refers to it as an object of its own.
  CopyValue(target, object, nullptr, nullptr, 0, 0);
  return object;
}

bool CPDFFile::ReadViewerPreferences(CPDFPrintSettings& settings) {
  CPDFParsedDict* prefs = m_ViewerPreferences;
  if (!prefs || !prefs->First) return false;
  bool rangesRead = false;
  for (CPDFParsedObj* e = prefs->First; e; e = e->Next) {
    if (!e->Key) continue;
    const std::string_view key(e->Key, e->KeyLength());
    if (const TFlagKey* flag = FindName(kBoolPreferences, key)) {
      if (GetBool(e)) settings.Flags |= flag->Flag;
      continue;
    }
    if (const TFlagKey* area = FindName(kAreaPreferences, key)) {
      CPDFParsedObj* name = Target(e, false);
      if (!name || name->Type() != potName) continue;
      settings.Flags |= area->Flag;
      // One page box stands for all four areas.
      if (const TFlagKey* box = FindName(kBoxes, static_cast<CPDFParsedName*>(name)->Text))
        settings.AddFlags |= box->Flag;
      continue;
    }
    if (key == "/NonFullScreenPageMode") {
      CPDFParsedObj* name = Target(e, false);
      if (!name || name->Type() != potName) continue;
      if (const TFlagKey* mode = FindName(kPageModes, static_cast<CPDFParsedName*>(name)->Text)) {
        settings.Flags |= vpNonFullScrPageMode;
        settings.AddFlags |= mode->Flag;
      }
    } else if (key == "/Direction") {
      settings.Flags |= vpDirection;
      settings.AddFlags |= IsName(e, "/R2L") ? avDirectionR2L : avDirectionL2R;
    } else if (key == "/Duplex") {
      CPDFParsedObj* name = Target(e, false);
      if (!name || name->Type() != potName) continue;
      if (const TFlagKey* mode = FindName(kDuplexModes, static_cast<CPDFParsedName*>(name)->Text))
        settings.DuplexMode = static_cast<std::int32_t>(mode->Flag);
    } else if (key == "/Enforce") {
      CPDFParsedArray* names = GetArray(e, false);
      for (CPDFParsedObj* n = names ? names->First : nullptr; n; n = n->Next) {
        CPDFParsedObj* name = Target(n, false);
        if (!name || name->Type() != potName) continue;
        const auto* text = static_cast<CPDFParsedName*>(name);
        // Kept with the slash and the terminating NUL, as the writer takes them.
        settings.Enforce.emplace_back(text->Text, text->Text + text->Length + 1);
      }
    } else if (key == "/NumCopies") {
      settings.NumCopies = GetIntValue(e, true);
    } else if (key == "/PickTrayByPDFSize") {
      settings.PickTrayByPDFSize = GetBool(e) ? 1 : 0;
    } else if (key == "/PrintPageRange") {
      if (rangesRead || !settings.PageRanges.empty()) continue;
      rangesRead = true;
      const std::int32_t* numbers = nullptr;
      std::int32_t count = GetIntArray(e, numbers);
      if (count < 0) Raise(count);
      if (count > kMaxPrintRangeNumbers) count = kMaxPrintRangeNumbers;
      // Ranges are pairs; a lone last number is no range.
      count &= ~1;
      if (numbers && count > 0) settings.PageRanges.assign(numbers, numbers + count);
    } else if (key == "/PrintScaling") {
      if (IsName(e, "/AppDefault")) settings.PrintScaling = 0;
      else if (IsName(e, "/None")) settings.PrintScaling = 1;
    }
  }
  return true;
}

const CPDFPrintSettings* CPDFFile::PrintSettings() {
  if (m_PrintSettingsRead) return m_PrintSettings.get();
  DOCDRV::CLockGuard lock(static_cast<DOCDRV::CLockBlock*>(m_Mutex));
  auto settings = std::make_unique<CPDFPrintSettings>();
  const bool found = ReadViewerPreferences(*settings);
  m_PrintSettingsRead = true;
  if (found) m_PrintSettings = std::move(settings);
  return m_PrintSettings.get();
}

std::string CPDFFile::PDFXVersion() {
  if (!m_Info) return std::string();
  return ReadAsciiText(FindKey(m_Info->First, "/GTS_PDFXVersion", 16));
}

void CPDFFile::KeepCustomInfoEntry(CPDFParsedObj* entry, DOCDRV::CBaseObject& info) {
  Warn(__LINE__, "User defined document info keys require a string value!", -1);
  AddExtraEntry(entry, info);
}

void CPDFFile::ImportCatalog() {
  DOCDRV::CLockGuard lock(static_cast<DOCDRV::CLockBlock*>(m_Mutex));
  if (m_CatalogImported) {
    // What an earlier import of the file left out for want of its flags
    // and may come later (the page templates).
    ImportNavigation();
    return;
  }
  // Set first: a failure part way does not make a second call import the
  // entries taken before once more.
  m_CatalogImported = true;
  m_DeferredError = 0;
  CPDFParsedDict* root = m_Catalog;
  if (!root) return;
  CPDFCatalog& catalog = m_Engine.Doc().Catalog;
  for (CPDFParsedObj* e = root->First; e; e = e->Next) {
    if (!e->Key) continue;
    const std::string_view key(e->Key, e->KeyLength());
    if (key == "/Lang") {
      if (!catalog.Language()) {
        const std::string text = ReadAsciiText(e);
        if (!text.empty()) catalog.SetLanguage(text.c_str());
      }
    } else if (key == "/NeedsRendering") {
      if (!catalog.NeedsRendering()) catalog.SetNeedsRendering(GetBool(e));
    } else if (key == "/PageLayout") {
      if (catalog.PageLayout() == plDefault) catalog.SetPageLayout(GetPageLayout(e));
    } else if (key == "/PageMode") {
      if (catalog.PageMode() == pmUseNone) catalog.SetPageMode(GetPageMode(e));
    } else if (key == "/AcroForm") {
      // The form dictionary is document-level: its XFA form, default
      // appearance and flags come along whether or not the fields do
      // (fields follow their widgets, under ifFormFields).
      ImportFormDict();
    } else if (key == "/Collection") {
      try {
        ImportCollection();
      } catch (const DOCDRV::CDrvException& ex) {
        if (IsFatalError(ex.Code())) throw;
        // What was read stays; the rest of the catalog follows.
        Warn(__LINE__, "The portable collection cannot be imported completely!", -1);
      }
    } else if (key == "/AF") {
      // Files of the whole document (the data of an electronic invoice,
      // the sources of a PDF/A-3 file); each is listed once.
      std::vector<IPDFFileSpec*>& files = m_Engine.Doc().Navigation.CatalogFiles;
      for (IPDFFileSpec* spec : ReadFileSpecList(e, "An associated file of the document cannot be read, it is left out!"))
        if (std::find(files.begin(), files.end(), spec) == files.end()) files.push_back(spec);
    } else if (key == "/PieceInfo") {
      catalog.SetPieceInfo(ImportPassThrough(e, catalog.PieceInfo()));
    } else if (key == "/Requirements") {
      catalog.SetRequirements(ImportPassThrough(e, catalog.Requirements()));
    } else if (key == "/SpiderInfo") {
      catalog.SetSpiderInfo(ImportPassThrough(e, catalog.SpiderInfo()));
    } else if (key == "/URI") {
      if (catalog.BaseURI()) continue;
      CPDFParsedDict* uri = GetDictionary(e, false, true);
      const std::string base = uri ? ReadAsciiText(FindKey(uri->First, "/Base", 5)) : std::string();
      if (!base.empty()) catalog.SetBaseURI(base.c_str());
    } else if (key == "/ViewerPreferences") {
      // The document's own settings, set or imported before, win as a whole.
      if (catalog.PrintSettings()) continue;
      CPDFPrintSettings read;
      if (ReadViewerPreferences(read)) catalog.Settings() = std::move(read);
    } else if (IsCopiedKey(e)) {
      CopyValue(e, &catalog, nullptr, e->Key, e->KeyLength(), 0);
    }
  }
  ImportOutputIntents(FindKey(root->First, "/OutputIntents", 14));
  ImportNavigation();
  ImportStructTree();
  BindBookmarkElements();
}

DOCDRV::CBaseObject* CPDFFile::ImportIntentProfile(CPDFParsedObj* node) {
  // The profile as an engine ICC profile stream of the intent's own (a
  // colour space that names the same stream shares it); one the engine
  // cannot read stays as the file has it.
  try {
    CICCProfStream* profile = ImportICCProfile(node, 0);
    profile->SetUsed();
    ++profile->RefCount;
    return profile;
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatalError(e.Code())) throw;
    Warn(__LINE__, kUnreadIntentProfile, static_cast<CPDFParsedRef*>(node)->ObjNum);
  }
  return ImportReferenced(static_cast<CPDFParsedRef*>(node), DOCDRV::otUnknownObj, 0);
}

void CPDFFile::ImportOutputIntents(CPDFParsedObj* node) {
  CPDFDocument& doc = m_Engine.Doc();
  // A document that has its output intents keeps them.
  CPDFParsedArray* array = NavImport::AsArray(Target(node, false));
  if (!array || doc.OutputIntents.Count() > 0) return;
  // Each element is an intent of its own, one listed twice as well; an
  // empty dictionary is none.
  for (CPDFParsedObj* element = array->First; element; element = element->Next) {
    CPDFParsedDict* dict = NavImport::AsDict(Target(element, false));
    if (!dict || !dict->First) continue;
    CPDFOutputIntent& intent = *m_Engine.AddOutputIntentObject();
    for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
      if (!e->Key || KeyIs(e, "/Type")) continue;
      if (KeyIs(e, "/DestOutputProfile")) {
        // Any value that is there (a dictionary too, which is no profile
        // the engine can read) stays with the intent, as for a stream that
        // cannot be read.
        CPDFParsedObj* profile = Target(e, false);
        if (!profile || profile->Type() == potNull) continue;
        if (e->Type() == potReference) {
          intent.SetDestProfile(ImportIntentProfile(e));
        } else {
          Warn(__LINE__, kUnreadIntentProfile, -1);
          AddExtraEntry(e, intent);
        }
      } else if (KeyIs(e, "/Info")) {
        ReadText(e, intent.InfoText());
      } else if (KeyIs(e, "/RegistryName")) {
        ReadText(e, intent.RegistryNameText());
      } else if (KeyIs(e, "/OutputCondition")) {
        ReadText(e, intent.OutputConditionText());
      } else if (KeyIs(e, "/OutputConditionIdentifier")) {
        ReadText(e, intent.OutputConditionIdentifierText());
      } else if (KeyIs(e, "/S") && NavImport::AsName(Target(e, false))) {
        intent.SetSubtype(NavImport::AsName(Target(e, false)));
      } else {
        AddExtraEntry(e, intent);
      }
    }
  }
}

} // namespace Tarvoni
