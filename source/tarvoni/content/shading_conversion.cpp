// Shadings converted to a device family by sampling their functions.
#include "tarvoni/content/shading_conversion.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_scan.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {

// Each sample is one byte per component, so a CMYK table takes 256 * 4 = 1024 bytes for one input
// and 64 * 64 * 4 = 16384 for two.
constexpr std::uint32_t kSamplesOneInput = 256;
constexpr std::uint32_t kSamplesTwoInputs = 64;

std::int32_t FamilyComponents(std::int32_t family) noexcept {
  return family == esDeviceRGB ? 3 : (family == esDeviceCMYK ? 4 : 1);
}

// The colour of the shading's space at one input point, in the family.
class CShadingSampler {
 public:
  // The component count is held within 1 and kMaxColorComps because At evaluates into a fixed
  // array of that size.
  CShadingSampler(CPDFShading& shading, std::int32_t family, std::int32_t inputs)
      : m_Shading(shading), m_Family(family), m_Inputs(inputs),
        m_SpaceComps(std::max(1, std::min(shading.ColorSpace->GetNumComponents(), kMaxColorComps))) {}

  std::int32_t Prepare() {
    // A single function delivers all components at once; several functions deliver one component
    // each. Must succeed before At is called.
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
    // Any other count than the family's means that the colour could not be expressed in it, and
    // out must not be used.
    const std::int32_t n = value.ToDeviceComponents(m_Family, out);
    return n == FamilyComponents(m_Family) ? 0 : EngineErr::kUnknown;
  }

  // Evaluates the functions at one input point and passes the result through FromSpace. The array
  // starts at zero, so a component that no function writes stays defined.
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
  // Reads the first function without a test, so the caller must have excluded an empty list.
  std::vector<float> domain = shading.Functions[0]->Domain();
  // A domain too short for the inputs is dropped as a whole; the resize then fills in zeros, and
  // the loop below turns each 0 0 pair into 0 1. A longer domain is cut to the inputs used.
  if (domain.size() < 2 * static_cast<std::size_t>(inputs)) domain.clear();
  domain.resize(2 * static_cast<std::size_t>(inputs));
  // The negated comparison also catches NaN limits, besides empty and reversed intervals.
  for (std::size_t i = 0; i + 1 < domain.size(); i += 2)
    if (!(domain[i] < domain[i + 1])) domain[i] = 0.0f, domain[i + 1] = 1.0f;
  return domain;
}

// Bits appended most significant first, as mesh data stores its values.
class CMeshBitWriter {
 public:
  // Put(5, 3) appends the bits 1, 0, 1. A byte reaches the vector only when its eighth bit
  // arrives.
  void Put(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      m_Byte = static_cast<std::uint8_t>((m_Byte << 1) | ((value >> i) & 1u));
      if (++m_Used == 8) Flush();
    }
  }
  // Fills the rest of the byte with zero bits: after 101 the byte becomes 10100000. On a byte
  // boundary nothing is added.
  void AlignToByte() {
    if (m_Used == 0) return;
    m_Byte = static_cast<std::uint8_t>(m_Byte << (8 - m_Used));
    Flush();
  }
  // Bits of an unfinished byte are not in here, so AlignToByte must come before the vector is
  // measured, cut or written out.
  std::vector<std::uint8_t>& Bytes() noexcept { return m_Bytes; }

 private:
  void Flush() {
    m_Bytes.push_back(m_Byte);
    m_Byte = 0;
    m_Used = 0;
  }
  std::vector<std::uint8_t> m_Bytes;
  std::uint8_t m_Byte = 0;
  int m_Used = 0;
};

// A mesh shading whose vertices carry colours of its space: the mesh data
// is written again with every colour in the family (flags and coordinates
// as they were), the decode array of the colours [0 1] per component.
class CMeshColourConverter {
 public:
  // Colours are written with 8 to 16 bits: 4-bit input grows to 8, 12-bit input stays at 12.
  CMeshColourConverter(CPDFShading& shading, std::int32_t family)
      : m_Shading(shading), m_Family(family), m_Outputs(FamilyComponents(family)),
        m_Inputs(shading.ColorSpace->GetNumComponents()),
        m_OutBits(std::min<std::uint32_t>(16, std::max<std::uint32_t>(8, shading.BitsPerComponent))) {}

