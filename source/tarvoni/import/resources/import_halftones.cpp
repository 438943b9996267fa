// Halftones of an import file (the /HT of graphics states) as the engine's
// halftone objects: screens (type 1) with their spot and transfer
// functions, threshold arrays (types 6, 10 and 16) with their data, and
// halftones per colorant (type 5).
#include <cstring>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_halftone.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/import/resources/resource_import_util.h"

namespace Tarvoni {

using ResourceImport::KeyIs;
using ResourceImport::NameText;

namespace {

bool IsHalftoneType(std::int32_t type) { return type == 1 || type == 5 || type == 6 || type == 10 || type == 16; }

// Keys a threshold-array halftone writes itself.
const char* const kThresholdKeys[] = {"/Type", "/HalftoneType", "/HalftoneName", "/Width", "/Height",
                                      "/Width2", "/Height2", "/Xsquare", "/Ysquare", "/TransferFunction", nullptr};

// Keys a screen halftone writes itself.
const char* const kScreenKeys[] = {"/Type",      "/HalftoneType", "/HalftoneName",  "/Frequency",        "/Angle",
                                   "/AccurateScreens", "/SpotFunction", "/TransferFunction", nullptr};

}  // namespace

CPDFHalftone* CPDFFile::ImportHalftone(CPDFParsedObj* node, int depth) {
  if (!node) return nullptr;
  if (depth > ResourceImport::kMaxNesting) Raise(ERR_INVALID_VALUE);
  CPDFParsedRef* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (ref)
    if (auto* known = dynamic_cast<CPDFHalftone*>(GetRefObject(ref))) return known;
  CPDFParsedObj* value = Target(node, false);
  if (!value || !IsDictLike(value->Type())) Raise(ERR_INVALID_VALUE);
  auto* dict = static_cast<CPDFParsedDict*>(value);
  std::int32_t type = 0;
  // The type decides what the halftone is: without it (or with one PDF does
  // not know) there is nothing to write it as, and it stays as read.
  if (!GetIntKey(dict->First, "/HalftoneType", 13, type) || !IsHalftoneType(type)) Raise(ERR_INVALID_VALUE);
  // Threshold arrays are streams; the other types dictionaries.
  const bool stream = dict->Type() == potStream;
  if (stream != (type == 6 || type == 10 || type == 16)) Raise(ERR_INVALID_VALUE);
  auto* halftone = static_cast<CPDFHalftone*>(m_Engine.AdoptObject(new CPDFHalftone()));
  halftone->HalftoneType = type;
  // Recorded while it is read, so that a halftone that names itself ends
  // here; a halftone that cannot be read is forgotten again.
  if (ref) RecordTyped(ref, halftone);
  const CReachWatch watch(*this, halftone);
  try {
    auto integer = [&](CPDFParsedObj* e, std::int32_t& member) {
      member = GetIntValue(e, true);
      if (member <= 0) Raise(ERR_INVALID_VALUE);
    };
    for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
      if (!e->Key || KeyIs(e, "/Type") || KeyIs(e, "/HalftoneType")) continue;
      if (KeyIs(e, "/HalftoneName")) {
        CPDFParsedObj* v = Target(e, false);
        if (!v || v->Type() != potString) Raise(ERR_INVALID_VALUE);
        const auto* s = static_cast<CPDFParsedString*>(v);
        if (s->Data) halftone->HalftoneName.assign(reinterpret_cast<const char*>(s->Data), s->Length);
      } else if (KeyIs(e, "/TransferFunction")) {
        if (!ReadFuncOrName(e, halftone->TransferFunction, depth + 1)) Raise(ERR_INVALID_VALUE);
      } else if (type == 1) {
        if (KeyIs(e, "/Frequency")) halftone->Frequency = GetNumber(Target(e, true));
        else if (KeyIs(e, "/Angle")) halftone->Angle = GetNumber(Target(e, true));
        else if (KeyIs(e, "/AccurateScreens")) {
          CPDFParsedObj* v = Target(e, false);
          if (!v || v->Type() != potBool) Raise(ERR_INVALID_VALUE);
          halftone->AccurateScreens = static_cast<CPDFParsedBool*>(v)->Value ? 1 : 0;
        } else if (KeyIs(e, "/SpotFunction")) {
          ReadSpotFunction(e, *halftone, depth + 1);
        }
      } else if (type == 5) {
        // Every other key names a colorant and its halftone; a value that is
        // no halftone dictionary or stream gives no component.
        CPDFParsedObj* component = Target(e, false);
        if (!component || !IsDictLike(component->Type())) continue;
        CPDFHalftone* part = ImportHalftone(e, depth + 1);
        if (!part || part->HalftoneType == 5) Raise(ERR_INVALID_VALUE);
        if (KeyIs(e, "/Default")) halftone->Default = part;
        else halftone->Colorants.push_back({part, std::string(e->Key + 1, e->KeyLength() - 1)});
      } else if (KeyIs(e, "/Width") || (type == 10 && KeyIs(e, "/Xsquare"))) {
        integer(e, halftone->Width);
      } else if (KeyIs(e, "/Height") || (type == 10 && KeyIs(e, "/Ysquare"))) {
        integer(e, halftone->Height);
      } else if (type == 16 && KeyIs(e, "/Width2")) {
        integer(e, halftone->Width2);
      } else if (type == 16 && KeyIs(e, "/Height2")) {
        integer(e, halftone->Height2);
      }
    }
    // A halftone without what its type needs (a screen without frequency,
    // angle or spot function, a type 5 halftone without /Default, a
    // threshold array without its size) stays as the file wrote it: as an
    // engine halftone it would be written with values made up for them.
    if ((type == 1 && (!FindKey(dict->First, "/Frequency", 10) || !FindKey(dict->First, "/Angle", 6) ||
                       (!halftone->SpotFunction.IsSet() && halftone->SpotFunctionNames.empty()))) ||
        (type == 5 && !halftone->Default) || (type != 1 && type != 5 && (!halftone->Width || !halftone->Height)) ||
        (type == 16 && (halftone->Width2 != 0) != (halftone->Height2 != 0)))
      Raise(ERR_INVALID_VALUE);
    // A halftone keeps the keys it has of its own, written back among its
    // extra entries: dropped, they would be lost to the file. The other keys
    // of a type 5 halftone are its colorants; one whose value is no halftone
    // names no component and is left out.
    if (stream) CopyOtherKeys(dict, *halftone, kThresholdKeys, depth);
    else if (type == 1) CopyOtherKeys(dict, *halftone, kScreenKeys, depth);
    if (stream) {
      std::vector<std::uint8_t> data;
      ReadDecodedStream(node, dict, data);
      if (!data.empty() && halftone->Write(data.data(), static_cast<std::uint32_t>(data.size())) < 0)
        Raise(ERR_OUT_OF_MEMORY);
    }
  } catch (...) {
    if (ref) SetRefObject(ref, nullptr);
    throw;
  }
  halftone->SetUsed();
  // An equal halftone of the document stands for this one when nothing
  // read since refers to it; the graphics states that hold them then
  // compare equal as well.
  CPDFHalftone* equal = FoldsEquals() && !watch.Reached() ? FindEqualHalftone(*halftone) : nullptr;
  if (!equal) return halftone;
  if (ref) RecordTyped(ref, equal);
  DOCDRV::CTArrayE<DOCDRV::CBaseObject>& objects = m_Engine.Doc().Objects;
  for (std::int32_t i = objects.Count() - 1; i >= 0; --i)
    if (objects[i] == halftone) delete objects.Detach(i);
  return equal;
}

