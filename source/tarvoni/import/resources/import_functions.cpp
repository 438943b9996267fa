// PDF functions of an import file as the engine's function objects:
// sampled (type 0), exponential (type 2), stitching (type 3) and PostScript
// calculator (type 4) functions, each imported once per object.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/colour/pdf_postscript_function.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/import/resources/resource_import_util.h"

namespace Tarvoni {

using ResourceImport::kErrFunction;

namespace {

// Samples a sampled function may hold: a larger table is an attack on the
// memory of whoever evaluates it.
constexpr std::uint64_t kMaxSamples = 1u << 24;

bool ValidBitsPerSample(std::int32_t bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 12 || bits == 16 || bits == 24 || bits == 32;
}

// Keys each function type writes itself.
const char* const kSampledKeys[] = {"/FunctionType", "/Domain", "/Range", "/Size", "/BitsPerSample",
                                    "/Order", "/Encode", "/Decode", nullptr};
const char* const kExponentialKeys[] = {"/FunctionType", "/Domain", "/Range", "/C0", "/C1", "/N", nullptr};
const char* const kStitchingKeys[] = {"/FunctionType", "/Domain", "/Range", "/Functions", "/Bounds", "/Encode", nullptr};
const char* const kPostScriptKeys[] = {"/FunctionType", "/Domain", "/Range", nullptr};

bool SameOptional(const std::vector<float>* a, const std::vector<float>* b) {
  return a == b || (a && b && *a == *b);
}

// Two functions compute the same and are written the same.
bool SameFunction(IPDFFunction& a, IPDFFunction& b) {
  if (a.GetFunctionType() != b.GetFunctionType() || a.Domain() != b.Domain() || !SameOptional(a.Range(), b.Range()) ||
      a.GetExtraKeys() || b.GetExtraKeys() || !a.HasSameData(b))
    return false;
  switch (a.GetFunctionType()) {
    case 0: {
      auto& x = static_cast<CSampledFunction&>(a);
      auto& y = static_cast<CSampledFunction&>(b);
      return x.BitsPerSample == y.BitsPerSample && x.Order == y.Order && x.Size == y.Size &&
             SameOptional(x.Encode.get(), y.Encode.get()) && SameOptional(x.Decode.get(), y.Decode.get());
    }
    case 2: {
      auto& x = static_cast<CExponentialFunction&>(a);
      auto& y = static_cast<CExponentialFunction&>(b);
      return x.N == y.N && x.C0 == y.C0 && x.C1 == y.C1;
    }
    case 3: {
      auto& x = static_cast<CStitchingFunction&>(a);
      auto& y = static_cast<CStitchingFunction&>(b);
      return x.Bounds == y.Bounds && x.Encode == y.Encode && x.Functions == y.Functions;
    }
    default:
      return true;
  }
}

}  // namespace

IPDFFunction* CPDFFile::ImportFunction(CPDFParsedObj* node, int depth) {
  if (!node) return nullptr;
  if (depth > ResourceImport::kMaxNesting) Raise(kErrFunction);
  CPDFParsedRef* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (ref)
    if (auto* known = dynamic_cast<IPDFFunction*>(GetRefObject(ref))) return known;
  CPDFParsedDict* dict = GetDictObject(node, false);
  if (!dict) Raise(ERR_INVALID_VALUE);
  std::int32_t type = -1;
  if (!GetIntKey(dict->First, "/FunctionType", 13, type)) Raise(kErrFunction);
  const bool stream = dict->Type() == potStream;
  std::vector<float> domain, range;
  GetFloatList(FindKey(dict->First, "/Domain", 7), domain);
  GetFloatList(FindKey(dict->First, "/Range", 6), range);
  if (domain.size() < 2) Raise(kErrFunction);
  // A sampled function is checked by its own rules below; the evaluator
  // refuses one whose sizes do not fit its inputs when it is prepared.
  if (type != 0 && (domain.size() % 2 != 0 || range.size() % 2 != 0)) Raise(kErrFunction);
  std::unique_ptr<IPDFFunction> made;
  const char* const* own = nullptr;
  switch (type) {
    case 0: {
      if (!stream || range.empty()) Raise(kErrFunction);
      auto sampled = std::make_unique<CSampledFunction>();
      std::vector<float> size;
      GetFloatList(FindKey(dict->First, "/Size", 5), size);
      if (size.empty()) Raise(kErrFunction);
      std::uint64_t samples = range.size() / 2;
      for (float s : size) {
        if (!(s >= 1.0f) || s > static_cast<float>(kMaxSamples)) Raise(kErrFunction);
        sampled->Size.push_back(static_cast<std::uint32_t>(s));
        samples *= static_cast<std::uint64_t>(s);
        if (samples > kMaxSamples) Raise(kErrFunction);
      }
      std::int32_t bits = 0;
      if (!GetIntKey(dict->First, "/BitsPerSample", 14, bits) || !ValidBitsPerSample(bits)) Raise(kErrFunction);
      sampled->BitsPerSample = static_cast<std::uint32_t>(bits);
      std::int32_t order = 1;
      if (GetIntKey(dict->First, "/Order", 6, order) && (order == 1 || order == 3)) sampled->Order = order;
      std::vector<float> values;
      if (GetFloatList(FindKey(dict->First, "/Encode", 7), values) > 0)
        sampled->Encode = std::make_unique<std::vector<float>>(values);
      if (GetFloatList(FindKey(dict->First, "/Decode", 7), values) > 0)
        sampled->Decode = std::make_unique<std::vector<float>>(values);
      made = std::move(sampled);
      own = kSampledKeys;
      break;
    }
    case 2: {
      auto exponential = std::make_unique<CExponentialFunction>();
      CPDFParsedObj* n = FindKey(dict->First, "/N", 2);
      if (!n) Raise(kErrFunction);
      exponential->N = GetNumber(n);
      if (GetFloatList(FindKey(dict->First, "/C0", 3), exponential->C0) == 0) exponential->C0.assign(1, 0.0f);
      if (GetFloatList(FindKey(dict->First, "/C1", 3), exponential->C1) == 0) exponential->C1.assign(1, 1.0f);
      if (exponential->C0.size() != exponential->C1.size()) Raise(kErrFunction);
      made = std::move(exponential);
      own = kExponentialKeys;
      break;
    }
    case 3: {
      auto stitching = std::make_unique<CStitchingFunction>();
      ImportFunctionList(FindKey(dict->First, "/Functions", 10), stitching->Functions, depth);
      GetFloatList(FindKey(dict->First, "/Bounds", 7), stitching->Bounds);
      GetFloatList(FindKey(dict->First, "/Encode", 7), stitching->Encode);
      const std::size_t k = stitching->Functions.size();
      // One bound between every two sub-functions. The /Encode values are
      // taken as the file gives them, written back as they are; a function
      // without two per sub-function cannot be evaluated and refuses to
      // prepare, so that nothing paints with it.
      if (k == 0 || stitching->Bounds.size() + 1 != k) Raise(kErrFunction);
      made = std::move(stitching);
      own = kStitchingKeys;
      break;
    }
    case 4:
      if (!stream || range.empty()) Raise(kErrFunction);
      made = std::make_unique<CPostScriptFunction>();
      own = kPostScriptKeys;
      break;
    default:
      Raise(kErrFunction);
  }
  made->Domain() = domain;
  if (!range.empty()) made->ResetRange() = range;
  if (stream) {
    std::vector<std::uint8_t> data;
    ReadDecodedStream(node, dict, data);
    if (!data.empty() && made->Write(data.data(), static_cast<std::uint32_t>(data.size())) < 0)
      Raise(ERR_OUT_OF_MEMORY);
  }
  CopyOtherKeys(dict, *made, own, depth);
  // Under duplicate checking an equal function of the document is taken.
  if (FoldsEquals()) {
    CPDFFunctions& list = m_Engine.Functions();
    for (std::int32_t i = 0; i < list.Count(); ++i) {
      IPDFFunction* other = list.At(i);
      if (!SameFunction(*other, *made)) continue;
      if (ref) RecordTyped(ref, other);
      return other;
    }
  }
  IPDFFunction* function = m_Engine.Functions().Add(std::move(made));
  function->SetUsed();
  if (ref) RecordTyped(ref, function);
  return function;
}

void CPDFFile::ImportFunctionList(CPDFParsedObj* node, std::vector<IPDFFunction*>& out, int depth) {
  CPDFParsedObj* value = Target(node, false);
  if (!value) Raise(kErrFunction);
  // Null gives no function; the owner decides whether it needs one.
  if (value->Type() == potNull) return;
  if (value->Type() == potArray) {
    for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(value)->First; e; e = e->Next)
      if (IPDFFunction* f = ImportFunction(e, depth + 1)) out.push_back(f);
    if (out.empty()) Raise(kErrFunction);
    return;
  }
  if (IsDictLike(value->Type())) {
    out.push_back(ImportFunction(node, depth + 1));
    return;
  }
  Raise(kErrFunction);
}

}  // namespace Tarvoni
