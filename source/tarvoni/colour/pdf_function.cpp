// PDF functions of types 0 (sampled), 2 (exponential) and 3 (stitching),
// their 256-row lookup table, their writers and the document's function list.
#include "tarvoni/colour/pdf_function.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_separation_info.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
// Prepare in all three classes answers a malformed or mismatched function with this one code;
// running out of memory is reported separately.
constexpr std::int32_t kFunctionError = kErrFunctionUnusable;
using Tarvoni::EngineErr::kOutOfMemory;
using Tarvoni::EngineErr::kUnknownError;
// A sampled function from a file may name huge sizes with little data; the
// sample array is bounded so that such a function fails instead of taking
// all memory (16 Mi samples, 64 MiB of floats).
constexpr std::uint64_t kMaxSamples = std::uint64_t{1} << 24;
// Stitching functions nest; a chain this deep (or one leading back to
// itself) is not a real document.
constexpr std::int32_t kMaxStitchDepth = 32;
// Counts the stitching functions currently active on this thread, in Prepare as well as in
// evaluation. The per-object m_Evaluating flag catches a chain that returns to the same function;
// this counter bounds chains of distinct ones.
thread_local std::int32_t t_StitchDepth = 0;

// in[0] scaled to a table row; NaN and negative values read row 0.
std::int32_t TableRow(float x) noexcept {
  // Adding 0.5 before truncation picks the nearest row: x = 0.25 gives 64.25 and so row 64.
  const float v = x * 255.0f + 0.5f;
  // Written as a negated comparison so that NaN, which fails every comparison, lands here too.
  // Together with the upper cap it keeps the integer cast within 1..254, where it is defined.
  if (!(v >= 1.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::int32_t>(v);
}

// NaN fails both comparisons and is returned unchanged.
float Clip(float v, float lo, float hi) noexcept {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

void WriteFloats(const char* key, const std::vector<float>& values, DOCDRV::CStream& out) {
  WriteValueFloats(key, values.data(), static_cast<std::int32_t>(values.size()), out);
}
// A null vector means the dictionary has no such key, so nothing is written for it.
void WriteOptionalFloats(const char* key, const std::vector<float>* values, DOCDRV::CStream& out) {
  if (!values) return;
  WriteFloatArray(key, values->data(), static_cast<std::int32_t>(values->size()), true, out);
}
} // namespace

// ---------------------------------------------------------------------------
// Common part

IPDFFunction::IPDFFunction(std::int32_t functionType, std::uint32_t growBy) noexcept
    : DOCDRV::CStreamObj(growBy), m_FunctionType(functionType) {
  SetTypeCode(kTypeCode);
}

IPDFFunction::~IPDFFunction() = default;

// An existing vector is emptied and reused, so a pointer obtained earlier from Range() stays valid
// but sees no values until the caller fills it again.
std::vector<float>& IPDFFunction::ResetRange() {
  if (!m_Range) {
    try {
      m_Range = std::make_unique<std::vector<float>>();
    } catch (const std::bad_alloc&) {
      throw DOCDRV::CDrvException(kOutOfMemory);
    }
  }
  m_Range->clear();
  return *m_Range;
}

// clear() alone would keep the capacity, so shrink_to_fit asks for the memory back. With the table
// empty, LookupTable returns false.
void IPDFFunction::FreeTable() noexcept {
  m_Table.clear();
  m_Table.shrink_to_fit();
  m_TableOutputs = 0;
}

// Row k holds the outputs for x = k/255, the inverse of TableRow: row 51 is computed at 0.2, and
// an input of 0.2 scales to 51.5 and reads row 51. Rows come from EvaluateDirect because Evaluate
// would consult the very table being built. A count of zero or less just leaves the function
// without a table.
std::int32_t IPDFFunction::BuildTable(std::int32_t numOut) {
  FreeTable();
  if (numOut <= 0) return 0;
  try {
    m_Table.resize(static_cast<std::size_t>(kTableRows) * static_cast<std::size_t>(numOut));
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  for (std::int32_t k = 0; k < kTableRows; ++k) {
    const float x = static_cast<float>(k) / 255.0f;
    EvaluateDirect(&x, 1, &m_Table[static_cast<std::size_t>(k) * static_cast<std::size_t>(numOut)], numOut);
  }
  // Set only after all rows are filled. Until then the count is 0 and LookupTable refuses the
  // unfinished table.
  m_TableOutputs = numOut;
  return 0;
}

// Takes the nearest row without interpolating between rows. The output count must match exactly
// because it is also the row width: a table built for four outputs cannot serve a request for
// three, and the caller has to handle the false result.
bool IPDFFunction::LookupTable(const float* in, float* out, std::int32_t numOut) const noexcept {
  if (m_Table.empty() || numOut != m_TableOutputs) return false;
  const std::size_t row = static_cast<std::size_t>(TableRow(in[0]));
  std::memcpy(out, &m_Table[row * static_cast<std::size_t>(numOut)], static_cast<std::size_t>(numOut) * sizeof(float));
  return true;
}

bool IPDFFunction::BeginWrite(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed()) return false;
  // Marked before anything is written, so that a function reached again through a shared or
  // circular reference is skipped instead of being written twice.
  SetWritten();
  pdf.WriteObjHeader(out, GetObjNum(), 0);
  return true;
}

// ---------------------------------------------------------------------------
// Sampled

CSampledFunction::CSampledFunction() noexcept : IPDFFunction(0, 128) {}
CSampledFunction::~CSampledFunction() = default;

// Returns the function to its unprepared state, in which EvaluateDirect yields zeros. Prepare uses
// it to undo a partial setup, so a failed attempt leaves no half-built layout behind.
void CSampledFunction::ResetPrepared() noexcept {
  m_Prepared = false;
  m_Inputs.clear();
  m_Outputs.clear();
  m_Samples.clear();
  m_Samples.shrink_to_fit();
  FreeTable();
}

// Validates everything first, then lays out the sample grid, then reads the samples.
// EvaluateDirect relies on these checks and does no bounds checks of its own on the sample array.
std::int32_t CSampledFunction::Prepare(std::int32_t numIn, std::int32_t numOut) {
  if (m_Prepared) return 0;
  const std::int32_t m = numIn, n = numOut;
  if (m < 1 || m > kMaxDimensions || n < 1 || n > kMaxDimensions) return kFunctionError;
  // Size must have exactly one entry per input and Range exactly one pair per output. Domain may
  // be longer than needed; the surplus is ignored.
  if (static_cast<std::size_t>(m) != Size.size() || !m_Range ||
      m_Range->size() != 2 * static_cast<std::size_t>(n) || m_Domain.size() < 2 * static_cast<std::size_t>(m))
    return kFunctionError;
  switch (BitsPerSample) {
    case 1: case 2: case 4: case 8: case 12: case 16: case 24: case 32:
      break;
    default:
      return kFunctionError;
  }
  if (Encode && Encode->size() < 2 * static_cast<std::size_t>(m)) return kFunctionError;
  if (Decode && Decode->size() < 2 * static_cast<std::size_t>(n)) return kFunctionError;

  // Total number of samples: outputs times the grid size of each input. Four inputs of 9 samples
  // with 3 outputs give 3 * 9^4 = 19683. Testing the limit after every factor keeps the product
  // below 2^56, so the 64-bit count cannot overflow.
  std::uint64_t count = static_cast<std::uint64_t>(n);
  std::int32_t interpolated = 0;
  for (std::uint32_t s : Size) {
    if (s == 0) return kFunctionError;
    count *= s;
    if (count > kMaxSamples) return kFunctionError;
    // An input with a single sample has no neighbour to blend with and does not add to the corner
    // count.
    if (s > 1) ++interpolated;
  }
  if (interpolated > kMaxInterpolated) return kFunctionError;
  try {
    m_Inputs.resize(static_cast<std::size_t>(m));
    m_Outputs.resize(static_cast<std::size_t>(n));
    m_Step.resize(static_cast<std::size_t>(m));
    m_Weight.resize(static_cast<std::size_t>(m));
    // Sized for the worst case, every multi-sample input lying between two samples, so that
    // evaluation never has to allocate.
    m_Corners.resize(std::size_t{1} << interpolated);
  } catch (const std::bad_alloc&) {
    ResetPrepared();
    return kOutOfMemory;
  }
  // The outputs of one grid point are adjacent and the first input varies fastest. With 3 outputs
  // and Size {4, 5} the strides are 3 and 12, so grid point (2, 1) starts at 2 * 3 + 1 * 12 = 18.
  std::uint32_t stride = static_cast<std::uint32_t>(n);
  for (std::int32_t i = 0; i < m; ++i) {
    TInput& in = m_Inputs[static_cast<std::size_t>(i)];
    const float dMin = m_Domain[2 * static_cast<std::size_t>(i)];
    const float dMax = m_Domain[2 * static_cast<std::size_t>(i) + 1];
    // Without Encode the Domain is spread over the whole grid, 0 to Size - 1. A Domain of 0..1
    // with 256 samples gives a slope of 255, and 0.5 becomes grid position 127.5.
    const float eMin = Encode ? (*Encode)[2 * static_cast<std::size_t>(i)] : 0.0f;
    const float eMax = Encode ? (*Encode)[2 * static_cast<std::size_t>(i) + 1]
                              : static_cast<float>(Size[static_cast<std::size_t>(i)] - 1);
    in.DomainMin = dMin;
    in.EncodeMin = eMin;
    in.Slope = (eMax - eMin) / (dMax - dMin);
    in.Stride = stride;
    in.Size = Size[static_cast<std::size_t>(i)];
    stride *= in.Size;  // bounded by kMaxSamples above
  }
  for (std::int32_t j = 0; j < n; ++j) {
    TOutput& o = m_Outputs[static_cast<std::size_t>(j)];
    o.RangeMin = (*m_Range)[2 * static_cast<std::size_t>(j)];
    o.RangeMax = (*m_Range)[2 * static_cast<std::size_t>(j) + 1];
    // Without Decode the samples span the output's Range.
    o.DecodeMin = Decode ? (*Decode)[2 * static_cast<std::size_t>(j)] : o.RangeMin;
    o.DecodeMax = Decode ? (*Decode)[2 * static_cast<std::size_t>(j) + 1] : o.RangeMax;
  }
  std::int32_t rc = 0;
  // Callers of Prepare expect a return code, so exceptions raised while the data is decompressed
  // or read are turned into one here.
  try {
    Decompress();
    rc = ReadSamples(static_cast<std::size_t>(count));
  } catch (const DOCDRV::CDrvException& e) {
    rc = e.Code();
  } catch (...) {
    rc = kUnknownError;
  }
  if (rc < 0) {
    ResetPrepared();
    return rc;
  }
  // Must precede BuildTable: it fills the rows through EvaluateDirect, which writes zeros as long
  // as this flag is false.
  m_Prepared = true;
  FreeTable();
  // Only one-input functions can be tabulated by in[0]. The others, and those with more than 31
  // outputs, are interpolated on every call.
  if (m == 1 && n <= 31) {
    rc = BuildTable(n);
    if (rc < 0) return rc;
  }
  return 0;
}

// The samples form one big-endian bit stream; rows are not byte-aligned. A
// byte past the end of the data reads as 0.
std::int32_t CSampledFunction::ReadSamples(std::size_t count) {
  try {
    m_Samples.assign(count, 0.0f);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  const std::uint8_t* data = GetBuffer(0);
  const std::size_t size = data ? GetSize() : 0;
  std::size_t pos = 0;
  auto next = [&]() -> std::uint32_t { return pos < size ? data[pos++] : (++pos, 0u); };
  const std::uint32_t bits = BitsPerSample;
  // Maps the largest sample value to 1.0, so an 8-bit 255 and a 4-bit 15 both become 1. Double
  // precision holds the 32-bit maximum exactly, which a float could not.
  const double scale = 1.0 / (std::ldexp(1.0, static_cast<int>(bits)) - 1.0);
  std::uint64_t acc = 0;
  std::uint32_t have = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t v;
    // The shortcuts apply only when no bits are left over from the previous sample. That always
    // holds for widths 8, 16 and 32, which use whole bytes; the other widths go through the
    // accumulator.
    if (bits == 8 && have == 0) {
      v = next();
    } else if (bits == 16 && have == 0) {
      v = next() << 8;
      v |= next();
    } else if (bits == 32 && have == 0) {
      v = next() << 24;
      v |= next() << 16;
      v |= next() << 8;
      v |= next();
    } else {
      // At 12 bits the bytes AB CD EF give ABC and DEF: two bytes are loaded, the top 12 bits are
      // taken, and the remaining D stays in the accumulator until the next byte joins it.
      while (have < bits) {
        acc = (acc << 8) | next();
        have += 8;
      }
      have -= bits;
      v = static_cast<std::uint32_t>((acc >> have) & ((std::uint64_t{1} << bits) - 1));
      acc &= (std::uint64_t{1} << have) - 1;
    }
    m_Samples[i] = static_cast<float>(v * scale);
  }
  return 0;
}

// Multilinear interpolation: locate the grid cell of the inputs, collect the cell's corner samples
// for each output, then blend them one input at a time. The scratch vectors are members, so two
// evaluations of the same object must not run at once.
void CSampledFunction::EvaluateDirect(const float* in, std::int32_t numIn, float* out, std::int32_t numOut) {
  const std::size_t m = m_Inputs.size();
  const std::size_t n = m_Outputs.size();
  if (!m_Prepared) {
    std::fill(out, out + std::max(0, numOut), 0.0f);
    return;
  }
  // An input on a sample (weight 0, or the last sample) adds its offset to
  // every corner; only the others double the corners.
  std::size_t base = 0, active = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const TInput& d = m_Inputs[i];
    // Missing inputs count as 0; the input itself is not clipped to the
    // Domain, only the encoded value to the sample grid.
    const float x = static_cast<std::int32_t>(i) < numIn ? in[i] : 0.0f;
    // With a Domain of 0..1 and 5 samples, x = 0.3 encodes to 1.2: index 1, weight 0.2 towards
    // sample 2.
    float e = (x - d.DomainMin) * d.Slope + d.EncodeMin;
    std::uint32_t index;
    if (!(e >= 0.0f)) {  // also NaN
      e = 0.0f;
      index = 0;
    } else if (e > static_cast<float>(d.Size - 1)) {
      e = static_cast<float>(d.Size - 1);
      index = d.Size - 1;
    } else {
      index = static_cast<std::uint32_t>(e);
    }
    base += static_cast<std::size_t>(index) * d.Stride;
    const float weight = e - static_cast<float>(index);
    // Only inputs with more than one sample can pass this test, which keeps the number of active
    // inputs within the scratch size chosen by Prepare.
    if (weight != 0.0f && index + 1 < d.Size) {
      m_Step[active] = d.Stride;
      m_Weight[active] = weight;
      ++active;
    }
  }
  const std::size_t corners = std::size_t{1} << active;
  for (std::size_t j = 0; j < static_cast<std::size_t>(std::max(0, numOut)); ++j) {
    // Outputs beyond those the function has are set to 0.
    if (j >= n) {
      out[j] = 0.0f;
      continue;
    }
    // Bit k of the corner number says whether active input k uses its upper sample. For two active
    // inputs the order is lower/lower, upper/lower, lower/upper, upper/upper.
    for (std::size_t c = 0; c < corners; ++c) {
      std::size_t at = base + j;
      for (std::size_t k = 0; k < active; ++k)
        if ((c >> k) & 1u) at += m_Step[k];
      m_Corners[c] = m_Samples[at];
    }
    std::size_t count = corners;
    // Each pass blends neighbouring pairs along one input and halves the list. Corners 0, 1, 0.4,
    // 0.8 with weights 0.25 and 0.5 become 0.25, 0.5 and then 0.375. Working in place is possible
    // because slot t is written only after slots 2t and 2t + 1 are read.
    for (std::size_t k = 0; k < active; ++k) {
      const float w1 = m_Weight[k], w0 = 1.0f - w1;
      count /= 2;
      for (std::size_t t = 0; t < count; ++t) m_Corners[t] = w0 * m_Corners[2 * t] + w1 * m_Corners[2 * t + 1];
    }
    const TOutput& o = m_Outputs[j];
    // The blended sample lies in 0..1 and is spread over Decode before clipping. A value of 0.75
    // with Decode 0..2 gives 1.5, which a Range of 0..1 cuts to 1.
    const float y = o.DecodeMin + m_Corners[0] * (o.DecodeMax - o.DecodeMin);
    out[j] = Clip(y, o.RangeMin, o.RangeMax);
  }
}

// Interpolates when there is no table or when numOut differs from the count the table was built
// for.
std::int32_t CSampledFunction::Evaluate(const float* in, std::int32_t numIn, float* out, std::int32_t numOut) {
  if (LookupTable(in, out, numOut)) return numOut;
  EvaluateDirect(in, numIn, out, numOut);
  return numOut;
}

void CSampledFunction::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!BeginWrite(pdf, out)) return;
  const std::int32_t number = GetObjNum();
  // /Order is left out at 1, the default the PDF format defines for it.
  if (Order == 1) PutF(out, "/FunctionType 0/BitsPerSample %d", static_cast<std::int32_t>(BitsPerSample));
  else PutF(out, "/FunctionType 0/BitsPerSample %d/Order %d", static_cast<std::int32_t>(BitsPerSample), Order);
  WriteFloats("/Domain[", m_Domain, out);
  WriteOptionalFloats("/Range[", m_Range.get(), out);
  WriteOptionalFloats("/Encode[", Encode.get(), out);
  WriteOptionalFloats("/Decode[", Decode.get(), out);
  if (!Size.empty()) {
    PutF(out, "/Size[%d", static_cast<std::int32_t>(Size[0]));
    for (std::size_t i = 1; i < Size.size(); ++i) PutF(out, " %d", static_cast<std::int32_t>(Size[i]));
    Put(out, "]");
  }
  pdf.WriteExtraKeys(this, out, number);
  // The dictionary is still open at this point: unlike the other two classes this one does not
  // call WriteDictEnd, but goes on to the stream data.
  pdf.WriteStreamData(this, number, false);
  pdf.WriteReferencedObjects(out, this);
}

