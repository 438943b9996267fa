// Shadings converted to a device family by sampling their functions.
#include "tarvoni/content/shading_conversion.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {

constexpr std::uint32_t kSamplesOneInput = 256;
constexpr std::uint32_t kSamplesTwoInputs = 64;

std::int32_t FamilyComponents(std::int32_t family) noexcept {
  return family == esDeviceRGB ? 3 : (family == esDeviceCMYK ? 4 : 1);
}

// The colour of the shading's space at one input point, in the family.
class CShadingSampler {
 public:
  CShadingSampler(CPDFShading& shading, std::int32_t family, std::int32_t inputs)
      : m_Shading(shading), m_Family(family), m_Inputs(inputs),
        m_SpaceComps(std::max(1, std::min(shading.ColorSpace->GetNumComponents(), kMaxColorComps))) {}

  std::int32_t Prepare() {
    const std::int32_t perFunction = m_Shading.Functions.size() == 1 ? m_SpaceComps : 1;
    for (IPDFFunction* f : m_Shading.Functions) {
      if (!f) return EngineErr::kUnknown;
      const std::int32_t rc = f->Prepare(m_Inputs, perFunction);
      if (rc < 0) return rc;
    }
    return 0;
  }

  // The family's components of the space's colour comps into out.
  std::int32_t FromSpace(const float* comps, float* out) const {
    TColorValue value;
    value.InitFromColorSpace(m_Shading.ColorSpace);
    value.SetComponentsN(comps, m_SpaceComps);
    const std::int32_t n = value.ToDeviceComponents(m_Family, out);
    return n == FamilyComponents(m_Family) ? 0 : EngineErr::kUnknown;
  }

  std::int32_t At(const float* in, float* out) {
    float comps[kMaxColorComps] = {};
    if (m_Shading.Functions.size() == 1) {
      m_Shading.Functions[0]->Evaluate(in, m_Inputs, comps, m_SpaceComps);
    } else {
      const std::int32_t n = std::min<std::int32_t>(static_cast<std::int32_t>(m_Shading.Functions.size()), m_SpaceComps);
      for (std::int32_t i = 0; i < n; ++i) m_Shading.Functions[static_cast<std::size_t>(i)]->Evaluate(in, m_Inputs, &comps[i], 1);
    }
    return FromSpace(comps, out);
  }

 private:
  CPDFShading& m_Shading;
  std::int32_t m_Family;
  std::int32_t m_Inputs;
  std::int32_t m_SpaceComps;
};

// The input domain of the shading's functions: that of the first one, or
// [0 1] per input.
std::vector<float> FunctionDomain(const CPDFShading& shading, std::int32_t inputs) {
  std::vector<float> domain = shading.Functions[0]->Domain();
  if (domain.size() < 2 * static_cast<std::size_t>(inputs)) domain.clear();
  domain.resize(2 * static_cast<std::size_t>(inputs));
  for (std::size_t i = 0; i + 1 < domain.size(); i += 2)
    if (!(domain[i] < domain[i + 1])) domain[i] = 0.0f, domain[i + 1] = 1.0f;
  return domain;
}

} // namespace

std::int32_t ConvertShadingColors(CPDFShading& shading, std::int32_t family, std::int32_t intent,
                                  IPDFColorSpace& device, CPDFFunctions& functions, bool keepICCBased) {
  IPDFColorSpace* space = shading.ColorSpace;
  if (!space || space == &device || space->Kind() == family || space->Kind() == esPattern ||
      (keepICCBased && space->Kind() == esICCBased))
    return scAlreadyThere;
  for (const IPDFFunction* f : shading.Functions)
    if (!f) return scAlreadyThere;  // a shading the writer refuses anyway
  if (shading.Functions.empty()) return shading.ShadingType >= stFreeFormMesh ? scMeshColours : scAlreadyThere;
  std::int32_t rc = space->PrepareConversion(intent, family);
  if (rc < 0) return rc;
  // Function-based shadings map two inputs, the others one (t).
  const std::int32_t inputs = shading.ShadingType == stFunctionBased ? 2 : 1;
  CShadingSampler sampler(shading, family, inputs);
  if (sampler.Prepare() < 0) return scUnreadable;
  const std::int32_t outputs = FamilyComponents(family);
  const std::vector<float> domain = FunctionDomain(shading, inputs);
  const std::uint32_t steps = inputs == 1 ? kSamplesOneInput : kSamplesTwoInputs;
  std::vector<std::uint8_t> samples;
  std::vector<float> background;
  try {
    samples.reserve(static_cast<std::size_t>(outputs) * steps * (inputs == 2 ? steps : 1));
    float out[4] = {};
    for (std::uint32_t row = 0; row < (inputs == 2 ? steps : 1u); ++row) {
      for (std::uint32_t col = 0; col < steps; ++col) {
        // The first input varies fastest, as a sampled function stores them.
        float in[2] = {domain[0] + (domain[1] - domain[0]) * static_cast<float>(col) / static_cast<float>(steps - 1),
                       0.0f};
        if (inputs == 2) in[1] = domain[2] + (domain[3] - domain[2]) * static_cast<float>(row) / static_cast<float>(steps - 1);
        rc = sampler.At(in, out);
        if (rc < 0) return rc;
        for (std::int32_t c = 0; c < outputs; ++c) samples.push_back(ColorByte(out[c]));
      }
    }
    if (!shading.Background.empty()) {
      background.assign(static_cast<std::size_t>(outputs), 0.0f);
      rc = sampler.FromSpace(shading.Background.data(), background.data());
      if (rc < 0) return rc;
    }
  } catch (const std::bad_alloc&) {
    return EngineErr::kOutOfMemory;
  }
  std::unique_ptr<CSampledFunction> sampled(new (std::nothrow) CSampledFunction());
  if (!sampled) return EngineErr::kOutOfMemory;
  try {
    sampled->Domain() = domain;
    std::vector<float>& range = sampled->ResetRange();
    for (std::int32_t c = 0; c < outputs; ++c) range.push_back(0.0f), range.push_back(1.0f);
    sampled->Size.assign(static_cast<std::size_t>(inputs), steps);
  } catch (const std::bad_alloc&) {
    return EngineErr::kOutOfMemory;
  }
  sampled->BitsPerSample = 8;
  sampled->SetGrowBy(static_cast<std::uint32_t>(samples.size()));
  sampled->Write(samples.data(), static_cast<std::uint32_t>(samples.size()));
  if (sampled->GetError() < 0) return sampled->GetError();
  CSampledFunction* added = functions.Add(std::move(sampled));
  shading.Functions.assign(1, added);
  shading.ColorSpace = &device;
  shading.Background = std::move(background);
  shading.ResetPreparation();
  return scConverted;
}

} // namespace Tarvoni