  // scConverted, scUnreadable, or an engine error code.
  std::int32_t Run() {
    const CPDFShading& s = m_Shading;
    // Domain holds four limits for the coordinates and a pair for each colour component, so three
    // components need 4 + 2 * 3 = 10 values. The bit widths are checked here because the readers
    // below rely on them; a lattice mesh has no flags, so its flag width is ignored.
    if (m_Inputs < 1 || m_Inputs > kMaxColorComps || s.Domain.size() < 4 + 2 * static_cast<std::size_t>(m_Inputs) ||
        s.BitsPerCoordinate < 1 || s.BitsPerCoordinate > 32 || s.BitsPerComponent < 1 || s.BitsPerComponent > 16 ||
        (s.ShadingType != stLatticeFormMesh && (s.BitsPerFlag < 1 || s.BitsPerFlag > 8)))
      return scUnreadable;
    DOCDRV::CStream decoded;
    const std::int32_t n = m_Shading.MeshData().DecompressTo(decoded, 0xFFFFFFFFu);
    if (n < 0 || static_cast<std::uint32_t>(n) > CPDFShading::kMaxMeshBytes) return scUnreadable;
    const std::uint8_t* bytes = n > 0 ? decoded.GetBuffer(0) : nullptr;
    DOCDRV::CBitReader in(bytes, bytes ? static_cast<std::uint32_t>(n) : 0);
    std::int32_t rc = 0;
    try {
      switch (s.ShadingType) {
        case stFreeFormMesh: rc = Elements(in, true); break;
        case stLatticeFormMesh: rc = Elements(in, false); break;
        default: rc = Patches(in, s.ShadingType == stTensorPatchMesh ? 16 : 12); break;
      }
    } catch (const std::bad_alloc&) {
      return EngineErr::kOutOfMemory;
    }
    if (rc < 0) return rc;
    // The coordinate bits are copied unchanged, so their four limits must stay as well; only the
    // colour pairs are replaced.
    std::vector<float> domain(s.Domain.begin(), s.Domain.begin() + 4);
    for (std::int32_t c = 0; c < m_Outputs; ++c) domain.push_back(0.0f), domain.push_back(1.0f);
    // By now the old data has been read to its end from the decoded copy and the new data is
    // complete in m_Out, so the stream can be reused.
    DOCDRV::CStreamObj& mesh = m_Shading.MeshData();
    mesh.Close();
    std::vector<std::uint8_t>& out = m_Out.Bytes();
    if (!out.empty()) mesh.Write(out.data(), static_cast<std::uint32_t>(out.size()));
    if (mesh.GetError() < 0) return mesh.GetError();
    rc = mesh.Compress(1, true);
    if (rc < 0) return rc;
    // These two are replaced last, because Colour reads the old limits and the old width for every
    // vertex.
    m_Shading.Domain = std::move(domain);
    m_Shading.BitsPerComponent = m_OutBits;
    return scConverted;
  }