// ---------------------------------------------------------------------------
// Exponential

CExponentialFunction::CExponentialFunction() noexcept : IPDFFunction(2) {}
CExponentialFunction::~CExponentialFunction() = default;

// Evaluate reads nothing but the table, so preparing means building it. A call with a different
// output count rebuilds it for that count.
std::int32_t CExponentialFunction::Prepare(std::int32_t numIn, std::int32_t numOut) {
  if (!m_Table.empty() && numOut == m_TableOutputs) return 0;
  if (numOut > 32 || numOut < 1 || numIn != 1) return kFunctionError;
  try {
    // The format's defaults, C0 = [0] and C1 = [1], describe a single output, so they can stand in
    // only when one output is wanted. They are stored in the members and are therefore also
    // written by WriteObject.
    if (C0.size() < static_cast<std::size_t>(numOut)) {
      if (numOut != 1) return kFunctionError;
      C0.assign(1, 0.0f);
    }
    if (C1.size() < static_cast<std::size_t>(numOut)) {
      if (numOut != 1) return kFunctionError;
      C1.assign(1, 1.0f);
    }
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return BuildTable(numOut);
}

void CExponentialFunction::EvaluateDirect(const float* in, std::int32_t, float* out, std::int32_t numOut) {
  float x = in[0];
  if (m_Domain.size() >= 2) x = Clip(x, m_Domain[0], m_Domain[1]);
  // The power depends on the input alone and is shared by all outputs. With N = 2 and x = 0.5 it
  // is 0.25, so an output running from 0.2 to 1 yields 0.2 + 0.25 * 0.8 = 0.4.
  const float p = static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(N)));
  for (std::int32_t j = 0; j < numOut; ++j) {
    const std::size_t k = static_cast<std::size_t>(j);
    const float c0 = k < C0.size() ? C0[k] : 0.0f;
    const float c1 = k < C1.size() ? C1[k] : 0.0f;
    float y = c0 + p * (c1 - c0);
    if (m_Range && m_Range->size() >= 2 * k + 2) y = Clip(y, (*m_Range)[2 * k], (*m_Range)[2 * k + 1]);
    out[j] = y;
  }
}

