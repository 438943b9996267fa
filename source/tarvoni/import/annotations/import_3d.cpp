// 3D annotations of import files: the artwork stream with its views, the
// activation dictionary and the default view become the engine's 3D
// objects, so that the engine's 3D operations work on them and the writer
// checks what it writes. Streams and views are shared per reference: a view
// named by the artwork's list and by the annotation is one object.
// The parts of views are read in import_3d_view_parts.cpp; sub-dictionaries
// the engine has no members for (units, windows) are kept as they are.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/annotations/media/pdf_3d_annot.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

// The lighting scheme of a /LS subtype name; lsNotSet for a name the
// engine has no constant for.
std::int32_t LightingSchemeOf(const char* name) {
  if (!name || !*name) return lsNotSet;
  for (std::int32_t scheme = lsArtwork; scheme <= lsWhite; ++scheme)
    if (std::strcmp(name + 1, LightingSchemeName(scheme)) == 0) return scheme;
  return lsNotSet;
}

// A decoded stream's bytes into an engine stream, compressed at the level
// the document writes with.
bool FillImportedStream(DOCDRV::CStreamObj& stream, const std::vector<std::uint8_t>& data, std::int32_t level) {
  if (!data.empty() && stream.Write(data.data(), static_cast<std::uint32_t>(data.size())) < 0) return false;
  return level <= 0 || data.empty() || stream.Compress(level, false) >= 0;
}
} // namespace

bool CPDFFile::Import3DAnnotKey(CPDFParsedObj* e, CPDF3DAnnot& model) {
  CPDFParsedObj* value = Target(e, false);
  if (KeyIs(e, "/3DB")) {
    float box[4] = {0, 0, 0, 0};
    if (ReadNumbers(value, box, 4) == 4) model.Box.reset(new double[4]{box[0], box[1], box[2], box[3]});
  } else if (KeyIs(e, "/3DI")) {
    model.Interactive = GetBool(e);  // another type fails the annotation
  } else if (KeyIs(e, "/3DD")) {
    if (model.Artwork.Stream) return true;
    if (value && value->Type() == potStream) {
      model.Artwork.Stream = Import3DStream(e);
    } else if (CPDFParsedDict* holder = AsDict(value)) {
      model.Artwork.IsRefDict = true;
      for (CPDFParsedObj* k = holder->First; k; k = k->Next) {
        if (!k->Key || KeyIs(k, "/Type")) continue;
        if (KeyIs(k, "/3DD")) model.Artwork.Stream = Import3DStream(k);
        else AddExtraEntry(k, model.Artwork);
      }
    }
    // Artwork the engine cannot take (a stream it cannot decode) is kept as
    // the file had it.
    if (!model.Artwork.Stream) {
      model.Artwork.IsRefDict = false;
      return false;
    }
  } else if (KeyIs(e, "/3DA")) {
    CPDFParsedDict* dict = AsDict(value);
    if (!dict || !dict->First || model.Activation) return true;
    model.Activation = std::make_unique<CPDF3DActDict>();
    CPDF3DActDict& act = *model.Activation;
    struct TMode {
      const char* Key;
      std::int32_t* Slot;
      const char* Names[3];
    };
    const TMode modes[] = {{"/A", &act.A, {"/PO", "/PV", "/XA"}},
                           {"/AIS", &act.AIS, {"/I", "/L", nullptr}},
                           {"/D", &act.D, {"/PC", "/PI", "/XD"}},
                           {"/DIS", &act.DIS, {"/U", "/I", "/L"}}};
    // /Type goes with the other keys: the writer gives the activation none.
    for (CPDFParsedObj* k = dict->First; k; k = k->Next) {
      if (!k->Key) continue;
      CPDFParsedObj* v = Target(k, false);
      bool read = false;
      for (const TMode& mode : modes) {
        if (!KeyIs(k, mode.Key)) continue;
        for (std::int32_t i = 0; i < 3; ++i)
          if (mode.Names[i] && NameIs(v, mode.Names[i])) *mode.Slot = i + 1;
        read = true;
      }
      if (read) continue;
      if (KeyIs(k, "/NP")) act.NP = AsBool(v, false);
      else if (KeyIs(k, "/TB")) act.TB = AsBool(v, true);
      else if (KeyIs(k, "/Transparent")) act.Transparent = AsBool(v, false);
      else if (KeyIs(k, "/Style")) ReadNameText(v, act.Style);
      else if (KeyIs(k, "/Window") && AsDict(v) && AsDict(v)->First && !act.Window)
        act.Window = ImportRichMediaWindow(AsDict(v));
      else AddExtraEntry(k, act);
    }
  } else if (KeyIs(e, "/3DU")) {
    CPDFParsedDict* dict = AsDict(value);
    if (!dict) return false;
    if (!dict->First || model.Units) return true;
    model.Units = std::make_unique<CPDF3DUnits>();
    Import3DUnits(dict, *model.Units);
  } else if (KeyIs(e, "/3DV")) {
    Import3DViewRef(e, model.DefaultView);
    // A view kept before as a plain copy stays one; a value that names no
    // view (an index out of range, an empty name) is left out.
    if (!model.DefaultView && AsDict(value)) return false;
  } else {
    return false;
  }
  return true;
}

