/*
 * Turns function values into evaluable objects by one recursive build that ends with Prepare on
 * each object. Values read from a file are parsed and checked entry by entry, while values that
 * lead to an engine object are copied field by field. Stitching functions recurse into their
 * parts, and a map local to the call lets parts that are reached twice be shared. Finished objects
 * go into the caller's list, parts before the function that points to them, so that list has to
 * live as long as the returned pointer is used.
 */
#include "tarvoni/render/imported_function.h"

#include <map>
#include <new>
#include <utility>

#include "foundation/drv_exception.h"
#include "tarvoni/colour/pdf_postscript_function.h"
#include "tarvoni/document/imported_value.h"

namespace Tarvoni {

namespace {

// Stitching functions nested deeper than this are refused.
constexpr int kMaxFunctionDepth = 8;
// Samples of a sampled function beyond this are refused (memory).
constexpr double kMaxSamples = 1 << 22;

// The functions one build made so far, by the object they were made of and
// their input count: a subfunction that several stitching functions share
// (in a file, a chain of them sharing one object at each level) is built
// once, not once for each path to it.
using TBuilt = std::map<std::pair<const void*, std::int32_t>, IPDFFunction*>;

// Reads pairs of low and high values. Surplus numbers are cut off, so with two pairs wanted, six
// numbers keep their first four. Too few give false, which callers take as a refusal for required
// entries and as absence for optional ones.
bool ReadRange(const CImportedValue& v, std::vector<float>& out, std::size_t pairs) {
  out = v.Numbers(64);
  if (out.size() < 2 * pairs) return false;
  out.resize(2 * pairs);
  return true;
}

IPDFFunction* CopyEngine(IPDFFunction& function, std::int32_t numIn, std::int32_t numOut, TFunctionList& owned,
                         TBuilt& built, int depth);
IPDFFunction* BuildNew(const CImportedValue& value, std::int32_t numIn, std::int32_t numOut, TFunctionList& owned,
                       TBuilt& built, int depth);

// The map key leaves out numOut because every part is built with the numOut of the whole function,
// so it cannot differ within one build. The input count does belong to the key, since Prepare
// fixes it in the object.
IPDFFunction* Build(const CImportedValue& value, std::int32_t numIn, std::int32_t numOut, TFunctionList& owned,
                    TBuilt& built, int depth) {
  // The cast drops const because copying decompresses the source's stream in place.
  if (auto* engine = dynamic_cast<IPDFFunction*>(const_cast<DOCDRV::CBaseObject*>(value.EngineObject())))
    return CopyEngine(*engine, numIn, numOut, owned, built, depth);
  const void* identity = value.Identity();
  if (identity) {
    const auto known = built.find({identity, numIn});
    if (known != built.end()) return known->second;
  }
  IPDFFunction* made = BuildNew(value, numIn, numOut, owned, built, depth);
  // Recorded only once finished. A stitching function that contains itself is therefore not found
  // here on the way down, and the depth limit ends that recursion.
  if (made && identity) built[{identity, numIn}] = made;
  return made;
}

IPDFFunction* BuildNew(const CImportedValue& value, std::int32_t numIn, std::int32_t numOut, TFunctionList& owned,
                       TBuilt& built, int depth) {
  if (depth > kMaxFunctionDepth || !value.IsDict()) return nullptr;
  const std::int32_t type = static_cast<std::int32_t>(value.Get("/FunctionType").Number(-1));
  std::unique_ptr<IPDFFunction> made;
  std::vector<float> domain;
  if (!ReadRange(value.Get("/Domain"), domain, static_cast<std::size_t>(numIn))) return nullptr;
  switch (type) {
    case 0: {
      auto f = std::make_unique<CSampledFunction>();
      const std::vector<float> size = value.Get("/Size").Numbers(CSampledFunction::kMaxDimensions);
      if (size.size() != static_cast<std::size_t>(numIn)) return nullptr;
      double total = 1;
      for (float s : size) {
        // Written as a negated comparison so that a NaN is refused too.
        if (!(s >= 1) || s > 65536) return nullptr;
        f->Size.push_back(static_cast<std::uint32_t>(s));
        total *= s;
      }
      // The product is kept as a double so that large sizes cannot wrap around. For two inputs of
      // 1024 samples each, 1048576 times 4 outputs is exactly the limit and passes, while 5
      // outputs are refused.
      if (total * numOut > kMaxSamples) return nullptr;
      const double bits = value.Get("/BitsPerSample").Number(0);
      if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 12 && bits != 16 && bits != 24 && bits != 32)
        return nullptr;
      f->BitsPerSample = static_cast<std::uint32_t>(bits);
      f->Order = value.Get("/Order").Number(1) == 3 ? 3 : 1;
      std::vector<float> encode, decode;
      // Encode and Decode are optional: a missing or short array leaves the pointer null and does
      // not refuse the function.
      if (ReadRange(value.Get("/Encode"), encode, size.size()))
        f->Encode = std::make_unique<std::vector<float>>(encode);
      if (ReadRange(value.Get("/Decode"), decode, static_cast<std::size_t>(numOut)))
        f->Decode = std::make_unique<std::vector<float>>(decode);
      std::vector<std::uint8_t> samples;
      if (!value.DecodedData(samples)) return nullptr;
      if (!samples.empty() && f->Write(samples.data(), static_cast<std::uint32_t>(samples.size())) < 0)
        return nullptr;
      made = std::move(f);
      break;
    }
    case 2: {
      auto f = std::make_unique<CExponentialFunction>();
      f->C0 = value.Get("/C0").Numbers(32);
      f->C1 = value.Get("/C1").Numbers(32);
      // The defaults stand in only for a missing entry and have one element. With three outputs
      // and no C0, the sizes are 1 and 3, and the check below refuses the function.
      if (value.Get("/C0").IsNone()) f->C0.assign(1, 0.0f);
      if (value.Get("/C1").IsNone()) f->C1.assign(1, 1.0f);
      if (f->C0.size() != f->C1.size() || f->C0.size() != static_cast<std::size_t>(numOut)) return nullptr;
      f->N = static_cast<float>(value.Get("/N").Number(1));
      made = std::move(f);
      break;
    }
    case 3: {
      if (numIn != 1) return nullptr;
      auto f = std::make_unique<CStitchingFunction>();
      const CImportedValue list = value.Get("/Functions");
      const std::uint32_t k = list.Count();
      if (k == 0 || k > 256) return nullptr;
      for (std::uint32_t i = 0; i < k; ++i) {
        // Parts take one input and yield all outputs of the parent. A part that fails fails the
        // whole function, though parts built before it stay in the owned list.
        IPDFFunction* sub = Build(list.At(i), 1, numOut, owned, built, depth + 1);
        if (!sub) return nullptr;
        f->Functions.push_back(sub);
      }
      f->Bounds = value.Get("/Bounds").Numbers(256);
      f->Encode = value.Get("/Encode").Numbers(512);
      // Three parts need two bounds, the borders between neighbours, and six Encode numbers, a
      // pair for each part.
      if (f->Bounds.size() != k - 1 || f->Encode.size() != 2 * k) return nullptr;
      made = std::move(f);
      break;
    }
    case 4: {
      auto f = std::make_unique<CPostScriptFunction>();
      std::vector<std::uint8_t> program;
      if (!value.DecodedData(program) || program.empty()) return nullptr;
      if (f->Write(program.data(), static_cast<std::uint32_t>(program.size())) < 0) return nullptr;
      made = std::move(f);
      break;
    }
    default:
      return nullptr;
  }
  made->Domain() = domain;
  std::vector<float> range;
  // Range may be missing for exponential and stitching functions. Sampled and calculator functions
  // are refused without it.
  if (ReadRange(value.Get("/Range"), range, static_cast<std::size_t>(numOut))) made->ResetRange() = range;
  else if (type == 0 || type == 4) return nullptr;
  // Prepare comes last, when domain, range and the type's own fields are all in place. The object
  // joins the list only if it succeeds.
  if (made->Prepare(numIn, numOut) < 0) return nullptr;
  // The list holds pointers, so its growth moves no function and the raw pointers kept by
  // stitching functions stay valid.
  owned.push_back(std::move(made));
  return owned.back().get();
}

// A copy of a function the importer made an engine object of: each use
// evaluates its own copy (evaluation keeps state in the function).
IPDFFunction* CopyEngine(IPDFFunction& function, std::int32_t numIn, std::int32_t numOut, TFunctionList& owned,
                         TBuilt& built, int depth) {
  if (depth > kMaxFunctionDepth) return nullptr;
  // Here the key is the address of the engine object itself, so a part used twice by the source is
  // copied once.
  const auto known = built.find({&function, numIn});
  if (known != built.end()) return known->second;
  std::unique_ptr<IPDFFunction> made;
  switch (function.GetFunctionType()) {
    case 0: {
      auto& from = static_cast<CSampledFunction&>(function);
      auto f = std::make_unique<CSampledFunction>();
      f->BitsPerSample = from.BitsPerSample;
      f->Order = from.Order;
      f->Size = from.Size;
      if (from.Encode) f->Encode = std::make_unique<std::vector<float>>(*from.Encode);
      if (from.Decode) f->Decode = std::make_unique<std::vector<float>>(*from.Decode);
      made = std::move(f);
      break;
    }
    case 2: {
      auto& from = static_cast<CExponentialFunction&>(function);
      auto f = std::make_unique<CExponentialFunction>();
      f->C0 = from.C0;
      f->C1 = from.C1;
      f->N = from.N;
      made = std::move(f);
      break;
    }
    case 3: {
      auto& from = static_cast<CStitchingFunction&>(function);
      auto f = std::make_unique<CStitchingFunction>();
      for (IPDFFunction* sub : from.Functions) {
        // A null entry among the source's parts refuses the copy, as a part that cannot be copied
        // does.
        IPDFFunction* copy = sub ? CopyEngine(*sub, 1, numOut, owned, built, depth + 1) : nullptr;
        if (!copy) return nullptr;
        f->Functions.push_back(copy);
      }
      f->Bounds = from.Bounds;
      f->Encode = from.Encode;
      made = std::move(f);
      break;
    }
    case 4:
      // Nothing but the program is specific to this type, and it is written below.
      made = std::make_unique<CPostScriptFunction>();
      break;
    default:
      return nullptr;
  }
  // The samples and the program: the stream part, decoded.
  if (function.GetFunctionType() == 0 || function.GetFunctionType() == 4) {
    try {
      // Must run before the size and buffer are read, since the copy receives plain bytes and no
      // filter information.
      function.Decompress();
    } catch (const DOCDRV::CDrvException&) {
      return nullptr;
    }
    const std::uint32_t size = function.GetSize();
    // An empty stream leaves data null and skips the write, leaving the verdict to Prepare.
    const std::uint8_t* data = size ? function.GetBuffer(0) : nullptr;
    if (data && made->Write(data, size) < 0) return nullptr;
  }
  made->Domain() = function.Domain();
  if (const std::vector<float>* range = function.Range()) made->ResetRange() = *range;
  if (made->Prepare(numIn, numOut) < 0) return nullptr;
  owned.push_back(std::move(made));
  built[{&function, numIn}] = owned.back().get();
  return owned.back().get();
}

} // namespace

IPDFFunction* BuildImportedFunction(const CImportedValue& value, std::int32_t numIn, std::int32_t numOut,
                                    TFunctionList& owned) {
  // The limit of 32 matches ReadRange, which reads at most 64 numbers, or 32 pairs.
  if (numIn < 1 || numOut < 1 || numIn > 32 || numOut > 32) return nullptr;
  try {
    // An array of one-output functions, one per output: not built here.
    if (value.IsArray()) return nullptr;
    // The map starts empty for each call, so sharing stays within one function and two calls never
    // return the same object.
    TBuilt built;
    return Build(value, numIn, numOut, owned, built, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const DOCDRV::CDrvException&) {
    return nullptr;
  }
}

// Failures of any kind, exceptions included, come back as null, so callers need only test the
// pointer.
IPDFFunction* CopyImportedFunction(IPDFFunction& function, std::int32_t numIn, std::int32_t numOut,
                                   TFunctionList& owned) {
  try {
    TBuilt built;
    return CopyEngine(function, numIn, numOut, owned, built, 0);
  } catch (...) {
    return nullptr;
  }
}

} // namespace Tarvoni
