#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_exception.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;

// "Error reading PDF function!": a function that cannot be read, or not
// prepared for the inputs and outputs its use needs.
constexpr std::int32_t kErrFunctionUnusable = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 291);

// A PDF function: m input numbers to n output numbers, evaluated in
// single-precision floats. A caller prepares a function once for its input
// and output counts; preparation checks the function and builds what
// evaluation needs. One-input functions get a table of 256 rows over the
// inputs 0..1 that evaluation reads instead of computing.
//
// Every function has a stream part; the sampled (samples) and PostScript
// (program text) functions store their data there, the others leave it
// empty. Functions belong to a document list and never own each other.
class IPDFFunction : public DOCDRV::CStreamObj {
 public:
  static constexpr std::int32_t kTypeCode = 43;
  static constexpr std::int32_t kTableRows = 256;

  ~IPDFFunction() override;

  // numOut outputs computed from the inputs. Only after a successful Prepare.
  virtual std::int32_t Evaluate(const float* in, std::int32_t numIn, float* out, std::int32_t numOut) = 0;
  // 0 or a negative engine error code; 0 at once when already prepared.
  virtual std::int32_t Prepare(std::int32_t numIn, std::int32_t numOut) = 0;
  std::int32_t GetFunctionType() const noexcept { return m_FunctionType; }
  // Writes the function object once (a stitching function its subfunctions
  // after itself). Write failures throw from the output helpers.
  virtual void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) = 0;

  // Two values per input.
  std::vector<float>& Domain() noexcept { return m_Domain; }
  const std::vector<float>& Domain() const noexcept { return m_Domain; }
  // Two values per output; absent (null) when the function has none.
  std::vector<float>* Range() noexcept { return m_Range.get(); }
  const std::vector<float>* Range() const noexcept { return m_Range.get(); }
  // Creates the Range when missing and returns it emptied.
  std::vector<float>& ResetRange();
  void DropRange() noexcept { m_Range.reset(); }

  std::int32_t TableOutputs() const noexcept { return m_TableOutputs; }

 protected:
  explicit IPDFFunction(std::int32_t functionType, std::uint32_t growBy = 0) noexcept;

  // The evaluation without the table; fills the table rows.
  virtual void EvaluateDirect(const float* in, std::int32_t numIn, float* out, std::int32_t numOut) = 0;
  // Replaces the table by 256 rows of numOut outputs for the inputs k/255;
  // 0 or out of memory.
  std::int32_t BuildTable(std::int32_t numOut);
  void FreeTable() noexcept;
  // Copies the row of in[0] when a table for numOut outputs exists.
  bool LookupTable(const float* in, float* out, std::int32_t numOut) const noexcept;

  // Common head of every function dictionary: header, "/FunctionType"
  // follows from the class. False when the function is not to be written.
  bool BeginWrite(IObjectWriter& pdf, DOCDRV::CStream& out);

  std::vector<float> m_Domain;
  std::unique_ptr<std::vector<float>> m_Range;
  std::vector<float> m_Table;
  std::int32_t m_TableOutputs = 0;
  std::int32_t m_FunctionType;
};

// Type 0: samples in the stream, multilinear interpolation.
class CSampledFunction final : public IPDFFunction {
 public:
  static constexpr std::int32_t kMaxDimensions = 32;
  // Inputs with more than one sample that one evaluation interpolates
  // over: 2^k corners per output, so a function from a file cannot make
  // each evaluation take seconds.
  static constexpr std::int32_t kMaxInterpolated = 16;

  CSampledFunction() noexcept;
  ~CSampledFunction() override;

  std::int32_t Evaluate(const float* in, std::int32_t numIn, float* out, std::int32_t numOut) override;
  std::int32_t Prepare(std::int32_t numIn, std::int32_t numOut) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;

  // The sampled tint transform of a separation: 256 eight-bit samples that
  // ramp from no ink to the alternate colour (packed in the alternate's
  // encoding). A rebuilt function is prepared again on its next use. The
  // stream's error state (0 when every write succeeded) or out of memory.
  std::int32_t BuildTintTransform(std::uint32_t altColor, std::int32_t numComps, bool altIsLab);

  std::uint32_t BitsPerSample = 0;
  std::int32_t Order = 1;
  std::vector<std::uint32_t> Size;  // samples per input; its count is the input count
  std::unique_ptr<std::vector<float>> Decode;  // two per output, or absent
  std::unique_ptr<std::vector<float>> Encode;  // two per input, or absent