// There is no fallback to EvaluateDirect: without a table for exactly numOut outputs, as before
// Prepare, the result is all zeros.
std::int32_t CExponentialFunction::Evaluate(const float* in, std::int32_t, float* out, std::int32_t numOut) {
  if (!LookupTable(in, out, numOut)) std::fill(out, out + std::max(0, numOut), 0.0f);
  return numOut;
}

std::int32_t CExponentialFunction::SetColorRange(float n, std::uint32_t color1, std::uint32_t color2,
                                                 std::int32_t numComps) {
  N = n;
  try {
    // The ramp runs over [0 1] however often it is set.
    m_Domain.assign({0.0f, 1.0f});
    auto byte = [](std::uint32_t c, int shift) { return static_cast<float>((c >> shift) & 0xFFu) / 255.0f; };
    // The packing order depends on the count. Three components start in the lowest byte, so
    // 0x0000FF gives {1, 0, 0}; four start in the highest, so 0xFF000000 gives {1, 0, 0, 0}.
    switch (numComps) {
      case 3:
        C0 = {byte(color1, 0), byte(color1, 8), byte(color1, 16)};
        C1 = {byte(color2, 0), byte(color2, 8), byte(color2, 16)};
        break;
      case 4:
        C0 = {byte(color1, 24), byte(color1, 16), byte(color1, 8), byte(color1, 0)};
        C1 = {byte(color2, 24), byte(color2, 16), byte(color2, 8), byte(color2, 0)};
        break;
      case 1:
        C0 = {byte(color1, 0)};
        C1 = {byte(color2, 0)};
        break;
      default:
        return DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 359);
    }
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return 0;
}