void CPDFFile::Import3DUnits(CPDFParsedDict* dict, CPDF3DUnits& units) {
  struct TGroupKeys {
    CPDF3DUnits::TGroup* Group;
    const char* Multiplier;
    const char* Normalisation;
    const char* Text;
  };
  const TGroupKeys groups[] = {{&units.Display, "/DSm", "/DSn", "/DU"},
                               {&units.Time, "/TSm", "/TSn", "/TU"},
                               {&units.User, "/USm", "/USn", "/UU"}};
  // A scale counts only beside its unit text, which the writer needs; one
  // without its text stays among the other keys as the file gave it, since
  // left out it would be lost from the file.
  auto hasText = [dict](const char* key) {
    CPDFParsedObj* text = FindKey(dict->First, key, static_cast<std::uint32_t>(std::strlen(key)));
    return text && text->Type() == potString;
  };
  for (CPDFParsedObj* k = dict->First; k; k = k->Next) {
    if (!k->Key || KeyIs(k, "/Type")) continue;
    CPDFParsedObj* v = Target(k, false);
    bool read = false;
    for (const TGroupKeys& g : groups) {
      if (!hasText(g.Text)) continue;
      const bool number = IsNumber(v) && std::isfinite(AsNumber(v)) &&
                          static_cast<float>(AsNumber(v)) != CPDF3DUnits::kNotSet;
      if (KeyIs(k, g.Multiplier) && number) {
        g.Group->Multiplier = static_cast<float>(AsNumber(v));
        read = true;
      } else if (KeyIs(k, g.Normalisation) && number) {
        g.Group->Normalisation = static_cast<float>(AsNumber(v));
        read = true;
      } else if (KeyIs(k, g.Text) && !g.Group->Text) {
        g.Group->Text = std::make_unique<DOCDRV::CString>();
        ReadText(k, *g.Group->Text);
        read = true;
      }
    }
    if (!read) AddExtraEntry(k, units);
  }
}