 private:
  bool Copy(DOCDRV::CBitReader& in, int bits) {
    std::uint32_t v = 0;
    if (!in.Read(bits, v)) return false;
    m_Out.Put(v, bits);
    return true;
  }
  // Returns false in two cases: at the end of the data rc stays 0, after a failed conversion rc
  // holds the error code. Callers must test rc first.
  bool Colour(DOCDRV::CBitReader& in, std::int32_t& rc) {
    const std::vector<float>& d = m_Shading.Domain;
    const int bits = static_cast<int>(m_Shading.BitsPerComponent);
    const double max = std::ldexp(1.0, bits) - 1.0;
    float comps[kMaxColorComps] = {};
    for (std::int32_t i = 0; i < m_Inputs; ++i) {
      std::uint32_t v = 0;
      if (!in.Read(bits, v)) return false;
      const float lo = d[4 + 2 * static_cast<std::size_t>(i)], hi = d[5 + 2 * static_cast<std::size_t>(i)];
      // Maps the raw value linearly onto the component's limits: with 8 bits and limits 0 to 100,
      // 51 gives 100 * 51 / 255 = 20.
      comps[i] = static_cast<float>(lo + (hi - lo) * (v / max));
    }
    TColorValue value;
    value.InitFromColorSpace(m_Shading.ColorSpace);
    value.SetComponentsN(comps, m_Inputs);
    float out[4] = {};
    if (value.ToDeviceComponents(m_Family, out) != m_Outputs) {
      rc = EngineErr::kUnknown;
      return false;
    }
    // The largest output value stands for 1.0. With 8 bits, 0.5 gives 127.5, which lround takes to
    // 128; clamping first keeps the value within its bit width.
    const double outMax = std::ldexp(1.0, static_cast<int>(m_OutBits)) - 1.0;
    for (std::int32_t c = 0; c < m_Outputs; ++c)
      m_Out.Put(static_cast<std::uint32_t>(std::lround(std::clamp(out[c], 0.0f, 1.0f) * outMax)),
                static_cast<int>(m_OutBits));
    return true;
  }
  // Vertices of types 4 (with flags) and 5, each on a byte of its own.
  std::int32_t Elements(DOCDRV::CBitReader& in, bool flags) {
    const int coord = static_cast<int>(m_Shading.BitsPerCoordinate);
    std::int32_t rc = 0;
    for (;;) {
      const std::size_t mark = m_Out.Bytes().size();
      // The && chain fixes the reading order (flag, x, y, colour) and stops at the first value
      // that is missing.
      bool whole = (!flags || Copy(in, static_cast<int>(m_Shading.BitsPerFlag))) && Copy(in, coord) &&
                   Copy(in, coord) && Colour(in, rc);
      if (rc < 0) return rc;
      // Reader and writer are aligned together, so the next mark falls on a byte boundary with no
      // bits pending; cutting back to it removes exactly one vertex.
      m_Out.AlignToByte();
      in.AlignToByte();
      if (!whole) {
        m_Out.Bytes().resize(mark);  // a vertex cut off by the end of the data is dropped
        return 0;
      }
    }
  }
  // Patches of types 6 and 7: a flag, the points not shared with the
  // previous patch and their colours, each patch on a byte of its own.
  std::int32_t Patches(DOCDRV::CBitReader& in, int points) {
    const int coord = static_cast<int>(m_Shading.BitsPerCoordinate);
    std::int32_t rc = 0;
    for (;;) {
      const std::size_t mark = m_Out.Bytes().size();
      std::uint32_t flag = 0;
      // Data that ends here ends between patches, so nothing has to be taken back.
      if (!in.Read(static_cast<int>(m_Shading.BitsPerFlag), flag)) return 0;
      m_Out.Put(flag, static_cast<int>(m_Shading.BitsPerFlag));
      const bool shared = (flag & 3) != 0;
      bool whole = true;
      // A flag whose low two bits are not zero leaves out four points and two colours: a 12-point
      // patch then stores 8 points and 2 colours, a 16-point patch 12 points and 2 colours.
      for (int k = shared ? 4 : 0; k < points && whole; ++k) whole = Copy(in, coord) && Copy(in, coord);
      for (int c = shared ? 2 : 0; c < 4 && whole; ++c) whole = Colour(in, rc);
      if (rc < 0) return rc;
      m_Out.AlignToByte();
      in.AlignToByte();
      if (!whole) {
        m_Out.Bytes().resize(mark);
        return 0;
      }
    }
  }

  CPDFShading& m_Shading;
  std::int32_t m_Family;
  std::int32_t m_Outputs;
  std::int32_t m_Inputs;
  std::uint32_t m_OutBits;
  CMeshBitWriter m_Out;
};

} // namespace