void CExponentialFunction::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!BeginWrite(pdf, out)) return;
  const std::int32_t number = GetObjNum();
  PutF(out, "/FunctionType 2/N %f", static_cast<double>(N));
  WriteFloats("/Domain[", m_Domain, out);
  // An imported function keeps its /Range: the range clips the outputs, and
  // without it a ramp from C0 to C1 limited to half its way would run to C1.
  WriteOptionalFloats("/Range[", m_Range.get(), out);
  WriteFloats("/C0[", C0, out);
  WriteFloats("/C1[", C1, out);
  pdf.WriteExtraKeys(this, out, number);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
}

// ---------------------------------------------------------------------------
// Stitching

CStitchingFunction::CStitchingFunction() noexcept : IPDFFunction(3) {}
CStitchingFunction::~CStitchingFunction() = default;

// Prepares the subfunctions, each for one input and the same output count, and works out how each
// interval maps to its subfunction's input. The first failure among them fails the whole function.
std::int32_t CStitchingFunction::Prepare(std::int32_t numIn, std::int32_t numOut) {
  if (m_Prepared) return 0;
  // If a chain leads from this function back to it, the inner call finds m_Evaluating set and
  // fails, and that error travels up through every function of the chain.
  if (numIn != 1 || m_Evaluating || t_StitchDepth >= kMaxStitchDepth) return kFunctionError;
  const std::size_t k = Functions.size();
  if (k == 0 || m_Domain.size() < 2 || Encode.size() < 2 * k) return kFunctionError;
  for (IPDFFunction* f : Functions)
    if (!f) return kFunctionError;
  try {
    // Prefilled with the Domain's end, so missing Bounds only produce empty intervals. Three
    // subfunctions over 0..1 with the single bound 0.5 give {0, 0.5, 1, 1}. Surplus Bounds are
    // ignored.
    m_BoundsTable.assign(k + 1, m_Domain[1]);
    m_Slopes.assign(k, 0.0f);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  m_BoundsTable[0] = m_Domain[0];
  for (std::size_t j = 0; j + 1 < k && j < Bounds.size(); ++j) m_BoundsTable[j + 1] = Bounds[j];
  m_Evaluating = true;
  ++t_StitchDepth;
  std::int32_t rc = 0;
  for (std::size_t j = 0; j < k && rc >= 0; ++j) {
    rc = Functions[j]->Prepare(1, numOut);
    const float width = m_BoundsTable[j + 1] - m_BoundsTable[j];
    // An empty interval gets slope 0, which avoids dividing by zero and maps its input to the
    // start of its Encode pair.
    m_Slopes[j] = width == 0.0f ? 0.0f : (Encode[2 * j + 1] - Encode[2 * j]) / width;
  }
  --t_StitchDepth;
  m_Evaluating = false;
  if (rc < 0) return rc;
  m_Prepared = true;
  return 0;
}

// Selects the interval of x, maps x to the Encode pair and passes it on. With Domain 0..1, bound
// 0.5 and Encode 0 1 1 0, x = 0.75 falls in the second interval, whose slope is -2, and becomes
// 0.25 * -2 + 1 = 0.5.
void CStitchingFunction::EvaluateDirect(const float* in, std::int32_t numIn, float* out, std::int32_t numOut) {
  if (!m_Prepared || m_Evaluating || t_StitchDepth >= kMaxStitchDepth) {
    std::fill(out, out + std::max(0, numOut), 0.0f);
    return;
  }
  const std::size_t k = m_Slopes.size();
  const float x = Clip(in[0], m_Domain[0], m_Domain[1]);
  // A value equal to a bound belongs to the interval above it. The last interval also takes the
  // Domain's end, since the search stops there.
  std::size_t j = 0;
  while (j + 1 < k && !(x < m_BoundsTable[j + 1])) ++j;
  const float xe = (x - m_BoundsTable[j]) * m_Slopes[j] + Encode[2 * j];
  // Set around the nested call so that a path leading back here writes zeros instead of recursing
  // without end.
  m_Evaluating = true;
  ++t_StitchDepth;
  Functions[j]->Evaluate(&xe, numIn, out, numOut);
  --t_StitchDepth;
  m_Evaluating = false;
}

// No table is built for the stitched function itself, so the interval is looked up on every call;
// the subfunctions may still answer from their own tables.
std::int32_t CStitchingFunction::Evaluate(const float* in, std::int32_t numIn, float* out, std::int32_t numOut) {
  EvaluateDirect(in, numIn, out, numOut);
  return numOut;
}

// The function takes its number before its subfunctions. One that is already numbered or unused
// returns next unchanged, so a subfunction shared by several parents does not use up a second
// number.
std::int32_t CStitchingFunction::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (IsNumbered() || !IsUsed()) return next;
  next = IPDFFunction::AssignObjNumbers(next, mark, numberPass);
  for (IPDFFunction* f : Functions)
    if (f && f != this) next = f->AssignObjNumbers(next, mark, numberPass);
  return next;
}

