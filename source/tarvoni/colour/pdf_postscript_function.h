#pragma once

#include <cstdint>
#include <vector>

#include "tarvoni/colour/pdf_function.h"

namespace Tarvoni {

// Type 4: a program of the PostScript calculator language in the stream
// part. Preparation compiles it once into a flat instruction list and
// validates it by running it on all-zero inputs; evaluation walks the list
// with a stack of 100 floats (booleans are 1 and 0).
class CPostScriptFunction final : public IPDFFunction {
 public:
  static constexpr std::int32_t kStackSize = 100;
  static constexpr std::int32_t kMaxWaitingProcedures = 20;
  static constexpr std::int32_t kMaxNesting = 256;

  CPostScriptFunction() noexcept;
  ~CPostScriptFunction() override;

  std::int32_t Evaluate(const float* in, std::int32_t numIn, float* out, std::int32_t numOut) override;
  std::int32_t Prepare(std::int32_t numIn, std::int32_t numOut) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;

  // Domain [0 1] per input and Range [0 1] per output ([0 100 -128 127
  // -128 127] for a Lab alternate), then Prepare. The program text is in
  // the stream part already.
  std::int32_t InitDomainAndRange(std::int32_t numIn, std::int32_t numOut, bool lab);

  // Runs the program: the outputs are the stack entries from the bottom,
  // clipped to the Range. A path that validation did not take and that
  // breaks the stack rules stops where it breaks them.
  std::int32_t Run(const float* in, std::int32_t numIn, float* out, std::int32_t numOut);

  std::int32_t InstructionCount() const noexcept { return static_cast<std::int32_t>(m_Code.size()); }

 protected:
  void EvaluateDirect(const float* in, std::int32_t numIn, float* out, std::int32_t numOut) override {
    Run(in, numIn, out, numOut);
  }

 private:
  struct TInstruction {
    std::int32_t Opcode;  // 0..41 operators, 42 a number; the length of a procedure in length cells
    float Value;
  };

  std::int32_t ParseProgram(const char*& cursor, const char* end);
  std::int32_t CompileProcedure(const char* at, const char* end);
  void Append(std::int32_t opcode, float value);
  // Executes [first, end); checked: every rule is enforced and reported,
  // otherwise the run stops at a stack rule and computes IEEE results.
  std::int32_t Execute(std::size_t first, std::size_t end, bool checked, std::int32_t depth);
  void ClearProgram() noexcept;

  std::vector<TInstruction> m_Code;
  const char* m_Waiting[kMaxWaitingProcedures] = {};
  std::int32_t m_WaitingCount = 0;
  std::int32_t m_CompileDepth = 0;
  float m_Stack[kStackSize] = {};
  std::int32_t m_Depth = 0;
  bool m_Prepared = false;
};

} // namespace Tarvoni