CPDF3DStream* CPDFFile::Import3DStream(CPDFParsedObj* node) {
  if (!node || node->Type() != potReference) return nullptr;
  auto* ref = static_cast<CPDFParsedRef*>(node);
  if (DOCDRV::CBaseObject* known = GetRefObject(ref)) return dynamic_cast<CPDF3DStream*>(known);
  CPDFParsedObj* value = Target(node, false);
  if (!value || value->Type() != potStream) return nullptr;
  auto* dict = static_cast<CPDFParsedDict*>(value);
  std::vector<std::uint8_t> data;
  const std::int64_t size = GetStreamData(TObjIdent{ref->ObjNum, ref->Gen & 0xFFFFu}, dict, data);
  if (size == ERR_OUT_OF_MEMORY) Raise(ERR_OUT_OF_MEMORY);
  if (size < 0) {
    Warn(__LINE__, "The artwork of a 3D annotation cannot be decoded, it is kept as it is!", ref->ObjNum);
    return nullptr;
  }
  auto* stream = new CPDF3DStream();
  if (!m_Engine.Doc().Streams.AddOwned(stream)) {
    delete stream;
    Raise(ERR_OUT_OF_MEMORY);
  }
  SetRefObject(ref, stream);
  if (!FillImportedStream(*stream, data, m_Engine.CompressionLevel())) Raise(ERR_OUT_OF_MEMORY);
  // Compressed anew, the artwork is no longer the file's bytes: past the
  // document's budget it goes to the spill file.
  MoveOutStreamData(*stream, nullptr);
  for (CPDFParsedObj* k = dict->First; k; k = k->Next) {
    if (!k->Key) continue;
    CPDFParsedObj* v = Target(k, false);
    if (KeyIs(k, "/Type") || KeyIs(k, "/Length") || KeyIs(k, "/Filter") || KeyIs(k, "/DecodeParms") ||
        KeyIs(k, "/DL")) {
      // The data is decoded and compressed anew.
    } else if (KeyIs(k, "/Subtype")) {
      // U3D, the kind written when none is named, stays unnamed; a value
      // that is no name is kept as it is, in place of the writer's own.
      if (ReadNameText(v, stream->Subtype)) {
        if (stream->Subtype == "U3D") stream->Subtype.clear();
      } else {
        stream->SubtypeKept = true;
        AddExtraEntry(k, *stream);
      }
    } else if (KeyIs(k, "/VA")) {
      // A list with an element the engine cannot take as a view (one kept
      // before as a plain copy) is kept as it is.
      std::vector<CPDF3DView*> views;
      CPDFParsedArray* list = AsArray(v);
      bool whole = list != nullptr;
      for (CPDFParsedObj* element = list ? list->First : nullptr; element && whole; element = element->Next) {
        CPDF3DView* view = Import3DView(element);
        whole = view != nullptr;
        views.push_back(view);
      }
      if (!whole) AddExtraEntry(k, *stream);
      else
        for (CPDF3DView* view : views) stream->AddView(view);
    } else if (KeyIs(k, "/DV")) {
      Import3DViewRef(k, stream->DV);
      if (!stream->DV) AddExtraEntry(k, *stream);
    } else if (KeyIs(k, "/AN") && AsDict(v) && !stream->AN) {
      stream->AN = std::make_unique<T3DAnimationStyle>();
      CPDFParsedDict* style = AsDict(v);
      for (CPDFParsedObj* s = style->First; s; s = s->Next) {
        CPDFParsedObj* sv = Target(s, false);
        if (KeyIs(s, "/Subtype")) ReadNameText(sv, stream->AN->Subtype);
        else if (KeyIs(s, "/PC") && IsNumber(sv)) stream->AN->PC = AsInt(sv);
        // A play count that is no number is an invalid value; it costs the
        // artwork, and the annotation showing it, no more than the count.
        else if (KeyIs(s, "/PC")) Warn(__LINE__, "Invalid value!", ref->ObjNum);
        else if (KeyIs(s, "/TM") && IsNumber(sv) && std::isfinite(AsNumber(sv)))
          stream->AN->TM = static_cast<float>(AsNumber(sv));
      }
    } else if (KeyIs(k, "/OnInstantiate") && k->Type() == potReference && v && v->Type() == potStream) {
      const auto* js = static_cast<CPDFParsedRef*>(k);
      std::vector<std::uint8_t> script;
      const std::int64_t got =
          GetStreamData(TObjIdent{js->ObjNum, js->Gen & 0xFFFFu}, static_cast<CPDFParsedDict*>(v), script);
      if (got == ERR_OUT_OF_MEMORY) Raise(ERR_OUT_OF_MEMORY);
      if (got < 0) {
        AddExtraEntry(k, *stream);
        continue;
      }
      stream->OnInstantiate = std::make_unique<DOCDRV::CStreamObj>(128);
      if (!FillImportedStream(*stream->OnInstantiate, script, m_Engine.CompressionLevel())) Raise(ERR_OUT_OF_MEMORY);
    } else {
      AddExtraEntry(k, *stream);
    }
  }
  return stream;
}