void CPDFFile::ReadSpotFunction(CPDFParsedObj* node, CPDFHalftone& halftone, int depth) {
  CPDFParsedObj* value = Target(node, false);
  if (!value || value->Type() != potArray) {
    if (!ReadFuncOrName(node, halftone.SpotFunction, depth)) Raise(ERR_INVALID_VALUE);
    return;
  }
  // Names of spot functions in order of preference; the device takes the
  // first it knows.
  for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(value)->First; e; e = e->Next) {
    const char* name = NameText(Target(e, false));
    if (!name || !name[1]) Raise(ERR_INVALID_VALUE);
    halftone.SpotFunctionNames.emplace_back(name + 1);
  }
  if (halftone.SpotFunctionNames.empty()) Raise(ERR_INVALID_VALUE);
}

CPDFHalftone* CPDFFile::FindEqualHalftone(const CPDFHalftone& made) const {
  const DOCDRV::CTArrayE<DOCDRV::CBaseObject>& objects = m_Engine.Doc().Objects;
  for (std::int32_t i = 0; i < objects.Count(); ++i) {
    if (objects[i] == &made || objects[i]->GetTypeCode() != made.GetTypeCode()) continue;
    const auto* other = dynamic_cast<CPDFHalftone*>(objects[i]);
    if (other && other->IsSameAs(made)) return const_cast<CPDFHalftone*>(other);
  }
  return nullptr;
}

}  // namespace Tarvoni