void CStitchingFunction::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (!BeginWrite(pdf, out)) return;
  const std::int32_t number = GetObjNum();
  Put(out, "/FunctionType 3");
  // The format requires /Bounds even for a single subfunction, which has none, so an empty array
  // is written.
  if (Bounds.empty()) Put(out, "/Bounds[]");
  else WriteFloats("/Bounds[", Bounds, out);
  WriteFloats("/Domain[", m_Domain, out);
  // Kept for the same reason as an exponential function's: it clips what
  // the subfunctions return.
  WriteOptionalFloats("/Range[", m_Range.get(), out);
  WriteFloats("/Encode[", Encode, out);
  pdf.WriteExtraKeys(this, out, number);
  Put(out, "/Functions[");
  bool first = true;
  for (IPDFFunction* f : Functions) {
    if (!f) continue;
    // Refers to the subfunctions by object number, so AssignObjNumbers must have run before
    // writing.
    PutF(out, first ? "%R" : " %R", f->GetObjNum(), 0);
    first = false;
  }
  Put(out, "]");
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  // PDF objects cannot nest, so the subfunctions follow once this dictionary is closed. BeginWrite
  // skips those already written through another parent.
  for (IPDFFunction* f : Functions)
    if (f) f->WriteObject(pdf, out);
}

void LimitColorComponents(float* values, std::int32_t count) noexcept {
  constexpr float kLimit = 1e6f;
  for (std::int32_t i = 0; i < count; ++i) {
    const float v = values[i];
    // NaN is tested first, as the value unequal to itself; it would slip through both limit
    // comparisons.
    values[i] = v != v ? 0.0f : v < -kLimit ? -kLimit : v > kLimit ? kLimit : v;
  }
}

// ---------------------------------------------------------------------------
// The document's list

IPDFFunction* CPDFFunctions::At(std::int32_t index) const noexcept {
  if (index < 0 || index >= Count()) return nullptr;
  return m_List[static_cast<std::size_t>(index)].get();
}

// If the list cannot grow, the parameter still owns the function and destroys it as the exception
// leaves, so a failed Add does not leak.
void CPDFFunctions::AddImpl(std::unique_ptr<IPDFFunction> function) {
  try {
    m_List.push_back(std::move(function));
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(kOutOfMemory);
  }
}

// Destroys the function, so pointers to it, including those in a stitching function's Functions,
// must be dropped first. The indices of the remaining functions do not change.
void CPDFFunctions::RemoveLast() noexcept {
  if (!m_List.empty()) m_List.pop_back();
}

} // namespace Tarvoni