CPDF3DView* CPDFFile::Import3DView(CPDFParsedObj* node) {
  if (!node) return nullptr;
  CPDFParsedRef* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (DOCDRV::CBaseObject* known = GetRefObject(ref)) return dynamic_cast<CPDF3DView*>(known);
  CPDFParsedDict* dict = AsDict(Target(node, false));
  if (!dict || !dict->First) return nullptr;
  auto* view = new CPDF3DView();
  m_Engine.AdoptObject(view);
  // Recorded before its keys are read: a node or overlay that leads back
  // to the view finds it.
  if (ref) SetRefObject(ref, view);
  bool camera = false;
  for (CPDFParsedObj* k = dict->First; k; k = k->Next) {
    if (!k->Key || KeyIs(k, "/Type")) continue;
    CPDFParsedObj* v = Target(k, false);
    if (KeyIs(k, "/XN")) {
      ReadText(k, view->XN);
    } else if (KeyIs(k, "/IN")) {
      view->IN = std::make_unique<DOCDRV::CString>();
      ReadText(k, *view->IN);
    } else if (KeyIs(k, "/C2W")) {
      // Exactly twelve numbers; a thirteenth shows a matrix of another size.
      float values[13];
      if (view->C2W || ReadNumbers(v, values, 13) != 12) continue;
      bool finite = true;
      for (int i = 0; i < 12; ++i) finite = finite && std::isfinite(values[i]);
      if (!finite) continue;
      view->C2W.reset(new float[12]);
      std::memcpy(view->C2W.get(), values, sizeof(float) * 12);
    } else if (KeyIs(k, "/CO")) {
      if (IsNumber(v) && std::isfinite(AsNumber(v))) view->CO = static_cast<float>(AsNumber(v));
    } else if (KeyIs(k, "/MS")) {
      if (AsName(v)) view->MatrixSource = NameIs(v, "/M") ? 0 : NameIs(v, "/U3D") ? 1 : -1;
      camera = view->MatrixSource >= 0;
    } else if (KeyIs(k, "/NR")) {
      view->NodeReset = AsBool(v, false);
    } else if (KeyIs(k, "/LS")) {
      CPDFParsedDict* ls = AsDict(v);
      const std::int32_t scheme = ls ? LightingSchemeOf(AsName(Target(FindKey(ls->First, "/Subtype", 8), false))) : lsNotSet;
      if (scheme != lsNotSet) view->LS = scheme;
      else AddExtraEntry(k, *view);
    } else if (KeyIs(k, "/U3DPath")) {
      auto paths = std::make_unique<std::vector<std::unique_ptr<DOCDRV::CString>>>();
      auto take = [&](CPDFParsedObj* item) {
        if (!item || Target(item, false) == nullptr || Target(item, false)->Type() != potString) return;
        auto text = std::make_unique<DOCDRV::CString>();
        ReadText(item, *text);
        paths->push_back(std::move(text));
      };
      if (CPDFParsedArray* list = AsArray(v)) {
        for (CPDFParsedObj* item = list->First; item; item = item->Next) take(item);
      } else {
        take(k);
      }
      view->U3DPath = std::move(paths);
    } else if (!Import3DViewPart(k, *view)) {
      AddExtraEntry(k, *view);
    }
  }
  // /MS names the key that holds the camera; a view without that key is
  // written without /MS and takes the artwork's camera.
  const bool pathGiven = view->U3DPath && !view->U3DPath->empty();
  if (camera && ((view->MatrixSource == 0 && !view->C2W) || (view->MatrixSource != 0 && !pathGiven)))
    Warn(__LINE__, "A 3D view names a camera it does not hold, it takes the artwork's camera!",
         ref ? static_cast<std::int64_t>(ref->ObjNum) : -1);
  return view;
}

void CPDFFile::Import3DViewRef(CPDFParsedObj* node, std::unique_ptr<T3DViewRef>& slot) {
  if (slot) return;
  CPDFParsedObj* value = Target(node, false);
  if (!value) return;
  auto ref = std::make_unique<T3DViewRef>();
  if (AsDict(value)) {
    ref->Kind = T3DViewRef::kView;
    ref->View = Import3DView(node);
    if (!ref->View) return;
  } else if (value->Type() == potInteger || value->Type() == potReal) {
    const double index = AsNumber(value);
    if (!std::isfinite(index) || index < 0 || index > 0x7FFFFFFF) return;
    ref->Kind = T3DViewRef::kIndex;
    ref->Value = static_cast<std::int32_t>(index);
  } else if (AsName(value)) {
    ref->Kind = T3DViewRef::kName;
    if (!ReadNameText(value, ref->Name)) return;
  } else if (value->Type() == potString) {
    ref->Kind = T3DViewRef::kText;
    ReadText(node, ref->Text);
    if (ref->Text.IsEmpty()) return;
  } else {
    return;
  }
  slot = std::move(ref);
}

} // namespace Tarvoni