 protected:
  void EvaluateDirect(const float* in, std::int32_t numIn, float* out, std::int32_t numOut) override;

 private:
  struct TInput {
    float DomainMin, EncodeMin, Slope;
    std::uint32_t Stride, Size;
  };
  struct TOutput {
    float DecodeMin, DecodeMax, RangeMin, RangeMax;
  };
  void ResetPrepared() noexcept;
  std::int32_t ReadSamples(std::size_t count);

  bool m_Prepared = false;
  std::vector<TInput> m_Inputs;
  std::vector<TOutput> m_Outputs;
  std::vector<float> m_Samples;
  // Interpolation scratch: the inputs that lie between two samples (their
  // step to the upper sample and weight), and the 2^k corner values of k
  // such inputs. Inputs on a sample add only their offset.
  std::vector<std::size_t> m_Step;
  std::vector<float> m_Weight;
  std::vector<float> m_Corners;
};

// Type 2: C0 + x^N (C1 - C0), always through its table.
class CExponentialFunction final : public IPDFFunction {
 public:
  CExponentialFunction() noexcept;
  ~CExponentialFunction() override;

  std::int32_t Evaluate(const float* in, std::int32_t numIn, float* out, std::int32_t numOut) override;
  std::int32_t Prepare(std::int32_t numIn, std::int32_t numOut) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;

  // The ramp from colour 1 to colour 2 (packed, numComps 1, 3 or 4) with
  // exponent n: Domain [0 1], C0 and C1 the components / 255. 0, invalid
  // colour space (numComps) or out of memory.
  std::int32_t SetColorRange(float n, std::uint32_t color1, std::uint32_t color2, std::int32_t numComps);

  std::vector<float> C0, C1;
  float N = 1.0f;

 protected:
  void EvaluateDirect(const float* in, std::int32_t numIn, float* out, std::int32_t numOut) override;
};

// Type 3: one-input subfunctions over the intervals of the Bounds.
class CStitchingFunction final : public IPDFFunction {
 public:
  CStitchingFunction() noexcept;
  ~CStitchingFunction() override;

  std::int32_t Evaluate(const float* in, std::int32_t numIn, float* out, std::int32_t numOut) override;
  std::int32_t Prepare(std::int32_t numIn, std::int32_t numOut) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;
  // Numbers the subfunctions with itself.
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;

  std::vector<float> Bounds;                // k - 1 values
  std::vector<float> Encode;                // two per subfunction
  std::vector<IPDFFunction*> Functions;     // not owned

 protected:
  void EvaluateDirect(const float* in, std::int32_t numIn, float* out, std::int32_t numOut) override;

 private:
  std::vector<float> m_BoundsTable;  // Domain min, Bounds, Domain max
  std::vector<float> m_Slopes;
  bool m_Prepared = false;
  bool m_Evaluating = false;  // a subfunction chain that leads back here
};

// The document's functions; handles are indices. The list owns them.
class CPDFFunctions {
 public:
  CPDFFunctions() = default;
  CPDFFunctions(const CPDFFunctions&) = delete;
  CPDFFunctions& operator=(const CPDFFunctions&) = delete;

  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(m_List.size()); }
  IPDFFunction* At(std::int32_t index) const noexcept;
  IPDFFunction* Last() const noexcept { return m_List.empty() ? nullptr : m_List.back().get(); }
  // Takes the function over and returns it; throws out of memory.
  template <class F>
  F* Add(std::unique_ptr<F> function) {
    F* raw = function.get();
    AddImpl(std::unique_ptr<IPDFFunction>(function.release()));
    return raw;
  }
  void RemoveLast() noexcept;
  void Clear() noexcept { m_List.clear(); }

 private:
  void AddImpl(std::unique_ptr<IPDFFunction> function);
  std::vector<std::unique_ptr<IPDFFunction>> m_List;
};

// Function results made fit for colour conversion. A tint transform from a
// file can compute NaN or infinities (the logarithm of a negative number, a
// division by zero on a path its validation did not take, Range values of
// its own); NaN becomes 0 and the rest is limited to +-1e6, beyond every
// colour space's components, so that converting them to bytes stays defined.
void LimitColorComponents(float* values, std::int32_t count) noexcept;

// Three Lab bytes (L scaled to 0..255, a and b offset by 127) of an 8-bit
// RGB colour, as the Lab tint transform stores its samples.
void ConvertRGBToLab8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t* lab);

} // namespace Tarvoni