// Runs from the tests that leave the shading alone, through preparing the colour space, to one of
// two paths: rewriting the vertex colours of a mesh, or sampling the functions. Both build their
// results first and switch the shading's colour space last, since the conversion reads the old
// space throughout. ResetPreparation follows the new values.
std::int32_t ConvertShadingColors(CPDFShading& shading, std::int32_t family, std::int32_t intent,
                                  IPDFColorSpace& device, CPDFFunctions& functions, bool keepICCBased) {
  IPDFColorSpace* space = shading.ColorSpace;
  if (!space || space == &device || space->Kind() == family || space->Kind() == esPattern ||
      (keepICCBased && space->Kind() == esICCBased))
    return scAlreadyThere;
  for (const IPDFFunction* f : shading.Functions)
    if (!f) return scAlreadyThere;  // a shading the writer refuses anyway
  // Without functions only a mesh has colours of its own to convert.
  if (shading.Functions.empty() && shading.ShadingType < stFreeFormMesh) return scAlreadyThere;
  // One function for all components or one per component: with any other
  // count the shading does not paint, and stays as readers get it.
  const std::size_t count = shading.Functions.size();
  // A negative count would turn into a huge unsigned one, so it is raised to 0 before the cast.
  const std::size_t spaceComps = static_cast<std::size_t>(std::max(0, space->GetNumComponents()));
  if (count > 1 && count != spaceComps) return scUnreadable;
  // A background of another length than the space's is none: it is not
  // taken into the family.
  const bool hasBackground = !shading.Background.empty() && shading.Background.size() == spaceComps;
  // Both paths convert colours through this space, so it is prepared before the first of them.
  std::int32_t rc = space->PrepareConversion(intent, family);
  if (rc < 0) return rc;
  if (shading.Functions.empty()) {
    // Colours at the vertices of a mesh.
    std::vector<float> background;
    // The background is converted before the mesh is rewritten, so that a failure here returns
    // with the mesh data untouched.
    if (hasBackground) {
      TColorValue value;
      value.InitFromColorSpace(space);
      value.SetComponentsN(shading.Background.data(), static_cast<std::int32_t>(shading.Background.size()));
      background.assign(static_cast<std::size_t>(FamilyComponents(family)), 0.0f);
      if (value.ToDeviceComponents(family, background.data()) != FamilyComponents(family)) return scUnreadable;
    }
    rc = CMeshColourConverter(shading, family).Run();
    // Any other outcome, an error code included, goes straight to the caller, and the space is not
    // switched.
    if (rc != scConverted) return rc;
    shading.ColorSpace = &device;
    shading.Background = std::move(background);
    shading.ResetPreparation();
    return scConverted;
  }
  // Function-based shadings map two inputs, the others one (t).
  const std::int32_t inputs = shading.ShadingType == stFunctionBased ? 2 : 1;
  CShadingSampler sampler(shading, family, inputs);
  // An error from preparing a function is reported as an unreadable shading, not passed on as an
  // error code.
  if (sampler.Prepare() < 0) return scUnreadable;
  const std::int32_t outputs = FamilyComponents(family);
  const std::vector<float> domain = FunctionDomain(shading, inputs);
  const std::uint32_t steps = inputs == 1 ? kSamplesOneInput : kSamplesTwoInputs;
  std::vector<std::uint8_t> samples;
  std::vector<float> background;
  try {
    samples.reserve(static_cast<std::size_t>(outputs) * steps * (inputs == 2 ? steps : 1));
    float out[4] = {};
    // With one input the outer loop runs once and only the columns count.
    for (std::uint32_t row = 0; row < (inputs == 2 ? steps : 1u); ++row) {
      for (std::uint32_t col = 0; col < steps; ++col) {
        // The first input varies fastest, as a sampled function stores them.
        float in[2] = {domain[0] + (domain[1] - domain[0]) * static_cast<float>(col) / static_cast<float>(steps - 1),
                       0.0f};
        // Dividing by steps - 1 puts the first and last samples on the limits of the domain: on a
        // domain of 0 to 1, row 0 gives 0 and row 63 gives 1.
        if (inputs == 2) in[1] = domain[2] + (domain[3] - domain[2]) * static_cast<float>(row) / static_cast<float>(steps - 1);
        rc = sampler.At(in, out);
        if (rc < 0) return rc;
        for (std::int32_t c = 0; c < outputs; ++c) samples.push_back(ColorByte(out[c]));
      }
    }
    if (hasBackground) {
      background.assign(static_cast<std::size_t>(outputs), 0.0f);
      // The background is a colour of the space already, so it skips the functions. FromSpace
      // reads one float per component, which the length test behind hasBackground guarantees.
      rc = sampler.FromSpace(shading.Background.data(), background.data());
      if (rc < 0) return rc;
    }
  } catch (const std::bad_alloc&) {
    return EngineErr::kOutOfMemory;
  }
  std::unique_ptr<CSampledFunction> sampled(new (std::nothrow) CSampledFunction());
  if (!sampled) return EngineErr::kOutOfMemory;
  try {
    // The new function takes the domain that was sampled, so an input meets the colour computed
    // for it. Size gets one entry per input: 256, or 64 and 64.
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
  // Ownership passes to functions here; the shading keeps only the plain pointer. No error return
  // follows, so the shading is switched over completely.
  CSampledFunction* added = functions.Add(std::move(sampled));
  shading.Functions.assign(1, added);
  shading.ColorSpace = &device;
  shading.Background = std::move(background);
  shading.ResetPreparation();
  return scConverted;
}

} // namespace Tarvoni
